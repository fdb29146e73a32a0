// Fuzz target: the stream channel's messages in any order and count: CONFIG, frame
// fragments with any count, index and total, unknown types and texts. The assembly
// never holds more than its frame bound and no frame handed over is larger.
//
// Input: records of [flags][length: 2 bytes BE][message]; flags bit 0 marks a text.
#include "p2p/stream/p2p_rtsp_bridge.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bridge = std::make_shared<P2PRtspClientBridge>("rtsp://p2p://fuzz/stream", "rtspchfuzz", nullptr);
    bridge->setTickSource([] { return int64_t{1000}; });
    size_t frames = 0;
    bridge->setFrameObserver([&frames](const uint8_t*, size_t length) {
        if (length > P2PRtspClientBridge::kMaxFrameBytes)
            abort();
        ++frames;
    });
    size_t at = 0;
    while (at + 3 <= size) {
        const bool text = (data[at] & 1) != 0;
        const size_t length = std::min<size_t>(static_cast<size_t>(data[at + 1]) << 8 | data[at + 2], size - at - 3);
        at += 3;
        bridge->onMessage(std::string(reinterpret_cast<const char*>(data + at), length), !text);
        at += length;
        const P2PRtspClientBridge::Counters c = bridge->counters();
        if (c.assemblyBytes > P2PRtspClientBridge::kMaxFrameBytes ||
            c.peakAssemblyBytes > P2PRtspClientBridge::kMaxFrameBytes || c.boundWarnings > 1)
            abort();
    }
    if (bridge->counters().framesDelivered != frames)
        abort();
    return 0;
}
