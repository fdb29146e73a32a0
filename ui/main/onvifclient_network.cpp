// The network settings command: the device list follows a camera the dialog moved.
#include "ui/main/onvifclient.h"

#include "ui/config/current_device.h"
#include "ui/config/network_setting.h"
#include "ui/devices/device_list_controller.h"
#include "ui/kit/prompt.h"

void OnvifClient::slotNetworkSetting()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr)
        return;
    NetworkSetting dialog(device, this, Qt::WindowCloseButtonHint);
    dialog.setAddressMover([this](ONVIF_DEVICE_EX* moved, const QString& host, int port) {
        deviceList_->moveDeviceAddress(moved, host, port);
    });
    Prompt::exec(dialog);
}
