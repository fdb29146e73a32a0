// The audio encoder dialogs on the camera simulator, Media and Media2: the lists,
// an untouched Apply (also with values the options lack), a change the camera
// keeps, and the failure texts of each variant.
#include "ui/profiles/audio_encoding_setting.h"

#include "app/device_caption.h"
#include "tests/onvif/onvif_schema_check.h"
#include "tests/ui/profiles/profile_sim_env.h"
#include "ui/kit/device_call.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vxtest::ProfileSimEnv;

// Opens the audio encoder dialog in its Media or Media2 form against a simulated camera and works
// it through its widgets, as an operator would. The simulator's options or faults are set first,
// then the dialog is opened and left to finish reading, and then its combo boxes and Apply button
// are used. Results are checked in the dialog, in the request bodies the simulator logged and in
// the simulator's state. Because sim.device is what a dialog starts from, it is read again after
// the camera's settings or options change and before the next dialog relies on them.
std::unique_ptr<AudioEncodingSetting> openDialog(ProfileSimEnv& sim, bool media2)
{
    std::unique_ptr<AudioEncodingSetting> dialog = media2
        ? std::make_unique<AudioEncodingSetting2>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
        : std::make_unique<AudioEncodingSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    EXPECT_TRUE(ProfileSimEnv::waitIdle(*dialog));
    return dialog;
}

// Gives null when no combo box has that object name; the callers use the result unchecked, so the
// names must match the dialog's.
QComboBox* box(QWidget& dialog, const char* name)
{
    return dialog.findChild<QComboBox*>(QString::fromLatin1(name));
}

QStringList items(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); i++)
        out.append(combo->itemText(i));
    return out;
}

// The spy is attached before the click because applyFinished may arrive during the click itself.
// In that case wait() would miss it, hence the isEmpty() test first. Returns the signal's first
// argument, or -1 if nothing arrives within 30 seconds.
int apply(AudioEncodingSetting& dialog)
{
    QSignalSpy ended(&dialog, &AudioEncodingSetting::applyFinished);
    dialog.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    if (ended.isEmpty() && !ended.wait(30000))
        return -1;
    return ended.first().at(0).toInt();
}

