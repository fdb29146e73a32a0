// The cameras of removed agents.
#include "app/p2p_removed_cameras.h"

#include "app/p2p_camera_id.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
// By camera key: the session of the removed agent that listed the camera.
std::map<std::string, std::weak_ptr<P2PPeerLink>> g_removed;

} // namespace

void p2pNoteCameraRemoved(const std::string& uuid, const std::shared_ptr<P2PPeerLink>& owner)
{
    const std::string key = p2pCameraKey(uuid);
    if (key.empty())
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_removed[key] = owner;
}

bool p2pCameraRemoved(const std::string& uuid)
{
    const std::string key = p2pCameraKey(uuid);
    std::weak_ptr<P2PPeerLink> owner;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_removed.find(key);
        if (it == g_removed.end())
            return false;
        owner = it->second;
    }
    // Asked outside the lock: the registry takes its own.
    const std::shared_ptr<P2PPeerLink> current = p2p_get_peer_for_uuid(key);
    if (!current || current == owner.lock())
        return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_removed.erase(key);
    return false;
}

void p2pForgetRemovedCamerasForTests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_removed.clear();
}
