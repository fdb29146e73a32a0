// Shared picture pools: one libavutil buffer pool per plane and picture layout,
// found through a process-wide list and kept alive by the decoders holding it.
#include "media/decode/shared_frame_pool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// libavcodec's own padding past each plane: 16 bytes for the vector readers plus
// the largest stride alignment, less one.
constexpr size_t PLANE_TAIL_BYTES = 16 + 64 - 1;

// The key by which decoders share a pool. Line and plane sizes belong to it because codecs may
// align the same picture size differently.
struct Layout {
    int format = -1;
    int width = 0;
    int height = 0;
    int linesize[4] = {};
    size_t size[4] = {};
    bool operator==(const Layout& o) const
    {
        // The arrays are compared one by one, since a memcmp of the whole struct would also read
        // padding bytes.
        return format == o.format && width == o.width && height == o.height &&
               memcmp(linesize, o.linesize, sizeof(linesize)) == 0 && memcmp(size, o.size, sizeof(size)) == 0;
    }
};

// The layout libavcodec's default allocator gives this frame in this context: the
// size aligned for the codec, line sizes widened until every plane's line is aligned.
bool layout_for(AVCodecContext* ctx, const AVFrame* frame, Layout* out)
{
    // w and h are working copies that grow with alignment; the frame's own size goes into the key.
    int w = frame->width;
    int h = frame->height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(ctx, &w, &h, align);
    int linesize[4] = {};
    for (int tries = 0;; ++tries) {
        // Giving up after a bounded number of widenings makes the caller fall back to libavcodec's
        // allocator.
        if (tries > 16 || av_image_fill_linesizes(linesize, static_cast<AVPixelFormat>(frame->format), w) < 0)
            return false;
        bool unaligned = false;
        for (int i = 0; i < 4; ++i)
            if (align[i] > 0 && linesize[i] % align[i] != 0)
                unaligned = true;
        if (!unaligned)
            break;
        // Example for 4:2:0 with 32-byte alignment on each plane: 1928 grows to 1936, 1952 and
        // 1984. At 1952 luma fits but chroma, 976, does not; at 1984 chroma is 992 and both fit.
        w += w & ~(w - 1); // the lowest set bit: a rounder width next time
    }
    ptrdiff_t strides[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, static_cast<AVPixelFormat>(frame->format), h, strides) < 0)
        return false;
    out->format = frame->format;
    out->width = frame->width;
    out->height = frame->height;
    for (int i = 0; i < 4; ++i) {
        out->linesize[i] = linesize[i];
        out->size[i] = sizes[i];
    }
    return true;
}

// Sum of the m_pictures counters of the existing pools.
std::atomic<long long> g_pictures{0};

} // namespace

// Owns one buffer pool per plane for a fixed layout. Decoders hold it through shared_ptr and may
// call fill at the same time: the members fill reads do not change after init, and
// av_buffer_pool_get is thread-safe.
class SharedFramePool {
public:
    explicit SharedFramePool(const Layout& layout) : m_layout(layout) {}
    ~SharedFramePool()
    {
        // Buffers still out go back to nothing: each pool ends with its last buffer.
        for (AVBufferPool*& pool : m_pools)
            av_buffer_pool_uninit(&pool);
        // The pool's whole share is subtracted at once, even if some of its buffers are still in
        // use.
        g_pictures.fetch_sub(m_pictures.load());
    }
    SharedFramePool(const SharedFramePool&) = delete;
    SharedFramePool& operator=(const SharedFramePool&) = delete;

    bool init()
    {
        for (int i = 0; i < 4; ++i) {
            if (m_layout.size[i] == 0)
                continue;
            // The raw this is passed only to the allocator, which runs inside fill, so it is not
            // used after destruction. Counting plane 0 alone makes one picture count once however
            // many planes it has.
            m_pools[i] = av_buffer_pool_init2(m_layout.size[i] + PLANE_TAIL_BYTES, this, i == 0 ? alloc_counted : alloc,
                                              nullptr);
            // Pools already created are released by the destructor.
            if (m_pools[i] == nullptr)
                return false;
        }
        return true;
    }
    const Layout& layout() const { return m_layout; }

