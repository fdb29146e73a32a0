// The strict MIKEY reader: a valid pre-shared-key message built here from RFC
// 3830's layout is read whole; each field changed away from what the reader
// accepts refuses the message, and so does every shortened form.
#include "media/srtp/mikey.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// What the test message carries.
struct MikeyForm {
    // Zero is accepted only together with a zero roc; the tests below cover both sides of that
    // rule.
    uint32_t ssrc = 0x11223344;
    uint32_t roc = 7;
    // Written twice, in the crypto session entry and in the SP payload, and the reader insists
    // that the two agree.
    uint8_t policy_no = 3;
    int rand_len = 16;
    // Ten groups of type, length 1 and value, 30 bytes in all. The tag length comes last, so
    // params.back() changes it and resize(27) removes it; the byte offsets used by the refusal
    // cases depend on this order.
    Bytes params = {0, 1, 1, 1, 1, 16, 2, 1, 1, 3, 1, 20, 4, 1, 14, 5, 1, 0, 7, 1, 1, 8, 1, 1, 10, 1, 1, 11, 1, 10};
    Bytes mki;          // empty: KV 0
    // The 30 key bytes count up from here, 0xA0 to 0xBD, so a shifted copy shows at once.
    uint8_t tek_first = 0xA0;
};

void put32(Bytes& b, uint32_t v)
{
    // Most significant byte first, as the message is in network order: 0x11223344 is written as 11
    // 22 33 44.
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<uint8_t>(v >> s));
}

Bytes build(const MikeyForm& f)
{
    // Version 1, data type 0 for a pre-shared-key message, next payload 5 for T, then the V flag
    // and PRF function, both 0.
    Bytes b = {1, 0, 5, 0};
    put32(b, 0xCAFEBABE);                                  // CSB ID
    b.insert(b.end(), {1, 0, f.policy_no});                // one SRTP crypto session
    put32(b, f.ssrc);
    put32(b, f.roc);
    b.insert(b.end(), {11, 0});                            // T: next RAND, NTP-UTC
    for (int i = 0; i < 8; i++)
        b.push_back(static_cast<uint8_t>(0xE0 + i));
    // The length field is one byte, so rand_len must stay below 256.
    b.insert(b.end(), {10, static_cast<uint8_t>(f.rand_len)}); // RAND: next SP
    for (int i = 0; i < f.rand_len; i++)
        b.push_back(static_cast<uint8_t>(i * 7));
    b.insert(b.end(), {1, f.policy_no, 0});                // SP: next KEMAC, policy, SRTP
    // The parameter length is taken from the vector, so a form with groups added or removed still
    // announces its true size and is judged by its contents.
    b.push_back(static_cast<uint8_t>(f.params.size() >> 8));
    b.push_back(static_cast<uint8_t>(f.params.size()));
    b.insert(b.end(), f.params.begin(), f.params.end());
    // Four bytes of key data header plus the 30 key bytes make 34. An MKI adds its length byte and
    // itself: {9, 8, 7} gives 34 + 1 + 3 = 38.
    size_t enc = 34 + (f.mki.empty() ? 0 : 1 + f.mki.size());
    b.insert(b.end(), {0, 0, static_cast<uint8_t>(enc >> 8), static_cast<uint8_t>(enc)}); // KEMAC, NULL
    // The high half of the second byte is the key type, 2 for TEK, and the low half is KV: 0 for
    // no validity data, 1 for an SPI, which carries the MKI. The 30 bytes are a 16-byte key and a
    // 14-byte salt.
    b.insert(b.end(), {0, static_cast<uint8_t>(f.mki.empty() ? 0x20 : 0x21), 0, 30});     // TEK, 30 bytes
    for (int i = 0; i < 30; i++)
        b.push_back(static_cast<uint8_t>(f.tek_first + i));
    if (!f.mki.empty()) {
        b.push_back(static_cast<uint8_t>(f.mki.size()));
        b.insert(b.end(), f.mki.begin(), f.mki.end());
    }
    b.push_back(0); // MAC: NULL
    return b;
}

bool parse(const Bytes& b, vextora::mikey::TrafficKey& key) { return vextora::mikey::parse(b.data(), b.size(), key); }

