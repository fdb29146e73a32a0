// The device list: loaded at start-up and saved at shutdown, the read-start rule,
// the state of a row, refresh, remove and clear; the tree in the camera panel with
// its search text and filter boxes, the hint line under it, and the check that a
// camera is selected before a command that needs one.
#include "ui/devices/device_list_controller.h"

#include "app/app_settings.h"
#include "app/device_caption.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/device_persistence.h"
#include "app/thread_hand_off.h"
#include "app/listed_device.h"
#include "base/sys_log.h"
#include "onvif/discovery/onvif_probe.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/device_tree_columns.h"
#include "ui/kit/prompt.h"
#include "ui/wall/widget_manager.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QThread>
#include "app/worker_registry.h"

#include <cstdio>

namespace {

// What the operator is told about a saved list that was not loaded whole; empty
// when it was.
QString savedListNotice(const SavedDeviceListLoad& load)
{
    // Damage and a full list are separate reasons and can occur together; the two sentences are
    // then joined by a space. Within the damage case, the existence of a kept copy picks the
    // wording. The number passed to tr() replaces %n and selects the plural form.
    QStringList parts;
    if (load.damaged && load.keptCopy.isEmpty())
        parts << DeviceListController::tr("The saved device list was damaged and no copy of it could be kept; %n camera(s) "
                                 "could not be read.", nullptr, load.unreadEntries);
    else if (load.damaged)
        parts << DeviceListController::tr("The saved device list was damaged: the file is kept as %1; %n camera(s) could not "
                                 "be read.", nullptr, load.unreadEntries)
                     .arg(QFileInfo(load.keptCopy).fileName());
    if (load.notLoaded > 0)
        parts << DeviceListController::tr("%n saved camera(s) were not loaded: the device list is full. They stay in the "
                                 "settings file.", nullptr, load.notLoaded);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The model is held as a pointer to the owner's pointer, so a model created or replaced later is
// seen without telling this object.
DeviceListController::DeviceListController(QWidget* window, OnvifClient* owner, DeviceModel** deviceModel,
    WorkerRegistry& workers, const Form& form, std::function<Settings()> settings, std::function<Switches()> switches,
    Calls calls)
    : QObject(window), window_(window), owner_(owner), ppDeviceModel_(deviceModel), workers_(workers), form_(form),
      settings_(std::move(settings)), switches_(std::move(switches)), calls_(std::move(calls))
{
    // The discovery thread's answers are merged on this thread, after the current
    // event; a Bye emitted on this thread (tests) is handled at once.
    connect(this, &DeviceListController::deviceProbed, this, &DeviceListController::mergeProbedDevices,
        Qt::QueuedConnection);
    // With the default connection type, a Bye emitted on another thread is queued to this object's
    // thread, so the handler runs there in either case.
    connect(this, &DeviceListController::deviceBye, this, &DeviceListController::markDeviceGone);
}

DeviceListController::~DeviceListController() = default;

// Covers both cases, no place for a model and a place that is still empty. Callers have to expect
// null.
DeviceModel* DeviceListController::model() const
{
    return ppDeviceModel_ != nullptr ? *ppDeviceModel_ : nullptr;
}

// Fills the store from the saved list and, if something could not be loaded, leaves a lasting
// notice. It does nothing without a store.
void DeviceListController::loadDeviceConfig()
{
    if (g_pDevData == nullptr)
        return;
    QList<ONVIF_DEVICE_EX> saved;
    // The limit is the room left, not the full capacity: with 5 devices already in the store, at
    // most kCapacity - 5 are asked for. What does not fit is reported in notLoaded.
    const SavedDeviceListLoad load = loadSavedDevices(saved, DeviceData::kCapacity - g_pDevData->getDeviceNums());
    const int renewInterval = getRenewInterval();
    for (const ONVIF_DEVICE_EX& entry : saved) {
        // Remote devices come from the agents' synchronisation.
        if (entry.is_p2p == 0)
            addListedDevice(*g_pDevData, entry, owner_, renewInterval);
    }
    const QString notice = savedListNotice(load);
    if (notice.isEmpty())
        return;
    // One line in the status bar for the whole run; the copy's full path on hover.
    auto* label = new QLabel(notice, form_.statusBar);
    label->setObjectName(QStringLiteral("labelDeviceListNotice"));
    label->setToolTip(load.keptCopy);
    // Places the notice directly after the connection status. If that widget were not in the
    // layout, indexOf would give -1 and the notice would go to position 0.
    form_.statusBarLayout->insertWidget(form_.statusBarLayout->indexOf(form_.connectionStatus) + 1, label);
}

namespace {

// Takes plain copies of the top-level records in row order, so saving works on its own data and
// keeps the order of the list. Remote devices are included here; loadDeviceConfig() passes over
// them. Without a store or model the result is empty.
QList<ONVIF_DEVICE_EX> listedDevices()
{
    QList<ONVIF_DEVICE_EX> devices;
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return devices;
    DeviceModel* model = g_pDevData->deviceModel;
    for (int row = 0; row < model->rowCount(); row++) {
        const ONVIF_DEVICE_EX* device = model->getOrgData(model->index(row, 0));
        if (device != nullptr)
            devices.append(device_ex_plain_copy(*device));
    }
    return devices;
}

} // namespace

void DeviceListController::saveDeviceConfig()
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    // Passwords went to the vault when they were entered: closing never waits on it.
    QList<ONVIF_DEVICE_EX> devices = listedDevices();
    saveDevices(devices, DeviceSecrets::FileOnly);
}

// Used when the list changes during the run, as after removing or clearing. It differs from
// saveDeviceConfig() only in how it treats the secrets.
void DeviceListController::saveChangedDeviceList()
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    QList<ONVIF_DEVICE_EX> devices = listedDevices();
    saveDevices(devices, DeviceSecrets::Store);
}

