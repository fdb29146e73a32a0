// Device commands that talk to the camera themselves: reboot, soft and hard
// factory reset, snapshot download, firmware upload, configuration backup and
// restore. Each runs on a worker of the window (tiles keep playing) while a modal
// progress box waits; a download can be cancelled there.
#include "ui/main/onvifclient.h"

#include "app/device_caption.h"
#include "app/device_data.h"
#include "app/text_field.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_transfer_reads.h"
#include "onvif/services/device/tds_req.h"
#include "ui/main/current_device.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QSaveFile>

#include <functional>
#include <memory>

namespace {

// Keeps "did not run" apart from "ran and failed", so callers can stay silent after a cancel yet
// report a refusal. ok and reason are filled by the finish callback in runWithProgress; until then
// ok is false and reason is empty.
struct Outcome {
    bool ran = false; // false: cancelled or never started
    bool ok = false;
    QString reason;
};

// Runs step on the device behind a modal progress box with text; downloads
// (cancellable) get a Cancel button, which cuts the transfer through its gate.
Outcome runWithProgress(OnvifClient* window, ONVIF_DEVICE_EX* device, const QString& text, DeviceCall::Kind kind,
    const DeviceCall::Step& step)
{
    // The range 0 to 0 makes the bar a busy indicator, as no step count is known. Only a Read gets
    // a Cancel text; for other kinds the button is removed below.
    QProgressDialog progress(text, kind == DeviceCall::Read ? OnvifClient::tr("Cancel") : QString(), 0, 0, window);
    progress.setWindowModality(Qt::WindowModal);
    // Qt otherwise holds a progress dialog back for four seconds by default.
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(380);
    // With auto close and auto reset off, the box goes away only through the explicit close at the
    // end, not by its own progress logic.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    if (kind != DeviceCall::Read)
        progress.setCancelButton(nullptr);
    progress.show();

    DeviceCall call(device, window->workers(), window);
    QObject::connect(&progress, &QProgressDialog::canceled, &call, &DeviceCall::cancelRead);
    Outcome outcome;
    // The callback writes into the local outcome by reference, so it must have run by the time
    // runAndWait returns. fromUtf8 copies the error text, so reason does not depend on the working
    // record afterwards.
    outcome.ran = call.runAndWait(kind, step, [&outcome](bool ok, ONVIF_DEVICE_EX& working) {
        outcome.ok = ok;
        outcome.reason = QString::fromUtf8(onvif_GetErrString(&working.onvif_device));
    });
    // Closing a QProgressDialog also emits canceled, which reaches cancelRead once more. By then
    // outcome is filled, and call is still in scope.
    progress.close();
    return outcome;
}

void information(QWidget* parent, const QString& title, const QString& text)
{
    PromptRequest request;
    request.title = title;
    request.text = text;
    Prompt::message(parent, request);
}

// An upload after which the camera restarts (firmware, configuration). The texts
// are translated by the caller: confirm takes the camera and the file (%1, %2),
// progress the camera.
struct RestartingUpload {
    // Tells the file prompt which kind of file is wanted; both users of this struct set it
    // explicitly.
    FileKind files = FileKind::Firmware;
    QString fileCaption;
    QString confirmTitle;
    QString confirm;
    QString progress;
    QString resultTitle;
    QString succeeded;
    QString failed;
    // Sends the file to the camera; true on success.
    std::function<bool(ONVIF_DEVICE_EX& working, const char* file)> send;
};

// The current device's upload: the file, a confirmation, the upload behind the
// progress box, then its result.
void runRestartingUpload(OnvifClient* window, const RestartingUpload& upload)
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*window);
    if (device == nullptr)
        return;
    // The request's kind stays at its default here; the commands that write a file set
    // FileRequest::Save themselves.
    FileRequest request;
    request.files = upload.files;
    request.caption = upload.fileCaption;
    request.filter = OnvifClient::tr("All Files (*.*)");
    const QString path = Prompt::fileName(window, request);
    if (path.isEmpty())
        return;
    const QString host = deviceCaption(device);
    // The two-argument arg replaces both markers in one pass, so a "%2" inside the camera's
    // caption stays plain text. With camera "Gate" and file "/tmp/fw.bin" the firmware question
    // reads "Upgrade the firmware of Gate with /tmp/fw.bin? The camera restarts."
    if (!Prompt::confirmDestructive(window, upload.confirmTitle, upload.confirm.arg(host, path)))
        return;
    // The step captures the path bytes and the send function by value, so the pointer from
    // constData stays valid while the upload runs and nothing refers back to upload.
    const QByteArray file = path.toUtf8();
    const auto send = upload.send;
    const Outcome outcome = runWithProgress(window, device, upload.progress.arg(host), DeviceCall::Write,
        [file, send](ONVIF_DEVICE_EX& working) { return send(working, file.constData()); });
    // ran is not looked at: an upload that never started has ok false and gets the failed text as
    // well. Neither text carries the camera's reason.
    information(window, upload.resultTitle, outcome.ok ? upload.succeeded : upload.failed);
}

} // namespace