// Offsets of the message with a 16-byte RAND and no MKI.
constexpr size_t SP = 31 + 16;     // SP payload
// Five bytes of SP header and the 30 parameter bytes lie between, so this is 47 + 35 = 82. It
// holds only while RAND and the parameters keep their default lengths.
constexpr size_t KEMAC = SP + 5 + 30;

} // namespace

TEST(Mikey, ValidMessageGivesItsTrafficKey)
{
    vextora::mikey::TrafficKey key;
    ASSERT_TRUE(parse(build(MikeyForm()), key));
    EXPECT_EQ(key.ssrc, 0x11223344u);
    EXPECT_EQ(key.roc, 7u);
    EXPECT_EQ(key.tag_length, 10u);
    EXPECT_EQ(key.mki_length, 0u);
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(key.master_key_salt[i], 0xA0 + i);

    MikeyForm with_mki;
    with_mki.mki = {9, 8, 7};
    // The last byte of the default parameters is the value of the tag length group.
    with_mki.params.back() = 4; // 32-bit tags
    with_mki.ssrc = 0;
    with_mki.roc = 0;
    // The key still holds the first message's results, so the checks below also show that the old
    // lengths and SSRC are overwritten.
    ASSERT_TRUE(parse(build(with_mki), key));
    EXPECT_EQ(key.mki_length, 3u);
    EXPECT_EQ(memcmp(key.mki, "\x09\x08\x07", 3), 0);
    EXPECT_EQ(key.tag_length, 4u);
    EXPECT_EQ(key.ssrc, 0u);
}

