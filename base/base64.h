// Base64 encoding and decoding into caller buffers (RFC 4648 standard alphabet).
#pragma once

#include <cstdint>

// Encodes srcLen bytes as padded Base64 text followed by a NUL. Returns the number
// of characters before the NUL, or 0 with nothing written when dst (dstLen bytes)
// cannot hold the text and its NUL.
uint32_t base64_encode(const unsigned char* src, uint32_t srcLen, char* dst, uint32_t dstLen);

// Decodes Base64 text, stopping at a NUL, after srcLen characters or when dstLen
// bytes are written. Characters outside the alphabet (white space, bytes >= 0x80)
// are skipped; "=" drops any partly decoded byte. Returns the number of bytes
// written, 0 for empty input, or -1 when the output filled up (or dstLen is 0)
// while input remained.
int base64_decode(const char* src, uint32_t srcLen, unsigned char* dst, uint32_t dstLen);

// Encodes exactly one group of three bytes into four characters (no NUL).
void base64_encode_triple(const unsigned char triple[3], char result[4]);
