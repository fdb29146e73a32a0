// One call that brings the protocol kit up the way the application's start-up
// does: network layer, SIGPIPE ignored, then the shared message pools.
#pragma once

// Size of each message pool made at start-up.
constexpr int KIT_MESSAGE_POOL_SIZE = 400;

// Idempotent and thread-safe; returns 1 when every pool exists afterwards, else 0.
int kit_startup();

// The same with a higher layer's message pool made in its place of the start-up
// order (after the network buffers, before the HTTP messages); pool_init gets
// KIT_MESSAGE_POOL_SIZE and returns 1 or 0. The layer's own start-up calls this.
int kit_startup_with(int (*pool_init)(int n));

// Opens /dev/null on each of descriptors 0-2 that is closed: the kit treats
// descriptor 0 as "no socket", and a program started without standard input
// could otherwise be given it for a socket.
void kit_keep_standard_descriptors();
