// The OSD list and editor on the camera simulator, Media and Media2: the table,
// add (a custom position, a fresh token each time), modify (the camera's colours
// go back), delete, loaded values made safe, and the failure texts.
#include "ui/profiles/add_osd.h"
#include "ui/profiles/osd_setting.h"

#include "app/device_caption.h"
#include "tests/onvif/onvif_schema_check.h"
#include "tests/ui/profiles/profile_sim_env.h"
#include "ui/kit/device_call.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <set>

namespace {

using vxtest::ProfileSimEnv;

// Runs the OSD list and editor against a simulated camera and checks widget contents, the request
// bodies the camera received and the prompts raised. Each test starts its own simulator, sets the
// camera up through JSON control messages and opens a dialog with openList or openEditor, which
// wait for the first read to end. Widgets are then reached by object name and type. An editor that
// the list opens itself is worked by a handler, which has to be installed through workEditor
// before the list's add slot is called.
template <typename T> T* child(QWidget& dialog, const char* name)
{
    // findChild gives null when the name or the type does not match, so a widget renamed in a
    // dialog has to be renamed in these tests too.
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

// The wait is an EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
// function that has a result; after a timeout the failure is recorded and the dialog is still
// handed back.
std::unique_ptr<OSDSetting> openList(ProfileSimEnv& sim, bool media2)
{
    std::unique_ptr<OSDSetting> dialog = media2
        ? std::make_unique<OSDSetting2>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
        : std::make_unique<OSDSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    EXPECT_TRUE(ProfileSimEnv::waitIdle(*dialog));
    return dialog;
}

// An empty token opens the editor for adding, which ends in CreateOSD; a token makes it load that
// OSD and end in SetOSD.
std::unique_ptr<AddOSD> openEditor(ProfileSimEnv& sim, bool media2, const QString& token)
{
    std::unique_ptr<AddOSD> editor = media2
        ? std::make_unique<AddOSD2>(sim.device, token, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
        : std::make_unique<AddOSD>(sim.device, token, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    EXPECT_TRUE(ProfileSimEnv::waitIdle(*editor));
    return editor;
}

// Covers hidden columns as well, so the token can be compared. A cell without an item reads as an
// empty text, the same as an item that is empty.
QStringList row(OSDSetting& dialog, int r)
{
    auto* table = child<QTableWidget>(dialog, "tableOSDs");
    QStringList out;
    for (int c = 0; c < table->columnCount(); c++)
        out.append(table->item(r, c) != nullptr ? table->item(r, c)->text() : QString());
    return out;
}

// Confirms editor and waits until the camera answered; its result.
int confirm(AddOSD& editor)
{
    child<QPushButton>(editor, "btnConfirm")->click();
    // A timeout gives -1, which is neither Accepted (1) nor Rejected (0), so it fails a test that
    // expects either of them.
    if (!QTest::qWaitFor([&] { return editor.isIdle(); }, 30000))
        return -1;
    return editor.result();
}

// Works the editor the list opens with fill, then confirms it.
void workEditor(std::function<void(AddOSD&)> fill)
{
    // The handler outlives this call and stays until another one replaces it, so fill is captured
    // by copy, not by reference.
    Prompt::setDialogHandler([fill](QDialog& dialog) {
        auto* editor = qobject_cast<AddOSD*>(&dialog);
        // A dialog of another kind, or an editor that does not become idle, is rejected, so the
        // list carries on as after a cancel instead of hanging.
        if (editor == nullptr || !ProfileSimEnv::waitIdle(*editor))
            return int(QDialog::Rejected);
        fill(*editor);
        return confirm(*editor);
    });
}

// Makes XML fit into a JSON string: x="0.257" becomes x=\"0.257\". Quotes alone are escaped, so
// the text must hold no backslashes or control characters.
std::string json(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out;
}

TEST(OsdSettingSim, ListsAddsAndDeletes)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    // One simulator serves both passes, so each pass has to set the camera's OSDs anew and leave
    // no prompts, questions or handler behind for the next.
    for (bool media2 : {false, true}) {
        SCOPED_TRACE(media2 ? "media2" : "media");
        ASSERT_TRUE(sim.sim.control("{\"osds\": [{\"token\": \"OSD_1\", \"vsc\": \"VSC_1\", \"type\": \"Text\", "
                                    "\"pos_type\": \"UpperLeft\", \"text_type\": \"DateAndTime\", \"date\": "
                                    "\"yyyy-MM-dd\", \"time\": \"HH:mm:ss\"}, {\"token\": \"OSD_2\", \"vsc\": "
                                    "\"VSC_1\", \"type\": \"Image\", \"pos_type\": \"LowerRight\", \"img\": "
                                    "\"/osd/logo.png\"}]}"));
        auto list = openList(sim, media2);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("OSD Setting - ") + deviceCaption(sim.device));
        auto* table = child<QTableWidget>(*list, "tableOSDs");
        ASSERT_EQ(table->rowCount(), 2);
        // The third column depends on the kind of OSD: the date and time formats joined by a space
        // here, the image path in the next row.
        EXPECT_EQ(row(*list, 0), QStringList({"Text", "UpperLeft", "yyyy-MM-dd HH:mm:ss", "OSD_1"}));
        EXPECT_EQ(row(*list, 1), QStringList({"Image", "LowerRight", "/osd/logo.png", "OSD_2"}));
        // The token column is hidden from the operator but still filled, and the checks below use
        // it to tell which row is which.
        EXPECT_TRUE(table->isColumnHidden(3));

        // Add a plain text at a custom position; the list is read again.
        workEditor([](AddOSD& editor) {
            auto* position = child<QComboBox>(editor, "cmbPosition");
            position->setCurrentIndex(position->findText(QStringLiteral("Custom")));
            // The spin boxes count in hundredths of the camera's range: 25 is sent as 0.25 and -50
            // as -0.50.
            child<QSpinBox>(editor, "spinXPosition")->setValue(25);
            child<QSpinBox>(editor, "spinYPosition")->setValue(-50);
            child<QLineEdit>(editor, "editPlainText")->setText(QStringLiteral("Gate 2"));
        });
        // Drops the read made when the list opened, so the count of GetOSDs below holds just the
        // one that follows the add.
        sim.sim.clear_log();
        list->slotAdd();
        ASSERT_TRUE(ProfileSimEnv::waitIdle(*list));
        ASSERT_EQ(table->rowCount(), 3);
        // The token is left out of the comparison because the editor makes a new one for each OSD.
        EXPECT_EQ(row(*list, 2).mid(0, 3), QStringList({"Text", "Custom", "Gate 2"}));
        const std::string body = sim.lastBody("CreateOSD");
        EXPECT_NE(body.find("<tt:Pos x=\"0.25\" y=\"-0.50\""), std::string::npos) << body;
        // The test entered no source in the editor, so this token has to come from the device
        // record.
        EXPECT_NE(body.find("<tt:VideoSourceConfigurationToken>VSC_1<"), std::string::npos) << body;
        EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
        EXPECT_EQ(sim.count("GetOSDs"), 1);

        // A rejected editor reads nothing again.
        Prompt::setDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
        list->slotAdd();
        // The log was not cleared since the add, so a count that is still 1 means no further read.
        EXPECT_EQ(sim.count("GetOSDs"), 1);

        // Delete the selected row, asked first; a refused delete changes nothing and
        // says nothing.
        sim.env.answerQuestionsYes();
        // Row 1 is OSD_2. Once it is gone the added OSD moves up from row 2 to row 1, which the
        // checks on both remaining rows confirm.
        table->setCurrentCell(1, 0);
        list->slotDelete();
        // Both conditions are needed: the missing row shows that the delete took effect, and
        // idleness lets the next delete start from a settled list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->rowCount() == 2 && list->isIdle(); }, 30000));
        EXPECT_EQ(row(*list, 0).at(3), QStringLiteral("OSD_1"));
        EXPECT_EQ(row(*list, 1).at(1), QStringLiteral("Custom"));
        // The count limits the fault to one request, the coming delete, so the second pass finds a
        // camera that answers again.
        ASSERT_TRUE(sim.sim.control("{\"fault\": \"fault:InvalidArgVal\", \"fault_count\": 1}"));
        table->setCurrentCell(0, 0);
        list->slotDelete();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isIdle(); }, 30000));
        EXPECT_EQ(table->rowCount(), 2);
        // One question for each delete, the refused one included. The list is emptied next, or the
        // second pass would count four.
        EXPECT_EQ(sim.env.questions.size(), 2);
        sim.env.questions.clear();
        EXPECT_TRUE(sim.env.prompts.isEmpty());
        // The handler belongs to Prompt and not to sim, so it is taken out explicitly.
        Prompt::setDialogHandler(nullptr);
    }
}

