// Stream channel labels: MD5 of the stream address through OpenSSL's EVP.
#include "p2p/stream/stream_label.h"

#include <openssl/evp.h>

const char* const P2P_STREAM_LABEL_PREFIX = "rtspch";

namespace {

constexpr size_t kPrefixLength = 6;
constexpr size_t kHashDigits = 32;

} // namespace

std::string streamHashFor(const std::string& address)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_len = 0;
    if (EVP_Digest(address.data(), address.size(), digest, &digest_len, EVP_md5(), nullptr) != 1 || digest_len != 16)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(kHashDigits);
    for (unsigned int i = 0; i < digest_len; i++) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

std::string streamLabelFor(const std::string& address)
{
    std::string hash = streamHashFor(address);
    return hash.empty() ? std::string() : P2P_STREAM_LABEL_PREFIX + hash;
}

bool streamLabelWellFormed(const std::string& label)
{
    if (label.size() != kPrefixLength + kHashDigits || label.compare(0, kPrefixLength, P2P_STREAM_LABEL_PREFIX) != 0)
        return false;
    for (size_t i = kPrefixLength; i < label.size(); i++) {
        const char c = label[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}
