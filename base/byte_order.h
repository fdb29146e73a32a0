// Big-endian (network order) reads and writes of unaligned bytes, and the wall
// clock as RTP (RFC 3550) and NTP time stamps.
#pragma once

#include <cstdint>

// Value of 1, 2, 4 or 8 bytes stored most significant first; no alignment needed.
uint8_t net_read_uint8(const uint8_t* bytes);
uint16_t net_read_uint16(const uint8_t* bytes);
uint32_t net_read_uint32(const uint8_t* bytes);
uint64_t net_read_uint64(const uint8_t* bytes);

// Store the value most significant byte first; return the bytes written.
int net_write_uint8(uint8_t* bytes, uint8_t value);
int net_write_uint16(uint8_t* bytes, uint16_t value);
int net_write_uint32(uint8_t* bytes, uint32_t value);
int net_write_uint64(uint8_t* bytes, uint64_t value);

// RTP time stamp of the wall clock at clock_rate Hz: rate * s + round(rate * us / 10^6),
// wrapping in 32 bits.
uint32_t get_rtp_timestamp(uint32_t clock_rate);
// The same at a given wall-clock time. Exposed for tests.
uint32_t get_rtp_timestamp_at(uint32_t clock_rate, uint64_t seconds, uint32_t microseconds);

// Wall clock in microseconds since 1900-01-01 00:00 UTC, in whole milliseconds.
uint64_t get_ntp_time();
// The same for a Unix time given in seconds and microseconds. Exposed for tests.
uint64_t get_ntp_time_at(uint64_t unix_seconds, uint32_t microseconds);