// The tokens are read from the CreateOSD bodies of three editors used one after another. The set
// merges equal tokens, so a size of 3 means that no two were the same.
TEST(OsdSettingSim, AddedOsdsGetDifferentTokens)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    std::set<std::string> tokens;
    for (int i = 0; i < 3; i++) {
        auto editor = openEditor(sim, false, QString());
        child<QLineEdit>(*editor, "editPlainText")->setText(QStringLiteral("n%1").arg(i));
        ASSERT_EQ(confirm(*editor), int(QDialog::Accepted));
        std::smatch match;
        // match refers into this string, so body has to be a named object that lives until the
        // token has been copied into the set.
        const std::string body = sim.lastBody("CreateOSD");
        ASSERT_TRUE(std::regex_search(body, match, std::regex("OSD token=\"(osdtoken_[0-9]+)\""))) << body;
        tokens.insert(match[1]);
    }
    EXPECT_EQ(tokens.size(), 3u);
}

TEST(OsdSettingSim, ModifyKeepsColoursAndNeedsALoadedOsd)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    for (bool media2 : {false, true}) {
        SCOPED_TRACE(media2 ? "media2" : "media");
        // The two colours carry different transparencies, 0 and 3, so a mix-up of font and
        // background would show in the SetOSD body.
        ASSERT_TRUE(sim.sim.control("{\"osds\": [{\"token\": \"OSD_2\", \"vsc\": \"VSC_1\", \"type\": \"Text\", "
                                    "\"pos_type\": \"LowerRight\", \"text_type\": \"Plain\", \"plain\": \"Entrance\", "
                                    "\"font_color\": {\"x\": 1.0, \"y\": 0.5, \"z\": 0.25, \"colorspace\": \"\", "
                                    "\"transparent\": 0}, \"bg_color\": {\"x\": 0.0, \"y\": 0.0, \"z\": 0.0, "
                                    "\"colorspace\": \"\", \"transparent\": 3}}]}"));
        auto editor = openEditor(sim, media2, QStringLiteral("OSD_2"));
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Modify OSD"));
        EXPECT_EQ(child<QLineEdit>(*editor, "editPlainText")->text(), QStringLiteral("Entrance"));
        child<QLineEdit>(*editor, "editPlainText")->setText(QStringLiteral("Exit"));
        ASSERT_EQ(confirm(*editor), int(QDialog::Accepted));
        const std::string body = sim.lastBody("SetOSD");
        // Transparency 0 must be written out and not be taken for a missing value. The pattern
        // stops after the digit 1, so 1, 1.0 and 1.00 would match alike.
        EXPECT_NE(body.find("<tt:FontColor Transparent=\"0\"><tt:Color X=\"1"), std::string::npos) << body;
        EXPECT_NE(body.find("<tt:BackgroundColor Transparent=\"3\">"), std::string::npos) << body;
        EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
        EXPECT_NE(sim.sim.state().find("\"plain\": \"Exit\""), std::string::npos);

        // A load that fails (or finds nothing) leaves Confirm off: no SetOSD without
        // the OSD's video source configuration.
        ASSERT_TRUE(sim.sim.control("{\"raw\": {\"GetOSD\": \"<trt:Bad\", \"tr2:GetOSDs\": \"\"}}"));
        sim.env.prompts.clear();
        auto failed = openEditor(sim, media2, QStringLiteral("OSD_2"));
        EXPECT_FALSE(child<QPushButton>(*failed, "btnConfirm")->isEnabled());
        if (media2) {
            EXPECT_TRUE(sim.env.prompts.isEmpty());
        } else {
            ASSERT_EQ(sim.env.prompts.size(), 1);
            EXPECT_EQ(sim.env.prompts.first().text, QStringLiteral("Get OSD configuration failed. reason : Parse failed"));
        }
        // Raw answers stay in force until replaced, so they are removed before the next pass loads
        // its OSD.
        ASSERT_TRUE(sim.sim.control("{\"raw\": {}}"));
        sim.env.prompts.clear();
    }
}

