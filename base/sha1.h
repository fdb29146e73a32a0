// SHA-1 message digest with a streaming interface (FIPS 180-4).
#pragma once

#include <cstddef>
#include <cstdint>

// Caller-owned state of one SHA-1 computation; no allocation anywhere.
struct sha1_context {
    uint32_t total[2];        // bytes fed so far: low word, high word
    uint32_t state[5];        // chaining values H0..H4
    unsigned char buffer[64]; // partial block waiting for more data
};

// Clears the byte count and loads the standard initial values.
void sha1_starts(sha1_context* ctx);
// Feeds len bytes; full blocks are compressed straight from data. len 0 (or null
// data) does nothing.
void sha1_update(sha1_context* ctx, const unsigned char* data, uint32_t len);
// Pads the message and writes the 20-byte digest. Call sha1_starts before reusing ctx.
void sha1_finish(sha1_context* ctx, unsigned char out[20]);
// Compresses one 64-byte block into the chaining state.
void sha1_process(sha1_context* ctx, const unsigned char block[64]);

// The block compression in force: the processor's SHA extensions where it has
// them, else portable code. The two are exchangeable; these let checks compare them.
bool sha1_accelerated();
void sha1_compress(uint32_t state[5], const unsigned char* data, size_t blocks);
void sha1_compress_portable(uint32_t state[5], const unsigned char* data, size_t blocks);
