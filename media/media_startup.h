// Start-up of the media layer: the kit's start-up with the RTSP message pool in
// its place between the network buffers and the HTTP messages.
#pragma once

// Idempotent and thread-safe; 1 when every pool exists afterwards, else 0.
int media_startup();
