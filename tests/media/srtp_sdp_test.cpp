// The SDP key attributes: SDES "crypto:" values of each form, and MIKEY
// "key-mgmt:" values wrapped around a message the strict reader accepts.
#include "media/srtp/srtp_sdp.h"

#include "base/base64.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// 30 key and salt bytes as Base64 (40 characters).
const char* const KEY30 = "WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz";

// Encodes test bytes for the values below. The result is built from a C string, so it relies on
// the encoder ending out with a zero. The longest input here, the 106-byte MIKEY message, takes
// 144 characters of the 2048.
std::string b64(const std::string& bytes)
{
    char out[2048];
    base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), out,
                  sizeof(out));
    return out;
}

} // namespace

TEST(SrtpSdp, SdesValuesOfEachForm)
{
    const std::string key30 = KEY30;
    // Four characters carry three bytes, so the 40 characters of key30 give 30 bytes and its first
    // 36 give 27. The 140 'A's would give 105, above the 100-byte key area, and a 40-character
    // suite name leaves no room for its terminator in suite[40]. An empty key is BAD_KEY, while
    // one of padding alone is NOT_DECODED.
    const struct {
        std::string value;
        srtp_sdes_result result;
        const char* suite;
        int key_len;
    } cases[] = {
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key30, SRTP_SDES_OK, "AES_CM_128_HMAC_SHA1_80", 30},
        {" \t1  AEAD_AES_128_GCM\tinline:" + key30.substr(0, 36) + "  ", SRTP_SDES_OK, "AEAD_AES_128_GCM", 27},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key30 + "|2^20|1:32", SRTP_SDES_BAD_KEY, "", 0},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key30 + "|2^31", SRTP_SDES_BAD_KEY, "", 0},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + std::string(140, 'A'), SRTP_SDES_BAD_KEY, "", 0},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key30 + " KDR=1", SRTP_SDES_BAD_KEY, "", 0},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:", SRTP_SDES_BAD_KEY, "", 0},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:====", SRTP_SDES_NOT_DECODED, "", 0},
        {"1 AES_CM_128_HMAC_SHA1_80 INLINE:" + key30, SRTP_SDES_BAD_FORMAT, "", 0},
        {"AES_CM_128_HMAC_SHA1_80 inline:" + key30, SRTP_SDES_BAD_FORMAT, "", 0},
        {"x1 AES_CM_128_HMAC_SHA1_80 inline:" + key30, SRTP_SDES_BAD_FORMAT, "", 0},
        {"1 " + std::string(40, 'S') + " inline:" + key30, SRTP_SDES_BAD_FORMAT, "", 0},
        {"1", SRTP_SDES_BAD_FORMAT, "", 0},
        {"", SRTP_SDES_BAD_FORMAT, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Both outputs start with values no row expects, so a refused call passes only if it
        // really resets them to "" and 0.
        char suite[40] = "left";
        uint8_t key[100];
        int key_len = -1;
        EXPECT_EQ(srtp_read_sdes(c.value.c_str(), suite, sizeof(suite), key, sizeof(key), &key_len), c.result);
        EXPECT_STREQ(suite, c.suite);
        EXPECT_EQ(key_len, c.key_len);
    }
}

TEST(SrtpSdp, SdesKeyAboveTheAreaIsRefused)
{
    // 136 Base64 characters decode to 102 bytes: more than the 100-byte area.
    std::string value = "1 AES_CM_256_HMAC_SHA1_80 inline:" + b64(std::string(102, 'k'));
    // 132 unpadded characters decode to 99 bytes and still fit; 136 is the next whole group and
    // the first to overflow the area.
    char suite[40];
    uint8_t key[100];
    int key_len = 0;
    EXPECT_EQ(srtp_read_sdes(value.c_str(), suite, sizeof(suite), key, sizeof(key), &key_len), SRTP_SDES_BAD_KEY);
}

TEST(SrtpSdp, MikeyValuesOfEachForm)
{
    // A valid message: HDR, T, RAND of 1 byte, SP with the ten parameters, KEMAC.
    std::string msg = std::string("\x01\x00\x05\x00", 4) + "CSB!" + std::string("\x01\x00\x00", 3) +
                      std::string(8, '\0') + std::string("\x0b\x00", 2) + std::string(8, 't') +
                      std::string("\x0a\x01R", 3) + std::string("\x01\x00\x00\x00\x1e", 5) +
                      std::string("\x00\x01\x01\x01\x01\x10\x02\x01\x01\x03\x01\x14\x04\x01\x0e"
                                  "\x05\x01\x00\x07\x01\x01\x08\x01\x01\x0a\x01\x01\x0b\x01\x0a",
                                  30) +
                      std::string("\x00\x00\x00\x22\x00\x20\x00\x1e", 8) + std::string(30, 'K') + std::string(1, '\0');
    // 106 bytes leave one over after 35 groups of three, so the text is 144 characters long and
    // ends in "==".
    std::string text = b64(msg);
    // Dropping a character gives a length of 143 and adding one gives 145, neither a multiple of
    // four. The 1028 'A's are a multiple of four, so that row is not refused for a broken group.
    const struct {
        std::string value;
        bool ok;
    } cases[] = {
        {"mikey " + text, true},
        {"  MIKEY\t" + text + " \t", true},
        {"mikey" + text, false},
        {"mikey " + text.substr(0, text.size() - 1), false},
        {"mikey " + text + "x", false},
        {"mikey " + text + "===", false},
        {"mikey " + text.substr(0, 8) + "=" + text.substr(9), false},
        {"mikey " + std::string(1028, 'A'), false},
        {"mikey ", false},
        {"sdes " + text, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 40));
        vextora::mikey::TrafficKey key;
        EXPECT_EQ(srtp_read_mikey(c.value.c_str(), key), c.ok);
        if (c.ok) {
            // 'K' fills only the key data of the message, so finding it first shows that the key
            // was taken from the right offset.
            EXPECT_EQ(key.master_key_salt[0], 'K');
        }
    }
}
