// The image settings dialog on the camera simulator: which rows a camera's
// settings and options give, the slider ranges and labels, the mode slots, what
// Apply sends (nothing when nothing changed, two-decimal values as read, a revert
// after a successful Apply), the read and write failures, and the source choice.
#include "ui/config/image_setting.h"

#include "app/device_caption.h"
#include "tests/ui/config/config_sim_env.h"
#include "app/imaging_elements.h"
#include "ui/kit/device_call.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Settings every case starts from (values as text, the way a camera sends them).
const char* const kFullSettings =
    "\"BacklightCompensation/Mode\": \"OFF\", \"BacklightCompensation/Level\": \"10\", \"Brightness\": \"50\", "
    "\"ColorSaturation\": \"40\", \"Contrast\": \"30\", \"Exposure/Mode\": \"AUTO\", \"Exposure/Priority\": "
    "\"FrameRate\", \"Exposure/Window\": {\"bottom\": \"0.9\", \"top\": \"0.1\", \"right\": \"0.8\", \"left\": "
    "\"0.2\"}, \"Exposure/MinExposureTime\": \"10\", \"Exposure/MaxExposureTime\": \"400\", \"Exposure/MinGain\": "
    "\"0\", \"Exposure/MaxGain\": \"100\", \"Exposure/MinIris\": \"0\", \"Exposure/MaxIris\": \"10\", "
    "\"Exposure/ExposureTime\": \"50\", \"Exposure/Gain\": \"20\", \"Exposure/Iris\": \"5\", "
    "\"Focus/AutoFocusMode\": \"AUTO\", \"Focus/DefaultSpeed\": \"0.5\", \"Focus/NearLimit\": \"1\", "
    "\"Focus/FarLimit\": \"50\", \"IrCutFilter\": \"AUTO\", \"Sharpness\": \"60\", \"WideDynamicRange/Mode\": "
    "\"ON\", \"WideDynamicRange/Level\": \"70\", \"WhiteBalance/Mode\": \"MANUAL\", \"WhiteBalance/CrGain\": "
    "\"1.5\", \"WhiteBalance/CbGain\": \"1.25\"";

// A test scripts the camera with camera(), builds the dialog with open(), changes widgets by name
// and ends with apply(), which hands back the request the camera received. The order matters: the
// dialog starts its read when it is built, so the script has to be in place before open(). Results
// are checked on three sides: the widgets, the request body and the simulator's own state. Dialogs
// are locals of the test bodies, so they are gone before the fixture's members are destroyed.
class ImageSettingSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lines below use sim.device, so a failed start has to end here. A fatal failure in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(sim.start());
        // The LAN camera's source comes from its record's lists.
        _VideoSourceConfigurationList* vsc =
            onvif_add_VideoSourceConfiguration(&sim.device->onvif_device.VideoSourceConfigurations);
        ASSERT_NE(vsc, nullptr);
        // Of the two tokens, VideoSource_1 is the one the tests depend on: camera() files its
        // settings and options under it and the refuse entries name it, so these strings have to
        // change together.
        strcpy(vsc->VideoSourceConfiguration.token, "VSC_1");
        strcpy(vsc->VideoSourceConfiguration.SourceToken, "VideoSource_1");
    }

    // The camera reports settings (the full set with these entries changed or,
    // as null, left out) and the default options with these changed or left out.
    bool camera(const std::string& settingsChanges, const std::string& optionsChanges = "")
    {
        // The full set goes first on each call, so a loop can call camera() for case after case:
        // entries the previous case took out with null are back before this case's changes are
        // merged. No such full script is sent for the options, so a later case should not count on
        // the default of an option an earlier one changed.
        const std::string script = "{\"imaging_settings\": {\"VideoSource_1\": {" + std::string(kFullSettings) + "}}}";
        if (!sim.sim.control(script))
            return false;
        // The changes are bare JSON members without braces, and an empty string means that no
        // second script is sent. They have to follow the full set, which would otherwise put the
        // changed entries back.
        if (!settingsChanges.empty() &&
            !sim.sim.control("{\"imaging_settings_change\": {\"VideoSource_1\": {" + settingsChanges + "}}}"))
            return false;
        return optionsChanges.empty() ||
            sim.sim.control("{\"imaging_options_change\": {\"VideoSource_1\": {" + optionsChanges + "}}}");
    }

    // The wait has to end on success and on failure alike, so it watches for loaded settings or a
    // recorded prompt. A prompt left from an earlier step would end it at once, which is why tests
    // clear the list before they open another dialog to provoke a failure. A timeout is recorded
    // but the dialog is still returned, so callers check settingsLoaded() themselves.
    std::unique_ptr<ImageSetting> open()
    {
        auto dialog = std::make_unique<ImageSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->settingsLoaded() || !sim.env.prompts.isEmpty(); }, 30000));
        return dialog;
    }

    template <typename T> T* get(ImageSetting& dialog, const char* name)
    {
        // Widgets are found by object name, so renaming one in the dialog breaks the tests at run
        // time, not at compile time. EXPECT_NE does not stop the test; it puts the name in the log
        // before the caller uses the pointer.
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // isHidden() tells whether the widget itself was hidden, even when its dialog is not on
    // screen. isVisible() would also need every ancestor to be visible, and no test here calls
    // show().
    bool hidden(ImageSetting& dialog, const char* name) { return get<QWidget>(dialog, name)->isHidden(); }

    // Presses Apply and waits for the write to end; the body sent ("" when none).
    std::string apply(ImageSetting& dialog)
    {
        // The count is compared at the end because lastBody() alone could hand back the body of an
        // earlier Apply when this one sent nothing.
        const int before = sim.count("SetImagingSettings");
        auto* button = get<QPushButton>(dialog, "btnApply");
        button->click();
        // A send turns the button off within the click; its end is posted, so
        // no event may run before this check: on a loaded machine the camera's
        // answer could already be in and the button on again.
        if (button->isEnabled())
            return "";
        // The button coming back on marks the end of the write, whether the camera accepted or
        // refused it, so a refused request still returns its body.
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30000));
        return sim.count("SetImagingSettings") > before ? sim.lastBody("SetImagingSettings") : "";
    }

    // sim.device is the record the dialogs work on, sim.env.prompts collects the message boxes
    // instead of showing them, and sim.sim is the camera itself with its scripts, log and state.
    vxtest::ConfigSimEnv sim;
};

