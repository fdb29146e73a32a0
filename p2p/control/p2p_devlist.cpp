// The agent's device list: keeping it per session, handing it to the registry, and
// asking for it again every 10 s.
#include "p2p/control/p2p_devlist.h"

// The session's header first: Qt's "emit" keyword would rename its emit().
#include "p2p/session/p2p_rtc_peer.h"

#include "app/p2p_camera_id.h"
#include "base/sys_log.h"
#include "p2p/registry/p2p_registry.h"

#include <atomic>

namespace {

constexpr int kDeviceListEveryMs = 10000;
constexpr const char* kGetDevList = "{\"type\":\"getDevList\"}";

std::atomic<void (*)()> g_listener{nullptr};

} // namespace

void p2p_set_device_list_listener(void (*listener)())
{
    g_listener.store(listener);
}

void P2PRtcPeer::onDeviceListMessage(const std::string& text)
{
    deviceListArrivedSinceOpen_.store(true);
    P2PDeviceList list;
    if (!p2pReadDeviceList(text, &list)) {
        deviceListsRefused_.fetch_add(1);
        return;
    }
    takeDeviceList(std::move(list));
}

void P2PRtcPeer::takeDeviceList(P2PDeviceList&& list)
{
    const size_t count = list.devices.size();
    {
        std::lock_guard<std::mutex> lock(deviceListMutex_);
        deviceList_ = std::move(list.devices);
        advertised_ = std::move(list.profiles);
    }
    publishDeviceListToC();
    deviceListsTaken_.fetch_add(1);
    if (count > 0)
        deviceListWake_.notify_all();
    log_ios_print(LL_DEBUG, "[P2P-CLIENT][DEVLIST] Final device count: %zu\r\n", count);
    if (void (*listener)() = g_listener.load())
        listener();
}

std::vector<p2p_device_info> P2PRtcPeer::deviceList() const
{
    std::lock_guard<std::mutex> lock(deviceListMutex_);
    return deviceList_;
}

std::vector<P2PPeerLink::AdvertisedProfile> P2PRtcPeer::advertisedProfiles(const std::string& cameraUuid) const
{
    std::lock_guard<std::mutex> lock(deviceListMutex_);
    const auto it = advertised_.find(cameraUuid);
    if (it != advertised_.end())
        return it->second;
    // The camera named in another letter case or form is the same camera.
    for (const auto& [uuid, profiles] : advertised_) {
        if (p2pSameCamera(uuid, cameraUuid))
            return profiles;
    }
    return {};
}

void P2PRtcPeer::publishDeviceListToC()
{
    const std::vector<p2p_device_info> copy = deviceList();
    // A stopped session's list stays out of the registry, however late it came.
    std::lock_guard<std::mutex> lock(publishMutex_);
    if (!running_.load())
        return;
    p2p__merge_device_list_from_peer(this, copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()));
}

void P2PRtcPeer::unregisterAllDevices()
{
    p2p_unregister_peer(this);
}

void P2PRtcPeer::withdrawDevices()
{
    if (!p2p_any_other_peer_ready(this))
        p2p__set_ready(0);
    {
        std::lock_guard<std::mutex> lock(deviceListMutex_);
        deviceList_.clear();
        advertised_.clear();
    }
    publishDeviceListToC();
}

void P2PRtcPeer::startControlWorkers(const std::shared_ptr<RtcChannel>& channel)
{
    p2p__set_ready(1);
    if (running_.load() && getCtlChannel() == channel && channel->isOpen())
        channel->sendText(kGetDevList);
    std::weak_ptr<P2PRtcPeer> weakSelf = weak_from_this();
    std::weak_ptr<RtcChannel> weakChannel = channel;
    launchBackgroundWorker([weakSelf, weakChannel] {
        if (auto self = weakSelf.lock())
            self->deviceListLoop(weakChannel);
    });
    launchBackgroundWorker([weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->warmUpLoop();
            self->warmUpsFinished_.fetch_add(1);
        }
    });
}

void P2PRtcPeer::deviceListLoop(const std::weak_ptr<RtcChannel>& weakChannel)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(workerWaitMutex_);
            clock_->waitFor(lock, workerWake_, kDeviceListEveryMs, [this] { return !running_.load(); });
        }
        if (!running_.load())
            return;
        std::shared_ptr<RtcChannel> channel = weakChannel.lock();
        if (!channel || !channel->isOpen())
            return;
        channel->sendText(kGetDevList);
    }
}
