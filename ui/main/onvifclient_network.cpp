// The network settings command, and moving a device record to the address a
// network change gave the camera.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/text_field.h"
#include "base/sys_log.h"
#include "ui/main/current_device.h"
#include "ui/config/network_setting.h"
#include "ui/kit/prompt.h"
#include "ui/main/device_dialog_opener.h"

#include <QTimer>

namespace {

constexpr int kMoveRetryMs = 200;
constexpr int kMoveRetries = 100; // a device read ends within its time-outs long before

void moveWhenIdle(OnvifClient* window, int slot, uint64_t serial, QString host, int port, int retries)
{
    ONVIF_DEVICE_EX* device = g_pDevData != nullptr ? g_pDevData->deviceForSerial(slot, serial) : nullptr;
    if (device == nullptr)
        return;
    if (device->info_thread != 0) {
        // A read works on a copy of the old address and stores it when it ends:
        // the move waits for it.
        if (retries <= 0) {
            log_ios_print(LL_WARN, "[CONFIG] %s: the record could not follow the camera to its new address\n",
                device->onvif_device.binfo.XAddr.host);
            return;
        }
        QTimer::singleShot(kMoveRetryMs, window, [=] { moveWhenIdle(window, slot, serial, host, port, retries - 1); });
        return;
    }
    onvif_XAddr& address = device->onvif_device.binfo.XAddr;
    const bool hostChanged = host != textField(address.host);
    g_pDevData->clearLanAddresses(device);
    address.port = port;
    if (hostChanged) {
        copyTextField(address.host, host);
        DeviceModel* model = g_pDevData->deviceModel;
        for (int row = 0; model != nullptr && row < model->rowCount(); row++) {
            const QModelIndex index = model->index(row, 0);
            if (model->getOrgData(index) == device) {
                model->setData(index.sibling(index.row(), 1), 0, Qt::EditRole);
                break;
            }
        }
    }
    device->refresh_pending = 1;
    window->updateDevice(device); // a LAN camera is read at once
    window->saveChangedDeviceList();
}

} // namespace

void OnvifClient::slotNetworkSetting()
{
    openDeviceDialog<NetworkSetting>(this, currentTreeDevice(*this), false, [this](NetworkSetting& dialog) {
        dialog.setAddressMover([this](ONVIF_DEVICE_EX* moved, const QString& host, int port) {
            moveDeviceAddress(moved, host, port);
        });
    });
}

void OnvifClient::moveDeviceAddress(ONVIF_DEVICE_EX* device, const QString& host, int port)
{
    if (device == nullptr || g_pDevData == nullptr || device->is_p2p != 0 || port <= 0 || port > 65535)
        return;
    const int slot = g_pDevData->getDeviceIndex(device);
    if (slot >= 0)
        moveWhenIdle(this, slot, device->store_serial, host, port, kMoveRetries);
}