namespace {

// Asks whether any profile has a stream address, trying the current one first. The device must not
// be null.
bool hasStreamAddress(const ONVIF_DEVICE_EX* device)
{
    const ONVIF_PROFILE* current = device->onvif_device.curProfile;
    if (current != nullptr && current->StreamUri[0] != '\0')
        return true;
    for (const ONVIF_PROFILE* p = device->onvif_device.profiles; p; p = p->next)
        if (p->StreamUri[0] != '\0')
            return true;
    return false;
}

} // namespace

// Decides whether a direct device is read now. A non-zero info_thread keeps a second read from
// starting beside the first, and remote devices are turned away because their data arrives another
// way.
void DeviceListController::updateDevice(ONVIF_DEVICE_EX* device)
{
    if (device == nullptr || device->is_p2p != 0 || device->info_thread != 0)
        return;
    // A pending refresh overrides the other conditions. Otherwise a read starts only while no
    // stream address is known, the login has not failed and fail_count is at most 2. Example: with
    // fail_count 3 and no address nothing starts, but with refresh_pending set the read does.
    const bool due = device->refresh_pending != 0 ||
                     (device->onvif_device.authFailed == 0 && device->fail_count <= 2 && !hasStreamAddress(device));
    if (due)
        startDeviceRead(device); // reports an offline device that could not be read
}

// Offers each listed device to updateDevice(). With refresh true, direct devices are first marked
// so that they are read again even if their stream address is already known.
void DeviceListController::updateDevices(bool refresh)
{
    DeviceModel* model = this->model();
    if (model == nullptr)
        return;
    for (int row = model->rowCount() - 1; row >= 0; row--) {
        const QModelIndex index = model->index(row, 0);
        ONVIF_DEVICE_EX* device = model->getOrgData(index);
        if (device == nullptr)
            continue;
        if (refresh && device->is_p2p == 0) {
            // A device waiting for a login or with a failed one is not marked, so a refresh does
            // not try the same credentials again.
            const bool marksClear = device->login_required == 0 && device->onvif_device.authFailed == 0;
            // An offline device is shown as being checked even if a read already runs, but asks
            // for a new read only if none does. An online device gets no such mark; it is only set
            // to be read again when idle.
            if (device->state == 0 && marksClear) {
                model->setLanCheckPending(index, true);
                if (device->info_thread == 0)
                    device->refresh_pending = 1;
            } else if (device->state != 0 && marksClear && device->info_thread == 0) {
                device->refresh_pending = 1;
            }
        }
        // Remote rows come here as well; updateDevice() turns them away itself.
        updateDevice(device);
    }
}