TEST(AudioEncodingSettingSim, ListsChangesAndKeepsUnofferedValues)
{
    // One simulator serves both variants, so what the first pass leaves in the camera is the
    // starting point of the second.
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    for (bool media2 : {false, true}) {
        SCOPED_TRACE(media2 ? "media2" : "media");
        ASSERT_TRUE(sim.sim.control("{\"encoder_options\": {\"audio\": [{\"encoding\": \"G711\", \"bitrates\": [64], "
                                    "\"samplerates\": [8]}, {\"encoding\": \"AAC\", \"bitrates\": [32, 64, 128], "
                                    "\"samplerates\": [16, 32, 48]}]}}"));
        sim.sim.clear_log();
        auto dialog = openDialog(sim, media2);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Audio Encoding settings - ") + deviceCaption(sim.device));
        EXPECT_EQ(items(box(*dialog, "cmbEncoder")), QStringList({"G711", "AAC"}));
        EXPECT_EQ(box(*dialog, "cmbSamplerate")->currentText(), QStringLiteral("8"));
        EXPECT_EQ(apply(*dialog), int(AudioEncodingSetting::NothingToSend));

        // Choosing AAC refills both lists from the AAC options. The sample rate is left on 16, and
        // index 2 of the bitrates 32, 64, 128 picks 128.
        box(*dialog, "cmbEncoder")->setCurrentIndex(1);
        EXPECT_EQ(items(box(*dialog, "cmbSamplerate")), QStringList({"16", "32", "48"}));
        EXPECT_EQ(items(box(*dialog, "cmbBitrate")), QStringList({"32", "64", "128"}));
        box(*dialog, "cmbBitrate")->setCurrentIndex(2);
        EXPECT_EQ(apply(*dialog), int(AudioEncodingSetting::Sent));
        EXPECT_TRUE(dialog->changed);
        const std::string body = sim.lastBody("SetAudioEncoderConfiguration");
        EXPECT_NE(body.find("<tt:Encoding>AAC</tt:Encoding>"), std::string::npos) << body;
        EXPECT_NE(body.find("<tt:Bitrate>128</tt:Bitrate>"), std::string::npos) << body;
        EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
        // The request alone does not prove the change, so the simulator's own state is checked
        // too.
        EXPECT_NE(sim.sim.state().find("\"bitrate\": 128, \"encoding\": \"AAC\""), std::string::npos);
        // After a successful send the dialog must compare with the new values: a second Apply
        // finds no difference, and the count stays at one request.
        EXPECT_EQ(apply(*dialog), int(AudioEncodingSetting::NothingToSend));
        EXPECT_EQ(sim.count("SetAudioEncoderConfiguration"), 1);

        // The camera runs AAC 128 at 16 kHz; its options no longer list 16 kHz nor
        // 128: both stay as items of their own, and an untouched Apply sends nothing.
        ASSERT_TRUE(sim.sim.control("{\"encoder_options\": {\"audio\": [{\"encoding\": \"AAC\", \"bitrates\": [32], "
                                    "\"samplerates\": [48]}]}}"));
        ASSERT_TRUE(sim.reread());
        auto kept = openDialog(sim, media2);
        // The offered rate comes first and the running one is appended after it, so 16 follows 48
        // and is still the selected item.
        EXPECT_EQ(items(box(*kept, "cmbSamplerate")), QStringList({"48", "16"}));
        EXPECT_EQ(box(*kept, "cmbSamplerate")->currentText(), QStringLiteral("16"));
        EXPECT_EQ(box(*kept, "cmbBitrate")->currentText(), QStringLiteral("128"));
        EXPECT_EQ(apply(*kept), int(AudioEncodingSetting::NothingToSend));
        EXPECT_EQ(sim.count("SetAudioEncoderConfiguration"), 0);
        EXPECT_TRUE(sim.env.prompts.isEmpty());
        // Back to G711 for the next variant.
        ASSERT_TRUE(sim.sim.control("{\"encoder_options\": {\"audio\": [{\"encoding\": \"G711\", \"bitrates\": [64], "
                                    "\"samplerates\": [8]}, {\"encoding\": \"AAC\", \"bitrates\": [32], "
                                    "\"samplerates\": [48]}]}}"));
        auto reset = openDialog(sim, media2);
        box(*reset, "cmbEncoder")->setCurrentIndex(0);
        EXPECT_EQ(apply(*reset), int(AudioEncodingSetting::Sent));
        // The next pass expects an untouched Apply on G711 to send nothing, so sim.device has to
        // hold the restored values by then.
        ASSERT_TRUE(sim.reread());
    }
}

TEST(AudioEncodingSettingSim, FailuresTellTheCameraReason)
{
    // The wording differs by variant: Media ends the phrase with a full stop, Media2 with an
    // exclamation mark. The third reply is cut-off XML and fails to parse. The last one is well
    // formed but its profile has no audio encoder configuration, so its text carries no reason.
    const struct {
        bool media2;
        const char* control;
        const char* text;
    } cases[] = {
        {false, "{\"fault\": \"fault:ActionNotSupported\"}",
            "Get audio encoder configuration options failed. reason : Handle failed"},
        {true, "{\"fault\": \"fault:ActionNotSupported\"}",
            "Get audio encoder configuration options failed! reason : Handle failed"},
        {true, "{\"raw\": {\"tr2:GetAudioEncoderConfigurations\": \"<tr2:Bad\"}}",
            "Get audio encoder configuration failed! reason : Parse failed"},
        {false, "{\"raw\": {\"trt:GetProfile\": \"<trt:Profile token=\\\"Profile_1\\\"><tt:Name>m</tt:Name>"
                "</trt:Profile>\"}}",
            "Get audio encoder configuration failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new simulator for each case keeps one case's fault or raw reply out of the next.
        ProfileSimEnv sim;
        ASSERT_TRUE(sim.startAndRead());
        // Set after startAndRead(), so the device itself is read normally and the failure meets
        // the dialog's own requests.
        ASSERT_TRUE(sim.sim.control(c.control));
        auto dialog = openDialog(sim, c.media2);
        EXPECT_TRUE(dialog->readFailed());
        EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("btnApply"))->isEnabled());
        // A failed opening shows exactly one box, and openDialog() has already waited for the
        // reads to end, so it is recorded by now.
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts.first().title, QStringLiteral("Warning"));
        EXPECT_EQ(sim.env.prompts.first().text.toStdString(), c.text);
    }
}

} // namespace
