// The SRTP suite table, row by row: names and aliases found in any case, the
// key lengths the policies expect, the GCM profile rule, and whether the
// installed libsrtp serves each suite (a session made, protecting and
// unprotecting one packet) exactly when the probe says so.
#include "media/srtp/srtp_gcm.h"
#include "media/srtp/srtp_suite.h"

#include <srtp2/crypto_types.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <strings.h>

namespace {

// Protects one RTP packet with a session of the suite and unprotects it with
// another; true when both worked and the payload came back.
bool round_trip(const srtp_suite_info* suite)
{
    unsigned char key[64];
    for (int i = 0; i < 64; i++)
        key[i] = static_cast<unsigned char>(i * 3 + 1);
    srtp_policy_t tx, rx;
    memset(&tx, 0, sizeof(tx));
    suite->set_rtp(&tx.rtp);
    suite->set_rtcp(&tx.rtcp);
    tx.key = key;
    rx = tx;
    tx.ssrc.type = ssrc_any_outbound;
    rx.ssrc.type = ssrc_any_inbound;
    srtp_t a = nullptr, b = nullptr;
    bool ok = srtp_create(&a, &tx) == srtp_err_status_ok && srtp_create(&b, &rx) == srtp_err_status_ok;
    unsigned char packet[64 + SRTP_MAX_TRAILER_LEN] = {0x80, 96, 0, 1, 0, 0, 0, 9, 0x12, 0x34, 0x56, 0x78};
    for (int i = 12; i < 64; i++)
        packet[i] = static_cast<unsigned char>(i);
    int len = 64;
    ok = ok && srtp_protect(a, packet, &len) == srtp_err_status_ok && len > 64;
    ok = ok && srtp_unprotect(b, packet, &len) == srtp_err_status_ok && len == 64 && packet[63] == 63;
    if (a != nullptr)
        srtp_dealloc(a);
    if (b != nullptr)
        srtp_dealloc(b);
    return ok;
}

} // namespace

TEST(SrtpSuite, EveryRowIsFoundAndServedAsTheProbeSays)
{
    ASSERT_EQ(srtp_library_init(), 1);
    int count = 0;
    const srtp_suite_info* rows = srtp_suites(&count);
    ASSERT_EQ(count, 8);
    for (int i = 0; i < count; i++) {
        const srtp_suite_info& s = rows[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(srtp_find_suite(s.name), &s);
        std::string lower = s.name;
        for (char& ch : lower)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(srtp_find_suite(lower.c_str()), &s);
        if (s.alias != nullptr) {
            EXPECT_EQ(srtp_find_suite(s.alias), &s);
        }
        const int expected_len[] = {0, 30, 38, 46, 28, 44};
        EXPECT_EQ(s.master_len, expected_len[s.cipher_code]);
        EXPECT_EQ(s.gcm, static_cast<int>(vextora::srtp_gcm::fromSdesSuite(s.name)));
        bool available = srtp_suite_available(&s) == 1;
        EXPECT_EQ(available, round_trip(&s));
        printf("  %-24s %s\n", s.name, available ? "served" : "not served by this libsrtp");
    }
    EXPECT_EQ(srtp_find_suite("AES_CM_128_HMAC_SHA1_81"), nullptr);
    EXPECT_EQ(srtp_find_suite("F8_128_HMAC_SHA1_80"), nullptr);
}

TEST(SrtpSuite, GcmNeedsADirectTlsConnection)
{
    EXPECT_EQ(vextora::srtp_gcm::fromSdesSuite("AEAD_AES_128_GCM"), vextora::srtp_gcm::AeadAes128Gcm);
    EXPECT_EQ(vextora::srtp_gcm::fromSdesSuite("AEAD_AES_256_GCM"), vextora::srtp_gcm::AeadAes256Gcm);
    EXPECT_EQ(vextora::srtp_gcm::fromSdesSuite("aead_aes_128_gcm"), vextora::srtp_gcm::None);
    EXPECT_EQ(vextora::srtp_gcm::fromSdesSuite("AES_CM_128_HMAC_SHA1_80"), vextora::srtp_gcm::None);
    srtp_policy_t policy;
    memset(&policy, 0, sizeof(policy));
    EXPECT_FALSE(vextora::srtp_gcm::configure(vextora::srtp_gcm::AeadAes128Gcm, false, policy));
    EXPECT_FALSE(vextora::srtp_gcm::configure(vextora::srtp_gcm::None, true, policy));
    EXPECT_EQ(policy.rtp.cipher_type, 0u);
    ASSERT_TRUE(vextora::srtp_gcm::configure(vextora::srtp_gcm::AeadAes256Gcm, true, policy));
    EXPECT_EQ(policy.rtp.cipher_type, static_cast<uint32_t>(SRTP_AES_GCM_256));
    EXPECT_EQ(policy.rtp.auth_tag_len, 16);
    EXPECT_EQ(memcmp(&policy.rtp, &policy.rtcp, sizeof(policy.rtp)), 0);
}
