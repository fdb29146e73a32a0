// MD5 message digest with a streaming interface (RFC 1321).
#pragma once

#include <cstdint>

// Caller-owned state of one MD5 computation; no allocation anywhere.
struct md5_context {
    uint32_t total[2];        // bytes fed so far: low word, high word
    uint32_t state[4];        // chaining values A, B, C, D
    unsigned char buffer[64]; // partial block waiting for more data
};

// Clears the byte count and loads the standard initial values.
void md5_starts(md5_context* ctx);
// Feeds len bytes; full blocks are compressed straight from data. len 0 (or null
// data) does nothing.
void md5_update(md5_context* ctx, const unsigned char* data, uint32_t len);
// Pads the message and writes the 16-byte digest. Call md5_starts before reusing ctx.
void md5_finish(md5_context* ctx, unsigned char out[16]);
// Compresses one 64-byte block into the chaining state.
void md5_process(md5_context* ctx, const unsigned char block[64]);
