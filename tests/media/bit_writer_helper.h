// Test helper: an MSB-first bit writer with Exp-Golomb codes, for crafting headers.
#pragma once

#include <cstdint>
#include <vector>

namespace vxtest {

class BitWriter {
public:
    void bits(uint32_t value, int count);
    void ue(uint32_t value);
    void se(int32_t value);
    // rbsp_stop_one_bit and zero bits up to a byte boundary.
    void trailing();
    // The bytes so far with emulation prevention (00 00 0x -> 00 00 03 0x for x <= 3).
    std::vector<uint8_t> escaped() const;
    const std::vector<uint8_t>& raw() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 8;  // bits used in the last byte
};

} // namespace vxtest
