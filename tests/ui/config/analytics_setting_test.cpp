// The motion-region rule dialog on the camera simulator: the confirm table with
// the rules before and after, the region read and written back (sensitivity 0.5
// and a triangle on 640 × 480), drawing with the mouse, the refusals (too many
// points, no picture size, no Media2), OK before the read, the attach path that
// finds the rule in another configuration, and the parameter text in any locale.
#include "ui/config/analytics_setting.h"

#include "app/device_caption.h"
#include "tests/ui/config/config_sim_env.h"
#include "app/motion_region_rule.h"
#include "ui/config/motion_region_widget.h"
#include "ui/kit/device_call.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// An empty part is found in any text. The table below has an empty bodyPart only in the row
// without a write, and that row does not reach this check.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The rule's region parameter as a camera keeps it (JSON-escaped).
const char* const kTriangle =
    R"(<MotionRegionConfig Sensitivity=\"0.5\" xmlns=\"http://www.onvif.org/ver20/analytics\"><Polygon )"
    R"(xmlns=\"http://www.onvif.org/ver10/schema\"><Point x=\"160\" y=\"120\" /><Point x=\"480\" y=\"120\" />)"
    R"(<Point x=\"480\" y=\"360\" /></Polygon></MotionRegionConfig>)";

// Builds one rule as a JSON object for camera(). The region text is pasted between quotes, which
// works only because its own quotes are already escaped.
std::string motionRule(const char* name, const char* type)
{
    return std::string(R"({"name": ")") + name + R"(", "type": ")" + type +
        R"(", "element": [["MotionRegion", ")" + kTriangle + R"("]]})";
}
// A second rule that the dialog has no business with. The tests use it to see that other rules
// survive a write and are sent back with it.
const std::string kOtherRule =
    R"({"name": "Line1", "type": "tt:LineDetector", "simple": [["Direction", "Any"]]})";

// Runs the dialog against a simulated camera. start() prepares the device and its current profile,
// camera() sets what the simulator holds, open() returns a dialog that has finished reading, and
// confirm() presses OK and waits for the outcome. camera() has to come before the dialog is
// created, because the dialog reads at once.
class AnalyticsSettingSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(start({})); }
    bool start(const std::vector<std::string>& extra)
    {
        if (!sim.start(extra))
            return false;
        ONVIF_PROFILE* profile = onvif_add_profile(&sim.device->onvif_device.profiles);
        if (profile == nullptr)
            return false;
        // Has to equal the profile name that camera() writes into its control message, or the
        // attached configuration would belong to another profile.
        strcpy(profile->token, "Profile_1");
        _VideoSourceConfigurationList* vsc = onvif_add_VideoSourceConfiguration(&profile->VideoSourceConfiguration);
        if (vsc == nullptr)
            return false;
        strcpy(vsc->VideoSourceConfiguration.SourceToken, "VideoSource_1");
        // The picture size that region points are scaled by. At 640 x 480, the point 160, 120
        // becomes 0.25, 0.25 in the widget.
        vsc->VideoSourceConfiguration.Bounds.width = 640;
        vsc->VideoSourceConfiguration.Bounds.height = 480;
        sim.device->onvif_device.curProfile = profile;
        return true;
    }
    // The camera's configurations (each a JSON object) and the profile's one.
    bool camera(const std::string& configs, const char* attached)
    {
        // The attached token is sent in quotes, or as a bare null when the profile has no
        // analytics configuration.
        return sim.sim.control("{\"analytics_configs\": [" + configs + "], \"profile_analytics\": {\"Profile_1\": " +
            (attached != nullptr ? "\"" + std::string(attached) + "\"" : std::string("null")) + "}}");
    }
    std::unique_ptr<AnalyticsSetting> open()
    {
        auto dialog = std::make_unique<AnalyticsSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        dialog->resize(700, 560);
        // Not fatal, so the dialog is returned even after a timeout and the calling test goes on
        // with its own checks.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->readDone(); }, 30000));
        return dialog;
    }
    MotionRegionWidget* region(AnalyticsSetting& dialog)
    {
        return dialog.findChild<MotionRegionWidget*>(QStringLiteral("widgetRegion"));
    }
    QCheckBox* enable(AnalyticsSetting& dialog) { return dialog.findChild<QCheckBox*>(QStringLiteral("chkEnable")); }
    void confirm(AnalyticsSetting& dialog)
    {
        // Counted before the click, so a message left over from an earlier step cannot end the
        // wait below.
        const int prompts = sim.env.prompts.size();
        dialog.findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
        // Done means that the dialog is no longer busy and has either been accepted or shown a new
        // message. Being idle alone is not enough, since that can also hold before the work has
        // begun. A timeout here leaves only this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !dialog.busy() && (dialog.result() == QDialog::Accepted || sim.env.prompts.size() > prompts);
        }, 30000));
    }
    int writes() const
    {
        // Adds up the four requests that change the camera, so a result of 0 means that nothing
        // was written by any of them.
        return sim.count("CreateRules") + sim.count("ModifyRules") + sim.count("DeleteRules") +
            sim.count("AddConfiguration");
    }

    vxtest::ConfigSimEnv sim;
};

