// Cameras whose agent the operator removed from Vextora Connect. Their rows leave
// the device tree; until another session lists them again (the agent added back),
// the store's sync does not bring them back and a tile still waiting for one says
// why. Any thread.
#pragma once

#include "app/p2p_registry_hook.h"

#include <memory>
#include <string>

// Notes the camera (any form of its id) as removed together with owner, the session
// of the removed agent that listed it (may be null).
void p2pNoteCameraRemoved(const std::string& uuid, const std::shared_ptr<P2PPeerLink>& owner);
// True while the camera is noted and no session other than its removed owner lists
// it; a new session listing it ends the note.
bool p2pCameraRemoved(const std::string& uuid);
// Tests start with no camera noted.
void p2pForgetRemovedCamerasForTests();
