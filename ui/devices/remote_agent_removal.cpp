// The cameras of a removed agent leave the device list.
#include "ui/devices/remote_agent_removal.h"

#include "app/device_data.h"
#include "app/p2p_removed_cameras.h"

int removeAgentCameras(DeviceData& store, const std::set<std::string>& cameras,
    const std::shared_ptr<P2PPeerLink>& owner)
{
    int removed = 0;
    for (const std::string& uuid : cameras) {
        p2pNoteCameraRemoved(uuid, owner);
        ONVIF_DEVICE_EX* device = store.findP2PDeviceByUuid(uuid.c_str());
        if (device == nullptr)
            continue;
        // The store removes the record's rows with it.
        store.removeDevice(device);
        removed++;
    }
    return removed;
}
