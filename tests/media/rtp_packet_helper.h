// Test helpers for RTP: packet building and a sink that keeps every delivered unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxtest {

using Bytes = std::vector<uint8_t>;

// A 12-byte RTP header (version 2, no CSRC) followed by the payload.
Bytes rtp_packet(uint16_t seq, bool marker, const Bytes& payload, uint32_t ts = 9000,
                 uint8_t payload_type = 96, uint32_t ssrc = 0x11223344);

// Concatenation helper: bytes({0, 0, 1}, more).
Bytes cat(std::initializer_list<Bytes> parts);
Bytes repeat(uint8_t value, size_t count);

// Collects what a receiver delivers; pass &sink as the user pointer and
// UnitSink::callback as the data callback.
struct UnitSink {
    std::vector<Bytes> units;
    std::vector<uint32_t> timestamps;
    std::vector<uint32_t> seqs;

    static int callback(uint8_t* data, int len, uint32_t ts, uint32_t seq, void* user);
};

} // namespace vxtest
