// Big-endian reads and writes, and wall-clock RTP (RFC 3550) and NTP time stamps.
#include "base/byte_order.h"

#include <sys/time.h>

namespace {

// Seconds from the NTP epoch (1900) to the Unix epoch (1970).
constexpr uint64_t kNtpUnixOffset = 2208988800ULL;

// Two byte loops carry the fixed-width reads and writes, independent of the host's byte order and
// of alignment. The time stamp functions come in pairs: one computes from a given time, the other
// feeds it the wall clock. Callers must supply buffers of the full width, as no length is checked.
uint64_t read_be(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; i++)
        value = (value << 8) | bytes[i];
    return value;
}

int write_be(uint8_t* bytes, uint64_t value, int count)
{
    // Filling from the end puts the lowest byte last: 0x1234 in two bytes becomes 12 34.
    for (int i = count - 1; i >= 0; i--) {
        bytes[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
    // The width is returned so a caller can advance its write position.
    return count;
}

} // namespace

uint8_t net_read_uint8(const uint8_t* bytes)
{
    return bytes[0];
}

uint16_t net_read_uint16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(read_be(bytes, 2));
}

uint32_t net_read_uint32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(read_be(bytes, 4));
}

uint64_t net_read_uint64(const uint8_t* bytes)
{
    return read_be(bytes, 8);
}

int net_write_uint8(uint8_t* bytes, uint8_t value)
{
    return write_be(bytes, value, 1);
}

int net_write_uint16(uint8_t* bytes, uint16_t value)
{
    return write_be(bytes, value, 2);
}

int net_write_uint32(uint8_t* bytes, uint32_t value)
{
    return write_be(bytes, value, 4);
}

int net_write_uint64(uint8_t* bytes, uint64_t value)
{
    return write_be(bytes, value, 8);
}

uint32_t get_rtp_timestamp_at(uint32_t clock_rate, uint64_t seconds, uint32_t microseconds)
{
    // rate * us fits in 64 bits; adding half a million before dividing rounds
    // to nearest exactly, without floating point.
    uint64_t fraction = (static_cast<uint64_t>(clock_rate) * microseconds + 500000) / 1000000;
    // Unsigned arithmetic wraps modulo 2^32, as RTP time stamps do, so cutting the seconds to 32
    // bits first does not change the result. At 90000 Hz, 1 s and 33333 us give 90000 + 3000 =
    // 93000.
    uint32_t whole = static_cast<uint32_t>(clock_rate) * static_cast<uint32_t>(seconds);
    return whole + static_cast<uint32_t>(fraction);
}

uint32_t get_rtp_timestamp(uint32_t clock_rate)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return get_rtp_timestamp_at(clock_rate, static_cast<uint64_t>(tv.tv_sec), static_cast<uint32_t>(tv.tv_usec));
}

uint64_t get_ntp_time_at(uint64_t unix_seconds, uint32_t microseconds)
{
    // The result counts microseconds since 1900, cut to whole milliseconds: 123456 us contributes
    // 123000.
    return (unix_seconds + kNtpUnixOffset) * 1000000 + (microseconds / 1000) * 1000;
}

uint64_t get_ntp_time()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return get_ntp_time_at(static_cast<uint64_t>(tv.tv_sec), static_cast<uint32_t>(tv.tv_usec));
}
