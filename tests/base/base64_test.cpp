// Base64 encoding and decoding: edge cases and a round trip against OpenSSL.
#include "base/base64.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Fill value for output buffers. It is neither NUL nor an ASCII character, so it cannot be
// mistaken for encoded text or its terminator, and no expected output in the decode table contains
// it.
constexpr unsigned char kGuard = 0xee;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The input is a byte vector so that cases can hold zero bytes. The length of the text doubles as
// the expected return value and sets the buffer size.
struct EncodeCase {
    Bytes input;
    const char* text;
};

// A last group of one byte gives two characters and "==", one of two bytes gives three and "=".
// Bytes fb ff split into 111110 111111 1111(00), which are 62, 63 and 60, hence "+/8="; that case
// covers the last two letters of the alphabet.
const EncodeCase kEncodeCases[] = {
    {{}, ""},
    {bytes_of("a"), "YQ=="},
    {bytes_of("ab"), "YWI="},
    {bytes_of("abc"), "YWJj"},
    {bytes_of("f"), "Zg=="},
    {bytes_of("fo"), "Zm8="},
    {bytes_of("foo"), "Zm9v"},
    {bytes_of("foob"), "Zm9vYg=="},
    {bytes_of("fooba"), "Zm9vYmE="},
    {bytes_of("foobar"), "Zm9vYmFy"},
    {{0x00}, "AA=="},
    {{0x00, 0x00, 0x00}, "AAAA"},
    {{0xff, 0xff, 0xff}, "////"},
    {{0xfb, 0xff}, "+/8="},
    {{0x14, 0xfb, 0x9c, 0x03, 0xd9, 0x7e}, "FPucA9l+"},
};

TEST(Base64Encode, TextPaddingAndNul)
{
    for (const EncodeCase& c : kEncodeCases) {
        SCOPED_TRACE(c.text);
        size_t len = strlen(c.text);
        // Exactly enough room: the text and its NUL, nothing beyond.
        std::vector<char> out(len + 2, static_cast<char>(kGuard));
        // The room passed in counts the NUL but the result does not: "abc" needs 5 and returns 4.
        // For the empty case data() may be null, and the call must still write the NUL.
        EXPECT_EQ(len, base64_encode(c.input.data(), static_cast<uint32_t>(c.input.size()), out.data(),
                                     static_cast<uint32_t>(len + 1)));
        // This comparison reads up to a NUL, so it also fails if the terminator was not written
        // over the guard.
        EXPECT_STREQ(c.text, out.data());
        EXPECT_EQ(static_cast<char>(kGuard), out[len + 1]);
    }
}

// A result of 0 stands both for a refusal and for empty input, so the test has to look at the
// buffer to tell them apart.
struct EncodeSizeCase {
    const char* input;
    uint32_t dst_len;
    uint32_t result;
};

// The buffer must hold the text and its NUL; otherwise 0 and nothing is written.
const EncodeSizeCase kEncodeSizeCases[] = {
    {"abc", 4, 0}, {"abc", 5, 4}, {"a", 4, 0}, {"a", 5, 4}, {"abcd", 8, 0},
    {"abcd", 9, 8}, {"", 0, 0},   {"", 1, 0},  {"abc", 0, 0},
};

TEST(Base64Encode, BufferTooSmallWritesNothing)
{
    for (const EncodeSizeCase& c : kEncodeSizeCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.input << "\" into " << c.dst_len);
        char out[16];
        memset(out, kGuard, sizeof(out));
        uint32_t len = static_cast<uint32_t>(strlen(c.input));
        EXPECT_EQ(c.result, base64_encode(reinterpret_cast<const unsigned char*>(c.input), len, out, c.dst_len));
        // A refused call must leave all 16 bytes as they were. Empty input with room for at least
        // one byte is left out here because it succeeds and writes the NUL; empty input with no
        // room still belongs here.
        if (c.result == 0 && !(len == 0 && c.dst_len >= 1)) {
            for (unsigned char ch : out)
                EXPECT_EQ(kGuard, ch);
        }
        if (len == 0 && c.dst_len >= 1) {
            // Empty input: an empty text, just the NUL.
            EXPECT_EQ('\0', out[0]);
            EXPECT_EQ(static_cast<char>(kGuard), out[1]);
        }
    }
}

// Lengths whose encoded size does not fit in 32 bits must be refused, not wrapped.
TEST(Base64Encode, HugeLengthIsRefused)
{
    // The source holds 4 bytes while the calls claim gigabytes, so the refusal has to come before
    // anything is read.
    unsigned char src[4] = {1, 2, 3, 4};
    char out[16];
    memset(out, kGuard, sizeof(out));
    // 4 * ceil(0xfffffffe / 3) + 1 wraps to a small number in 32-bit arithmetic.
    EXPECT_EQ(0u, base64_encode(src, 0xfffffffeu, out, sizeof(out)));
    // 0xc0000000 / 3 * 4 is exactly 2^32, which wraps to 0 and with the NUL gives 1. The claimed
    // room is close to the 32-bit maximum, so a size check done in 32 bits would let this call
    // through.
    EXPECT_EQ(0u, base64_encode(src, 0xc0000000u, out, 0xffffffffu - 1));
    EXPECT_EQ(static_cast<char>(kGuard), out[0]);
}

