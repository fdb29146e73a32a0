// The agent's device list ("devlist" on the control channel): kept per session,
// handed to the registry, and asked for again every 10 s.
#pragma once

#include "p2p/control/p2p_control_session.h"
#include "p2p/control/p2p_devlist_read.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// The request for the agent's device list.
constexpr const char* kP2PGetDevList = "{\"type\":\"getDevList\"}";

// Called after each device list the registry took (the device store's refresh);
// null removes it. Runs on the session's event thread; must not block.
void p2p_set_device_list_listener(void (*listener)());

// What the device list did, for the tools and tests: lists taken (and handed to the
// registry) or refused.
struct P2PDeviceListCounters {
    std::atomic<int> taken{0};
    std::atomic<int> refused{0};
};

// One session's device list and advertised profiles, always replaced together under
// the list's lock. Lock order: the publish lock, then the registry's locks inside it;
// the list's lock is never held across a call out.
class P2PAgentDeviceList {
public:
    explicit P2PAgentDeviceList(P2PControlSession session);
    P2PAgentDeviceList(const P2PAgentDeviceList&) = delete;
    P2PAgentDeviceList& operator=(const P2PAgentDeviceList&) = delete;

    // A "devlist" message: read, kept and handed to the registry; a list that does
    // not read is counted as refused and the previous one stays.
    void onMessage(const std::string& text);
    void take(P2PDeviceList&& list);
    // Copies of the list and of one camera's profiles (none for an unknown camera).
    std::vector<p2p_device_info> devices() const;
    std::vector<P2PPeerLink::AdvertisedProfile> advertisedProfiles(const std::string& cameraUuid) const;
    // Hands the list to the registry (outside the list's lock); a stopped session's
    // list stays out of it, however late it came.
    void publish();
    // The control channel went: the list empties in the registry too.
    void withdraw();
    // Takes the session out of the registry; a list being handed over finishes first.
    void unregister();
    // Waits at most ms for a list with a camera while the session runs; false when
    // none came (or the session stopped), else *first is its first camera.
    bool waitForFirst(int ms, p2p_device_info* first);
    // Wakes a waitForFirst.
    void wake();
    // Sends "getDevList" on channel every 10 s until the session stops or the channel
    // closes (a session worker).
    void pollLoop(const std::weak_ptr<RtcChannel>& channel);

    const P2PDeviceListCounters& counters() const { return counters_; }

private:
    const P2PControlSession session_;
    P2PDeviceListCounters counters_;
    // Held while a list goes into the registry and while the stop takes the agent out of it.
    std::mutex publishMutex_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<p2p_device_info> devices_;
    std::map<std::string, std::vector<P2PPeerLink::AdvertisedProfile>> advertised_;
};
