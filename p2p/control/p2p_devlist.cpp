// The agent's device list: keeping it per session, handing it to the registry, and
// asking for it again every 10 s.
#include "p2p/control/p2p_devlist.h"

#include "app/p2p_camera_id.h"
#include "base/sys_log.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/rtc/rtc_channel.h"

#include <chrono>

namespace {

constexpr int kDeviceListEveryMs = 10000;

std::atomic<void (*)()> g_listener{nullptr};

} // namespace

void p2p_set_device_list_listener(void (*listener)())
{
    g_listener.store(listener);
}

P2PAgentDeviceList::P2PAgentDeviceList(P2PControlSession session)
    : session_(std::move(session))
{
}

void P2PAgentDeviceList::onMessage(const std::string& text)
{
    P2PDeviceList list;
    if (!p2pReadDeviceList(text, &list)) {
        counters_.refused.fetch_add(1);
        return;
    }
    take(std::move(list));
}

void P2PAgentDeviceList::take(P2PDeviceList&& list)
{
    const size_t count = list.devices.size();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_ = std::move(list.devices);
        advertised_ = std::move(list.profiles);
    }
    publish();
    counters_.taken.fetch_add(1);
    if (count > 0)
        wake_.notify_all();
    log_ios_print(LL_DEBUG, "[P2P-CLIENT][DEVLIST] Final device count: %zu\r\n", count);
    if (void (*listener)() = g_listener.load())
        listener();
}

std::vector<p2p_device_info> P2PAgentDeviceList::devices() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_;
}

std::vector<P2PPeerLink::AdvertisedProfile> P2PAgentDeviceList::advertisedProfiles(const std::string& cameraUuid) const
{
    std::lock_guard<std::mutex> lock(mutex_);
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

void P2PAgentDeviceList::publish()
{
    const std::vector<p2p_device_info> copy = devices();
    std::lock_guard<std::mutex> lock(publishMutex_);
    if (!session_.running())
        return;
    p2p__merge_device_list_from_peer(session_.peer, copy.empty() ? nullptr : copy.data(),
                                     static_cast<int>(copy.size()));
}

void P2PAgentDeviceList::withdraw()
{
    if (!p2p_any_other_peer_ready(session_.peer))
        p2p__set_ready(0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_.clear();
        advertised_.clear();
    }
    publish();
}

void P2PAgentDeviceList::unregister()
{
    // A list being handed over finishes first; one that comes later finds the
    // session stopped (publish).
    std::lock_guard<std::mutex> lock(publishMutex_);
    p2p_unregister_peer(session_.peer);
}

bool P2PAgentDeviceList::waitForFirst(int ms, p2p_device_info* first)
{
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !devices_.empty() || !session_.running(); });
    if (!session_.running() || devices_.empty())
        return false;
    *first = devices_.front();
    return true;
}

void P2PAgentDeviceList::wake()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
    }
    wake_.notify_all();
}

void P2PAgentDeviceList::pollLoop(const std::weak_ptr<RtcChannel>& weakChannel)
{
    for (;;) {
        session_.workerWait(kDeviceListEveryMs);
        if (!session_.running())
            return;
        std::shared_ptr<RtcChannel> channel = weakChannel.lock();
        if (!channel || !channel->isOpen())
            return;
        channel->sendText(kP2PGetDevList);
    }
}