// This is a plain substring search, so expected parts must match the request to the last digit, as
// in 50.000000 for 50. An empty body contains none of them: a positive check fails when nothing
// was sent, but a negated one passes, so a negated check needs a positive one beside it.
bool has(const std::string& body, const std::string& part)
{
    return body.find(part) != std::string::npos;
}

TEST_F(ImageSettingSim, RowsRangesLabelsAndModeSlotsFollowTheCamera)
{
    ASSERT_TRUE(camera(""));
    auto dialog = open();
    ASSERT_TRUE(dialog->settingsLoaded());
    EXPECT_TRUE(sim.env.prompts.isEmpty());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Image settings - ") + deviceCaption(sim.device));
    // Every row the camera reported is there, with its range and value.
    for (const ImagingValueElement& e : imagingValueElements()) {
        // The loop follows the element table, so a new element is covered at once, but it also
        // needs a value in kFullSettings, because a row the camera does not report is hidden.
        EXPECT_FALSE(hidden(*dialog, e.nameLabel)) << e.name;
        EXPECT_FALSE(hidden(*dialog, e.valueLabel)) << e.name;
    }
    // Sliders hold whole hundredths: the value 50 becomes 5000, and the maximum of 10000 stands
    // for 100. The label shows the value itself, without trailing zeros.
    auto* brightness = get<QSlider>(*dialog, "sliderBrightness");
    EXPECT_EQ(brightness->minimum(), 0);
    EXPECT_EQ(brightness->maximum(), 10000);
    EXPECT_EQ(brightness->value(), 5000);
    EXPECT_EQ(get<QLabel>(*dialog, "labBrightness")->text(), QStringLiteral("50"));
    EXPECT_EQ(get<QLabel>(*dialog, "labWhiteBalanceCb")->text(), QStringLiteral("1.25"));
    // The same hundredths apply to the gains: 1.25 becomes 125, and the maximum of 1000 stands for
    // 10.
    EXPECT_EQ(get<QSlider>(*dialog, "sliderWhiteBalanceCb")->value(), 125);
    EXPECT_EQ(get<QSlider>(*dialog, "sliderWhiteBalanceCb")->maximum(), 1000);
    // The exposure window is sent as fractions and edited in percent, so left 0.2 shows as 20 and
    // bottom 0.9 as 90.
    EXPECT_EQ(get<QSpinBox>(*dialog, "spinLeft")->value(), 20);
    EXPECT_EQ(get<QSpinBox>(*dialog, "spinBottom")->value(), 90);
    // Mode items in their order, the reported one current.
    auto* ircut = get<QComboBox>(*dialog, "cmbIrCutFilterMode");
    ASSERT_EQ(ircut->count(), 3);
    EXPECT_EQ(ircut->itemText(0), QStringLiteral("Automatic"));
    // The position of an item and the mode it stands for are different numbers: item 1 carries the
    // value 0. Code that needs the mode has to read the item's data, not its index.
    EXPECT_EQ(ircut->itemData(1).toInt(), 0);
    EXPECT_EQ(ircut->currentText(), QStringLiteral("Automatic"));
    EXPECT_EQ(get<QComboBox>(*dialog, "cmbExposurePriority")->currentText(), QStringLiteral("Frame rate"));
    EXPECT_EQ(get<QComboBox>(*dialog, "cmbWhiteBalanceMode")->currentText(), QStringLiteral("Manual"));
    // Exposure AUTO: the manual sliders hidden, the limits shown; WB manual: gains shown.
    EXPECT_TRUE(hidden(*dialog, "sliderExposureGain"));
    EXPECT_TRUE(hidden(*dialog, "sliderExposureIris"));
    EXPECT_FALSE(hidden(*dialog, "sliderExposureMinGain"));
    EXPECT_FALSE(hidden(*dialog, "sliderWhiteBalanceCr"));
    EXPECT_FALSE(hidden(*dialog, "sliderWideDynamicRangeLevel"));
    // Backlight is OFF in the full set, so its level has no slider, while wide dynamic range is ON
    // and keeps the slider checked just above.
    EXPECT_TRUE(hidden(*dialog, "sliderBacklightLevel"));
    // Switching modes moves only sliders; the labels stay.
    get<QComboBox>(*dialog, "cmbExposureMode")->setCurrentIndex(1);
    // Index 1 is manual exposure. The gain slider appears and the limit sliders go, but the label
    // of the minimum gain stays, so the operator can still read what the camera reported.
    EXPECT_FALSE(hidden(*dialog, "sliderExposureGain"));
    EXPECT_TRUE(hidden(*dialog, "sliderExposureMinGain"));
    EXPECT_FALSE(hidden(*dialog, "labExposureMinGain"));
    get<QComboBox>(*dialog, "cmbWhiteBalanceMode")->setCurrentIndex(0);
    EXPECT_TRUE(hidden(*dialog, "sliderWhiteBalanceCr"));
    // A moved slider's label follows it.
    brightness->setValue(6275);
    EXPECT_EQ(get<QLabel>(*dialog, "labBrightness")->text(), QStringLiteral("62.75"));
}

