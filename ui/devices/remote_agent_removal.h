// What removing an agent in Vextora Connect does to the device list: the cameras it
// listed leave the store and the tree (an operator who removed an agent on purpose is
// not asked about them as offline cameras), and they are noted as removed, so the
// store's sync does not bring them back while the agent's session ends and tiles
// still waiting for one say why.
#pragma once

#include "app/p2p_registry_hook.h"

#include <memory>
#include <set>
#include <string>

class DeviceData;

// Removes the store's records of cameras (any form of their ids) with their rows;
// owner is the removed agent's session, or null. Returns how many records left.
int removeAgentCameras(DeviceData& store, const std::set<std::string>& cameras,
    const std::shared_ptr<P2PPeerLink>& owner);