// Writes the new state to the record and to its row in the model. The model belongs to this
// object's thread, so a call from another thread is handed over and ends up here a second time.
void DeviceListController::updateDeviceState(ONVIF_DEVICE_EX* device, int state)
{
    if (device == nullptr || g_pDevData == nullptr)
        return;
    if (QThread::currentThread() != thread()) {
        // Only the record that is still in the slot is updated, with its state then.
        const int slot = g_pDevData->getDeviceIndex(device);
        // Slot and serial together identify the record without keeping its pointer. If the device
        // was removed or its slot reused before the hand-off runs, the lookup gives null and
        // nothing is updated.
        const uint64_t serial = device->store_serial;
        handOffTo(this, [this, slot, serial] {
            ONVIF_DEVICE_EX* current = g_pDevData != nullptr ? g_pDevData->deviceForSerial(slot, serial) : nullptr;
            // Uses the record's state at this later moment, not the argument of the first call.
            // Example: called with 0 while the record meanwhile holds 1, the row shows 1.
            if (current != nullptr)
                updateDeviceState(current, int(current->state));
        });
        return;
    }
    // Set before looking for the model, so the record is right even when there is no row to
    // update.
    device->state = uint32_t(state);
    DeviceModel* model = this->model();
    if (model == nullptr)
        return;
    // The row is found by the record's address, as rows move when others are removed. The search
    // ends at the first match.
    for (int row = 0; row < model->rowCount(); row++) {
        if (model->getOrgData(model->index(row, 0)) != device)
            continue;
        model->setData(model->index(row, 9), state, Qt::EditRole);
        model->setData(model->index(row, 0), 0, Qt::DecorationRole);
        return;
    }
}

// Opens a new discovery round before the probe goes out, so the answers fall into it, then reads
// the listed devices again and asks for the remote ones. The reconnect call is optional and
// tested; the round and sync calls have to be set.
void DeviceListController::refresh()
{
    calls_.beginDiscoveryRound();
    if (probeRegistered_)
        send_probe_req();
    updateDevices(true);
    if (calls_.triggerRemoteReconnect)
        calls_.triggerRemoteReconnect();
    calls_.requestRemoteSync(2);
}

// Removes the selected device after a question. A channel row leads only to a message, since
// channels go with their device, and a remote device is kept in the list and marked offline.
void DeviceListController::removeDevice()
{
    DeviceModel* model = this->model();
    QModelIndex index = form_.tree->currentDeviceIndex();
    if (model == nullptr || g_pDevData == nullptr || !index.isValid())
        return;
    if (index.parent().isValid()) {
        PromptRequest request;
        request.title = tr("Remove device");
        request.text = tr("Select the parent device to remove it.");
        Prompt::message(window_, request);
        return;
    }
    ONVIF_DEVICE_EX* device = model->getOrgData(index);
    if (device == nullptr)
        return;
    if (device->is_p2p != 0) {
        printf("[P2P] slotDelDevice(): Marking device OFFLINE instead of delete\n");
        fflush(stdout);
        device->state = 0;
        device->p2p_synced = 0;
        device->refresh_pending = 0;
        device->login_required = 0;
        // The fields were written directly into the record, which the model does not notice. The
        // signal covers every column of the row so that views read it again.
        emit model->dataChanged(model->index(index.row(), 0), model->index(index.row(), model->columnCount() - 1));
        return;
    }
    if (!Prompt::confirmDestructive(window_, tr("Remove device"),
            tr("Remove %1 from the device list?").arg(deviceCaption(device))))
        return;
    // The question ran an event loop: the row may have moved or gone meanwhile.
    index = form_.tree->currentDeviceIndex();
    // The record is compared as well as the row: if the operator's selection moved to another
    // device during the question, nothing is removed.
    if (!index.isValid() || index.parent().isValid() || model->getOrgData(index) != device)
        return;
    // The store stops and joins the device's read before its slot is freed; the
    // read's queued result then finds another serial in the slot and is dropped.
    calls_.closeReplayWindowFor(device);
    // The row goes first, so the model no longer leads to the record when the store removes it.
    model->removeRows(index.row(), 1);
    g_pDevData->removeDevice(device);
    // Written at once, so the removal does not depend on the save at shutdown.
    saveChangedDeviceList();
    calls_.updateOperationalStatus();
}

// Empties the whole list after one question that names the number of devices. With an empty list
// no question is asked and nothing is saved. The empty list is written at once, as after a single
// removal.
void DeviceListController::clearDevices()
{
    if (g_pDevData == nullptr || g_pDevData->getDeviceNums() == 0)
        return;
    if (!Prompt::confirmDestructive(window_, tr("Clear devices"),
            tr("Remove all cameras from the device list (%1)?").arg(g_pDevData->getDeviceNums())))
        return;
    calls_.closeReplayWindowFor(nullptr);
    g_pDevData->clearDevices();
    saveChangedDeviceList();
    calls_.updateOperationalStatus();
}

