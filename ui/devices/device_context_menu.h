// The device tree's context menu, built apart from running it: what a right click on
// a location folder, a channel row, a device row or empty space offers, from the
// row, its record and what the window tells through DeviceMenuHost. The window runs
// the menu; tests and vx-devices list it (describeMenu).
#pragma once

#include "app/onvif_device_ex.h"

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStringList>

#include <memory>

class DeviceModel;
class DeviceTree;
class QAction;
class QMenu;
class QWidget;
class VideoWidget;

// The window's shared device actions, in the order the window creates them
// (OnvifClient::deviceActions()).
enum class DeviceAction {
    TimeSetting,
    NetworkSetting,
    ImageSetting,
    CaptureSnapshot,
    VideoEncoding,
    AudioEncoding,
    EventSubscribe,
    EventPoll,
    EventViewer,
    EventActionSetting,
    RecordingReplay,
    RecordingControl,
    Reboot,
    SoftReset,
    HardReset,
    FirmwareUpgrade,
    PresetManager,
    UserManager,
    OsdSetting,
    DeviceInformation,
    AddDevice,
    DeleteDevice,
    ModifyDevice,
    ClearDevices,
    ExportDeviceList,
    ImportDeviceList,
    SetLoginUser,
    SystemBackup,
    SystemRestore,
    AnalyticsSetting,
    RelayOutputSetting,
    ChannelManager,
    SystemLog,
    ReceiverManager,
    Count
};

// What the menu needs of the window. Rows handed to the commands are device-model
// rows (column 0) unless stated; the menu keeps them persistent, so a command acts
// on its row even after the tree changed, and gets an invalid index when the row
// is gone.
class DeviceMenuHost {
public:
    virtual ~DeviceMenuHost() = default;

    // The store's device model (null when none), and the shared action (never null
    // for a value below Count).
    virtual DeviceModel* deviceModel() const = 0;
    virtual QAction* sharedAction(DeviceAction action) const = 0;
    // Visible tiles of the wall in layout order, and the selected one (or null).
    virtual QList<VideoWidget*> liveTiles() const = 0;
    virtual VideoWidget* selectedTile() const = 0;
    // Whether a remote read of the device row runs.
    virtual bool remoteReadInFlight(const QModelIndex& deviceRow) const = 0;
    // May start a remote read (automatic: only when one is due); returns at once.
    virtual void readRemoteOnvif(const QPersistentModelIndex& deviceRow, bool automatic) = 0;
    // Sets the check state and text of the two checkable event actions for device.
    virtual void syncEventActions(ONVIF_DEVICE_EX* device) = 0;

    // Entry commands. openRow takes the clicked row of the tree's own model.
    virtual void openRow(const QPersistentModelIndex& treeRow) = 0;
    virtual void showAllChannels(const QPersistentModelIndex& deviceRow) = 0;
    virtual void renameRow(const QPersistentModelIndex& row) = 0;
    virtual void editLocation(const QPersistentModelIndex& row) = 0;
    virtual void inspectSource(const QPersistentModelIndex& row) = 0;
    virtual void openArchive(const QPersistentModelIndex& row) = 0;
    virtual void showLanAddresses(const QPersistentModelIndex& deviceRow) = 0;
    virtual void openImageSettings(const QPersistentModelIndex& row) = 0;
    virtual void playStreamUrl(const QPersistentModelIndex& deviceRow) = 0;
    // An entry of a direct device's profile submenu was triggered.
    virtual void channelSelected(QAction* entry) = 0;
};

namespace DeviceContextMenu {

// The menu for a click on clicked (a row of the tree's model, or invalid for empty
// space). Folder and channel menus are parented to window; the device menu has no
// parent. A click on a device row makes it the tree's current row first. Null when
// the tree has no device model.
std::unique_ptr<QMenu> build(DeviceTree& tree, DeviceMenuHost& host, const QModelIndex& clicked, QWidget* window);

// The menu as text: one entry per line, a submenu's entries under its title
// indented two spaces, disabled entries in brackets, separators as "--".
QStringList describe(const QMenu& menu);

// The tile that shows the direct device's channel (token empty: the device's only
// channel), first in layout order; null when none does.
VideoWidget* tileShowingChannel(const QList<VideoWidget*>& tiles, const ONVIF_DEVICE_EX* device,
    const QString& sourceToken);

} // namespace DeviceContextMenu