struct RowCase {
    const char* name;
    const char* settings; // changes to the full settings
    const char* options;  // changes to the default options
    // A name listed here must be hidden itself; the hiding of a parent does not count, because the
    // check uses isHidden().
    std::vector<const char*> hiddenWidgets;
    std::vector<const char*> shownWidgets;
};

// Each case takes something away from the camera's answers, opens a new dialog and then also
// applies one unrelated change, so that what is missing on screen is checked in the request too.
TEST_F(ImageSettingSim, RowsHiddenForWhatTheCameraLeavesOut)
{
    // Three kinds of hiding are told apart. A value that was not reported loses its whole row; a
    // value without a range keeps its name and reading but loses the slider; a value that the
    // current mode does not use, such as the focus speed in manual focus, also loses just the
    // slider.
    const RowCase cases[] = {
        {"no exposure",
            "\"Exposure/Mode\": null, \"Exposure/Priority\": null, \"Exposure/Window\": null, \"Exposure/MinExposureTime\": "
            "null, \"Exposure/MaxExposureTime\": null, \"Exposure/MinGain\": null, \"Exposure/MaxGain\": null, "
            "\"Exposure/MinIris\": null, \"Exposure/MaxIris\": null, \"Exposure/ExposureTime\": null, "
            "\"Exposure/Gain\": null, \"Exposure/Iris\": null",
            "",
            {"labelExposureMode", "cmbExposureMode", "labelExposurePriority", "cmbExposurePriority",
                "labelExposurePriority_2", "widgetExposureWindow", "labelExposureGain", "labExposureMinIris",
                "sliderMaxExposureTime"},
            {"labelBrightness", "cmbFocusMode"}},
        {"a value without a range", "", "\"Brightness\": null", {"sliderBrightness"},
            {"labelBrightness", "labBrightness", "sliderContrast"}},
        {"focus manual", "\"Focus/AutoFocusMode\": \"MANUAL\"", "",
            {"sliderFocusDefaultSpeed", "sliderFocusNearLimit", "sliderFocusFarLimit"},
            {"labelFocusDefaultSpeed", "labFocusFarLimit"}},
        {"no window, no ir cut filter", "\"Exposure/Window\": null, \"IrCutFilter\": null", "",
            {"labelExposurePriority_2", "widgetExposureWindow", "labelIrCutFilterMode", "cmbIrCutFilterMode"},
            {"cmbExposurePriority"}},
        {"no white balance gains", "\"WhiteBalance/CrGain\": null", "",
            {"labelWhiteBalanceCr", "labWhiteBalanceCr", "sliderWhiteBalanceCr"}, {"sliderWhiteBalanceCb"}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(camera(c.settings, c.options));
        auto dialog = open();
        ASSERT_TRUE(dialog->settingsLoaded());
        for (const char* name : c.hiddenWidgets)
            EXPECT_TRUE(hidden(*dialog, name)) << name;
        for (const char* name : c.shownWidgets)
            EXPECT_FALSE(hidden(*dialog, name)) << name;
        sim.sim.clear_log();
        // Apply never sends what the camera did not report.
        get<QSlider>(*dialog, "sliderSharpness")->setValue(1234);
        // Sharpness is moved to 1234, which is 12.34, because an Apply without a change sends
        // nothing and the negated check below would then prove nothing.
        const std::string body = apply(*dialog);
        EXPECT_TRUE(has(body, "<tt:Sharpness>12.340000</tt:Sharpness>")) << body;
        // The bare word is searched for, not one tag, so any exposure element that slips into the
        // request fails the case.
        if (std::string(c.name) == "no exposure") {
            EXPECT_FALSE(has(body, "Exposure")) << body;
        }
        // Without a range the operator cannot move brightness, yet its reported 50 still has to go
        // back with the other values.
        if (std::string(c.name) == "a value without a range") {
            EXPECT_TRUE(has(body, "<tt:Brightness>50.000000</tt:Brightness>")) << body;
        }
    }
}

// A slider shows when two things hold: the mode uses it and the camera reported its value. Here
// the mode changes from manual to automatic, which brings back the speed and the far limit, while
// the near limit still lacks a value.
TEST_F(ImageSettingSim, SwitchingFocusToAutoShowsTheReportedSliders)
{
    ASSERT_TRUE(camera("\"Focus/AutoFocusMode\": \"MANUAL\", \"Focus/NearLimit\": null"));
    auto dialog = open();
    ASSERT_TRUE(dialog->settingsLoaded());
    EXPECT_TRUE(hidden(*dialog, "sliderFocusDefaultSpeed"));
    get<QComboBox>(*dialog, "cmbFocusMode")->setCurrentIndex(0);
    EXPECT_FALSE(hidden(*dialog, "sliderFocusDefaultSpeed"));
    EXPECT_FALSE(hidden(*dialog, "sliderFocusFarLimit"));
    EXPECT_TRUE(hidden(*dialog, "sliderFocusNearLimit")); // never reported
}

TEST_F(ImageSettingSim, AModeTheOptionsOmitIsAddedMadeCurrentAndSentBack)
{
    // The options offer just AUTO while the settings still say MANUAL, so the list of choices does
    // not contain the mode in use.
    ASSERT_TRUE(camera("", "\"WhiteBalance/Mode\": [\"AUTO\"]"));
    auto dialog = open();
    ASSERT_TRUE(dialog->settingsLoaded());
    auto* box = get<QComboBox>(*dialog, "cmbWhiteBalanceMode");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), QStringLiteral("Manual"));
    EXPECT_EQ(box->itemData(1).toInt(), 1);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_FALSE(hidden(*dialog, "sliderWhiteBalanceCr")); // its slot ran for manual
    // Contrast is changed to make Apply send. If the mode in use had not been added to the box, a
    // change of contrast could switch the camera's white balance to automatic as a side effect.
    get<QSlider>(*dialog, "sliderContrast")->setValue(3100);
    const std::string body = apply(*dialog);
    EXPECT_TRUE(has(body, "<tt:WhiteBalance><tt:Mode>MANUAL</tt:Mode>")) << body;
}