void DeviceListController::initDevTree()
{
    DeviceTree* tree = form_.tree;
    // The tree is set up even without a model. Compact rows are switched on before the view takes
    // the model, so it sees only the final layout.
    if (ppDeviceModel_ != nullptr && *ppDeviceModel_ != nullptr) {
        (*ppDeviceModel_)->useCompactRows();
        tree->setModel(*ppDeviceModel_);
    }
    tree->setLiveDropTarget(form_.wall);
    tree->setRootIsDecorated(true);
    tree->setIndentation(16);
    // A double click thus leaves the row's expansion alone.
    tree->setExpandsOnDoubleClick(false);
    // Lets the view take one row's height for all instead of measuring each, so every row has to
    // be equally high.
    tree->setUniformRowHeights(true);
    tree->setIconSize(QSize(16, 16));
    tree->setWordWrap(false);
    tree->setTextElideMode(Qt::ElideMiddle);
    configureDeviceTreeColumns();
}

// The leading :: calls the free function of the same name. Without it, lookup would stop at this
// member, which takes no argument.
void DeviceListController::configureDeviceTreeColumns()
{
    ::configureDeviceTreeColumns(*form_.tree);
}

// The boxes and tabs are optional and not owned. Until they are set, filtering works with the
// search text alone.
void DeviceListController::setCameraFilterControls(QCheckBox* makerBox, QCheckBox* ipv6Box, QTabBar* workspaceTabs)
{
    makerFilterBox_ = makerBox;
    ipv6FilterBox_ = ipv6Box;
    workspaceTabs_ = workspaceTabs;
}

void DeviceListController::applyDeviceFilter(const QString& filterText)
{
    if (ppDeviceModel_ == nullptr || *ppDeviceModel_ == nullptr)
        return;
    // Tab 0 is the camera tree; on any later tab the search applies to the workspace list, and the
    // tree's filter stays as it was.
    if (workspaceTabs_ != nullptr && workspaceTabs_->currentIndex() > 0) {
        calls_.refreshWorkspaceList();
        return;
    }
    const bool maker = makerFilterBox_ != nullptr && makerFilterBox_->isChecked();
    const bool ipv6 = ipv6FilterBox_ != nullptr && ipv6FilterBox_->isChecked();
    // The number of matching cameras chooses the hint below the tree.
    updateCameraFilterHint(form_.tree->filterCameras(filterText, maker, ipv6));
}

// Picks the first hint that fits, from the narrowest filter to the general advice. Example: no
// match with both boxes checked gives the IPv6 hint. With matches, or with an empty list and no
// filter, the text depends only on whether the tree is grouped by location.
void DeviceListController::updateCameraFilterHint(int count)
{
    if (workspaceTabs_ != nullptr && workspaceTabs_->currentIndex() > 0)
        return;
    // A search text of only spaces counts as no search.
    const bool searching = !form_.filterEdit->text().trimmed().isEmpty();
    QString hint;
    if (count == 0 && ipv6FilterBox_ != nullptr && ipv6FilterBox_->isChecked())
        hint = tr("No IPv6 cameras match the current filters. Click Discover or uncheck IPv6.");
    else if (count == 0 && makerFilterBox_ != nullptr && makerFilterBox_->isChecked())
        hint = searching ? tr("No Vextora devices match your search.")
                         : tr("No Vextora devices found. Uncheck Vextora to show all devices.");
    else if (count == 0 && searching)
        hint = tr("No cameras match your search. Clear the filter to show all devices.");
    else if (form_.tree->isLocationGrouping())
        hint = tr("Expand a location to show its cameras. Edit locations from the camera or channel menu.");
    else
        hint = tr("Drag a camera or channel onto a live tile. For a multi-channel device, choose a channel after "
                  "dropping.");
    form_.hintLabel->setText(hint);
}

// Returns true only when the tree really has a current device, so a caller can go on without
// checking again. Otherwise the operator is told what to select, with name filled in as the thing
// to be opened.
bool DeviceListController::ensureDeviceSelected(const QString& name)
{
    DeviceTree* tree = form_.tree;
    if (tree->currentDeviceIndex().isValid())
        return true;
    DeviceModel* model = this->model();
    // With a single device there is nothing to choose, so it is selected without asking.
    if (model != nullptr && model->rowCount() == 1) {
        tree->setCurrentDeviceIndex(model->index(0, 0));
        // Asked again because setting the index does not prove that the tree took it; if it did
        // not, the message follows.
        if (tree->currentDeviceIndex().isValid())
            return true;
    }
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.title = tr("Select a camera");
    request.text = tr("Select a camera before opening %1.").arg(name);
    Prompt::message(window_, request);
    // Puts the keyboard into the tree after the message, so a camera can be chosen right away.
    tree->setFocus(Qt::OtherFocusReason);
    return false;
}
