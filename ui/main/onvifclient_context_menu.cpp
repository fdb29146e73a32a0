// The device tree's context menu on the window's side: the host that gives the menu
// the shared actions, the wall's tiles and the commands, running the menu, and the
// profile choice of a direct device's submenu.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "ui/devices/device_context_menu.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/live_opener.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"

#include "ui_OnvifClient.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <cstdio>
#include <cstring>

// Lives as a child of the menu it was built for, so the menu's entries can reach it
// for as long as they exist.
class WindowDeviceMenuHost : public QObject, public DeviceMenuHost {
public:
    // Holds only a reference, so the window must outlive each menu that carries a host.
    explicit WindowDeviceMenuHost(OnvifClient& window) : window(window) {}

    DeviceModel* deviceModel() const override
    {
        // The window keeps the address of the model pointer, so two levels can be empty: no
        // address gives null here, and an address with no model set gives null through the
        // dereference.
        return window.m_ppDeviceModel != nullptr ? *window.m_ppDeviceModel : nullptr;
    }
    QAction* sharedAction(DeviceAction action) const override
    {
        return window.deviceActions().value(static_cast<int>(action));
    }
    QList<VideoWidget*> liveTiles() const override
    {
        QList<VideoWidget*> tiles;
        const WidgetManager* wall = window.ui->widgetManager;
        // Empty wall places are skipped, so a position in this list is not a wall index: with only
        // places 0 and 2 filled, the tile of place 2 is entry 1.
        for (int i = 0; i < wall->getWidgetNums(); i++)
            if (VideoWidget* tile = wall->getWidget(i))
                tiles.append(tile);
        return tiles;
    }
    VideoWidget* selectedTile() const override { return window.ui->widgetManager->getSelectedWidget(); }
    bool remoteReadInFlight(const QModelIndex& deviceRow) const override
    {
        return window.remoteReadInFlight(deviceRow);
    }
    void readRemoteOnvif(const QPersistentModelIndex& deviceRow, bool automatic) override
    {
        window.readRemoteOnvif(deviceRow, automatic);
    }
    void openRow(const QPersistentModelIndex& treeRow) override
    {
        // A persistent index turns invalid when its row is removed, which can happen while the
        // menu is open; the choice then does nothing.
        if (treeRow.isValid())
            window.slotDevDoubleClicked(treeRow);
    }
    void showAllChannels(const QPersistentModelIndex& deviceRow) override
    {
        if (deviceRow.isValid())
            window.liveOpener()->showAllDeviceChannels(deviceRow);
    }
    void openArchive(const QPersistentModelIndex& row) override { window.openCameraArchive(row); }
    void showLanAddresses(const QPersistentModelIndex& deviceRow) override
    {
        if (deviceRow.isValid())
            window.deviceList_->showLanAddresses(deviceRow);
    }
    void openImageSettings(const QPersistentModelIndex& row) override { window.openImageSettings(row); }
    void playStreamUrl(const QPersistentModelIndex& deviceRow) override
    {
        window.liveOpener()->playStreamUrl(deviceRow);
    }
    void channelSelected(QAction* entry) override { window.slotChannelSelected(entry); }

    void syncEventActions(ONVIF_DEVICE_EX* device) override { window.cameraEventIntake()->syncEventActions(device); }

    void renameRow(const QPersistentModelIndex& row) override { window.workspacePanel()->renameLiveChannel(row); }
    void editLocation(const QPersistentModelIndex& row) override { window.workspacePanel()->editLiveLocation(row); }

    void inspectSource(const QPersistentModelIndex& row) override { window.liveOpener()->inspectVmsSource(row); }

private:
    OnvifClient& window;
};

// Only builds the menu and leaves running it to the caller, who owns it. The host is made first
// because the entries are built against it.
std::unique_ptr<QMenu> OnvifClient::buildDeviceContextMenu(const QModelIndex& clicked)
{
    auto host = std::make_unique<WindowDeviceMenuHost>(*this);
    std::unique_ptr<QMenu> menu = DeviceContextMenu::build(*ui->devTree, *host, clicked, this);
    // From here the menu owns the host as a Qt child and deletes it with itself. Without a menu
    // the unique_ptr still holds the host and frees it on return.
    if (menu != nullptr)
        host.release()->setParent(menu.get());
    return menu;
}

void OnvifClient::slotDevContextMenu(QPoint pos)
{
    DeviceTree* tree = ui->devTree;
    // A click on empty space gives an invalid index, which is passed on all the same; the builder
    // decides whether there is a menu for it.
    std::unique_ptr<QMenu> menu = buildDeviceContextMenu(tree->indexAt(pos));
    if (menu == nullptr)
        return;
    // Folder and channel menus open at the click, the device menu at the cursor.
    const QPoint at = menu->parent() != nullptr ? tree->viewport()->mapToGlobal(pos) : QCursor::pos();
    // exec() runs its own event loop until the menu closes, so the tree can change meanwhile. The
    // menu and its host are destroyed when this method returns.
    menu->exec(at);
}

void OnvifClient::slotChannelSelected(QAction* action)
{
    liveOpener_->selectChannel(action);
}
