// Devices read from the camera simulator into a device store, the way the
// application brings a camera in: a clean record enters the store, the read
// fills it in place.
#pragma once

#include "app/device_data.h"
#include "tests/app/sim_device.h"

namespace vxtest {

// The stored record, or null when the store refused it or the read failed.
inline ONVIF_DEVICE_EX* addSimDevice(DeviceData& store, const CameraSim& sim)
{
    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    record.flag = 1;
    ONVIF_DEVICE_EX* device = store.addDevice(&record);
    if (device == nullptr)
        return nullptr;
    sim.init_device(&device->onvif_device);
    if (!run_device_read(&device->onvif_device, MediaChoice::Media1).ok || !read_device_scopes(&device->onvif_device))
        return nullptr;
    device->state = 1;
    DeviceModel* model = store.deviceModel;
    for (int r = 0; r < model->rowCount(); r++)
        if (model->getOrgData(model->index(r, 0)) == device)
            model->setData(model->index(r, 9), QVariant(), Qt::EditRole); // the reachability check is over
    model->syncVideoChannels(device);
    return device;
}

} // namespace vxtest
