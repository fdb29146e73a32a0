// AES-GCM SRTP profiles (RFC 7714) offered by SDES suite names.
#pragma once

#include <srtp2/srtp.h>

#include <string_view>

namespace vextora::srtp_gcm {

enum Profile { None = 0, AeadAes128Gcm = 1, AeadAes256Gcm = 2 };

// The GCM profile of an SDES suite name: exactly "AEAD_AES_128_GCM" or
// "AEAD_AES_256_GCM"; anything else None.
Profile fromSdesSuite(std::string_view suite);

// Sets policy's RTP crypto policy to AES-GCM with a 16-byte tag for profile and
// copies it to RTCP. Only over a direct TLS connection (the keys travelled in
// it); false, with policy untouched, without one or for None.
bool configure(Profile profile, bool direct_tls, srtp_policy_t& policy);

} // namespace vextora::srtp_gcm
