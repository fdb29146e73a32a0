// MIKEY (RFC 3830) pre-shared-key initiator messages as cameras put them in an
// SDP "key-mgmt:" attribute (RFC 4567): a strict reader of the one form this
// client accepts, with the SRTP master key carried in clear (only ever read
// from a TLS-protected control connection).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vextora::mikey {

// The traffic key of one SRTP crypto session.
struct TrafficKey {
    uint8_t master_key_salt[30]; // 16 key bytes, then 14 salt bytes
    uint8_t mki[128];
    uint32_t mki_length;         // 0: no MKI
    uint32_t ssrc;               // host order; 0 with a rollover counter of 0: any
    uint32_t roc;                // rollover counter, host order
    uint32_t tag_length;         // authentication tag bytes: 10 or 4
};

// Parses a decoded MIKEY message: one SRTP crypto session, timestamp, RAND,
// one AES-CM-128 / HMAC-SHA1 security policy with exactly the parameters this
// client understands, and a KEMAC with NULL encryption and NULL MAC holding one
// 30-byte TEK (optionally with an SPI used as MKI). Any other value refuses
// the message, and so does a byte after the last field. true with key filled;
// on false key is wiped.
bool parse(const unsigned char* data, size_t length, TrafficKey& key);

} // namespace vextora::mikey
