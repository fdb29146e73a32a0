// Agent sessions started and stopped off the user interface thread.
// The session's header first: it names a member "emit", which Qt's headers define away.
#include "p2p/session/p2p_ice_config.h"
#include "p2p/session/p2p_rtc_peer.h"

#include "p2p/config/p2p_manager.h"

#include "base/sys_log.h"

#include <chrono>
#include <thread>

P2PManager::P2PManager(SessionFactory factory) : factory_(std::move(factory)) {}

P2PManager::~P2PManager() = default;

std::shared_ptr<P2PRtcPeer> P2PManager::makeSession(const P2PPeerEntry& entry)
{
    if (factory_)
        return factory_(entry);
    return std::make_shared<P2PRtcPeer>(entry.id.toStdString(), entry.verify.toStdString(), p2pSessionConfigFromApp());
}

void P2PManager::startPeerAsync(P2PPeerEntry& entry)
{
    std::shared_ptr<P2PRtcPeer> peer = entry.peer;
    if (!peer)
        return;
    peer->startSupervised();
}

void P2PManager::softStopPeer(P2PPeerEntry& entry)
{
    std::shared_ptr<P2PRtcPeer> peer = std::move(entry.peer);
    entry.peer.reset();
    if (!peer)
        return;
    P2PClientSupervisor* supervisor = peer->supervisor();
    supervisor->clearTasks();
    // The stop runs on the supervisor's thread (started for a session that never
    // ran), which holds its own reference: the session ends there, whatever it waits for.
    supervisor->start();
    peer->stopAsync();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_.emplace_back(peer->deviceId(), peer);
    }
    peer.reset();
}

void P2PManager::autoStartEnabledPeers(P2PPeerMap& entries)
{
    for (auto& [id, entry] : entries) {
        (void)id;
        if (!entry.enabled) {
            log_ios_print(LL_INFO, "[P2P] Disabled peer was not started.\n");
        } else if (entry.peer) {
            log_ios_print(LL_INFO, "[P2P] Auto-starting peer.\n");
            startPeerAsync(entry);
        } else {
            log_ios_print(LL_WARN, "[P2P] Enabled entry has no peer instance.\n");
        }
    }
}

void P2PManager::reconcile(P2PPeerMap& entries)
{
    for (auto& [id, entry] : entries) {
        (void)id;
        if (!entry.enabled && entry.peer) {
            softStopPeer(entry);
        } else if (entry.enabled && !entry.peer) {
            entry.peer = makeSession(entry);
            startPeerAsync(entry);
        }
    }
}

void P2PManager::stopAll(P2PPeerMap& entries)
{
    for (auto& [id, entry] : entries) {
        (void)id;
        softStopPeer(entry);
    }
}

P2PSessionView P2PManager::view(const P2PPeerEntry& entry)
{
    P2PSessionView v;
    std::shared_ptr<P2PRtcPeer> peer = entry.peer;
    if (!peer)
        return v;
    v.running = true;
    v.state = peer->overallSessionState();
    v.rttMs = peer->stats().rttMs();
    v.rxKbps = peer->stats().rxKbps();
    if (v.state != P2PSessionConnected)
        v.reason = peer->stateReason();
    return v;
}

int P2PManager::sessionsStillEnding()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(ending_, [](const auto& item) { return item.second.expired(); });
    return static_cast<int>(ending_.size());
}

std::vector<std::string> P2PManager::waitForStopped(int totalMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    while (sessionsStillEnding() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> running;
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(ending_, [](const auto& item) { return item.second.expired(); });
    for (const auto& [id, weak] : ending_) {
        (void)weak;
        running.push_back(id);
        log_ios_print(LL_WARN, "[P2P] Session of agent %s still running at exit; left to end on its own thread\n",
            id.c_str());
    }
    return running;
}
