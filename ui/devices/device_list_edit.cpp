// The operator's edits of the device list: add and modify a camera, its network
// addresses, a move to the address a network change gave it, and the list file
// export and import.
#include "ui/devices/device_list_controller.h"

#include "app/device_caption.h"
#include "app/device_data.h"
#include "app/device_list_file.h"
#include "app/device_model.h"
#include "app/listed_device.h"
#include "app/text_field.h"
#include "app/thread_hand_off.h"
#include "base/net_addr.h"
#include "base/sys_log.h"
#include "ui/devices/add_device.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/lan_addresses_dialog.h"
#include "ui/kit/prompt.h"
#include "app/worker_registry.h"

#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <strings.h>

namespace {

// Given to cameras added by hand and written again at each LAN edit, where it replaces a path that
// discovery may have stored.
const char* const kDeviceServicePath = "/onvif/device_service";

void setServicePath(ONVIF_DEVICE_EX* device)
{
    snprintf(device->onvif_device.binfo.XAddr.path, sizeof(device->onvif_device.binfo.XAddr.path), "%s",
        kDeviceServicePath);
}

// The dialog's login and method go into the record (the dialog refused longer logins).
void storeLogin(ONVIF_DEVICE_EX* device, const AddDevice& dialog)
{
    copyTextField(device->onvif_device.username, dialog.user);
    copyTextField(device->onvif_device.password, dialog.pass);
    device->onvif_device.wsSecurity = dialog.authMethod;
}

// The top-level row of the device behind index (a channel row gives its device's).
QModelIndex deviceRow(const QModelIndex& index)
{
    // Climbs until a row has no parent, then takes column 0, the column the callers' lookups use.
    // An invalid index comes back invalid.
    QModelIndex row = index;
    while (row.isValid() && row.parent().isValid())
        row = row.parent();
    return row.isValid() ? row.sibling(row.row(), 0) : row;
}

// Compares record pointers, not addresses, row by row; a record the model does not show gives an
// invalid index.
QModelIndex rowOfDevice(DeviceModel* model, const ONVIF_DEVICE_EX* device)
{
    for (int row = 0; row < model->rowCount(); row++) {
        const QModelIndex index = model->index(row, 0);
        if (model->getOrgData(index) == device)
            return index;
    }
    return {};
}

// 100 retries of 200 ms each make the move wait about 20 seconds at most.
constexpr int kMoveRetryMs = 200;
constexpr int kMoveRetries = 100; // a device read ends within its time-outs long before

// Applies a new address once no read of the device runs, trying again by timer until then. It
// carries the slot and serial instead of a pointer, because the record can be removed between two
// tries; the lookup then gives null and the move ends quietly.
void moveWhenIdle(DeviceListController* list, int slot, uint64_t serial, QString host, int port, int retries)
{
    ONVIF_DEVICE_EX* device = g_pDevData != nullptr ? g_pDevData->deviceForSerial(slot, serial) : nullptr;
    if (device == nullptr)
        return;
    if (device->info_thread != 0) {
        // A read works on a copy of the old address and stores it when it ends:
        // the move waits for it.
        if (retries <= 0) {
            // The retries are used up: the record keeps its old address and only the log tells of
            // it.
            log_ios_print(LL_WARN, "[CONFIG] %s: the record could not follow the camera to its new address\n",
                device->onvif_device.binfo.XAddr.host);
            return;
        }
        // The timer is bound to list, so no retry fires after the controller is gone. The lambda
        // copies its values, as this call has returned by then.
        QTimer::singleShot(kMoveRetryMs, list, [=] { moveWhenIdle(list, slot, serial, host, port, retries - 1); });
        return;
    }
    onvif_XAddr& address = device->onvif_device.binfo.XAddr;
    // Compared before the host is overwritten; a move that changes only the port skips the row
    // update below.
    const bool hostChanged = host != textField(address.host);
    g_pDevData->clearLanAddresses(device);
    address.port = port;
    if (hostChanged) {
        copyTextField(address.host, host);
        DeviceModel* model = g_pDevData->deviceModel;
        for (int row = 0; model != nullptr && row < model->rowCount(); row++) {
            const QModelIndex index = model->index(row, 0);
            if (model->getOrgData(index) == device) {
                // The record already holds the new host, so the value passed here is just 0; the
                // call is addressed to column 1 of the device's row.
                model->setData(index.sibling(index.row(), 1), 0, Qt::EditRole);
                break;
            }
        }
    }
    // The mark must come before updateDevice, which applies the read-start rule to the record as
    // it stands.
    device->refresh_pending = 1;
    list->updateDevice(device); // a LAN camera is read at once
    list->saveChangedDeviceList();
}

} // namespace

