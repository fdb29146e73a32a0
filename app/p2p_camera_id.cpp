// The key of a remote camera's id.
#include "app/p2p_camera_id.h"


namespace {

// Reduces an id to a key that can be compared: trims blanks, drops one leading prefix, then copies
// the rest in lower case without braces. Two ids match when their keys do.
constexpr std::string_view kUrnPrefix = "urn:uuid:";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string p2pCameraKey(std::string_view id)
{
    while (!id.empty() && isBlank(id.front()))
        id.remove_prefix(1);
    while (!id.empty() && isBlank(id.back()))
        id.remove_suffix(1);
    // Needs the trim above, as the prefix is sought only at the front: " URN:UUID:{AB-1}" ends as
    // "ab-1".
    if (id.size() >= kUrnPrefix.size()) {
        bool prefixed = true;
        for (size_t i = 0; i < kUrnPrefix.size() && prefixed; ++i)
            prefixed = asciiLower(id[i]) == kUrnPrefix[i];
        if (prefixed)
            id.remove_prefix(kUrnPrefix.size());
    }
    std::string key;
    key.reserve(id.size());
    for (char c : id) {
        if (c != '{' && c != '}')
            key.push_back(asciiLower(c));
    }
    return key;
}

bool p2pSameCamera(std::string_view a, std::string_view b)
{
    const std::string left = p2pCameraKey(a);
    // Ids that reduce to nothing, such as "" and "{}", never match.
    return !left.empty() && left == p2pCameraKey(b);
}