TEST(OsdSettingSim, LoadedValuesAreMadeSafe)
{
    // Positions are scaled by 100, cut towards zero and held within -100 to 100: 0.257 gives 25.7
    // and shows 25, -7 gives -700 and shows -100. NaN shows 0, while 1e30 and INF end at 100.
    const struct {
        const char* x;
        const char* y;
        int shownX;
        int shownY;
    } cases[] = {
        {"0.257", "-0.5", 25, -50},
        {"NaN", "1e30", 0, 100},
        {"-7", "INF", -100, 100},
    };
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // Written as raw XML because the values must reach the editor's parser unchanged. The text
        // of 400 characters is also longer than the 255 bytes that the editor sends at most.
        const std::string osd = std::string("<trt:OSD token=\"OSD_9\"><tt:VideoSourceConfigurationToken>VSC_1"
                                            "</tt:VideoSourceConfigurationToken><tt:Type>Text</tt:Type><tt:Position>"
                                            "<tt:Type>Custom</tt:Type><tt:Pos x=\"") + c.x + "\" y=\"" + c.y +
            "\"/></tt:Position><tt:TextString><tt:Type>Plain</tt:Type><tt:PlainText>" + std::string(400, 'n') +
            "</tt:PlainText></tt:TextString></trt:OSD>";
        ASSERT_TRUE(sim.sim.control("{\"raw\": {\"GetOSD\": \"" + json(osd) + "\"}}"));
        auto editor = openEditor(sim, false, QStringLiteral("OSD_9"));
        EXPECT_EQ(child<QSpinBox>(*editor, "spinXPosition")->value(), c.shownX);
        EXPECT_EQ(child<QSpinBox>(*editor, "spinYPosition")->value(), c.shownY);
        // Odd values are corrected and do not count as a failed load, which would leave Confirm
        // off.
        EXPECT_TRUE(child<QPushButton>(*editor, "btnConfirm")->isEnabled());
    }
}

