// The recording and track editors on the camera simulator: what they send, the
// texts they refuse instead of cutting, retention values of a day or more, the
// Extended track type, and a refused write that keeps the editor open.
#include "ui/recordings/add_recording.h"
#include "ui/recordings/add_track.h"

#include "tests/onvif/onvif_schema_check.h"
#include "tests/ui/recordings/recorder_sim_env.h"
#include "ui/kit/device_call.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Each test gets a new fixture, so the simulator, its request counts and the recorded prompts
// start fresh.
class RecorderEditorsSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.startRecorder()); }

    // Presses the editor's write button and waits for the device's answer.
    bool press(QDialog& editor)
    {
        // Prompts shown before the click are counted so that waitEditor can tell a new one from
        // those already there.
        const int before = int(sim.env.prompts.size());
        // The button has this object name when modifying too, so the same helper serves both uses
        // of the editors.
        editor.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
        return vxtest::waitEditor(editor, sim.env.prompts, before);
    }
    static QLineEdit* edit(QDialog& editor, const char* name)
    {
        return editor.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    vxtest::RecorderSimEnv sim;
};

TEST_F(RecorderEditorsSim, SourceIdIsRequiredAndSentUntrimmed)
{
    // Default parameters carry no recording token, which makes this an editor for a new recording.
    AddRecording editor(sim.device, RecordingParams(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add Recording"));
    // Clicked directly and not through press(): the missing source id is refused inside the click,
    // with no device answer to wait for.
    editor.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Please input source id"));
    EXPECT_EQ(sim.count("CreateRecording"), 0);

    // Two spaces are not empty, so they pass the check, and they must arrive as two spaces in the
    // body below.
    edit(editor, "editSourceId")->setText(QStringLiteral("  "));
    edit(editor, "editContent")->setText(QStringLiteral("a <b> & c"));
    ASSERT_TRUE(press(editor));
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const std::string body = sim.lastBody("CreateRecording");
    EXPECT_NE(body.find("<tt:SourceId>  </tt:SourceId>"), std::string::npos) << body;
    // The retention fields were not touched, and zero is sent as an explicit PT0S.
    EXPECT_NE(body.find("<tt:MaximumRetentionTime>PT0S</tt:MaximumRetentionTime>"), std::string::npos) << body;
    EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
    // The simulator holds the text as typed, so it was escaped exactly once on the way.
    EXPECT_NE(sim.sim.state().find("a <b> & c"), std::string::npos);
}

TEST_F(RecorderEditorsSim, RetentionIsKeptWhenUntouched)
{
    // Hours from 24 up are carried into the day box. For 25:00:59 that is 1 day plus 01:00:59, or
    // 86400 + 3659 = 90059 seconds; 720:00:00 is 30 days, or 2592000 seconds.
    const struct {
        const char* shown;
        int days;
        const char* sent;
    } cases[] = {
        {"00:00:00", 0, "PT0S"},
        {"01:30:00", 0, "PT5400S"},
        {"720:00:00", 30, "PT2592000S"},
        {"25:00:59", 1, "PT90059S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        RecordingParams params;
        // A recording token turns the editor into Modify Recording, and it then writes with
        // SetRecordingConfiguration.
        params.recordingToken = "Recording_1";
        params.sourceId = QStringLiteral("Profile_1");
        params.maxRetentionTime = QString::fromLatin1(c.shown);
        AddRecording editor(sim.device, params, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Modify Recording"));
        EXPECT_EQ(editor.findChild<QSpinBox*>(QStringLiteral("spinRetentionDays"))->value(), c.days);
        ASSERT_TRUE(press(editor));
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        const std::string body = sim.lastBody("SetRecordingConfiguration");
        // The closing "<" makes the match cover the whole duration and not just its beginning.
        EXPECT_NE(body.find(std::string("<tt:MaximumRetentionTime>") + c.sent + "<"), std::string::npos) << body;
    }
}

TEST_F(RecorderEditorsSim, TextsOverTheirFieldAreRefusedNotCut)
{
    // The limits count encoded bytes, not characters, and differ between fields. The label is the
    // name used in the refusal message.
    const struct {
        const char* name;
        int maxBytes;
        const char* label;
    } fields[] = {
        {"editSourceId", 127, "Source ID"},
        {"editName", 99, "Name"},
        {"editLocation", 99, "Location"},
        {"editDescription", 127, "Description"},
        {"editAddress", 127, "Address"},
        {"editContent", 255, "Content"},
    };
    // Creates expected so far. The simulator is shared by all passes of the loop, so its count
    // grows by one per field.
    int created = 0;
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        AddRecording editor(sim.device, RecordingParams(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        editor.show();
        // The source id is required, so it is filled in to let the other fields reach their own
        // length check. When the field under test is the source id itself, the next line
        // overwrites this.
        edit(editor, "editSourceId")->setText(QStringLiteral("s"));
        // One byte short of the limit plus a three-byte character: refused.
        edit(editor, field.name)->setText(QString(field.maxBytes - 1, QLatin1Char('x')) + QChar(0x20ac));
        sim.env.prompts.clear();
        editor.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts[0].text.toStdString(),
            std::string(field.label) + " is too long for the device (at most " + std::to_string(field.maxBytes)
                + " bytes).");
        // The refusal moves the focus to the field that is too long, so the user lands where the
        // text has to be shortened.
        EXPECT_EQ(editor.focusWidget(), edit(editor, field.name));
        EXPECT_EQ(sim.count("CreateRecording"), created);
        // Exactly the limit passes whole.
        edit(editor, field.name)->setText(QString(field.maxBytes, QLatin1Char('y')));
        ASSERT_TRUE(press(editor));
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_EQ(sim.count("CreateRecording"), ++created);
        // With the tag ends on both sides, a value that was cut by even one byte would not match.
        EXPECT_NE(sim.lastBody("CreateRecording").find(">" + std::string(size_t(field.maxBytes), 'y') + "<"), std::string::npos);
    }
}

TEST_F(RecorderEditorsSim, CancelAndEscapeSendNothing)
{
    AddRecording editor(sim.device, RecordingParams(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    editor.show();
    edit(editor, "editSourceId")->setText(QStringLiteral("s"));
    // Escape must not close the editor and lose what was typed; the Cancel button is the way out.
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_TRUE(editor.isVisible());
    editor.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    // Leaves time for a request sent by mistake to reach the simulator before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(sim.count("CreateRecording"), 0);
}

TEST_F(RecorderEditorsSim, TrackTypeIsPreselectedByItsExactText)
{
    // The comparison is case-sensitive: "audio" matches no item, so the first one, Video with data
    // 0, stays selected. Confirming then writes Video to the track.
    const struct {
        const char* type;
        const char* shown;
        int data;
    } cases[] = {
        {"Audio", "Audio", 1},
        {"audio", "Video", 0},
        {"Metadata", "Metadata", 2},
        {"Extended", "Extended", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TrackParams params;
        params.recordingToken = "Recording_1";
        // A track token next to the recording token makes this a modification, sent as
        // SetTrackConfiguration.
        params.trackToken = "AUDIO001";
        params.trackType = QString::fromLatin1(c.type);
        params.description = QStringLiteral("kept");
        AddTrack editor(sim.device, params, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        auto* type = editor.findChild<QComboBox*>(QStringLiteral("cmbTrackType"));
        EXPECT_EQ(type->currentText().toStdString(), c.shown);
        EXPECT_EQ(type->currentData().toInt(), c.data);
        ASSERT_TRUE(press(editor));
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_NE(sim.lastBody("SetTrackConfiguration").find(std::string("<tt:TrackType>") + c.shown + "<"),
            std::string::npos);
        // The simulator's state is searched as text, so the order of the keys and the spacing are
        // part of the match. It proves that the type was stored and the description survived.
        EXPECT_NE(sim.sim.state().find(std::string("{\"description\": \"kept\", \"token\": \"AUDIO001\", \"type\": \"")
                      + c.shown + "\"}"),
            std::string::npos);
    }
    // A new track offers the three creatable types only.
    TrackParams add;
    // Without a track token the editor adds a track, and Extended is not among its choices.
    add.recordingToken = "Recording_1";
    AddTrack editor(sim.device, add, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    EXPECT_EQ(editor.findChild<QComboBox*>(QStringLiteral("cmbTrackType"))->count(), 3);
}

TEST_F(RecorderEditorsSim, ARefusedTrackKeepsTheEditorAndIsSentAgain)
{
    TrackParams params;
    params.recordingToken = "Recording_1";
    AddTrack editor(sim.device, params, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    editor.show();
    // Makes the simulator answer CreateTrack with a fault until the setting is replaced further
    // down.
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {"CreateTrack": "fault:InvalidArgVal"}})"));
    editor.findChild<QComboBox*>(QStringLiteral("cmbTrackType"))->setCurrentIndex(1);
    edit(editor, "editDescription")->setText(QStringLiteral("second audio"));
    // press() being true means that an answer arrived, not that the write succeeded; the result is
    // checked separately.
    ASSERT_TRUE(press(editor));
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Add Track failed!!! reason : ")));
    EXPECT_TRUE(editor.isVisible());
    // The editor has not been accepted, and the type and description below are still as entered,
    // so the user can try again without retyping.
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.findChild<QComboBox*>(QStringLiteral("cmbTrackType"))->currentText(), QStringLiteral("Audio"));
    EXPECT_EQ(edit(editor, "editDescription")->text(), QStringLiteral("second audio"));

    // An empty set of faults lets the next CreateTrack succeed.
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {}})"));
    ASSERT_TRUE(press(editor));
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // The refused request reached the simulator too, so it counts along with the one that
    // succeeded.
    EXPECT_EQ(sim.count("CreateTrack"), 2);
    EXPECT_NE(sim.sim.state().find("{\"description\": \"second audio\", \"token\": \"AUDIO002\", \"type\": \"Audio\"}"),
        std::string::npos);

    // The description has the same limit as the device field.
    AddTrack longer(sim.device, params, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    longer.show();
    // U+00E9 is two bytes in UTF-8, so this is 99 characters but 98 + 2 = 100 bytes, one over the
    // limit.
    edit(longer, "editDescription")->setText(QString(98, QLatin1Char('d')) + QChar(0x00e9));
    sim.env.prompts.clear();
    longer.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Description is too long for the device (at most 99 bytes)."));
    // Unchanged from above: the text was refused in the editor and nothing was sent.
    EXPECT_EQ(sim.count("CreateTrack"), 2);
}

} // namespace
