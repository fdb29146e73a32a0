// Network and process start-up of the kit.
#pragma once

// Prepares the network layer; nothing is needed on POSIX systems. Called once at start-up.
void network_init();

// Detaches the process: the parent exits 0, the child starts a new session and
// gets 0; -1 when the fork fails.
int daemon_init();
