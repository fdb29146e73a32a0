// SHA-1 message digest with a streaming interface (FIPS 180-4).
#include "base/sha1.h"

#include "base/cpu_sha.h"
#include "base/digest_block.h"

#include <bit>

#if VX_HAVE_X86_SHA_EXTENSIONS
#include <immintrin.h>
#endif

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

namespace {

// The portable compression of count consecutive blocks.
void sha1_blocks_portable(uint32_t state[5], const unsigned char* data, size_t count)
{
    for (; count > 0; count--, data += 64) {
        // The schedule is kept as a 16-word ring: W[t] replaces W[t - 16].
        uint32_t w[16];
        for (int i = 0; i < 16; i++)
            w[i] = digest_block::load32(data + 4 * i, digest_block::ByteOrder::Big);

        uint32_t a = state[0];
        uint32_t b = state[1];
        uint32_t c = state[2];
        uint32_t d = state[3];
        uint32_t e = state[4];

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

        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#if VX_HAVE_X86_SHA_EXTENSIONS
// Four rounds of group g (words 4g .. 4g + 3) with round function F (g / 5). The
// schedule is a ring of four groups, each made from the four before it. e is the
// block's starting E, which the first group adds to its words; eNext keeps the
// state before the last four rounds, from which sha1nexte makes the next group's E.
template <int F>
VX_SHA_TARGET inline void sha1_group(int g, const unsigned char* data, __m128i msg[4], __m128i& abcd, __m128i& e,
                                     __m128i& eNext)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
    if (g < 4)
        msg[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
    else
        msg[g & 3] = _mm_sha1msg2_epu32(
            _mm_xor_si128(_mm_sha1msg1_epu32(msg[g & 3], msg[(g + 1) & 3]), msg[(g + 2) & 3]), msg[(g + 3) & 3]);
    const __m128i input = g == 0 ? _mm_add_epi32(e, msg[0]) : _mm_sha1nexte_epu32(eNext, msg[g & 3]);
    eNext = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, input, F);
}

// The same compression on the processor's SHA extensions: four rounds per
// sha1rnds4, four schedule words per sha1msg1/msg2 pair. The state stays in
// registers across all the blocks.
VX_SHA_TARGET void sha1_blocks_x86(uint32_t state[5], const unsigned char* data, size_t count)
{
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; count--, data += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e;
        __m128i msg[4];
        __m128i eNext = e;
        for (int g = 0; g < 5; g++)
            sha1_group<0>(g, data, msg, abcd, e, eNext);
        for (int g = 5; g < 10; g++)
            sha1_group<1>(g, data, msg, abcd, e, eNext);
        for (int g = 10; g < 15; g++)
            sha1_group<2>(g, data, msg, abcd, e, eNext);
        for (int g = 15; g < 20; g++)
            sha1_group<3>(g, data, msg, abcd, e, eNext);
        e = _mm_sha1nexte_epu32(eNext, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}
#endif

using BlocksFn = void (*)(uint32_t*, const unsigned char*, size_t);

// Chosen once, at the first digest.
BlocksFn blocks_in_use()
{
#if VX_HAVE_X86_SHA_EXTENSIONS
    static const BlocksFn chosen = cpu_has_sha_extensions() ? sha1_blocks_x86 : sha1_blocks_portable;
#else
    static const BlocksFn chosen = sha1_blocks_portable;
#endif
    return chosen;
}

} // namespace

void sha1_process(sha1_context* ctx, const unsigned char block[64])
{
    blocks_in_use()(ctx->state, block, 1);
}

void sha1_update(sha1_context* ctx, const unsigned char* data, uint32_t len)
{
    // Whole blocks go to the compression in one call, so the accelerated path
    // keeps its state in registers across them.
    digest_block::update_state(ctx, data, len, blocks_in_use());
}

void sha1_finish(sha1_context* ctx, unsigned char out[20])
{
    digest_block::finish<sha1_context, decltype(&sha1_process), 5>(ctx, out, digest_block::ByteOrder::Big,
                                                                       sha1_process);
}

bool sha1_accelerated()
{
    return blocks_in_use() != sha1_blocks_portable;
}

void sha1_compress_portable(uint32_t state[5], const unsigned char* data, size_t blocks)
{
    sha1_blocks_portable(state, data, blocks);
}

void sha1_compress(uint32_t state[5], const unsigned char* data, size_t blocks)
{
    blocks_in_use()(state, data, blocks);
}
