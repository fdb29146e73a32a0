// AES-GCM SRTP profiles (RFC 7714 section 14.2).
#include "media/srtp/srtp_gcm.h"

namespace vextora::srtp_gcm {

// Turns an exactly matching, case-sensitive SDES suite name into a profile and has libsrtp fill a
// policy for it.
Profile fromSdesSuite(std::string_view suite)
{
    if (suite == "AEAD_AES_128_GCM")
        return AeadAes128Gcm;
    if (suite == "AEAD_AES_256_GCM")
        return AeadAes256Gcm;
    return None;
}

bool configure(Profile profile, bool direct_tls, srtp_policy_t& policy)
{
    if (!direct_tls || profile == None)
        return false;
    if (profile == AeadAes128Gcm)
        srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy.rtp);
    else
        srtp_crypto_policy_set_aes_gcm_256_16_auth(&policy.rtp);
    // The copy has to follow the setter, so that RTCP gets the finished RTP settings.
    policy.rtcp = policy.rtp;
    return true;
}

} // namespace vextora::srtp_gcm
