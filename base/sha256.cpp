// SHA-256 message digest with a streaming interface (FIPS 180-4).
#include "base/sha256.h"

#include "base/cpu_sha.h"
#include "base/digest_block.h"

#include <bit>
#include <cstring>

#if VX_HAVE_X86_SHA_EXTENSIONS
#include <immintrin.h>
#endif

namespace {

// First 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The two big functions mix the working variables in each round, while the two small ones stretch
// the message schedule. The small ones end in a plain shift, not a rotation, so the low 3 or 10
// bits of that term drop out.
inline uint32_t big_sigma0(uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
inline uint32_t big_sigma1(uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
inline uint32_t small_sigma0(uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
inline uint32_t small_sigma1(uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }

} // namespace

void sha256_starts(sha256_context* ctx)
{
    ctx->total[0] = 0;
    ctx->total[1] = 0;
    ctx->state[0] = 0x6a09e667;
    ctx->state[1] = 0xbb67ae85;
    ctx->state[2] = 0x3c6ef372;
    ctx->state[3] = 0xa54ff53a;
    ctx->state[4] = 0x510e527f;
    ctx->state[5] = 0x9b05688c;
    ctx->state[6] = 0x1f83d9ab;
    ctx->state[7] = 0x5be0cd19;
}

namespace {

// The portable compression of count consecutive blocks; the chaining values stay
// in locals from one block to the next.
void sha256_blocks_portable(uint32_t state[8], const unsigned char* data, size_t count)
{
    // These eight locals carry the chaining values and reach state only after the last block, so a
    // count of 0 writes back what was read.
    uint32_t s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
    uint32_t s4 = state[4], s5 = state[5], s6 = state[6], s7 = state[7];
    for (; count > 0; count--, data += 64) {
        // The schedule is kept as a 16-word ring: W[t] replaces W[t - 16].
        uint32_t w[16];
        for (int i = 0; i < 16; i++)
            w[i] = digest_block::load32(data + 4 * i, digest_block::ByteOrder::Big);

        // The rounds work on copies, because s0 to s7 must survive until they are added back after
        // round 63.
        uint32_t a = s0, b = s1, c = s2, d = s3, e = s4, f = s5, g = s6, h = s7;

#pragma GCC unroll 64
        for (int t = 0; t < 64; t++) {
            uint32_t wt;
            if (t < 16) {
                wt = w[t];
            } else {
                // At t = 16 this reads slots 14, 9, 1 and 0, and slot 0 still holds W[0] until the
                // next line overwrites it with W[16].
                wt = small_sigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] + small_sigma0(w[(t - 15) & 15]) + w[t & 15];
                w[t & 15] = wt;
            }

            // Where a bit of e is 1 the two g terms cancel and leave f; where it is 0, g remains.
            uint32_t ch = g ^ (e & (f ^ g));
            uint32_t maj = (a & b) | (c & (a | b));
            uint32_t t1 = h + big_sigma1(e) + ch + kRoundConstants[t] + wt;
            uint32_t t2 = big_sigma0(a) + maj;
            // The variables shift from h downwards so that each takes its neighbour's old value; e
            // must take d + t1 before d is overwritten.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }

        s0 += a;
        s1 += b;
        s2 += c;
        s3 += d;
        s4 += e;
        s5 += f;
        s6 += g;
        s7 += h;
    }
    state[0] = s0;
    state[1] = s1;
    state[2] = s2;
    state[3] = s3;
    state[4] = s4;
    state[5] = s5;
    state[6] = s6;
    state[7] = s7;
}

#if VX_HAVE_X86_SHA_EXTENSIONS
// The same compression on the processor's SHA extensions: two rounds per
// sha256rnds2, four schedule words per sha256msg1/msg2 pair. The state is kept as
// the instruction wants it, ABEF and CDGH, across all the blocks.
VX_SHA_TARGET void sha256_blocks_x86(uint32_t state[8], const unsigned char* data, size_t count)
{
    // Reverses the bytes within each 32-bit lane: message bytes 61 62 63 80 become the word
    // 0x61626380. The order of the lanes stays, so W[4g] sits in the lowest one.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // Register names list the lanes from highest to lowest. Loading state puts a in the lowest
    // lane, hence dcba; the shuffles, the align and the blend regroup the two halves into abef and
    // cdgh.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; count > 0; count--, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // msg[g & 3] holds W[4g .. 4g + 3], made in place from the four groups before it.
        __m128i msg[4];
#pragma GCC unroll 16
        for (int g = 0; g < 16; g++) {
            if (g < 4) {
                msg[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            } else {
                // For g = 4, older gives W[0..3] plus small sigma0 of W[1..4], and middle picks
                // W[9..12] out of two neighbouring groups. sha256msg2 then adds the small sigma1
                // terms, taking W[14] and W[15] from the last group and the other two inputs from
                // the words it is just producing.
                const __m128i older = _mm_sha256msg1_epu32(msg[g & 3], msg[(g + 1) & 3]);
                const __m128i middle = _mm_alignr_epi8(msg[(g + 3) & 3], msg[(g + 2) & 3], 4);
                msg[g & 3] = _mm_sha256msg2_epu32(_mm_add_epi32(older, middle), msg[(g + 3) & 3]);
            }
            __m128i wk = _mm_add_epi32(msg[g & 3],
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * g)));
            // sha256rnds2 uses only the two low lanes of wk and returns the new ABEF. The old ABEF
            // is by then the new CDGH, so the variables swap roles here and the second call swaps
            // them back; in between, the shuffle brings the upper two words down.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
            wk = _mm_shuffle_epi32(wk, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the regrouping done before the loop, so that state is again stored in the order a to
    // h.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
#endif

using BlocksFn = void (*)(uint32_t*, const unsigned char*, size_t);

// Chosen once, at the first digest.
BlocksFn blocks_in_use()
{
#if VX_HAVE_X86_SHA_EXTENSIONS
    // Initialisation of a local static runs once even when several threads arrive together, and
    // later calls reuse the pointer.
    static const BlocksFn chosen = cpu_has_sha_extensions() ? sha256_blocks_x86 : sha256_blocks_portable;
#else
    static const BlocksFn chosen = sha256_blocks_portable;
#endif
    return chosen;
}

} // namespace

void sha256_process(sha256_context* ctx, const unsigned char block[64])
{
    blocks_in_use()(ctx->state, block, 1);
}

void sha256_update(sha256_context* ctx, const unsigned char* data, uint32_t len)
{
    // Whole blocks go to the compression in one call, so the accelerated path
    // keeps its state in registers across them.
    digest_block::update_state(ctx, data, len, blocks_in_use());
}

void sha256_finish(sha256_context* ctx, unsigned char out[32])
{
    // The 8 matches the eight state words, which at four bytes each fill the 32 bytes of out.
    digest_block::finish<sha256_context, decltype(&sha256_process), 8>(ctx, out, digest_block::ByteOrder::Big,
                                                                       sha256_process);
}

bool sha256_accelerated()
{
    // Also makes the choice if nothing has been hashed yet; without the extensions compiled in,
    // the result is false.
    return blocks_in_use() != sha256_blocks_portable;
}

void sha256_compress_portable(uint32_t state[8], const unsigned char* data, size_t blocks)
{
    sha256_blocks_portable(state, data, blocks);
}

void sha256_compress(uint32_t state[8], const unsigned char* data, size_t blocks)
{
    // Works on the bare chaining state: no padding and no byte count, and data must hold 64 bytes
    // for each of the blocks.
    blocks_in_use()(state, data, blocks);
}
