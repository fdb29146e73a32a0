// The receiver manager and editor on the camera simulator: the table, values the
// editor cannot show, long addresses refused, a refused create that opens the
// editor again with what was entered, and the device's reason on a failed delete.
#include "ui/recordings/receiver_manager.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/services/recording/trc_req.h"
#include "app/device_caption.h"
#include "tests/onvif/onvif_schema_check.h"
#include "tests/ui/recordings/recorder_sim_env.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/add_receiver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One editor's worth of input for typeInEditors. A default Entered changes nothing, so confirming
// it sends back what the editor itself preselected.
struct Entered {
    // Null and empty differ here: QString() keeps the shown address, while QStringLiteral("") is
    // not null and so clears the field.
    QString uri; // null: leave as shown
    // Combo box indexes, applied when 0 or higher. For example {uri, 1, 0, 2} picks Always
    // Connect, RTP Unicast and RTSP.
    int mode = -1, stream = -1, protocol = -1;
};

class ReceiverManagerSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.startRecorder()); }

    // Runs the event loop until the dialog has no call in progress. It returns false after 30
    // seconds, so callers assert on it before they read the table.
    bool waitIdle(ReceiverManager& dialog)
    {
        return QTest::qWaitFor([&] { return !dialog.busy(); }, 30000);
    }

    // Each editor opened is recorded as shown, then filled from the next entry of
    // entries (none left: cancelled) and confirmed.
    void typeInEditors(QList<Entered> entries)
    {
        // Replaces any entries left from an earlier call. The list in shown is not cleared, so it
        // keeps growing over a whole test.
        queue = entries;
        sim.onDialog([this](QDialog& opened) {
            auto* editor = qobject_cast<AddReceiver*>(&opened);
            // Other dialogs are turned away without being recorded or using up an entry. The int
            // casts keep the lambda's return type the same on each path, since result() is an int
            // and Rejected is an enum value.
            if (editor == nullptr)
                return int(QDialog::Rejected);
            auto* uri = editor->findChild<QLineEdit*>(QStringLiteral("editMediaUri"));
            auto* mode = editor->findChild<QComboBox*>(QStringLiteral("cmbMode"));
            auto* stream = editor->findChild<QComboBox*>(QStringLiteral("cmbStreamType"));
            auto* protocol = editor->findChild<QComboBox*>(QStringLiteral("cmbProtocol"));
            // Taken before anything is typed, so the tests compare what the editor offered and not
            // what the handler put in.
            shown.append(QStringList {editor->windowTitle(), uri->text(), mode->currentText(), stream->currentText(),
                protocol->currentText()});
            // An editor that finds no entry is already in shown by now. A test can therefore queue
            // one entry and still see that a second editor was opened.
            if (queue.isEmpty())
                return int(QDialog::Rejected);
            const Entered entry = queue.takeFirst();
            if (!entry.uri.isNull())
                uri->setText(entry.uri);
            if (entry.mode >= 0)
                mode->setCurrentIndex(entry.mode);
            if (entry.stream >= 0)
                stream->setCurrentIndex(entry.stream);
            if (entry.protocol >= 0)
                protocol->setCurrentIndex(entry.protocol);
            // The click runs the editor's own check before it returns, so result() on the next
            // line already tells whether the input was taken.
            editor->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
            return editor->result();
        });
    }

    vxtest::RecorderSimEnv sim;
    QList<Entered> queue;
    QList<QStringList> shown; // title, uri, mode, stream, protocol of each editor opened
};

TEST_F(ReceiverManagerSim, EmptyTableAndNothingToChange)
{
    ReceiverManager dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    QTableWidget* receivers = vxtest::table(dialog, "tableReceiver");
    EXPECT_EQ(receivers->rowCount(), 0);
    EXPECT_TRUE(receivers->isColumnHidden(0));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Receiver manager - ") + deviceCaption(sim.device));
    // Baseline after the initial load, whose requests are already in the list; what counts is that
    // the two slots add none.
    const size_t before = sim.ops().size();
    // With no rows there is no current receiver, so both slots have to return without a dialog, a
    // question or a request.
    dialog.slotModify();
    dialog.slotDelete();
    // A request that must not come cannot be waited for, so the event loop gets a short time in
    // which a wrong one would show up.
    QTest::qWait(100);
    EXPECT_EQ(sim.ops().size(), before);
    EXPECT_TRUE(sim.env.dialogs.isEmpty());
}

