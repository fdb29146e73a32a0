// Bounded MSB-first bit reader with Exp-Golomb codes (ITU-T H.264/H.265 clause 9.1).
#pragma once

#include <cstdint>

// Reads past the end yield zero bits; nothing beyond the given bytes is touched.
struct bit_reader {
    const uint8_t* data;
    uint64_t size_bits;
    uint64_t pos;
};

void bit_reader_init(bit_reader* br, const uint8_t* data, int len);
// Next n bits (0..32) as an unsigned value.
uint32_t bit_read(bit_reader* br, int n);
void bit_skip(bit_reader* br, uint32_t n);
// ue(v); saturates at UINT32_MAX for codes longer than 32 bits.
uint32_t bit_read_ue(bit_reader* br);
// se(v), saturating in the same way.
int32_t bit_read_se(bit_reader* br);
// Bits left before the end.
uint64_t bit_left(const bit_reader* br);
