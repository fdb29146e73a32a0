// The label of a stream channel: "rtspch" followed by the MD5 digest of the
// stream address as 32 lower-case hexadecimal digits.
#pragma once

#include <string>

// "rtspch"; every stream channel's label begins with it.
extern const char* const P2P_STREAM_LABEL_PREFIX;

// The 32 lower-case hex digits of MD5(address bytes); empty when OpenSSL fails.
std::string streamHashFor(const std::string& address);
// "rtspch" + streamHashFor(address).
std::string streamLabelFor(const std::string& address);
// True for "rtspch" followed by exactly 32 digits of 0-9a-f (an upper-case digit
// is no match: the agent writes the digest as the client does).
bool streamLabelWellFormed(const std::string& label);