TEST(Mikey, EachFieldOutsideTheStrictFormIsRefused)
{
    // A case works in one of two ways. A form change is made before building, so the length fields
    // follow it; a byte change patches the finished default message at a fixed offset and leaves
    // the lengths alone. In the SP cases the value of group n, counted from 0, lies at SP + 5 + 3n
    // + 2: the salt length is group 4, hence SP + 5 + 14.
    const struct {
        const char* what;
        std::function<void(MikeyForm&)> form;
        std::function<void(Bytes&)> bytes;
    } cases[] = {
        {"version 2", nullptr, [](Bytes& b) { b[0] = 2; }},
        {"data type 1 (not PSK init)", nullptr, [](Bytes& b) { b[1] = 1; }},
        {"first payload not T", nullptr, [](Bytes& b) { b[2] = 11; }},
        {"V flag set", nullptr, [](Bytes& b) { b[3] = 0x80; }},
        {"PRF 1", nullptr, [](Bytes& b) { b[3] = 1; }},
        {"two crypto sessions", nullptr, [](Bytes& b) { b[8] = 2; }},
        {"CS ID map type 1", nullptr, [](Bytes& b) { b[9] = 1; }},
        {"SSRC 0 with a rollover counter", [](MikeyForm& f) { f.ssrc = 0; }, nullptr},
        {"T followed by SP", nullptr, [](Bytes& b) { b[19] = 10; }},
        {"timestamp type 2 (counter)", nullptr, [](Bytes& b) { b[20] = 2; }},
        {"RAND followed by KEMAC", nullptr, [](Bytes& b) { b[29] = 1; }},
        {"empty RAND", [](MikeyForm& f) { f.rand_len = 0; }, nullptr},
        {"SP followed by nothing", nullptr, [](Bytes& b) { b[SP] = 0; }},
        {"SP policy number differs", nullptr, [](Bytes& b) { b[SP + 1] = 4; }},
        {"SP protocol not SRTP", nullptr, [](Bytes& b) { b[SP + 2] = 1; }},
        {"encryption NULL", nullptr, [](Bytes& b) { b[SP + 5 + 2] = 0; }},
        {"encryption key length 32", nullptr, [](Bytes& b) { b[SP + 5 + 5] = 32; }},
        {"authentication NULL", nullptr, [](Bytes& b) { b[SP + 5 + 8] = 0; }},
        {"authentication key length 10", nullptr, [](Bytes& b) { b[SP + 5 + 11] = 10; }},
        {"salt length 12", nullptr, [](Bytes& b) { b[SP + 5 + 14] = 12; }},
        {"PRF parameter 1", nullptr, [](Bytes& b) { b[SP + 5 + 17] = 1; }},
        {"SRTP encryption off", nullptr, [](Bytes& b) { b[SP + 5 + 20] = 0; }},
        {"SRTCP encryption off", nullptr, [](Bytes& b) { b[SP + 5 + 23] = 0; }},
        {"SRTP authentication off", nullptr, [](Bytes& b) { b[SP + 5 + 26] = 0; }},
        {"tag length 8", nullptr, [](Bytes& b) { b[SP + 5 + 29] = 8; }},
        {"parameter of length 2", nullptr, [](Bytes& b) { b[SP + 5 + 1] = 2; }},
        {"no tag length parameter", [](MikeyForm& f) { f.params.resize(27); }, nullptr},
        {"key derivation rate parameter", [](MikeyForm& f) { f.params.insert(f.params.end(), {6, 1, 0}); }, nullptr},
        {"FEC order parameter", [](MikeyForm& f) { f.params.insert(f.params.end(), {9, 1, 0}); }, nullptr},
        {"parameter type 12", [](MikeyForm& f) { f.params.insert(f.params.end(), {12, 1, 0}); }, nullptr},
        {"tag length twice", [](MikeyForm& f) { f.params.insert(f.params.end(), {11, 1, 10}); }, nullptr},
        {"parameter length too short", [](MikeyForm& f) { f.params = {0, 1}; }, nullptr},
        {"KEMAC followed by a payload", nullptr, [](Bytes& b) { b[KEMAC] = 1; }},
        {"KEMAC encryption AES-CM", nullptr, [](Bytes& b) { b[KEMAC + 1] = 1; }},
        {"KEMAC data length 35", nullptr, [](Bytes& b) { b[KEMAC + 3] = 35; }},
        {"key data followed by more", nullptr, [](Bytes& b) { b[KEMAC + 4] = 20; }},
        {"TGK instead of TEK", nullptr, [](Bytes& b) { b[KEMAC + 5] = 0x00; }},
        {"KV 2 (interval)", nullptr, [](Bytes& b) { b[KEMAC + 5] = 0x22; }},
        {"key length 16", nullptr, [](Bytes& b) { b[KEMAC + 7] = 16; }},
        {"MAC algorithm HMAC", nullptr, [](Bytes& b) { b.back() = 1; }},
        {"a byte after the MAC", nullptr, [](Bytes& b) { b.push_back(0); }},
        {"SPI of length 0", nullptr,
         [](Bytes& b) {
             // KV 1 with an SPI length byte of 0 in place of the MAC byte, then the MAC.
             b[KEMAC + 5] = 0x21;
             // The 34 bytes of key data plus one SPI length byte. The old last byte becomes that
             // length and the pushed one the MAC, so the sizes add up and only the zero SPI length
             // is left to object to.
             b[KEMAC + 3] = 35;
             b.back() = 0;
             b.push_back(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MikeyForm form;
        if (c.form)
            c.form(form);
        Bytes b = build(form);
        if (c.bytes)
            c.bytes(b);
        vextora::mikey::TrafficKey key;
        // Filled with a nonzero pattern so that the comparison with zeros below passes only if the
        // parser itself cleared the key.
        memset(&key, 0x5A, sizeof(key));
        EXPECT_FALSE(parse(b, key));
        // A refused message leaves nothing of the key behind.
        uint8_t zero[30] = {};
        EXPECT_EQ(memcmp(key.master_key_salt, zero, sizeof(zero)), 0);
    }
}

TEST(Mikey, EveryShortenedMessageIsRefused)
{
    MikeyForm form;
    // With an MKI the cuts also fall inside the SPI field. The message is 82 + 4 + 39 + 1 = 126
    // bytes long.
    form.mki = {1, 2, 3, 4};
    Bytes whole = build(form);
    vextora::mikey::TrafficKey key;
    // The whole message has to pass first, or the refusals in the loop would prove nothing about
    // the cut.
    ASSERT_TRUE(parse(whole, key));
    for (size_t n = 0; n < whole.size(); n++) {
        Bytes part(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_FALSE(parse(part, key)) << n << " bytes";
    }
    // A null pointer is refused even when the length claims there is data.
    EXPECT_FALSE(vextora::mikey::parse(nullptr, 10, key));
}
