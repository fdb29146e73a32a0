// The device of the device tree's current row.
#include "ui/main/current_device.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"

ONVIF_DEVICE_EX* currentTreeDevice(const OnvifClient& window)
{
    if (g_pDevData == nullptr || window.deviceTree() == nullptr)
        return nullptr;
    const QModelIndex index = window.deviceTree()->currentDeviceIndex();
    if (!index.isValid() || index.model() == nullptr)
        return nullptr;
    // A row whose model is a DeviceModel is looked up in that model itself; otherwise the shared
    // model in g_pDevData is asked, so that pointer has to be checked first.
    const auto* model = qobject_cast<const DeviceModel*>(index.model());
    return model != nullptr ? model->getOrgData(index) : g_pDevData->deviceModel->getOrgData(index);
}