TEST_F(ReceiverManagerSim, ValuesTheEditorCannotShowBecomeItsFirstItems)
{
    // None of the three values is one the editor offers. In the table the mode reads Unknown,
    // while the stream and protocol fall back to RTP-Unicast and UDP.
    ASSERT_TRUE(sim.sim.control(R"({"receivers_raw": [{"token": "R1", "mode": "Sometimes", "uri": "rtsp://127.0.0.1/a",
        "stream": "RTP-Broadcast", "protocol": "QUIC"}]})"));
    ReceiverManager dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    QTableWidget* receivers = vxtest::table(dialog, "tableReceiver");
    ASSERT_EQ(receivers->rowCount(), 1);
    EXPECT_EQ(vxtest::cell(receivers, 0, 2), QStringLiteral("Unknown"));
    EXPECT_EQ(vxtest::cell(receivers, 0, 3), QStringLiteral("RTP-Unicast"));
    EXPECT_EQ(vxtest::cell(receivers, 0, 4), QStringLiteral("UDP"));

    // A double-click opens the editor as Modify does.
    typeInEditors({Entered()});
    QTableWidgetItem* item = receivers->item(0, 3);
    // Emitting the signal by hand does not move the current row as a real double-click would, so
    // the row is selected first.
    receivers->setCurrentItem(item);
    emit receivers->itemDoubleClicked(item);
    // Both conditions are needed: the count rises when the request reaches the simulator, but the
    // table is ready to check once the dialog has also handled the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.count("ConfigureReceiver") == 1 && !dialog.busy(); }, 30000));
    ASSERT_EQ(shown.size(), 1);
    // The unknown mode is shown as Auto Connect, the first item. Confirming without a change
    // therefore writes AutoConnect to the device, which the body and the table cell below confirm.
    EXPECT_EQ(shown[0], (QStringList {QStringLiteral("Modify receiver"), QStringLiteral("rtsp://127.0.0.1/a"),
                            QStringLiteral("Auto Connect"), QStringLiteral("RTP Unicast"), QStringLiteral("UDP")}));
    const std::string body = sim.lastBody("ConfigureReceiver");
    EXPECT_NE(body.find("<tt:Mode>AutoConnect</tt:Mode>"), std::string::npos) << body;
    EXPECT_NE(body.find("R1"), std::string::npos) << body;
    EXPECT_EQ(vxtest::cell(receivers, 0, 2), QStringLiteral("AutoConnect"));
}

TEST_F(ReceiverManagerSim, CreateChecksTheAddressAndSendsItWellFormed)
{
    ReceiverManager dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    // Empty and over-long addresses are refused in the editor, which stays open;
    // the test's handler then gives up (the editor's result stays Rejected).
    typeInEditors({Entered {QStringLiteral("")}});
    dialog.slotCreate();
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Media Uri can not be empty!"));
    // The prefix is 17 characters, so with 283 more the address is 300 bytes, over the limit of
    // 255.
    typeInEditors({Entered {QStringLiteral("rtsp://127.0.0.1/") + QString(283, QLatin1Char('p'))}});
    dialog.slotCreate();
    ASSERT_EQ(sim.env.prompts.size(), 2);
    EXPECT_EQ(sim.env.prompts[1].text, QStringLiteral("Media Uri is too long (at most 255 bytes)."));
    // Both refusals happened in the editor, so the device has seen no create at all.
    EXPECT_EQ(sim.count("CreateReceiver"), 0);

    // The characters &, < and > have to be escaped in the request. Sent raw they would break the
    // XML, and escaped twice they would change the address the device stores.
    const QString uri = QStringLiteral("rtsp://127.0.0.1:8554/Profile_2?a=1&b=<c>");
    // Mode 1, stream 0 and protocol 2 stand for AlwaysConnect, RTP-Unicast and RTSP; the table
    // shows the first and last of these below.
    typeInEditors({Entered {uri, 1, 0, 2}});
    dialog.slotCreate();
    QTableWidget* receivers = vxtest::table(dialog, "tableReceiver");
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivers->rowCount() == 1 && !dialog.busy(); }, 30000));
    const std::string body = sim.lastBody("CreateReceiver");
    EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
    // The device keeps the address exactly as typed.
    EXPECT_NE(sim.sim.state().find("\"uri\": \"" + uri.toStdString() + "\""), std::string::npos);
    EXPECT_EQ(vxtest::cell(receivers, 0, 2), QStringLiteral("AlwaysConnect"));
    EXPECT_EQ(vxtest::cell(receivers, 0, 4), QStringLiteral("RTSP"));
    // Still the two refusals from above: a create that succeeds shows no prompt.
    EXPECT_EQ(sim.env.prompts.size(), 2);
}

