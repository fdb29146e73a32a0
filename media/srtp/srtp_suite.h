// The SRTP crypto suites this client keys (SDES names of RFC 4568 and RFC 6188,
// DTLS-SRTP profile names as aliases, RFC 7714 GCM), their libsrtp policies,
// and which of them the installed libsrtp can serve.
#pragma once

#include <srtp2/srtp.h>

// One row of the suite table.
struct srtp_suite_info {
    const char* name;        // SDES name
    const char* alias;       // DTLS-SRTP profile name, or null
    int gcm;                 // vextora::srtp_gcm::Profile, 0 for counter mode
    int master_len;          // master key and salt bytes the policy expects
    int cipher_code;         // 1 AES-CM-128, 2 AES-CM-192, 3 AES-CM-256, 4 AES-GCM-128, 5 AES-GCM-256
    void (*set_rtp)(srtp_crypto_policy_t*);
    void (*set_rtcp)(srtp_crypto_policy_t*);
};

// The row of a suite name (any case), null when this client does not know it.
const srtp_suite_info* srtp_find_suite(const char* name);
// Every row, for tests and the start-up probe; *count rows.
const srtp_suite_info* srtp_suites(int* count);

// Initialises libsrtp once per process; a failure is logged once. 1 when it is usable.
int srtp_library_init();
// Whether the installed libsrtp can create a session for the suite's policy
// (Debian's build uses NSS, whose cipher set may differ from OpenSSL's): tried
// once per suite with a throw-away key and remembered. 1 or 0.
int srtp_suite_available(const srtp_suite_info* suite);
