// Wraps a received payload in an FFmpeg packet for one decode call.
#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

#include <functional>

// Hands `decode` a packet over the caller's bytes with `pts` as both stamps and
// returns its result. An empty or null payload is refused with 0 without calling
// it: FFmpeg reads an empty packet as end of stream and would drain the decoder.
int decode_payload(unsigned char* data, int len, long long pts, const std::function<int(AVPacket*)>& decode);