// Builds a full record from the dialog and looks for it in the store first, so a known camera is
// selected, and perhaps given the new login, instead of being listed twice. Only an unknown one is
// added, and a full store ends in a warning.
void DeviceListController::addDevice()
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    AddDevice dialog(nullptr, window_, Qt::WindowCloseButtonHint);
    if (Prompt::exec(dialog) != QDialog::Accepted)
        return;

    ONVIF_DEVICE_EX entry;
    // Zeroing the whole record leaves every field not set below at zero or as an empty string.
    memset(&entry, 0, sizeof(entry));
    entry.onvif_device.binfo.deviceType = 1;
    // Bit 0 of flag keeps mergeProbedDevices from replacing the address the operator typed.
    entry.flag = 1;
    entry.onvif_device.binfo.XAddr.port = dialog.port;
    entry.onvif_device.binfo.XAddr.https = dialog.https;
    copyTextField(entry.onvif_device.binfo.XAddr.host, dialog.ip);
    storeLogin(&entry, dialog);
    setServicePath(&entry);

    DeviceModel* model = g_pDevData->deviceModel;
    if (ONVIF_DEVICE_EX* known = g_pDevData->findDevice(&entry)) {
        // The family typed becomes the known camera's live family: 6 for an IPv6 address, 4 for an
        // IPv4 one. A host name is neither and leaves the choice as it was.
        const QByteArray host = dialog.ip.toUtf8();
        if (is_ipv6_address(host.constData()))
            g_pDevData->setLanLiveFamily(known, 6);
        else if (is_ipv4_address(host.constData()))
            g_pDevData->setLanLiveFamily(known, 4);
        // A camera that already logs in fine keeps its credentials.
        if (!dialog.user.isEmpty() && known->info_thread == 0 &&
            (known->login_required != 0 || known->onvif_device.username[0] == '\0')) {
            // Reached only when a user name was typed, no read is running, and the camera either
            // waits for a login or has no user name stored. A camera with a working login "admin"
            // therefore keeps it, whatever the dialog held.
            storeLogin(known, dialog);
            known->refresh_pending = 1;
            // Cleared so that the camera no longer counts as waiting for a login when the new one
            // is tried.
            known->login_required = 0;
            updateDevice(known); // a LAN camera is read at once
            saveChangedDeviceList();
        }
        // Selecting the existing row shows the operator which listed camera the entry matched.
        form_.tree->setCurrentDeviceIndex(rowOfDevice(model, known));
    } else if (ONVIF_DEVICE_EX* added = g_pDevData->addDevice(&entry)) {
        // The store's own record is completed here, not the local entry, and before updateDevice
        // may start a read.
        added->owner = owner_;
        added->onvif_device.terminationTime = settings_().renewInterval;
        updateDevice(added);
        saveChangedDeviceList();
    } else {
        log_ios_print(LL_WARN, "[DEVICE] the device list is full: %s:%d is not added\n",
            entry.onvif_device.binfo.XAddr.host, dialog.port);
        PromptRequest request;
        request.icon = QMessageBox::Warning;
        request.title = tr("Add camera");
        request.text = tr("The device list is full: remove a camera first.");
        Prompt::message(window_, request);
    }
    // Runs after all three outcomes; the filter is applied again because a new row may not match
    // the text in the box.
    calls_.updateOperationalStatus();
    applyDeviceFilter(form_.filterEdit->text());
}