TEST_F(AnalyticsSettingSim, TheConfirmTableWithTheRulesBeforeAndAfter)
{
    const struct {
        const char* name;
        std::string configs;
        const char* attached;
        bool check;
        const char* op;       // the write sent ("" for none)
        const char* bodyPart; // in it
        const char* stateAfter;
        // Must be missing from the camera's state afterwards. The closing quote in ZRMotionRegion"
        // matters: without it the text would also match inside ZRMotionRegionDetector, the name
        // the fourth row expects to find.
        const char* stateGone;
    } rows[] = {
        {"off, no rule", "{\"token\": \"VAC_1\", \"rules\": [" + kOtherRule + "]}", "VAC_1", false, "", "",
            "\"Line1\"", "MotionRegion"},
        {"off, rule", "{\"token\": \"VAC_1\", \"rules\": [" + kOtherRule + ", " + motionRule("Zone", "tt:MotionRegionDetector") + "]}",
            "VAC_1", false, "DeleteRules", "<tan:RuleName>Zone</tan:RuleName>", "\"Line1\"", "\"Zone\""},
        {"on, rule", "{\"token\": \"VAC_1\", \"rules\": [" + kOtherRule + ", " + motionRule("Zone", "MotionRegionDetector") + "]}",
            "VAC_1", true, "ModifyRules", "Name=\"Line1\"", "\"Zone\"", "ZRMotion"},
        {"on, no rule, configuration", "{\"token\": \"VAC_1\", \"rules\": [" + kOtherRule + "]}", "VAC_1", true,
            "CreateRules", "Name=\"ZRMotionRegionDetector\" Type=\"tt:MotionRegionDetector\"", "\"ZRMotionRegionDetector\"",
            "ZRMotionRegion\""},
        {"on, no rule, no configuration", "{\"token\": \"VAC_7\", \"rules\": [" + kOtherRule + "]}", nullptr, true,
            "CreateRules", "Name=\"ZRMotionRegion\" Type=\"MotionRegionDetector\"", "\"ZRMotionRegion\"",
            "ZRMotionRegionDetector"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(camera(row.configs, row.attached));
        // All rows share one simulator. Clearing the log makes the request counts below belong to
        // this row alone.
        sim.sim.clear_log();
        auto dialog = open();
        enable(*dialog)->setChecked(row.check);
        confirm(*dialog);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(sim.env.prompts.isEmpty());
        if (row.op[0] == '\0') {
            EXPECT_EQ(writes(), 0);
        } else {
            EXPECT_EQ(writes(), row.attached == nullptr ? 2 : 1); // the attach adds AddConfiguration
            const std::string body = sim.lastBody(row.op);
            EXPECT_TRUE(has(body, row.bodyPart)) << body;
        }
        // The camera's own state is checked besides the request, so a write that was sent but not
        // taken over is noticed as well.
        const std::string state = sim.sim.state();
        EXPECT_TRUE(has(state, row.stateAfter)) << state;
        EXPECT_FALSE(has(state, row.stateGone)) << state;
    }
    // The attach: the first offered configuration, then its rule created there.
    EXPECT_TRUE(has(sim.lastBody("AddConfiguration"), "<tt:Token>VAC_7</tt:Token>") ||
        has(sim.lastBody("AddConfiguration"), ">VAC_7<"));
    // The log was last cleared at the start of the final row, so these checks see only the
    // requests of the attach case.
    EXPECT_TRUE(has(sim.lastBody("CreateRules"), ">VAC_7<"));
    EXPECT_EQ(sim.count("CreateRules"), 1);
    EXPECT_EQ(sim.count("AddConfiguration"), 1);
}

TEST_F(AnalyticsSettingSim, TheTriangleRoundTripsAndAResizeChangesNothing)
{
    ASSERT_TRUE(camera("{\"token\": \"VAC_1\", \"rules\": [" + kOtherRule + ", " +
        motionRule("Zone", "tt:MotionRegionDetector") + "]}", "VAC_1"));
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Analytics settings - ") + deviceCaption(sim.device));
    EXPECT_TRUE(enable(*dialog)->isChecked());
    // The camera's 0.5 is shown as a percentage, 50, and goes back as 0.500000 further down.
    EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("spinSensitivity"))->value(), 50);
    const QPolygonF shown = region(*dialog)->getPolygon();
    ASSERT_EQ(shown.size(), 3);
    // The widget holds fractions of the picture, not pixels: 160 / 640 and 120 / 480 are both
    // 0.25, and 480 / 640 and 360 / 480 are both 0.75.
    EXPECT_DOUBLE_EQ(shown[0].x(), 0.25);
    EXPECT_DOUBLE_EQ(shown[0].y(), 0.25);
    EXPECT_DOUBLE_EQ(shown[2].x(), 0.75);
    EXPECT_DOUBLE_EQ(shown[2].y(), 0.75);
    // The dialog is resized between loading and confirming: the region stays.
    dialog->resize(523, 411);
    // Odd sizes on purpose. If the points were kept in widget pixels, 0.25 of 317 would become 79,
    // and 79 / 317 of 640 is about 159.5 and not the 160 expected below.
    region(*dialog)->resize(317, 233);
    sim.sim.clear_log();
    confirm(*dialog);
    const std::string body = sim.lastBody("ModifyRules");
    EXPECT_TRUE(has(body, "Sensitivity=\"0.500000\"")) << body;
    EXPECT_TRUE(has(body, "<Point x=\"160\" y=\"120\" /><Point x=\"480\" y=\"120\" /><Point x=\"480\" y=\"360\" />"))
        << body;
    // The other rule goes back unchanged.
    EXPECT_TRUE(has(body, "<tt:SimpleItem Name=\"Direction\" Value=\"Any\"")) << body;
}