TEST(OsdSettingSim, LongTextsAreCutAtACharacter)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    auto editor = openEditor(sim, true, QString());
    // 300 bytes of three-byte characters, after one ASCII byte: no cut may split one.
    const QString text = QStringLiteral("a") + QString(100, QChar(0x4E2D));
    child<QLineEdit>(*editor, "editPlainText")->setText(text);
    onvif_OSDConfiguration osd;
    // Starts from zeroes, so whatever the editor does not fill in is not stack garbage when the
    // record is read below.
    memset(&osd, 0, sizeof(osd));
    ASSERT_EQ(editor->getOSDConfiguration(&osd), 1);
    // strnlen stops at the end of the array, so a text without a terminator would give the array's
    // size and fail the limit below.
    const size_t length = strnlen(osd.TextString.PlainText, sizeof(osd.TextString.PlainText));
    EXPECT_LE(length, 255u);
    // One more character would make 1 + 85 * 3 = 256 bytes, one over the limit.
    EXPECT_EQ(length, 253u); // 1 + 84 characters of 3 bytes
    const QByteArray sent(osd.TextString.PlainText, int(length));
    // A split character would decode to the replacement character and encode to other bytes, so an
    // unchanged round trip proves a cut between characters.
    EXPECT_EQ(QString::fromUtf8(sent).toUtf8(), sent);
    EXPECT_EQ(confirm(*editor), int(QDialog::Accepted));
}

