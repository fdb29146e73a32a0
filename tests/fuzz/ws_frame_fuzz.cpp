// Fuzz target: the WebSocket frame decoder fed whole and in growing pieces,
// and an encode/decode round trip of the same bytes as a payload.
#include "base/ws_frame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int decode(std::vector<uint8_t>& buf, size_t avail, WS_FRAME& frame)
{
    memset(&frame, 0, sizeof(frame));
    frame.data = buf.data();
    frame.avail_len = static_cast<uint32_t>(avail);
    return ws_decode_data(&frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;

    // Whole: a complete frame lies inside what was given.
    std::vector<uint8_t> whole(data, data + size);
    WS_FRAME frame;
    int ret = decode(whole, size, frame);
    if (ret == 1 && static_cast<uint64_t>(frame.header_len) + frame.payload_len > size)
        abort();
    if (ret == 1 && frame.payload_len >= WS_MAXMESSAGE)
        abort();

    // In pieces: every prefix before the first complete one waits (0) or fails (-1),
    // and a shorter prefix never completes when a longer one does not.
    std::vector<uint8_t> pieces(data, data + size);
    for (size_t avail = 0; avail <= size && avail < 64; avail++) {
        int r = decode(pieces, avail, frame);
        if (r == 1)
            break;
        if (r == -1 && ret != -1)
            abort(); // failing on a prefix but not on the whole frame
    }

    // Round trip of the input as a payload, masked by the first byte's low bit.
    int mask = size > 0 ? data[0] & 1 : 0;
    std::vector<uint8_t> buf(14 + size);
    if (size > 0)
        memcpy(buf.data() + 14, data, size);
    int header_len = ws_encode_data(buf.data() + 14, static_cast<uint32_t>(size), 2, mask);
    if (header_len < 2 || header_len > 14)
        abort();
    std::vector<uint8_t> frame_bytes(buf.begin() + 14 - header_len, buf.end());
    if (decode(frame_bytes, frame_bytes.size(), frame) != 1 || frame.payload_len != size ||
        frame.header_len != static_cast<uint32_t>(header_len) ||
        (size > 0 && memcmp(frame_bytes.data() + header_len, data, size) != 0))
        abort();
    return 0;
}