TEST_F(AnalyticsSettingSim, AClickAndARightClickWriteOnePoint)
{
    ASSERT_TRUE(camera("{\"token\": \"VAC_1\", \"rules\": []}", "VAC_1"));
    auto dialog = open();
    dialog->show();
    MotionRegionWidget* widget = region(*dialog);
    // Sized after show() so that the clicks fall on a known area: 80 / 320 and 60 / 240 are both
    // 0.25, which is 160, 120 in the camera's picture.
    widget->resize(320, 240);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(80, 60));
    EXPECT_TRUE(widget->isEditing());
    QTest::mouseMove(widget, QPoint(200, 100));
    // The right click ends the drawing without adding its own position, so one point is left after
    // two clicks and a move.
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_FALSE(widget->isEditing());
    ASSERT_EQ(widget->getPolygon().size(), 1);
    enable(*dialog)->setChecked(true);
    confirm(*dialog);
    const std::string body = sim.lastBody("CreateRules");
    EXPECT_TRUE(has(body, "<Polygon xmlns=\"http://www.onvif.org/ver10/schema\"><Point x=\"160\" y=\"120\" /></Polygon>"))
        << body;
    // The camera has no rule to read and the test leaves the sensitivity alone, so this is the
    // dialog's starting value of 8, written as a fraction.
    EXPECT_TRUE(has(body, "Sensitivity=\"0.080000\"")) << body;
}

TEST_F(AnalyticsSettingSim, ADoubleClickEndsATriangle)
{
    MotionRegionWidget widget;
    widget.resize(400, 240);
    widget.show();
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
    // A double click: its first press adds the corner, the double click ends.
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(300, 180));
    // The corner at 300, 180 was already added by the click before. The double click must not add
    // it again, which the count of exactly 3 shows.
    QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(300, 180));
    EXPECT_FALSE(widget.isEditing());
    const QPolygonF drawn = widget.getPolygon();
    ASSERT_EQ(drawn.size(), 3);
    EXPECT_DOUBLE_EQ(drawn[0].x(), 0.25);
    EXPECT_DOUBLE_EQ(drawn.last().y(), 0.75);
    // A new left click starts a new polygon.
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    // One point, not four: the finished triangle is dropped when a new drawing starts.
    EXPECT_EQ(widget.getPolygon().size(), 1);
}

