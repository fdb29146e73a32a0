// Strict reader of MIKEY pre-shared-key messages (RFC 3830 sections 6.1, 6.6,
// 6.10, 6.13; SRTP policy parameters of section 6.10.1).
#include "media/srtp/mikey.h"

#include <openssl/crypto.h>

#include <cstring>

namespace vextora::mikey {

namespace {

// Payload types ("next payload" values) of RFC 3830 section 6.
enum : uint8_t { PT_LAST = 0, PT_KEMAC = 1, PT_T = 5, PT_SP = 10, PT_RAND = 11 };

// SRTP security policy parameter types and what this client requires of them.
struct PolicyRule {
    uint8_t type;
    uint8_t value;     // required value
    uint8_t alt_value; // a second accepted value (0 when none)
};
constexpr PolicyRule POLICY_RULES[] = {
    {0, 1, 0},   // encryption algorithm: AES-CM
    {1, 16, 0},  // session encryption key length
    {2, 1, 0},   // authentication algorithm: HMAC-SHA-1
    {3, 20, 0},  // session authentication key length
    {4, 14, 0},  // session salt length
    {5, 0, 0},   // SRTP pseudo-random function
    {7, 1, 0},   // SRTP encryption on
    {8, 1, 0},   // SRTCP encryption on
    {10, 1, 0},  // SRTP authentication on
    {11, 10, 4}, // authentication tag length
};
constexpr int RULE_COUNT = sizeof(POLICY_RULES) / sizeof(POLICY_RULES[0]);

class Reader {
public:
    Reader(const unsigned char* data, size_t length) : data_(data), length_(length) {}
    bool u8(uint8_t* v)
    {
        if (pos_ + 1 > length_)
            return false;
        *v = data_[pos_++];
        return true;
    }
    bool u16(uint16_t* v)
    {
        if (pos_ + 2 > length_)
            return false;
        *v = static_cast<uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
        pos_ += 2;
        return true;
    }
    bool u32(uint32_t* v)
    {
        if (pos_ + 4 > length_)
            return false;
        *v = static_cast<uint32_t>(data_[pos_]) << 24 | static_cast<uint32_t>(data_[pos_ + 1]) << 16 |
             static_cast<uint32_t>(data_[pos_ + 2]) << 8 | data_[pos_ + 3];
        pos_ += 4;
        return true;
    }
    bool bytes(size_t n, const unsigned char** out)
    {
        if (n > length_ - pos_)
            return false;
        *out = data_ + pos_;
        pos_ += n;
        return true;
    }
    bool expect(uint8_t wanted)
    {
        uint8_t v;
        return u8(&v) && v == wanted;
    }
    bool at_end() const { return pos_ == length_; }

private:
    const unsigned char* data_;
    size_t length_;
    size_t pos_ = 0;
};

// The SP payload's parameters: each known type once, with its required value;
// every type of the rule table present. The tag length in *tag.
bool read_policy(const unsigned char* p, size_t n, uint32_t* tag)
{
    bool seen[RULE_COUNT] = {};
    size_t i = 0;
    while (i < n) {
        if (n - i < 3 || p[i + 1] != 1)
            return false;
        uint8_t type = p[i];
        uint8_t value = p[i + 2];
        int rule = -1;
        for (int r = 0; r < RULE_COUNT; r++)
            if (POLICY_RULES[r].type == type)
                rule = r;
        if (rule < 0 || seen[rule])
            return false;
        const PolicyRule& pr = POLICY_RULES[rule];
        if (value != pr.value && (pr.alt_value == 0 || value != pr.alt_value))
            return false;
        seen[rule] = true;
        if (type == 11)
            *tag = value;
        i += 3;
    }
    for (bool s : seen)
        if (!s)
            return false;
    return true;
}

bool parse_inner(const unsigned char* data, size_t length, TrafficKey& key)
{
    Reader r(data, length);
    // Common header (section 6.1).
    uint8_t policy_no = 0;
    uint32_t csb = 0;
    if (!r.expect(1) || !r.expect(0) || !r.expect(PT_T) || !r.expect(0) || !r.u32(&csb))
        return false;
    if (!r.expect(1) || !r.expect(0) || !r.u8(&policy_no) || !r.u32(&key.ssrc) || !r.u32(&key.roc))
        return false;
    if (key.ssrc == 0 && key.roc != 0)
        return false;
    // Timestamp (section 6.6): NTP-UTC or NTP.
    uint8_t ts_type = 0;
    const unsigned char* skip = nullptr;
    if (!r.expect(PT_RAND) || !r.u8(&ts_type) || ts_type > 1 || !r.bytes(8, &skip))
        return false;
    // RAND (section 6.11).
    uint8_t rand_len = 0;
    if (!r.expect(PT_SP) || !r.u8(&rand_len) || rand_len < 1 || !r.bytes(rand_len, &skip))
        return false;
    // Security policy (section 6.10).
    uint16_t sp_len = 0;
    const unsigned char* params = nullptr;
    if (!r.expect(PT_KEMAC) || !r.expect(policy_no) || !r.expect(0) || !r.u16(&sp_len) || sp_len < 3 ||
        !r.bytes(sp_len, &params) || !read_policy(params, sp_len, &key.tag_length))
        return false;
    // KEMAC (section 6.2) with NULL encryption: one key data sub-payload (6.13).
    uint16_t enc_len = 0;
    if (!r.expect(PT_LAST) || !r.expect(0) || !r.u16(&enc_len))
        return false;
    uint8_t type_kv = 0;
    uint16_t key_len = 0;
    const unsigned char* tek = nullptr;
    if (!r.expect(PT_LAST) || !r.u8(&type_kv) || (type_kv >> 4) != 2 || (type_kv & 0x0F) > 1 || !r.u16(&key_len) ||
        key_len != 30 || !r.bytes(30, &tek))
        return false;
    uint32_t expected_len = 34;
    if ((type_kv & 0x0F) == 1) {
        uint8_t spi_len = 0;
        const unsigned char* spi = nullptr;
        if (!r.u8(&spi_len) || spi_len < 1 || spi_len > sizeof(key.mki) || !r.bytes(spi_len, &spi))
            return false;
        memcpy(key.mki, spi, spi_len);
        key.mki_length = spi_len;
        expected_len = 35u + spi_len;
    }
    if (enc_len != expected_len || !r.expect(0) || !r.at_end())
        return false;
    memcpy(key.master_key_salt, tek, sizeof(key.master_key_salt));
    return true;
}

} // namespace

bool parse(const unsigned char* data, size_t length, TrafficKey& key)
{
    memset(&key, 0, sizeof(key));
    if (data != nullptr && parse_inner(data, length, key))
        return true;
    OPENSSL_cleanse(&key, sizeof(key));
    return false;
}

} // namespace vextora::mikey