// Modes are listed in operator words; choosing one by its word sends the camera's
// own value.
TEST_F(ImageSettingSim, ModesShowOperatorWordsAndSendTheCameraValues)
{
    ASSERT_TRUE(camera(""));
    auto dialog = open();
    ASSERT_TRUE(dialog->settingsLoaded());
    // Each label differs from what kFullSettings reports (the cut filter goes from AUTO to OFF,
    // backlight from OFF to ON, and so on), so a mode that was not taken over cannot pass
    // unnoticed.
    const struct {
        const char* box;
        const char* label;
        const char* sent;
    } cases[] = {
        {"cmbIrCutFilterMode", "Off", "<tt:IrCutFilter>OFF</tt:IrCutFilter>"},
        {"cmbBacklightMode", "On", "<tt:BacklightCompensation><tt:Mode>ON</tt:Mode>"},
        {"cmbWideDynamicRangeMode", "Off", "<tt:WideDynamicRange><tt:Mode>OFF</tt:Mode>"},
        {"cmbFocusMode", "Manual", "<tt:AutoFocusMode>MANUAL</tt:AutoFocusMode>"},
        {"cmbExposurePriority", "Low noise", "<tt:Priority>LowNoise</tt:Priority>"},
    };
    for (const auto& c : cases) {
        auto* box = get<QComboBox>(*dialog, c.box);
        const int index = box->findText(QString::fromUtf8(c.label));
        ASSERT_GE(index, 0) << c.box << " has no " << c.label;
        box->setCurrentIndex(index);
    }
    // One Apply carries all five changes, so each expected part is looked for in the same body.
    const std::string body = apply(*dialog);
    for (const auto& c : cases)
        EXPECT_TRUE(has(body, c.sent)) << c.sent << "\n" << body;
}