TEST(Base64Encode, NullPointersAreRefused)
{
    char out[8] = {};
    unsigned char src[3] = {'a', 'b', 'c'};
    EXPECT_EQ(0u, base64_encode(nullptr, 3, out, sizeof(out)));
    EXPECT_EQ(0u, base64_encode(src, 3, nullptr, 8));
}

// The triple helper adds no NUL. The fifth byte keeps the guard to show that, and the result is
// built with an explicit length of 4 because it is not a C string.
TEST(Base64Encode, TripleWritesExactlyFourCharacters)
{
    struct {
        unsigned char in[3];
        // fb ef be is 111110 four times over, so each character is letter 62, "+".
        const char* text;
    } cases[] = {{{'M', 'a', 'n'}, "TWFu"}, {{0, 0, 0}, "AAAA"}, {{0xff, 0xff, 0xff}, "////"}, {{0xfb, 0xef, 0xbe}, "++++"}};
    for (const auto& c : cases) {
        char out[5];
        memset(out, kGuard, sizeof(out));
        base64_encode_triple(c.in, out);
        EXPECT_EQ(std::string(c.text), std::string(out, 4));
        EXPECT_EQ(static_cast<char>(kGuard), out[4]);
    }
}

// The result and the output are separate because a failed decode still leaves bytes behind: "YWJj"
// into 2 bytes returns -1 with "ab" already written.
struct DecodeCase {
    const char* name;
    std::string input; // may hold NULs; src_len defaults to its full size
    int src_len;       // -1: the whole input
    uint32_t dst_len;
    // The number of bytes decoded, or -1 when the buffer cannot take the rest of the text.
    int result;
    std::string output; // bytes expected at the front of the buffer
};

// In "YW=Jj", Y and W give "a" plus four pending bits, which the "=" discards; J and j then start
// a new group, 001001 100011, whose first eight bits are 0x26, "&". A full buffer fails if a
// padding character still follows but not if a NUL or the end of the source does. Cases with a NUL
// inside pass an explicit length, since the string would otherwise end there.
const DecodeCase kDecodeCases[] = {
    {"plain", "YWJj", -1, 16, 3, "abc"},
    {"exact buffer", "YWJj", -1, 3, 3, "abc"},
    {"space inside", "YW Jj", -1, 16, 3, "abc"},
    {"line breaks and tabs", "Y\r\nW\tJ\nj\r\n", -1, 16, 3, "abc"},
    {"high bytes skipped", "Y\x80W\xff" "J\xc3\xa9j", -1, 16, 3, "abc"},
    {"url-safe letters are not in the alphabet", "YW-J_j", -1, 16, 3, "abc"},
    {"one byte padded", "YQ==", -1, 16, 1, "a"},
    {"two bytes padded", "YWI=", -1, 16, 2, "ab"},
    {"padding mid-stream restarts groups", "YQ==YWJj", -1, 16, 4, "aabc"},
    {"padding drops pending bits", "YW=Jj", -1, 16, 2, "a&"},
    {"unpadded tail", "YWI", -1, 16, 2, "ab"},
    {"lone character emits nothing", "Y", -1, 16, 0, ""},
    {"output too small", "YWJj", -1, 2, -1, "ab"},
    {"output full with padding left", "YQ==", -1, 1, -1, "a"},
    {"output full with only NUL left", std::string("YWJj\0", 5), -1, 3, 3, "abc"},
    {"stops at NUL", std::string("YWJj\0YWJj", 9), -1, 16, 3, "abc"},
    {"stops at srcLen", "YWJjYWJj", 4, 16, 3, "abc"},
    {"stops at srcLen with output full", "YWJjYWJj", 4, 3, 3, "abc"},
    {"zero srcLen", "YWJj", 0, 16, 0, ""},
    {"empty text", "", -1, 16, 0, ""},
    {"NUL first", std::string("\0YWJj", 5), -1, 16, 0, ""},
    {"zero dstLen with input", "YWJj", -1, 0, -1, ""},
    {"zero dstLen with empty input", "", -1, 0, 0, ""},
    {"only non-alphabet characters", "!!  \r\n**", -1, 16, 0, ""},
    {"only padding", "====", -1, 16, 0, ""},
    {"RFC 4648 foobar", "Zm9vYmFy", -1, 16, 6, "foobar"},
    {"binary", "+/8=", -1, 16, 2, "\xfb\xff"},
};

