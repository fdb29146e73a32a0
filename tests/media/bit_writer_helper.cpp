// Test helper: an MSB-first bit writer with Exp-Golomb codes.
#include "tests/media/bit_writer_helper.h"

namespace vxtest {

// Packs values into bytes, highest bit first. The code writers and the trailing bits go through
// bits(), which shares one cursor: used_ at 8 means the next bit opens a new byte.
void BitWriter::bits(uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; i--) {
        if (used_ == 8) {
            bytes_.push_back(0);
            used_ = 0;
        }
        if ((value >> i) & 1)
            bytes_.back() |= uint8_t(0x80 >> used_);
        used_++;
    }
}

void BitWriter::ue(uint32_t value)
{
    // Value 3 gives code 4 (binary 100) and length 2, so 00100 is written.
    uint64_t code = uint64_t(value) + 1;
    int length = 0;
    while ((code >> length) > 1)
        length++;
    bits(0, length);
    bits(uint32_t(code), length + 1);
}

void BitWriter::se(int32_t value) { ue(value > 0 ? uint32_t(2 * value - 1) : uint32_t(-2 * int64_t(value))); }

void BitWriter::trailing()
{
    bits(1, 1);
    while (used_ != 8)
        bits(0, 1);
}

std::vector<uint8_t> BitWriter::escaped() const
{
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : bytes_) {
        // 00 00 01 becomes 00 00 03 01, and the inserted byte restarts the count.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

} // namespace vxtest