TEST_F(ImageSettingSim, ApplySendsOnlyChangesAndKeepsTwoDecimalValuesAsRead)
{
    // 0.53 fits the slider's hundredths and becomes 53, but 0.555 lies between two steps. The
    // label has to show it in full, and the request must not round it to a step.
    ASSERT_TRUE(camera("\"Brightness\": \"0.53\", \"ColorSaturation\": \"0.555\""));
    auto dialog = open();
    ASSERT_TRUE(dialog->settingsLoaded());
    EXPECT_EQ(get<QLabel>(*dialog, "labBrightness")->text(), QStringLiteral("0.53"));
    EXPECT_EQ(get<QSlider>(*dialog, "sliderBrightness")->value(), 53);
    EXPECT_EQ(get<QLabel>(*dialog, "labSaturation")->text(), QStringLiteral("0.555"));
    sim.sim.clear_log();
    // Nothing touched, or a slider moved and moved back: nothing goes out.
    EXPECT_EQ(apply(*dialog), "");
    auto* contrast = get<QSlider>(*dialog, "sliderContrast");
    // The slider goes from 3000 to 3500 and back. Apply therefore has to compare values; a flag
    // set on any movement would send here.
    contrast->setValue(3500);
    contrast->setValue(3000);
    EXPECT_EQ(apply(*dialog), "");
    EXPECT_EQ(sim.count("SetImagingSettings"), 0);
    // Another value changes: the untouched ones go out as the camera reported them.
    contrast->setValue(3500);
    const std::string body = apply(*dialog);
    EXPECT_TRUE(has(body, "<tt:Brightness>0.530000</tt:Brightness>")) << body;
    // Had this been rebuilt from the slider, the camera would get a value in whole hundredths
    // although the operator never touched saturation.
    EXPECT_TRUE(has(body, "<tt:ColorSaturation>0.555000</tt:ColorSaturation>")) << body;
    EXPECT_TRUE(has(body, "<tt:Contrast>35.000000</tt:Contrast>")) << body;
    EXPECT_TRUE(has(body, "<timg:ForcePersistence>true</timg:ForcePersistence>")) << body;
    EXPECT_TRUE(has(body, "bottom=\"0.90\" top=\"0.10\" right=\"0.80\" left=\"0.20\"")) << body;
    // The body shows what was sent; the simulator's state shows that the camera took it over.
    const std::string state = sim.sim.state();
    EXPECT_TRUE(has(state, "\"Contrast\": \"35.000000\"")) << state;
    EXPECT_TRUE(has(state, "\"force_persistence\": \"true\"")) << state;
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

// A slider sends the value it shows: the float nearest 76.44 lies a little above
// it, and the camera still gets 76.44, not 76.440002.
TEST_F(ImageSettingSim, ASliderSendsTheValueItShows)
{
    // The steps are hundredths: 7644 is shown as 76.44, and 3330 as 33.3 because the label drops
    // the trailing zero. The request has six decimals, enough to reveal the error of a float,
    // hence 76.440000 and not 76.440002.
    const struct {
        const char* slider;
        const char* label;
        int steps; // hundredths
        const char* shown;
        const char* sent;
    } cases[] = {
        {"sliderBrightness", "labBrightness", 7644, "76.44", "<tt:Brightness>76.440000</tt:Brightness>"},
        {"sliderContrast", "labContrast", 3330, "33.3", "<tt:Contrast>33.300000</tt:Contrast>"},
        {"sliderSaturation", "labSaturation", 9999, "99.99", "<tt:ColorSaturation>99.990000</tt:ColorSaturation>"},
    };
    ASSERT_TRUE(camera(""));
    auto dialog = open();
    ASSERT_TRUE(dialog->settingsLoaded());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        get<QSlider>(*dialog, c.slider)->setValue(c.steps);
        EXPECT_EQ(get<QLabel>(*dialog, c.label)->text(), QString::fromLatin1(c.shown));
        const std::string body = apply(*dialog);
        EXPECT_TRUE(has(body, c.sent)) << body;
    }
    // Brightness was set in the first round and went out again unchanged with the two later ones,
    // so this also shows that it survives an Apply made for other rows.
    EXPECT_TRUE(has(sim.sim.state(), "\"Brightness\": \"76.440000\"")) << sim.sim.state();
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_F(ImageSettingSim, ARevertAfterASuccessfulApplyIsSent)
{
    ASSERT_TRUE(camera(""));
    auto dialog = open();
    ASSERT_TRUE(dialog->settingsLoaded());
    auto* brightness = get<QSlider>(*dialog, "sliderBrightness");
    brightness->setValue(6000);
    EXPECT_TRUE(has(apply(*dialog), "<tt:Brightness>60.000000</tt:Brightness>"));
    EXPECT_EQ(apply(*dialog), ""); // the camera holds it now
    // 5000 is the value from the opening read. If Apply still compared with that read, it would
    // see no change here and leave the camera at 60; it has to compare with what the last
    // successful Apply sent.
    brightness->setValue(5000);
    EXPECT_TRUE(has(apply(*dialog), "<tt:Brightness>50.000000</tt:Brightness>"));
    EXPECT_TRUE(has(sim.sim.state(), "\"Brightness\": \"50.000000\""));
    // The window's spin boxes and mode boxes go out too.
    get<QSpinBox>(*dialog, "spinLeft")->setValue(5);
    get<QComboBox>(*dialog, "cmbExposureMode")->setCurrentIndex(1);
    const std::string body = apply(*dialog);
    EXPECT_TRUE(has(body, "<tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:Priority>FrameRate</tt:Priority>")) << body;
    // The spin box holds percent, so 5 goes out as 0.05 with two decimals.
    EXPECT_TRUE(has(body, "left=\"0.05\"")) << body;
}

TEST_F(ImageSettingSim, FailuresSayWhatFailedAndWhy)
{
    // A refused write: the reason, and the controls kept for a retry.
    ASSERT_TRUE(camera(""));
    {
        // The inner block ends this dialog before the read failures are scripted, so those affect
        // just the dialogs opened later.
        auto dialog = open();
        ASSERT_TRUE(dialog->settingsLoaded());
        ASSERT_TRUE(sim.sim.control("{\"refuse\": [[\"SetImagingSettings\", \"VideoSource_1\"]]}"));
        get<QSlider>(*dialog, "sliderBrightness")->setValue(5100);
        // The body is not empty because the request did reach the camera; the refusal is its
        // answer.
        EXPECT_NE(apply(*dialog), "");
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Image settings"));
        EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Set imaging settings failed! reason : ")))
            << sim.env.prompts[0].text.toStdString();
        EXPECT_EQ(get<QSlider>(*dialog, "sliderBrightness")->value(), 5100);
        EXPECT_TRUE(has(sim.sim.state(), "\"Brightness\": \"50\""));
        ASSERT_TRUE(sim.sim.control("{\"refuse\": []}"));
    }
    // Failed reads: the step that failed and the camera's reason; Apply stays off.
    const struct {
        // One fault is a proper SOAP fault and the other a web page in its place. The operator
        // gets the same sentence for both, and the later check that the text does not end at the
        // reason label makes sure a reason follows.
        const char* fault;
        const char* text;
    } reads[] = {
        {"fault:NoSource", "Could not read the camera's image settings (GetImagingSettings).\n\nReason: "},
        {"html", "Could not read the camera's image settings (GetImagingSettings).\n\nReason: "},
    };
    for (const auto& r : reads) {
        sim.env.prompts.clear();
        ASSERT_TRUE(sim.sim.control(std::string("{\"fault\": \"") + r.fault + "\"}"));
        auto dialog = open();
        EXPECT_FALSE(dialog->settingsLoaded());
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QString::fromUtf8(r.text)))
            << sim.env.prompts[0].text.toStdString();
        EXPECT_FALSE(sim.env.prompts[0].text.endsWith(QStringLiteral("Reason: ")));
        EXPECT_FALSE(get<QPushButton>(*dialog, "btnApply")->isEnabled());
        ASSERT_TRUE(sim.sim.control("{\"fault\": null}"));
    }
    // The options read failing after the settings read.
    sim.env.prompts.clear();
    // The read has two steps. With GetOptions refused, the settings have already arrived, yet the
    // dialog must not count as loaded, since the rows need their ranges too.
    ASSERT_TRUE(sim.sim.control("{\"refuse\": [[\"GetOptions\", \"VideoSource_1\"]]}"));
    auto dialog = open();
    EXPECT_FALSE(dialog->settingsLoaded());
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(
        QStringLiteral("Could not read the camera's available image controls (GetOptions).\n\nReason: ")));
}

