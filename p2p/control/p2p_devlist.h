// The agent's device list ("devlist" on the control channel): what the session
// does with a list it read (p2p_devlist_read.h).
#pragma once

#include "p2p/control/p2p_devlist_read.h"

// Called after each device list the registry took (the device store's refresh);
// null removes it. Runs on the session's event thread; must not block.
void p2p_set_device_list_listener(void (*listener)());