// Asks first, sends the request as a Write (so without a Cancel button), then reports. A call that
// never ran ends without a message.
void OnvifClient::slotReboot()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr)
        return;
    const QString camera = deviceCaption(device);
    if (!Prompt::confirmDestructive(this, tr("Warning"), tr("Do you want to reboot device %1").arg(camera)))
        return;
    const Outcome outcome = runWithProgress(this, device, tr("Rebooting %1…").arg(camera), DeviceCall::Write,
        [](ONVIF_DEVICE_EX& working) { return onvif_tds_SystemReboot(&working.onvif_device, nullptr, nullptr) != 0; });
    if (!outcome.ran)
        return;
    // Success means the camera accepted the request, not that it is back, which is why the text
    // speaks of a restart still going on.
    if (outcome.ok)
        information(this, tr("Tips"), tr("Device %1 is restarting. It answers again once it is up.").arg(camera));
    else
        information(this, tr("Tips"), tr("Reboot device %1 failed. reason : %2").arg(camera, outcome.reason));
}

// type 1 "Soft", 0 "Hard".
static void factoryReset(OnvifClient* window, bool soft)
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*window);
    if (device == nullptr)
        return;
    const QString camera = deviceCaption(device);
    // Both variants are whole literal sentences, so each is looked up for translation by its full
    // text instead of being put together from words.
    const QString question = soft ? OnvifClient::tr("Do you want to soft reset device %1")
                                  : OnvifClient::tr("Do you want to hard reset device %1");
    if (!Prompt::confirmDestructive(window, OnvifClient::tr("Warning"), question.arg(camera)))
        return;
    const Outcome outcome = runWithProgress(window, device, OnvifClient::tr("Resetting %1…").arg(camera),
        DeviceCall::Write, [soft](ONVIF_DEVICE_EX& working) {
            // The request is passed by address, so it lives in the step itself and lasts for the
            // whole call.
            tds_SetSystemFactoryDefault_REQ type = soft ? FactoryDefaultType_Soft : FactoryDefaultType_Hard;
            return onvif_tds_SetSystemFactoryDefault(&working.onvif_device, &type, nullptr) != 0;
        });
    if (!outcome.ran)
        return;
    if (outcome.ok) {
        const QString text = soft ? OnvifClient::tr("Device %1 took the soft factory reset.")
                                  : OnvifClient::tr("Device %1 took the hard factory reset.");
        information(window, OnvifClient::tr("Tips"), text.arg(camera));
        return;
    }
    const QString text = soft ? OnvifClient::tr("Soft reset device %1 failed! reason : %2")
                              : OnvifClient::tr("Hard reset device %1 failed! reason : %2");
    information(window, OnvifClient::tr("Tips"), text.arg(camera, outcome.reason));
}

void OnvifClient::slotSoftReset()
{
    factoryReset(this, true);
}

void OnvifClient::slotHardReset()
{
    factoryReset(this, false);
}