void DeviceListController::modifyDevice()
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    // With a channel row selected, its device is the one edited.
    const QModelIndex index = deviceRow(form_.tree->currentDeviceIndex());
    DeviceModel* model = g_pDevData->deviceModel;
    ONVIF_DEVICE_EX* device = index.isValid() ? model->getOrgData(index) : nullptr;
    if (device == nullptr)
        return;
    AddDevice dialog(&device->onvif_device, window_, Qt::WindowFlags());
    if (Prompt::exec(dialog) != QDialog::Accepted)
        return;
    // Leaves before the address steps: for a remote device the dialog's host, port and https are
    // ignored and no read is started here.
    if (device->is_p2p != 0) {
        // A remote device: a plain edit of its login; its agent keeps the rest.
        storeLogin(device, dialog);
        saveChangedDeviceList();
        return;
    }

    // A reference into the record, so the assignments below change the listed device directly.
    onvif_XAddr& address = device->onvif_device.binfo.XAddr;
    const bool hostChanged = dialog.ip != textField(address.host);
    // Must come before the assignments, which would make old and new equal. Remembered addresses
    // go when host, port or https changes; an edit of the login alone keeps them.
    if (dialog.port != address.port || dialog.https != address.https || hostChanged)
        g_pDevData->clearLanAddresses(device);
    address.port = dialog.port;
    address.https = dialog.https;
    storeLogin(device, dialog);
    setServicePath(device);
    if (hostChanged) {
        copyTextField(address.host, dialog.ip);
        // Called after the host is in the record, and only if it changed.
        model->setData(index.sibling(index.row(), 1), 0, Qt::EditRole);
    }
    // Both marks are set before updateDevice: the device is due for a read, and the edited login
    // gets a fresh try even if the old one was refused.
    device->refresh_pending = 1;
    device->login_required = 0;
    updateDevice(device); // a LAN camera is read at once
    saveChangedDeviceList();
}

void DeviceListController::moveDeviceAddress(ONVIF_DEVICE_EX* device, const QString& host, int port)
{
    // Ports 1 to 65535 pass; 0 or 70000 leaves the record as it is, as does a remote device.
    if (device == nullptr || g_pDevData == nullptr || device->is_p2p != 0 || port <= 0 || port > 65535)
        return;
    // A negative slot means the device is not in the store. An idle device is moved within this
    // call; otherwise the call returns and the move follows from a timer.
    const int slot = g_pDevData->getDeviceIndex(device);
    if (slot >= 0)
        moveWhenIdle(this, slot, device->store_serial, host, port, kMoveRetries);
}

void DeviceListController::showLanAddresses(const QModelIndex& index)
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    // A channel row is resolved to its device first, and a remote device shows no dialog.
    ONVIF_DEVICE_EX* device = g_pDevData->deviceModel->getOrgData(deviceRow(index));
    if (device == nullptr || device->is_p2p != 0)
        return;
    LanAddressesDialog dialog(g_pDevData->lanAddresses(device), window_);
    // Only the live family is stored, and only on acceptance; the record's own address is not
    // edited here.
    if (Prompt::exec(dialog) == QDialog::Accepted)
        g_pDevData->setLanLiveFamily(device, dialog.liveFamily());
}

void DeviceListController::exportDeviceList()
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    FileRequest file;
    file.kind = FileRequest::Save;
    file.files = FileKind::DeviceList;
    file.caption = tr("Export device list");
    file.filter = QStringLiteral("xml file (*.xml)");
    const QString path = Prompt::fileName(window_, file);
    // An empty path means no file was chosen, so nothing is written and no message appears.
    if (path.isEmpty())
        return;
    // Success ends silently; only a failed write is logged and shown.
    if (writeDeviceListFile(path, devicesToExport(*g_pDevData->deviceModel, settings_().saveDiscoveryDevice)))
        return;
    log_ios_print(LL_ERROR, "[DEVICE] the device list could not be written to %s\n", path.toUtf8().constData());
    PromptRequest request;
    request.title = tr("Export device list");
    request.text = tr("Export device list failed!");
    Prompt::message(window_, request);
}

