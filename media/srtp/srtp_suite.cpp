// SRTP suite table and the libsrtp capability probe.
#include "media/srtp/srtp_suite.h"

#include "base/sys_log.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// Keeps a fixed table of SRTP suites, finds rows by name and tests whether the installed libsrtp
// can really run one. The test initialises the library once, builds a policy through the row's two
// setters and tries to create a throwaway session with it. The outcome is stored per row in
// g_available, so later calls for that row skip the session.
void set_aes_cm_128_80(srtp_crypto_policy_t* p) { srtp_crypto_policy_set_rtp_default(p); }
void set_rtcp_default(srtp_crypto_policy_t* p) { srtp_crypto_policy_set_rtcp_default(p); }

// The rows ending in _32 shorten only the RTP tag, and their RTCP setter keeps the 80-bit one. A
// new row needs no other change, since SUITE_COUNT and g_available size themselves from the table.
const srtp_suite_info SUITES[] = {
    {"AES_CM_128_HMAC_SHA1_80", "SRTP_AES128_CM_HMAC_SHA1_80", 0, 30, 1, set_aes_cm_128_80, set_rtcp_default},
    {"AES_CM_128_HMAC_SHA1_32", "SRTP_AES128_CM_HMAC_SHA1_32", 0, 30, 1, srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32,
     set_rtcp_default},
    {"AES_CM_256_HMAC_SHA1_80", "SRTP_AES256_CM_HMAC_SHA1_80", 0, 46, 3, srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80,
     srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80},
    {"AES_CM_256_HMAC_SHA1_32", "SRTP_AES256_CM_HMAC_SHA1_32", 0, 46, 3, srtp_crypto_policy_set_aes_cm_256_hmac_sha1_32,
     srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80},
    {"AES_CM_192_HMAC_SHA1_80", "SRTP_AES192_CM_HMAC_SHA1_80", 0, 38, 2, srtp_crypto_policy_set_aes_cm_192_hmac_sha1_80,
     srtp_crypto_policy_set_aes_cm_192_hmac_sha1_80},
    {"AES_CM_192_HMAC_SHA1_32", "SRTP_AES192_CM_HMAC_SHA1_32", 0, 38, 2, srtp_crypto_policy_set_aes_cm_192_hmac_sha1_32,
     srtp_crypto_policy_set_aes_cm_192_hmac_sha1_80},
    {"AEAD_AES_128_GCM", nullptr, 1, 28, 4, srtp_crypto_policy_set_aes_gcm_128_16_auth,
     srtp_crypto_policy_set_aes_gcm_128_16_auth},
    {"AEAD_AES_256_GCM", nullptr, 2, 44, 5, srtp_crypto_policy_set_aes_gcm_256_16_auth,
     srtp_crypto_policy_set_aes_gcm_256_16_auth},
};
constexpr int SUITE_COUNT = sizeof(SUITES) / sizeof(SUITES[0]);

// Probe results per row: 0 not tried, 1 available, 2 not available.
std::atomic<int> g_available[SUITE_COUNT];

} // namespace

const srtp_suite_info* srtp_find_suite(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The GCM rows have no alias, and the null test keeps strcasecmp away from them.
    for (const srtp_suite_info& s : SUITES)
        if (strcasecmp(name, s.name) == 0 || (s.alias != nullptr && strcasecmp(name, s.alias) == 0))
            return &s;
    return nullptr;
}

const srtp_suite_info* srtp_suites(int* count)
{
    *count = SUITE_COUNT;
    return SUITES;
}

int srtp_library_init()
{
    static std::once_flag once;
    static bool usable = false;
    // Concurrent first callers wait here until usable is set. A failed srtp_init is not tried
    // again, so each later call returns 0 too.
    std::call_once(once, [] {
        srtp_err_status_t status = srtp_init();
        usable = status == srtp_err_status_ok;
        if (!usable)
            log_ios_print(LL_ERROR, "SRTP: srtp_init failed (%d); protected streams cannot play\r\n",
                          static_cast<int>(status));
    });
    return usable ? 1 : 0;
}

int srtp_suite_available(const srtp_suite_info* suite)
{
    if (suite == nullptr || !srtp_library_init())
        return 0;
    // The row's position in SUITES is also its slot in g_available, so suite has to come from this
    // table.
    int index = static_cast<int>(suite - SUITES);
    if (index < 0 || index >= SUITE_COUNT)
        return 0;
    int known = g_available[index].load();
    if (known != 0)
        return known == 1 ? 1 : 0;
    srtp_policy_t policy;
    // Zeroing also leaves policy.next null, which ends libsrtp's list of policies after this one.
    memset(&policy, 0, sizeof(policy));
    suite->set_rtp(&policy.rtp);
    suite->set_rtcp(&policy.rtcp);
    // A dummy key used only for this probe. Its 64 bytes exceed the longest key plus salt in the
    // table, 46 bytes, so srtp_create does not read past it.
    unsigned char key[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    policy.key = key;
    policy.ssrc.type = ssrc_any_inbound;
    srtp_t session = nullptr;
    bool ok = srtp_create(&session, &policy) == srtp_err_status_ok;
    if (session != nullptr)
        srtp_dealloc(session);
    // A failure is remembered as 2, so the warning below is not repeated on later calls.
    g_available[index] = ok ? 1 : 2;
    if (!ok)
        log_ios_print(LL_WARN, "SRTP: the installed libsrtp cannot serve %s\r\n", suite->name);
    return ok ? 1 : 0;
}