TEST(Base64Decode, Cases)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        // Larger than the biggest dst_len in the table, 16, so a write past the stated room lands
        // on guard bytes that the loop below checks.
        unsigned char out[32];
        memset(out, kGuard, sizeof(out));
        uint32_t src_len = c.src_len < 0 ? static_cast<uint32_t>(c.input.size()) : static_cast<uint32_t>(c.src_len);
        EXPECT_EQ(c.result, base64_decode(c.input.data(), src_len, out, c.dst_len));
        EXPECT_EQ(c.output, std::string(reinterpret_cast<char*>(out), c.output.size()));
        // Nothing beyond what was decoded, and never past dstLen.
        for (size_t i = c.output.size(); i < sizeof(out); i++)
            ASSERT_EQ(kGuard, out[i]) << "byte " << i;
    }
}

// A null source counts as empty text and gives 0, while a null destination gives -1, the same
// result as a buffer with no room.
TEST(Base64Decode, NullPointers)
{
    unsigned char out[4];
    EXPECT_EQ(0, base64_decode(nullptr, 4, out, sizeof(out)));
    EXPECT_EQ(-1, base64_decode("YWJj", 4, nullptr, 4));
}

// EVP_EncodeBlock writes the text without line breaks, adds a NUL and returns the length without
// it. The buffer follows from that: 4 bytes of data need 4 * 2 + 1 = 9.
std::string openssl_encode(const Bytes& data)
{
    std::vector<unsigned char> text(4 * ((data.size() + 2) / 3) + 1);
    int len = EVP_EncodeBlock(text.data(), data.data(), static_cast<int>(data.size()));
    return std::string(reinterpret_cast<char*>(text.data()), static_cast<size_t>(len));
}

// Random data of every length up to 300: the text matches OpenSSL's, it decodes
// back to the data, and so does the text with noise characters sprinkled in.
TEST(Base64, RandomRoundTripAgainstOpenSsl)
{
    // The fixed seed repeats the same data from run to run, so a failing length can be reproduced.
    std::mt19937 rng(77031);
    std::uniform_int_distribution<int> byte(0, 255);
    // None of these is in the alphabet. NUL and "=" must stay out of the list, because the first
    // ends the decoding and the second drops pending bits.
    const char noise[] = {' ', '\r', '\n', '\t', '\x80', '\xff', '\xc3', '-', '_', '*'};
    std::uniform_int_distribution<size_t> pick_noise(0, sizeof(noise) - 1);
    std::uniform_int_distribution<int> coin(0, 3);

    for (size_t len = 0; len <= 300; len++) {
        SCOPED_TRACE(len);
        Bytes data(len);
        for (auto& b : data)
            b = static_cast<unsigned char>(byte(rng));

        std::string expected = openssl_encode(data);
        std::vector<char> text(expected.size() + 1);
        ASSERT_EQ(expected.size(), base64_encode(data.data(), static_cast<uint32_t>(len), text.data(),
                                                 static_cast<uint32_t>(text.size())));
        ASSERT_EQ(expected, std::string(text.data()));

        // Room for the data plus the padding characters that follow a full buffer.
        Bytes back(len + 2);
        ASSERT_EQ(static_cast<int>(len), base64_decode(text.data(), static_cast<uint32_t>(expected.size()),
                                                        back.data(), static_cast<uint32_t>(back.size())));
        // The buffer is two bytes longer than the data, so the comparison covers just the data;
        // comparing the vectors whole would fail on their sizes.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));

        std::string noisy;
        for (char ch : expected) {
            while (coin(rng) == 0)
                noisy += noise[pick_noise(rng)];
            noisy += ch;
        }
        // Noise can also land in front of a padding character, after the last data byte has been
        // written, so this buffer needs the spare bytes too.
        Bytes back2(len + 2);
        ASSERT_EQ(static_cast<int>(len), base64_decode(noisy.c_str(), static_cast<uint32_t>(noisy.size()),
                                                        back2.data(), static_cast<uint32_t>(back2.size())));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), back2.begin()));
    }
}

// A text without padding decodes into a buffer of exactly its data size.
TEST(Base64, UnpaddedTextFitsExactBuffer)
{
    std::mt19937 rng(5);
    // Multiples of three encode without padding, which is what lets the exact buffer work.
    // Starting at 3 also keeps len - 1 below from wrapping at zero.
    for (size_t len = 3; len <= 300; len += 3) {
        Bytes data(len);
        for (auto& b : data)
            b = static_cast<unsigned char>(rng());
        std::string text = openssl_encode(data);
        Bytes back(len);
        ASSERT_EQ(static_cast<int>(len),
                  base64_decode(text.c_str(), static_cast<uint32_t>(text.size()), back.data(), static_cast<uint32_t>(len)));
        EXPECT_EQ(data, back);
        // One byte less is too small.
        EXPECT_EQ(-1, base64_decode(text.c_str(), static_cast<uint32_t>(text.size()), back.data(),
                                    static_cast<uint32_t>(len - 1)));
    }
}

} // namespace