TEST_F(ImageSettingSim, ALanCameraWithoutAVideoSourceOpensNothing)
{
    onvif_free_VideoSourceConfigurations(&sim.device->onvif_device.VideoSourceConfigurations);
    // The dialog is built directly, not through open(), and the prompt is checked without any
    // waiting: the missing source is reported during construction, before any request is made.
    ImageSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Image settings"));
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Get video source failed"));
    EXPECT_FALSE(dialog.waitForSettings());
    EXPECT_EQ(sim.count("GetImagingSettings"), 0);
}

TEST(ImagingElements, LinesAndSetByName)
{
    // All flags start at zero, which means not reported. Only what is flagged here may be listed
    // or set.
    onvif_ImagingSettings s {};
    s.BrightnessFlag = 1;
    s.Brightness = 50;
    s.ExposureFlag = 1;
    s.Exposure.Mode = ExposureMode_AUTO;
    s.WhiteBalanceFlag = 1;
    s.WhiteBalance.CrGainFlag = 1;
    s.WhiteBalance.CrGain = 1.5f;
    const std::vector<std::string> lines = imagingSettingLines(s);
    const auto listed = [&](const char* line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(listed("Brightness: 50"));
    EXPECT_TRUE(listed("Exposure.Mode: AUTO"));
    EXPECT_TRUE(listed("WhiteBalance.CrGain: 1.5"));
    EXPECT_FALSE(listed("Contrast: 0"));
    // An empty result means success and a filled one carries an error. The lower-case mode name is
    // accepted, so the case of the letters does not matter.
    EXPECT_FALSE(imagingSetElement(s, "Exposure.Mode", "manual").has_value());
    EXPECT_EQ(s.Exposure.Mode, ExposureMode_MANUAL);
    EXPECT_FALSE(imagingSetElement(s, "Brightness", "62.5").has_value());
    EXPECT_FLOAT_EQ(s.Brightness, 62.5f);
    EXPECT_TRUE(imagingSetElement(s, "Contrast", "1").has_value());       // not reported
    EXPECT_TRUE(imagingSetElement(s, "Brightness", "bright").has_value()); // not a number
    EXPECT_TRUE(imagingSetElement(s, "Exposure.Mode", "SOMETIMES").has_value());
    EXPECT_TRUE(imagingSetElement(s, "Hue", "1").has_value());
    onvif_ImagingOptions o {};
    o.BrightnessFlag = 1;
    o.Brightness = {0, 100};
    // The whole list is compared, so a range without its flag must not add a line.
    EXPECT_EQ(imagingRangeLines(o), std::vector<std::string> {"Brightness range: 0..100"});
}

} // namespace
