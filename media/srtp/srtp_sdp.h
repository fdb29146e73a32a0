// The SRTP key attributes of an SDP media section: SDES "crypto:" (RFC 4568,
// inline key only) and MIKEY "key-mgmt:" (RFC 4567), read strictly.
#pragma once

#include "media/srtp/mikey.h"

#include <cstdint>

// Results of srtp_read_sdes.
enum srtp_sdes_result {
    SRTP_SDES_OK = 0,
    SRTP_SDES_BAD_FORMAT = 1,  // not "tag suite inline:key"
    SRTP_SDES_BAD_KEY = 2,     // key characters, key length, or lifetime/MKI parameters
    SRTP_SDES_NOT_DECODED = 3, // nothing decoded
};

// Reads the value behind "crypto:": optional blanks, a decimal tag, blanks, a
// suite name of 1 to 39 characters, blanks, "inline:" and 1 to 136 Base64
// characters followed only by blanks. The suite into suite (40 bytes), the
// decoded key into key (at most key_size bytes) and its length into *key_len.
srtp_sdes_result srtp_read_sdes(const char* value, char* suite, int suite_size, uint8_t* key, int key_size,
                                int* key_len);

// Reads the value behind "key-mgmt:": "mikey" (any case), a blank, then Base64
// text (4 to 1024 characters, a multiple of 4, at most two "=" at the end)
// followed only by blanks; decodes and parses it (vextora::mikey::parse). The
// decoded bytes are wiped. true with key filled.
bool srtp_read_mikey(const char* value, vextora::mikey::TrafficKey& key);
