// SHA-1 message digest with a streaming interface (FIPS 180-4).
#include "base/sha1.h"

#include "base/digest_block.h"

#include <bit>

void sha1_starts(sha1_context* ctx)
{
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->state[4] = 0xc3d2e1f0;
}

void sha1_process(sha1_context* ctx, const unsigned char block[64])
{
    // The schedule is kept as a 16-word ring: W[t] replaces W[t - 16].
    uint32_t w[16];
    for (int i = 0; i < 16; i++)
        w[i] = digest_block::load32(block + 4 * i, digest_block::ByteOrder::Big);

    uint32_t a = ctx->state[0];
    uint32_t b = ctx->state[1];
    uint32_t c = ctx->state[2];
    uint32_t d = ctx->state[3];
    uint32_t e = ctx->state[4];

#pragma GCC unroll 80
    for (int t = 0; t < 80; t++) {
        uint32_t wt;
        if (t < 16) {
            wt = w[t];
        } else {
            wt = std::rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
            w[t & 15] = wt;
        }

        uint32_t f;
        uint32_t k;
        if (t < 20) {
            f = d ^ (b & (c ^ d)); // Ch
            k = 0x5a827999;
        } else if (t < 40) {
            f = b ^ c ^ d; // Parity
            k = 0x6ed9eba1;
        } else if (t < 60) {
            f = (b & c) | (d & (b | c)); // Maj
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }

        uint32_t temp = std::rotl(a, 5) + f + e + k + wt;
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }

    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
    ctx->state[4] += e;
}

void sha1_update(sha1_context* ctx, const unsigned char* data, uint32_t len)
{
    digest_block::update(ctx, data, len, sha1_process);
}

void sha1_finish(sha1_context* ctx, unsigned char out[20])
{
    digest_block::finish<sha1_context, decltype(&sha1_process), 5>(ctx, out, digest_block::ByteOrder::Big,
                                                                       sha1_process);
}
