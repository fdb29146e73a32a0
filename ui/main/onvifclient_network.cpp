// The network settings command: the device list follows a camera the dialog moved.
#include "ui/main/onvifclient.h"

#include "ui/main/current_device.h"
#include "ui/config/network_setting.h"
#include "ui/devices/device_list_controller.h"
#include "ui/kit/prompt.h"
#include "ui/main/device_dialog_opener.h"

void OnvifClient::slotNetworkSetting()
{
    openDeviceDialog<NetworkSetting>(this, currentTreeDevice(*this), false, [this](NetworkSetting& dialog) {
        dialog.setAddressMover([this](ONVIF_DEVICE_EX* moved, const QString& host, int port) {
            deviceList_->moveDeviceAddress(moved, host, port);
        });
    });
}
