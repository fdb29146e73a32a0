// One call that brings the protocol kit up the way the application's start-up
// does: network layer, SIGPIPE ignored, then the shared message pools.
#pragma once

// Size of each message pool made at start-up.
constexpr int KIT_MESSAGE_POOL_SIZE = 400;

// Idempotent and thread-safe; returns 1 when every pool exists afterwards, else 0.
int kit_startup();

// Opens /dev/null on each of descriptors 0-2 that is closed: the kit treats
// descriptor 0 as "no socket", and a program started without standard input
// could otherwise be given it for a socket.
void kit_keep_standard_descriptors();