TEST_F(AnalyticsSettingSim, RefusalsKeepTheDialogAndTheDrawing)
{
    ASSERT_TRUE(camera("{\"token\": \"VAC_1\", \"rules\": []}", "VAC_1"));
    {
        auto dialog = open();
        QPolygonF many;
        // The points run from 0.9 to 0.939 across, all inside the picture, so it is their number
        // and not their position that is refused.
        for (int i = 0; i < 40; i++)
            many << QPointF(0.9 + i * 0.001, 0.9);
        region(*dialog)->setPolygon(many);
        enable(*dialog)->setChecked(true);
        confirm(*dialog);
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("The motion region has too many points for the camera."));
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // The refused drawing is still there in full, so the user can shorten it instead of
        // starting again.
        EXPECT_EQ(region(*dialog)->getPolygon().size(), 40);
        EXPECT_EQ(writes(), 0);
    }
    // No picture size: nothing to place a region on.
    sim.env.prompts.clear();
    sim.device->onvif_device.curProfile->VideoSourceConfiguration->VideoSourceConfiguration.Bounds.width = 0;
    ASSERT_TRUE(camera("{\"token\": \"VAC_1\", \"rules\": [" + motionRule("Zone", "tt:MotionRegionDetector") + "]}",
        "VAC_1"));
    auto dialog = open();
    // The box follows the presence of the rule, not of its points, so it is ticked even though no
    // region can be shown.
    EXPECT_TRUE(enable(*dialog)->isChecked());
    EXPECT_TRUE(region(*dialog)->getPolygon().isEmpty());
    confirm(*dialog);
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("The camera reports no picture size for this profile."));
    // The log has not been cleared in this test, so this covers both refusals together.
    EXPECT_EQ(writes(), 0);
}

TEST_F(AnalyticsSettingSim, OkBeforeTheReadWaitsForIt)
{
    ASSERT_TRUE(camera("{\"token\": \"VAC_1\", \"rules\": [" + motionRule("Zone", "tt:MotionRegionDetector") + "]}",
        "VAC_1"));
    // Created directly because open() would wait for the read, and the test needs the click to
    // come before it ends.
    AnalyticsSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    enable(dialog)->setChecked(true);
    confirm(dialog); // at once, before the 200 ms read
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The camera already holds the rule Zone. Acting on the box before the read had found it would
    // create a second rule where the existing one has to be modified.
    EXPECT_EQ(sim.count("CreateRules"), 0); // no second rule
    EXPECT_EQ(sim.count("ModifyRules"), 1);
    const std::string state = sim.sim.state();
    EXPECT_FALSE(has(state, "ZRMotionRegion")) << state;
}

TEST_F(AnalyticsSettingSim, TheAttachPathModifiesTheConfigurationHoldingTheRule)
{
    ASSERT_TRUE(camera("{\"token\": \"VAC_A\", \"rules\": [" + kOtherRule + "]}, {\"token\": \"VAC_B\", \"rules\": [" +
        motionRule("Zone", "MotionRegionDetector") + "]}", nullptr));
    auto dialog = open();
    // The profile has no configuration attached, so the read finds no rule, although VAC_B holds
    // one. That rule is only discovered during the confirm.
    EXPECT_FALSE(dialog->ruleFound());
    EXPECT_FALSE(dialog->analyticsConfigurationPresent());
    enable(*dialog)->setChecked(true);
    confirm(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const std::string body = sim.lastBody("ModifyRules");
    EXPECT_TRUE(has(body, "<tan:ConfigurationToken>VAC_B</tan:ConfigurationToken>")) << body;
    EXPECT_TRUE(has(body, "Name=\"Zone\"")) << body;
    // Line1 belongs to VAC_A. Its absence shows that the rules sent are those of VAC_B alone, not
    // a mix of both configurations.
    EXPECT_FALSE(has(body, "Line1")) << body;
    // The attach names the first configuration offered, while the rule is modified in the second,
    // so the two requests carry different tokens.
    EXPECT_TRUE(has(sim.lastBody("AddConfiguration"), "VAC_A"));
}

TEST(AnalyticsSettingNoMedia2, ConfirmFailsAfterTheConfigurationRead)
{
    vxtest::ConfigSimEnv sim;
    // The fixture is not used because its SetUp() starts the simulator without extra arguments.
    // The profile is therefore built by hand again here.
    ASSERT_TRUE(sim.start({"--without", "media2"}));
    ONVIF_PROFILE* profile = onvif_add_profile(&sim.device->onvif_device.profiles);
    strcpy(profile->token, "Profile_1");
    _VideoSourceConfigurationList* vsc = onvif_add_VideoSourceConfiguration(&profile->VideoSourceConfiguration);
    vsc->VideoSourceConfiguration.Bounds.width = 640;
    vsc->VideoSourceConfiguration.Bounds.height = 480;
    sim.device->onvif_device.curProfile = profile;
    AnalyticsSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.readDone(); }, 30000));
    EXPECT_FALSE(dialog.ruleFound());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("chkEnable"))->isChecked());
    dialog.findChild<QCheckBox*>(QStringLiteral("chkEnable"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.env.prompts.isEmpty(); }, 30000));
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Tips"));
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Analytics setting failed!!!"));
    // One request in the whole test, from opening to confirming, and the attach that would follow
    // it is not attempted.
    EXPECT_EQ(sim.count("GetAnalyticsConfigurations"), 1);
    EXPECT_EQ(sim.count("AddConfiguration"), 0);
}

