// Device commands that open a configuration dialog for the device of the tree's
// current row. The dialogs talk to the camera on the window's workers.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/text_field.h"
#include "base/sys_log.h"
#include "ui/main/current_device.h"
#include "ui/config/device_info.h"
#include "ui/config/system_log.h"
#include "ui/config/time_setting.h"
#include "ui/config/user_manager.h"
#include "ui/devices/device_list_controller.h"
#include "ui/main/device_dialog_opener.h"

void OnvifClient::slotDevInfo()
{
    openDeviceDialog<DeviceInfo>(this, currentTreeDevice(*this));
}

void OnvifClient::slotTimeSetting()
{
    openDeviceDialog<TimeSetting>(this, currentTreeDevice(*this));
}

void OnvifClient::slotSystemLog()
{
    openDeviceDialog<SystemLog>(this, currentTreeDevice(*this));
}

void OnvifClient::slotUserManager()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr || g_pDevData == nullptr)
        return;
    const int slot = g_pDevData->getDeviceIndex(device);
    const uint64_t serial = device->store_serial;
    // The dialog is gone (its calls ended) before the store changes.
    const std::optional<QString> ownPassword = openDeviceDialog<UserManager>(this, device)->ownPassword();
    if (!ownPassword.has_value())
        return;
    // The camera took a new password for the client's own account: log in with it.
    ONVIF_DEVICE_EX* stored = g_pDevData->deviceForSerial(slot, serial);
    if (stored == nullptr)
        return;
    if (ownPassword->toUtf8().size() >= int(sizeof(stored->onvif_device.password))) {
        log_ios_print(LL_WARN, "[CONFIG] %s: the new password of the login account is too long to keep\n",
            stored->onvif_device.binfo.XAddr.host);
        return;
    }
    copyTextField(stored->onvif_device.password, *ownPassword);
    deviceList_->saveChangedDeviceList();
}