void DeviceListController::importDeviceList()
{
    // One import at a time: the one that runs reports its end.
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr || importRunning_)
        return;
    FileRequest file;
    file.kind = FileRequest::Open;
    file.files = FileKind::DeviceList;
    file.caption = tr("Import device list");
    file.filter = QStringLiteral("xml file (*.xml)");
    const QString path = Prompt::fileName(window_, file);
    if (path.isEmpty())
        return;

    // Read and checked on a worker, so a large or hostile file never holds the
    // window; past the store's capacity devices are only counted.
    struct ImportRead {
        // Starts as a failure, so the result cannot pass for a good file before the reader has set
        // it.
        DeviceListRead status = DeviceListRead::OpenFailed;
        QList<ONVIF_DEVICE_EX> staged;
        DeviceListFileError error;
        int beyondCapacity = 0;
    };
    // Shared by the worker and the hand-off closure, so the result outlives this function and the
    // worker's own lambda.
    auto read = std::make_shared<ImportRead>();
    // Fetched here on the UI thread, so the worker runs a copy and never calls switches_ itself.
    const std::function<void()> hook = switches_().importReadHook;
    // Set before the worker starts, so a second import is refused from here on;
    // finishDeviceListImport clears it.
    importRunning_ = true;
    const int worker = workers_.start("device list import", nullptr, [this, read, path, hook](MacOnvifIo::Gate&) {
        if (hook)
            hook();
        read->status = readDeviceListFile(path, read->staged, read->error, DeviceData::kCapacity, &read->beyondCapacity);
        // The worker touches neither the store nor a dialog: merging and reporting wait until the
        // result is back on the UI thread.
        handOffTo(this, [this, read, path] {
            finishDeviceListImport(path, read->status, read->staged, read->error, read->beyondCapacity);
        });
    });
    // Worker 0 means none was started and no hand-off will come, so the import is ended here as a
    // failed open; otherwise importRunning_ would stay set.
    if (worker == 0)
        finishDeviceListImport(path, DeviceListRead::OpenFailed, {}, {}, 0);
}