TEST(MotionRegionText, WrittenAndReadTheSameInEveryLocale)
{
    // Holds the default locale of this moment. It is put back before the first check, so a failure
    // cannot leave the German one in place for other tests.
    const QLocale before;
    // German writes a decimal comma and groups thousands with a dot. Locale-dependent formatting
    // would give 0,080000 and 1.000, which is why one point has the coordinate 1000.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray text = motionRegionText(8, {QPoint(1, 2), QPoint(1000, 20)});
    QLocale::setDefault(before);
    EXPECT_EQ(text.toStdString(),
        "<MotionRegionConfig Sensitivity=\"0.080000\" xmlns=\"http://www.onvif.org/ver20/analytics\"><Polygon "
        "xmlns=\"http://www.onvif.org/ver10/schema\"><Point x=\"1\" y=\"2\" /><Point x=\"1000\" y=\"20\" /></Polygon>"
        "</MotionRegionConfig>");
    MotionRegion read;
    ASSERT_TRUE(parseMotionRegionConfig(text.constData(), read));
    EXPECT_EQ(read.sensitivity, 8);
    EXPECT_EQ(read.points, (QVector<QPoint> {QPoint(1, 2), QPoint(1000, 20)}));
    // Prefixed, a point without y skipped, reading stopped at a stranger.
    MotionRegion prefixed;
    // Three complete or partial points and one foreign element go in, and only 5, 6 comes out: 7
    // has no y, and 8, 9 stands after the foreign element, where reading has already ended.
    ASSERT_TRUE(parseMotionRegionConfig("<tan:MotionRegionConfig Sensitivity=\"0.25\"><tt:Polygon><tt:Point x=\"5\" "
                                        "y=\"6\"/><tt:Point x=\"7\"/><tt:Other/><tt:Point x=\"8\" y=\"9\"/></tt:Polygon>"
                                        "</tan:MotionRegionConfig>",
        prefixed));
    EXPECT_EQ(prefixed.sensitivity, 25);
    EXPECT_EQ(prefixed.points, (QVector<QPoint> {QPoint(5, 6)}));
    // 31 four-digit corners fit; 34 do not.
    EXPECT_FALSE(motionRegionText(100, QVector<QPoint>(31, QPoint(1000, 1000))).isEmpty());
    // A text that would be too long comes back empty rather than cut short. The dialog's message
    // about too many points is the same limit seen by the user.
    EXPECT_TRUE(motionRegionText(100, QVector<QPoint>(34, QPoint(1000, 1000))).isEmpty());
    EXPECT_TRUE(isMotionRegionRule("tt:MotionRegionDetector"));
    // The type matches with or without a prefix and in any letter case, since the table above uses
    // both tt:MotionRegionDetector and the bare name.
    EXPECT_TRUE(isMotionRegionRule("motionregiondetector"));
    EXPECT_FALSE(isMotionRegionRule("tt:CellMotionDetector"));
}

} // namespace