TEST_F(ReceiverManagerSim, ACreatePastTheTimeOutOpensTheEditorAgain)
{
    // The client gives up after one second while the simulator holds its answer for three, so the
    // create ends in a time-out and not in a fault from the device. This is set before the dialog
    // is built.
    sim.device->onvif_device.timeout = 1000;
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {"CreateReceiver": "slow:3000"}})"));
    ReceiverManager dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    const QString uri = QStringLiteral("rtsp://127.0.0.1/slow");
    // A single entry fills the first editor. The one opened after the failure finds the queue
    // empty, is recorded and cancelled, and so does not start another create.
    typeInEditors({Entered {uri, 2, 1, 1}});
    dialog.slotCreate();
    // The second editor is the last visible step of the failure, so once it is recorded the prompt
    // checked next has been shown too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 30000));
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Add new receiver failed! reason : Receive timeout"));
    // The second editor is still a new receiver, with everything entered.
    EXPECT_EQ(shown[1], (QStringList {QStringLiteral("Add receiver"), uri, QStringLiteral("Never Connect"),
                            QStringLiteral("RTP Multicast"), QStringLiteral("TCP")}));
    EXPECT_EQ(sim.count("ConfigureReceiver"), 0);
}

TEST_F(ReceiverManagerSim, AReceiverInUseShowsTheDevicesReason)
{
    ASSERT_TRUE(sim.sim.control(R"({"receivers_raw": [{"token": "R1", "uri": "rtsp://127.0.0.1/a"}]})"));
    ReceiverManager dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    // A recording job fed by R1: the device refuses to delete it.
    ONVIF_DEVICE device = sim.device->onvif_device;
    trc_CreateRecordingJob_REQ request;
    // Zeroing leaves the optional parts marked as absent and the strings terminated, so the lines
    // below need to set just what this job uses.
    memset(&request, 0, sizeof(request));
    strcpy(request.JobConfiguration.RecordingToken, "Recording_1");
    strcpy(request.JobConfiguration.Mode, "Idle");
    request.JobConfiguration.SourceCount = 1;
    // The source reference and its type are optional parts of the request, each with a flag that
    // has to be set along with its value.
    request.JobConfiguration.Source[0].SourceTokenFlag = 1;
    request.JobConfiguration.Source[0].SourceToken.TypeFlag = 1;
    // This type says that the token names a receiver, which is what ties the job to R1.
    strcpy(request.JobConfiguration.Source[0].SourceToken.Type, "http://www.onvif.org/ver10/schema/Receiver");
    strcpy(request.JobConfiguration.Source[0].SourceToken.Token, "R1");
    ASSERT_TRUE(onvif_trc_CreateRecordingJob(&device, &request, nullptr));
    QTableWidget* receivers = vxtest::table(dialog, "tableReceiver");
    // Delete acts on the current row. Column 0 is hidden, so a visible cell is chosen to select
    // it.
    receivers->setCurrentCell(0, 1);
    // Has to be in place before slotDelete, which asks for confirmation before it sends the
    // request.
    sim.env.answerQuestionsYes();
    dialog.slotDelete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.env.prompts.isEmpty(); }, 30000));
    EXPECT_EQ(sim.env.questions.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text.toStdString(),
        "Delete receiver R1 failed! reason : receiver R1 is used by a recording job");
    // The reason is text from the device, so it is shown as plain text and any markup in it stays
    // literal.
    EXPECT_EQ(sim.env.prompts[0].textFormat, Qt::PlainText);
    // The refused delete leaves the receiver in the table.
    EXPECT_EQ(receivers->rowCount(), 1);
}

} // namespace
