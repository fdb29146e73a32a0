// ASCII case conversion and hex text.
#include "base/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TextConvert, CaseConversionInPlace)
{
    char text[] = "Content-Length: 12 \xC3\x84x";
    EXPECT_EQ(text, lowercase(text));
    EXPECT_STREQ("content-length: 12 \xC3\x84x", text);
    EXPECT_EQ(text, uppercase(text));
    EXPECT_STREQ("CONTENT-LENGTH: 12 \xC3\x84X", text);
    EXPECT_EQ(nullptr, lowercase(nullptr));
    EXPECT_EQ(nullptr, uppercase(nullptr));
}

TEST(TextConvert, BinToHex)
{
    const uint8_t bytes[] = {0x0a, 0xff};
    char text[8];
    ASSERT_EQ(1, bin_to_hex_str(bytes, 2, text, 5));
    EXPECT_STREQ("0aff", text);

    memset(text, '#', sizeof(text));
    EXPECT_EQ(0, bin_to_hex_str(bytes, 2, text, 4));
    EXPECT_EQ('#', text[0]); // nothing written

    ASSERT_EQ(1, bin_to_hex_str(bytes, 0, text, 1));
    EXPECT_STREQ("", text);
}

TEST(TextConvert, HexToBin)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    EXPECT_EQ(2, hex_str_to_bin("0aFf", 4, bytes, sizeof(bytes)));
    EXPECT_EQ(0x0a, bytes[0]);
    EXPECT_EQ(0xff, bytes[1]);
    EXPECT_EQ(2, hex_str_to_bin("12345", 5, bytes, sizeof(bytes))); // odd last digit ignored
    EXPECT_EQ(0x12, bytes[0]);
    EXPECT_EQ(0x34, bytes[1]);

    EXPECT_EQ(0, hex_str_to_bin("1", 1, bytes, sizeof(bytes)));
    EXPECT_EQ(0, hex_str_to_bin("0011223344", 10, bytes, sizeof(bytes))); // too many for size
    memset(bytes, 0x55, sizeof(bytes));
    EXPECT_EQ(0, hex_str_to_bin("0g", 2, bytes, sizeof(bytes)));
    EXPECT_EQ(0, hex_str_to_bin("00 1", 4, bytes, sizeof(bytes)));
    EXPECT_EQ(0x55, bytes[0]); // a bad digit leaves the output alone
}

} // namespace
