// Stream channel labels: "rtspch" and the MD5 of the stream address.
#include "p2p/stream/stream_label.h"

#include "p2p/registry/p2p_registry.h"

const char* const P2P_STREAM_LABEL_PREFIX = "rtspch";

namespace {

// Must equal the number of characters in P2P_STREAM_LABEL_PREFIX: the check below compares exactly
// this many and starts its digit scan right after them.
constexpr size_t kPrefixLength = 6;
constexpr size_t kHashDigits = 32;

} // namespace

std::string streamHashFor(const std::string& address)
{
    return md5(address);
}

std::string streamLabelFor(const std::string& address)
{
    std::string hash = streamHashFor(address);
    // A failed digest gives an empty label, not a bare prefix; streamLabelWellFormed rejects it by
    // its length.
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