// Downloads the picture into memory first and asks for a file name only once there is something to
// save; cancelling that prompt drops the picture.
void OnvifClient::slotGetSnapshot()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    // The snapshot is requested by profile token, so a device without a current profile ends the
    // command silently.
    if (device == nullptr || device->onvif_device.curProfile == nullptr)
        return;
    // The token travels by value: the worker never reads the stored profile list.
    const QByteArray token(device->onvif_device.curProfile->token);
    // The step holds its own reference to the buffer, so it lives as long as either the step or
    // this function still uses it.
    auto image = std::make_shared<QByteArray>();
    const Outcome outcome = runWithProgress(this, device, tr("Downloading the snapshot…"), DeviceCall::Read,
        [token, image](ONVIF_DEVICE_EX& working) {
            char* data = nullptr;
            int length = 0;
            if (GetSnapshot(&working.onvif_device, token.constData(), &data, &length) == 0 || data == nullptr)
                return false;
            // The bytes are copied before FreeBuff releases the block GetSnapshot handed out; data
            // must not be used after that.
            image->append(data, length);
            FreeBuff(data);
            return true;
        });
    if (!outcome.ran)
        return; // cancelled
    // An empty picture counts as a failure even when the call succeeded, for example when it
    // returned a block with length 0.
    if (!outcome.ok || image->isEmpty()) {
        information(this, tr("Get Snapshot"), tr("Get Snapshot failed!"));
        return;
    }
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Snapshot;
    request.caption = tr("Save Snapshot");
    request.directory = m_sysConfig.snapshotPath;
    request.filter = tr("All Files (*.jpg)");
    const QString path = Prompt::fileName(this, request);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so an existing
    // picture survives a failed save. The checks stop at the first failure: if only 30000 of 48000
    // bytes are written, commit is skipped and the temporary file is discarded with the object.
    if (!file.open(QIODevice::WriteOnly) || file.write(*image) != image->size() || !file.commit())
        information(this, tr("Save Snapshot"), tr("Save Snapshot failed!"));
}

void OnvifClient::slotFirmwareUpgrade()
{
    RestartingUpload upload;
    upload.files = FileKind::Firmware;
    upload.fileCaption = tr("Please select upgrade file");
    upload.confirmTitle = tr("Firmware upgrade");
    upload.confirm = tr("Upgrade the firmware of %1 with %2? The camera restarts.");
    upload.progress = tr("Uploading the firmware to %1…");
    upload.resultTitle = tr("Firmware upgrade");
    upload.succeeded = tr("Firmware upgrade successful.");
    upload.failed = tr("Firmware upgrade failed.");
    // Any nonzero result counts as success here, while the restore below accepts only 1.
    upload.send = [](ONVIF_DEVICE_EX& working, const char* file) {
        return FirmwareUpgrade(&working.onvif_device, file) != 0;
    };
    runRestartingUpload(this, upload);
}

// Unlike the snapshot, the file is chosen before the transfer, because SystemBackup takes the path
// itself. As a Read it can be cancelled, and a cancelled run shows no message.
void OnvifClient::slotSystemBackup()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr)
        return;
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Backup;
    request.caption = tr("System backup file");
    request.filter = tr("All Files (*.*)");
    const QString path = Prompt::fileName(this, request);
    if (path.isEmpty())
        return;
    const QByteArray file = path.toUtf8();
    const Outcome outcome = runWithProgress(this, device, tr("Downloading the configuration backup…"),
        DeviceCall::Read,
        [file](ONVIF_DEVICE_EX& working) { return SystemBackup(&working.onvif_device, file.constData()) == 1; });
    if (!outcome.ran)
        return;
    information(this, tr("Tips"), outcome.ok ? tr("System backup successful") : tr("System backup failed"));
}

// Shares the firmware command's flow: choose a file, confirm, upload without a Cancel button, show
// the result. Only the texts, the file kind and the send function differ.
void OnvifClient::slotSystemRestore()
{
    RestartingUpload upload;
    upload.files = FileKind::Backup;
    upload.fileCaption = tr("System backup file");
    upload.confirmTitle = tr("System restore");
    upload.confirm = tr("Restore the configuration of %1 from %2? The camera restarts.");
    upload.progress = tr("Uploading the configuration to %1…");
    upload.resultTitle = tr("Tips");
    upload.succeeded = tr("System restore successful");
    upload.failed = tr("System restore failed");
    upload.send = [](ONVIF_DEVICE_EX& working, const char* file) {
        return SystemRestore(&working.onvif_device, file) == 1;
    };
    runRestartingUpload(this, upload);
}
