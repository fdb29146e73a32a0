// Remote access: the window's slots forward to its remote access controller.
#include "ui/main/onvifclient.h"

#include "ui/devices/device_list_controller.h"
#include "ui/devices/remote_access_controller.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui_OnvifClient.h"

// Holds the window's remote access controller and passes the window's calls on to it.
// loadP2PClientsFromDisk creates the controller on its first call, with hooks through which it
// reads the window's state and asks for updates. Until then the forwarding methods do nothing,
// remoteAccess gives null and remoteReadInFlight gives false.
struct OnvifClientRemote {
    RemoteAccessController* controller = nullptr;
};

// Frees only the holder; the controller is a plain pointer and is not deleted here.
void OnvifClientRemoteDeleter::operator()(OnvifClientRemote* state) const
{
    delete state;
}

// Repeated calls reuse the same controller and only load again.
void OnvifClient::loadP2PClientsFromDisk()
{
    if (!remote_) {
        RemoteAccessController::Hooks hooks;
        // The hooks read through the window at the time of each call, so a model or setting
        // replaced later is picked up.
        hooks.model = [this] { return m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr; };
        hooks.searchText = [this] { return ui->editDeviceFilter->text(); };
        hooks.applyFilter = [this](const QString& text) { slotDeviceFilterChanged(text); };
        hooks.media2 = [this] { return m_sysConfig.media2; };
        hooks.dialogParent = [this] { return static_cast<QWidget*>(this); };
        hooks.saveDeviceList = [this] {
            if (deviceList_ != nullptr)
                deviceList_->saveChangedDeviceList();
        };
        // Renames only the remote tiles in the current layout whose source has exactly this host;
        // other tiles are left alone.
        hooks.refreshRemoteTiles = [this](const QString& host) {
            WidgetManager* wall = ui->widgetManager;
            for (int i = 0; i < wall->getWidgetNums(); ++i) {
                VideoWidget* tile = wall->getWidget(i);
                if (tile != nullptr && tile->isRemoteStream() && tile->source().host == host)
                    tile->refreshLiveChannelName();
            }
        };
        remote_.reset(new OnvifClientRemote);
        remote_->controller = new RemoteAccessController(std::move(hooks), {}, this);
    }
    remote_->controller->loadP2PClientsFromDisk();
}

RemoteAccessController* OnvifClient::remoteAccess() const
{
    return remote_ ? remote_->controller : nullptr;
}

void OnvifClient::requestP2PSync(int reason)
{
    if (remote_)
        remote_->controller->requestP2PSync(reason);
}

void OnvifClient::triggerP2PReconnect()
{
    if (remote_)
        remote_->controller->triggerP2PReconnect();
}

// Keeps remote_ in place after the shutdown, so later calls still reach the controller.
void OnvifClient::stopRemoteAccess()
{
    if (remote_)
        remote_->controller->shutdown();
}

void OnvifClient::readRemoteOnvif(const QPersistentModelIndex& row, bool automatic)
{
    if (remote_)
        remote_->controller->readRemoteOnvif(row, automatic);
}

void OnvifClient::readRemoteWithNewLogin(const QPersistentModelIndex& row)
{
    if (remote_)
        remote_->controller->readWithNewLogin(row);
}

bool OnvifClient::remoteReadInFlight(const QModelIndex& row) const
{
    return remote_ && remote_->controller->readInFlight(row);
}

void OnvifClient::setRemoteReadInFlight(const QPersistentModelIndex& row, bool inFlight)
{
    if (remote_)
        remote_->controller->setReadInFlight(row, inFlight);
}
