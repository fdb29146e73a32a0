// Block buffering and final padding shared by the MD5, SHA-1 and SHA-256 contexts.
// Each context holds total[2] (bytes so far, low and high words), its state and a
// 64-byte block buffer; only the compression function and the byte order differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace digest_block {

enum class ByteOrder { Little, Big };

inline uint32_t load32(const unsigned char* p, ByteOrder order)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
        int shift = order == ByteOrder::Big ? 24 - 8 * i : 8 * i;
        v |= uint32_t(p[i]) << shift;
    }
    return v;
}

inline void store32(unsigned char* p, uint32_t v, ByteOrder order)
{
    for (int i = 0; i < 4; i++) {
        int shift = order == ByteOrder::Big ? 24 - 8 * i : 8 * i;
        p[i] = static_cast<unsigned char>(v >> shift);
    }
}

// Feeds len bytes: tops up a waiting partial block, hands whole blocks straight
// from data to compress_many(ctx, blocks, count) and keeps the rest in the buffer.
template <typename Context, typename CompressMany>
void update_many(Context* ctx, const unsigned char* data, uint32_t len, CompressMany compress_many)
{
    if (len == 0 || data == nullptr)
        return;

    uint32_t used = ctx->total[0] & 63;
    ctx->total[0] += len;
    if (ctx->total[0] < len)
        ctx->total[1]++;

    if (used != 0) {
        uint32_t room = 64 - used;
        if (len < room) {
            memcpy(ctx->buffer + used, data, len);
            return;
        }
        memcpy(ctx->buffer + used, data, room);
        compress_many(ctx, ctx->buffer, size_t(1));
        data += room;
        len -= room;
    }
    if (len >= 64) {
        compress_many(ctx, data, size_t(len / 64));
        data += len & ~63u;
        len &= 63;
    }
    if (len != 0)
        memcpy(ctx->buffer, data, len);
}

// update_many for a compression function that takes one block at a time.
template <typename Context, typename Compress>
void update(Context* ctx, const unsigned char* data, uint32_t len, Compress compress)
{
    update_many(ctx, data, len, [&compress](Context* c, const unsigned char* blocks, size_t count) {
        for (size_t i = 0; i < count; i++)
            compress(c, blocks + 64 * i);
    });
}

// update_many for a compression of whole runs of blocks on the state words.
template <typename Context>
void update_state(Context* ctx, const unsigned char* data, uint32_t len,
                  void (*compress_blocks)(uint32_t*, const unsigned char*, size_t))
{
    update_many(ctx, data, len, [compress_blocks](Context* c, const unsigned char* blocks, size_t count) {
        compress_blocks(c->state, blocks, count);
    });
}

// Completes the message (a 1 bit, zeros, the 64-bit bit count in the given byte
// order) and writes the state words in that order into out.
template <typename Context, typename Compress, size_t StateWords>
void finish(Context* ctx, unsigned char* out, ByteOrder order, Compress compress)
{
    // Length in bits, taken before the padding changes the byte count.
    uint32_t bits_low = ctx->total[0] << 3;
    uint32_t bits_high = ctx->total[1] << 3 | ctx->total[0] >> 29;

    uint32_t used = ctx->total[0] & 63;
    ctx->buffer[used++] = 0x80;
    if (used > 56) {
        memset(ctx->buffer + used, 0, 64 - used);
        compress(ctx, ctx->buffer);
        used = 0;
    }
    memset(ctx->buffer + used, 0, 56 - used);
    if (order == ByteOrder::Big) {
        store32(ctx->buffer + 56, bits_high, order);
        store32(ctx->buffer + 60, bits_low, order);
    } else {
        store32(ctx->buffer + 56, bits_low, order);
        store32(ctx->buffer + 60, bits_high, order);
    }
    compress(ctx, ctx->buffer);

    for (size_t i = 0; i < StateWords; i++)
        store32(out + 4 * i, ctx->state[i], order);
}

} // namespace digest_block