// Ends an import on the UI thread: a failed or refused file gives one message and leaves the store
// untouched, while a good one is merged entry by entry and summed up. Each path emits
// deviceListImportFinished after its message.
void DeviceListController::finishDeviceListImport(const QString& path, DeviceListRead status,
    const QList<ONVIF_DEVICE_EX>& staged, const DeviceListFileError& error, int beyondCapacity)
{
    // Cleared first, so every return below leaves the next import possible.
    importRunning_ = false;
    PromptRequest request;
    request.title = tr("Import device list");
    switch (status) {
    case DeviceListRead::OpenFailed:
        request.text = tr("Import device list failed!");
        Prompt::message(window_, request);
        emit deviceListImportFinished();
        return;
    case DeviceListRead::Invalid:
        log_ios_print(LL_WARN, "[DEVICE] refused device list %s: line %lld: %s\n", path.toUtf8().constData(),
            static_cast<long long>(error.line), error.reason.toUtf8().constData());
        request.text = tr("Invalid file format!") + QLatin1Char('\n') +
            (error.line > 0 ? tr("Line %1: %2").arg(error.line).arg(error.reason) : error.reason);
        Prompt::message(window_, request);
        emit deviceListImportFinished();
        return;
    case DeviceListRead::Ok: break;
    }

    // Devices past the capacity were counted but not staged, so they have no names. With 3 of them
    // and 2 more refused by a full store, the summary says 5 and names 2.
    int notAdded = beyondCapacity;
    if (beyondCapacity > 0)
        log_ios_print(LL_WARN, "[DEVICE] the device list is full: %d more devices of %s are not added\n",
            beyondCapacity, path.toUtf8().constData());
    // Every camera of the file is accounted for in the summary: the operator sees
    // what the import did, also when it found everything already listed.
    QStringList added;
    QStringList updated;
    QStringList unchanged;
    QStringList remote;
    QStringList full;
    // A copy of each entry, since staged is const and the authentication method is set on it
    // further down.
    for (ONVIF_DEVICE_EX entry : staged) {
        const QString address = QStringLiteral("%1:%2")
                                    .arg(textField(entry.onvif_device.binfo.XAddr.host))
                                    .arg(entry.onvif_device.binfo.XAddr.port);
        // Remote devices come from their agents; an exported one is not a LAN camera.
        if (strncasecmp(entry.onvif_device.binfo.XAddr.host, "p2p://", 6) == 0) {
            log_ios_print(LL_INFO, "[DEVICE] import skips the remote device %s\n", entry.onvif_device.binfo.XAddr.host);
            remote << textField(entry.onvif_device.binfo.XAddr.host);
            continue;
        }
        if (ONVIF_DEVICE_EX* known = g_pDevData->findDevice(&entry)) {
            // Applies the file's entry to the listed record and tells which parts changed; with
            // none changed the camera is reported as left alone.
            const ListedDeviceUpdate update = updateListedDevice(*known, entry);
            if (!update.any()) {
                unchanged << deviceCaption(known);
                continue;
            }
            // With both parts changed, the caption is followed by "(login, event actions)".
            QStringList what;
            if (update.login)
                what << tr("login");
            if (update.rules)
                what << tr("event actions");
            updated << tr("%1 (%2)").arg(deviceCaption(known), what.join(tr(", ")));
            continue;
        }
        // The file carries no authentication method: a new camera starts with the
        // add dialog's default, which ONVIF cameras accept most widely.
        entry.onvif_device.wsSecurity = 1;
        // Stays null unless a record was added; the caption is then taken from the stored record,
        // not from the file's entry.
        ONVIF_DEVICE_EX* fresh = nullptr;
        if (addListedDevice(*g_pDevData, entry, owner_, settings_().renewInterval, &fresh) == ListedDeviceResult::StoreFull)
            full << address;
        else if (fresh != nullptr)
            added << deviceCaption(fresh);
    }
    notAdded += int(full.size());
    // One save after the loop covers all additions and updates, instead of one for each camera.
    saveChangedDeviceList();
    // With false, devices are not marked as due by this call; each goes through the read-start
    // rule as it stands.
    updateDevices(false);
    calls_.updateOperationalStatus();

    QStringList lines;
    QStringList details;
    // The count is passed apart from the names because the two can differ, as for cameras beyond
    // the capacity. A count of 0 adds no line, and a count without names adds a line but no
    // details.
    auto report = [&lines, &details](int count, const QString& line, const QString& heading, const QStringList& names) {
        if (count <= 0)
            return;
        lines << line;
        if (!names.isEmpty())
            details << heading + QLatin1Char('\n') + names.join(QLatin1Char('\n'));
    };
    report(int(added.size()), tr("%n camera(s) added.", nullptr, int(added.size())), tr("Added:"), added);
    report(int(updated.size()), tr("%n camera(s) already in the list updated from the file.", nullptr, int(updated.size())),
        tr("Updated:"), updated);
    report(int(unchanged.size()),
        tr("%n camera(s) already in the list and left as they are.", nullptr, int(unchanged.size())),
        tr("Already in the list:"), unchanged);
    report(int(remote.size()),
        tr("%n remote device(s) skipped: remote devices come from their agents.", nullptr, int(remote.size())),
        tr("Skipped:"), remote);
    // The heading "Not added:" appears only if the store itself refused some; cameras that were
    // just counted show in the number alone.
    report(notAdded, tr("%n camera(s) of the file were not added: the device list is full.", nullptr, notAdded),
        tr("Not added:"), full);
    // Reached when the file was valid but held no entries, so the operator still gets an answer.
    if (lines.isEmpty())
        lines << tr("The file lists no cameras.");
    request.icon = notAdded > 0 ? QMessageBox::Warning : QMessageBox::Information;
    request.text = lines.join(QLatin1Char('\n'));
    // Captions and hosts can come from the file, so the text is shown literally and not read as
    // markup.
    request.textFormat = Qt::PlainText;
    request.detailedText = details.join(QStringLiteral("\n\n"));
    Prompt::message(window_, request);
    emit deviceListImportFinished();
}
