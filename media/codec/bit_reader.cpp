// Bounded MSB-first bit reader with Exp-Golomb codes.
#include "media/codec/bit_reader.h"

// Reads go bit by bit through bit_read, which moves pos on even past the end, so truncated input
// shows up as zero bits and as 0 from bit_left; null data or a length below 1 gives an empty
// reader.
void bit_reader_init(bit_reader* br, const uint8_t* data, int len)
{
    br->data = data;
    br->size_bits = (data != nullptr && len > 0) ? uint64_t(len) * 8 : 0;
    br->pos = 0;
}

uint32_t bit_read(bit_reader* br, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; i++) {
        uint32_t bit = 0;
        if (br->pos < br->size_bits)
            bit = (br->data[br->pos >> 3] >> (7 - (br->pos & 7))) & 1;
        br->pos++;
        value = (value << 1) | bit;
    }
    return value;
}

void bit_skip(bit_reader* br, uint32_t n) { br->pos += n; }

uint32_t bit_read_ue(bit_reader* br)
{
    int zeros = 0;
    while (bit_read(br, 1) == 0) {
        // Stops a zero run that has left the data. The bits 00101 have two zeros and then 01,
        // giving 2^2 - 1 + 1 = 4.
        if (++zeros >= 32 || br->pos > br->size_bits)
            return UINT32_MAX;
    }
    uint64_t value = (uint64_t(1) << zeros) - 1 + bit_read(br, zeros);
    return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

int32_t bit_read_se(bit_reader* br)
{
    uint32_t code = bit_read_ue(br);
    int64_t magnitude = (int64_t(code) + 1) / 2;
    return (code & 1) ? int32_t(magnitude) : int32_t(-magnitude);
}

uint64_t bit_left(const bit_reader* br) { return br->pos < br->size_bits ? br->size_bits - br->pos : 0; }
