// Base64 encoding and decoding into caller buffers (RFC 4648 standard alphabet).
#include "base/base64.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of each alphabet character; -1 for everything else, including "="
// and every byte of 0x80 or above.
struct DecodeTable {
    signed char value[256];
    constexpr DecodeTable() : value()
    {
        for (int i = 0; i < 256; i++)
            value[i] = -1;
        for (int i = 0; i < 64; i++)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};
constexpr DecodeTable kDecode;

} // namespace

void base64_encode_triple(const unsigned char triple[3], char result[4])
{
    uint32_t group = uint32_t(triple[0]) << 16 | uint32_t(triple[1]) << 8 | uint32_t(triple[2]);
    result[0] = kAlphabet[(group >> 18) & 0x3f];
    result[1] = kAlphabet[(group >> 12) & 0x3f];
    result[2] = kAlphabet[(group >> 6) & 0x3f];
    result[3] = kAlphabet[group & 0x3f];
}

uint32_t base64_encode(const unsigned char* src, uint32_t srcLen, char* dst, uint32_t dstLen)
{
    if (dst == nullptr || (src == nullptr && srcLen != 0))
        return 0;

    // Worked out in 64 bits: 4 * ceil(srcLen / 3) + 1 overflows 32 bits for large
    // inputs, and an empty buffer must not look like room for the NUL.
    uint64_t text_len = 4 * ((uint64_t(srcLen) + 2) / 3);
    if (text_len + 1 > dstLen)
        return 0;

    char* out = dst;
    uint32_t left = srcLen;
    for (; left >= 3; left -= 3, src += 3, out += 4)
        base64_encode_triple(src, out);

    if (left != 0) {
        unsigned char last[3] = {src[0], left == 2 ? src[1] : static_cast<unsigned char>(0), 0};
        base64_encode_triple(last, out);
        out[3] = '=';
        if (left == 1)
            out[2] = '=';
        out += 4;
    }
    *out = '\0';
    return static_cast<uint32_t>(out - dst);
}

int base64_decode(const char* src, uint32_t srcLen, unsigned char* dst, uint32_t dstLen)
{
    if (src == nullptr || srcLen == 0 || src[0] == '\0')
        return 0;
    if (dst == nullptr || dstLen == 0)
        return -1;
    // The count is returned as an int, so never write more than an int can report.
    if (dstLen > INT_MAX)
        dstLen = INT_MAX;

    uint32_t in = 0;
    uint32_t written = 0;
    int state = 0;
    unsigned int previous = 0;

    while (in < srcLen && src[in] != '\0' && written < dstLen) {
        unsigned char ch = static_cast<unsigned char>(src[in++]);
        if (ch == '=') {
            state = 0;
            continue;
        }
        int value = kDecode.value[ch];
        if (value < 0)
            continue;

        unsigned int v = static_cast<unsigned int>(value);
        switch (state) {
        case 0:
            break;
        case 1:
            dst[written++] = static_cast<unsigned char>(previous << 2 | v >> 4);
            break;
        case 2:
            dst[written++] = static_cast<unsigned char>(previous << 4 | v >> 2);
            break;
        default:
            dst[written++] = static_cast<unsigned char>(previous << 6 | v);
            break;
        }
        previous = v;
        state = (state + 1) & 3;
    }

    // Output full with characters still to read: the buffer was too small.
    if (written == dstLen && in < srcLen && src[in] != '\0')
        return -1;
    return static_cast<int>(written);
}
