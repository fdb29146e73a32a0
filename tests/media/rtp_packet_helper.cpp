// Test helpers for RTP: packet building and a unit sink.
#include "tests/media/rtp_packet_helper.h"

namespace vxtest {

// Builds RTP packets from their fields, joins byte strings, and records what a receiver delivers
// through a C-style callback. The sink's three vectors grow together, so one index reads a unit
// with its timestamp and sequence number.
Bytes rtp_packet(uint16_t seq, bool marker, const Bytes& payload, uint32_t ts, uint8_t payload_type,
                 uint32_t ssrc)
{
    // Fields go high byte first: seq 0x1234 becomes 0x12, 0x34. Marker with type 96 gives 0x80 |
    // 0x60 = 0xE0.
    Bytes p = {0x80, uint8_t((marker ? 0x80 : 0) | (payload_type & 0x7F)), uint8_t(seq >> 8),
               uint8_t(seq), uint8_t(ts >> 24), uint8_t(ts >> 16), uint8_t(ts >> 8), uint8_t(ts),
               uint8_t(ssrc >> 24), uint8_t(ssrc >> 16), uint8_t(ssrc >> 8), uint8_t(ssrc)};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes repeat(uint8_t value, size_t count) { return Bytes(count, value); }

int UnitSink::callback(uint8_t* data, int len, uint32_t ts, uint32_t seq, void* user)
{
    UnitSink* sink = static_cast<UnitSink*>(user);
    sink->units.emplace_back(data, data + len);
    sink->timestamps.push_back(ts);
    sink->seqs.push_back(seq);
    return 0;
}

} // namespace vxtest
