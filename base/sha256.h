// SHA-256 message digest with a streaming interface (FIPS 180-4).
#pragma once

#include <cstddef>
#include <cstdint>

// Caller-owned state of one SHA-256 computation; no allocation anywhere.
struct sha256_context {
    uint32_t total[2];        // bytes fed so far: low word, high word
    uint32_t state[8];        // chaining values H0..H7
    unsigned char buffer[64]; // partial block waiting for more data
};

// Clears the byte count and loads the standard initial values.
void sha256_starts(sha256_context* ctx);
// Feeds len bytes; full blocks are compressed straight from data. len 0 (or null
// data) does nothing.
void sha256_update(sha256_context* ctx, const unsigned char* data, uint32_t len);
// Pads the message and writes the 32-byte digest. Call sha256_starts before reusing ctx.
void sha256_finish(sha256_context* ctx, unsigned char out[32]);
// Compresses one 64-byte block into the chaining state.
void sha256_process(sha256_context* ctx, const unsigned char block[64]);

// The block compression in force: the processor's SHA extensions where it has
// them, else portable code. The two are exchangeable; these let checks compare them.
bool sha256_accelerated();
void sha256_compress(uint32_t state[8], const unsigned char* data, size_t blocks);
void sha256_compress_portable(uint32_t state[8], const unsigned char* data, size_t blocks);
