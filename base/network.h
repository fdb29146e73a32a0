// Network start-up of the kit.
#pragma once

// Prepares the network layer; nothing is needed on POSIX systems. Called once at start-up.
void network_init();