TEST(OsdSettingSim, FailuresTellTheCameraReason)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    // Without a count the fault stays until it is set to null, so it hits both dialogs. They are
    // opened one after the other, which fixes the order of the two prompts.
    ASSERT_TRUE(sim.sim.control("{\"fault\": \"fault:ActionNotSupported\"}"));
    auto list = openList(sim, false);
    auto editor = openEditor(sim, true, QString());
    EXPECT_FALSE(child<QPushButton>(*editor, "btnConfirm")->isEnabled());
    ASSERT_EQ(sim.env.prompts.size(), 2);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Error"));
    EXPECT_EQ(sim.env.prompts[0].text,
        QStringLiteral("Get OSD configurations failed! reason : Handle failed"));
    EXPECT_EQ(sim.env.prompts[1].text,
        QStringLiteral("Get OSD configuration options failed. reason : Handle failed"));
    ASSERT_TRUE(sim.sim.control("{\"fault\": null}"));

    // The camera refuses a position it does not offer.
    ASSERT_TRUE(sim.sim.control("{\"osd_options\": {\"positions\": [\"UpperLeft\"]}}"));
    sim.env.prompts.clear();
    auto add = openEditor(sim, false, QString());
    // The offer changes after the editor has read it: UpperLeft is still chosen there while the
    // camera now takes LowerLeft alone, so the refusal comes from the camera.
    ASSERT_TRUE(sim.sim.control("{\"osd_options\": {\"positions\": [\"LowerLeft\"]}}"));
    child<QLineEdit>(*add, "editPlainText")->setText(QStringLiteral("x"));
    // Rejected is 0, which is also the result of a dialog that was never accepted; the prompt
    // below is what shows the refusal.
    EXPECT_EQ(confirm(*add), int(QDialog::Rejected));
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text,
        QStringLiteral("Add OSD configuration failed. reason : Handle failed"));
    // The reason can hold text from the camera, and plain text keeps Qt from reading it as markup.
    EXPECT_EQ(sim.env.prompts[0].textFormat, Qt::PlainText);

    // No video source configuration: the editor says so and sends nothing.
    sim.env.prompts.clear();
    sim.device->onvif_device.curProfile = nullptr;
    auto none = openEditor(sim, false, QString());
    child<QPushButton>(*none, "btnConfirm")->click();
    // The one CreateOSD is the refused add above. The log was not cleared since, so the number
    // would be 2 had this editor sent anything.
    EXPECT_EQ(sim.count("CreateOSD"), 1);
    ASSERT_EQ(sim.env.prompts.size(), 2);
    EXPECT_EQ(sim.env.prompts[1].title, QStringLiteral("OSD settings"));
    EXPECT_EQ(sim.env.prompts[1].text, QStringLiteral("Get video source configuration failed"));
}

} // namespace

namespace {

// Filling the editor runs no control slot: with Text and Image offered, both
// groups show until the type changes, and only then one of them.
TEST(OsdSettingSim, BothGroupsShowUntilTheTypeChanges)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    auto editor = openEditor(sim, false, QString());
    editor->show();
    QWidget* text = editor->findChild<QWidget*>(QStringLiteral("groupText"));
    QWidget* image = editor->findChild<QWidget*>(QStringLiteral("groupImage"));
    // isHidden tells whether the group itself was hidden, whereas isVisible would also depend on
    // its parents.
    EXPECT_FALSE(text->isHidden());
    EXPECT_FALSE(image->isHidden());
    // Index 1 is Image here: the change hides the text group and leaves the image group.
    child<QComboBox>(*editor, "cmbType")->setCurrentIndex(1);
    EXPECT_TRUE(text->isHidden());
    EXPECT_FALSE(image->isHidden());
}

} // namespace