    // Takes one buffer per plane, up to the first plane without a pool. If one cannot be had,
    // those already taken go back, so the frame holds no partial set.
    int fill(AVFrame* frame)
    {
        int plane = 0;
        for (; plane < 4 && m_pools[plane] != nullptr; ++plane) {
            frame->buf[plane] = av_buffer_pool_get(m_pools[plane]);
            if (frame->buf[plane] == nullptr) {
                for (int i = 0; i < plane; ++i)
                    av_buffer_unref(&frame->buf[i]);
                return AVERROR(ENOMEM);
            }
            frame->data[plane] = frame->buf[plane]->data;
            frame->linesize[plane] = m_layout.linesize[plane];
        }
        for (; plane < AV_NUM_DATA_POINTERS; ++plane) {
            frame->data[plane] = nullptr;
            frame->linesize[plane] = 0;
        }
        // Video planes fit in data, so extended_data just points to it.
        frame->extended_data = frame->data;
        return 0;
    }

private:
    // New pictures are zeroed, as libavcodec's are; the first plane counts them.
    static AVBufferRef* alloc(void*, size_t size) { return av_buffer_allocz(size); }
    // Runs only when the pool has no idle buffer to reuse, so the count follows peak demand, not
    // the number of frames decoded.
    static AVBufferRef* alloc_counted(void* opaque, size_t size)
    {
        AVBufferRef* buffer = av_buffer_allocz(size);
        if (buffer != nullptr) {
            static_cast<SharedFramePool*>(opaque)->m_pictures.fetch_add(1);
            g_pictures.fetch_add(1);
        }
        return buffer;
    }

    const Layout m_layout;
    AVBufferPool* m_pools[4] = {};
    std::atomic<long long> m_pictures{0};
};

namespace {

// Held across both search and creation, so two decoders asking for the same new layout get one
// pool.
std::mutex g_mutex;
// Weak entries let a pool die with its last decoder.
std::vector<std::weak_ptr<SharedFramePool>> g_list; // guarded by g_mutex

std::shared_ptr<SharedFramePool> pool_for(const Layout& layout)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<SharedFramePool> found;
    for (auto it = g_list.begin(); it != g_list.end();) {
        // If the last holder lets go meanwhile, the pool is destroyed here under g_mutex; its
        // destructor must therefore never take that mutex.
        std::shared_ptr<SharedFramePool> pool = it->lock();
        if (pool == nullptr) {
            it = g_list.erase(it);
            continue;
        }
        // The loop continues after a match so that expired entries further on are erased too.
        if (pool->layout() == layout)
            found = pool;
        ++it;
    }
    if (found != nullptr)
        return found;
    auto pool = std::make_shared<SharedFramePool>(layout);
    if (!pool->init())
        return nullptr;
    // Listed only after init succeeded, so other decoders cannot find a half-built pool.
    g_list.push_back(pool);
    return pool;
}

bool takes_shared(const AVCodecContext* ctx, const AVFrame* frame)
{
    // DR1 marks codecs that accept buffers from outside; a context with hw_frames_ctx gets its
    // surfaces from the hardware.
    if (ctx->codec == nullptr || !(ctx->codec->capabilities & AV_CODEC_CAP_DR1) || ctx->hw_frames_ctx != nullptr ||
        ctx->codec_type != AVMEDIA_TYPE_VIDEO || frame->width < 1 || frame->height < 1)
        return false;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Hardware surfaces and palettes (whose second plane libavcodec fills itself).
    return desc != nullptr && !(desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL));
}

} // namespace

int shared_frame_get_buffer(AVCodecContext* ctx, AVFrame* frame, int flags, std::shared_ptr<SharedFramePool>* held)
{
    if (ctx == nullptr || frame == nullptr || held == nullptr || !takes_shared(ctx, frame))
        return avcodec_default_get_buffer2(ctx, frame, flags);
    Layout layout;
    if (!layout_for(ctx, frame, &layout))
        return avcodec_default_get_buffer2(ctx, frame, flags);
    // While the layout stays the same, no global lock is needed. *held itself is not protected
    // here, so the caller must serialise access to it.
    if (*held == nullptr || !((*held)->layout() == layout)) {
        std::shared_ptr<SharedFramePool> pool = pool_for(layout);
        if (pool == nullptr)
            return AVERROR(ENOMEM);
        *held = std::move(pool);
    }
    return (*held)->fill(frame);
}

int shared_frame_pool_count()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int alive = 0;
    // Expired entries stay listed until the next pool_for, so they are skipped here.
    for (const auto& weak : g_list)
        if (!weak.expired())
            alive++;
    return alive;
}

long long shared_frame_pool_pictures()
{
    // Includes idle pictures waiting in a pool for reuse.
    return g_pictures.load();
}
