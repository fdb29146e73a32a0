// Aligned, padded scaler destinations and the RGB conversion of decoded frames.
#include "media/player/picture_buffer.h"

#include "media/codec/video_size.h"

#include <mutex>
#include <new>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// The blocks are ours alone (FFmpeg only writes into them), so they come from the
// C++ allocator rather than av_malloc: a sanitizer then sees their free, which inside
// FFmpeg it does not, and orders the next use of the same address.
uint8_t* new_block(size_t bytes)
{
    // The nothrow form gives nullptr when memory is short, which callers test for. Memory from the
    // aligned operator new must go back through the aligned operator delete with the same
    // alignment, so free these blocks with delete_block.
    return static_cast<uint8_t*>(::operator new(bytes, std::align_val_t(PICTURE_LINE_ALIGN), std::nothrow));
}

void delete_block(uint8_t* block)
{
    ::operator delete(block, std::align_val_t(PICTURE_LINE_ALIGN));
}

} // namespace

// Keeps free blocks of one size, m_bytes, behind a mutex. Lent blocks are not listed here: each
// travels in a PooledBlock whose shared_ptr keeps the pool alive, so the destructor runs after the
// last loan has ended and has just the free list to release.
class PicturePool {
public:
    explicit PicturePool(int capacity) : m_capacity(capacity) {}
    ~PicturePool()
    {
        for (uint8_t* block : m_free)
            delete_block(block);
    }
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // A block of bytes, or nullptr when memory is short.
    uint8_t* get(size_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A change of size empties the free list at once. Blocks of the old size still on loan
            // are caught later, when put sees that their size no longer matches.
            if (bytes != m_bytes) {
                drop_locked();
                m_bytes = bytes;
            }
            if (!m_free.empty()) {
                // A reused block still holds its former picture, so the borrower must write every
                // visible pixel.
                uint8_t* block = m_free.back();
                m_free.pop_back();
                return block;
            }
        }
        // Allocating after the lock is released keeps other threads from waiting on the allocator.
        return new_block(bytes);
    }
    void put(uint8_t* block, size_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // With a capacity of 0 this test fails for every block, and each one returned is
            // freed.
            if (bytes == m_bytes && static_cast<int>(m_free.size()) < m_capacity) {
                m_free.push_back(block);
                return;
            }
        }
        delete_block(block);
    }
    int free_blocks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_free.size());
    }

private:
    // The caller must hold m_mutex already; locking it again here would be undefined, as
    // std::mutex is not recursive.
    void drop_locked()
    {
        for (uint8_t* block : m_free)
            delete_block(block);
        m_free.clear();
    }

    std::mutex m_mutex;
    const int m_capacity;
    size_t m_bytes = 0;
    std::vector<uint8_t*> m_free;
};

namespace {

void free_block(void* block)
{
    delete_block(static_cast<uint8_t*>(block));
}

// What an image's clean-up needs to end a loan. The size is the one at lending time, as the pool
// may have moved to another since.
struct PooledBlock {
    std::shared_ptr<PicturePool> pool;
    uint8_t* block;
    size_t bytes;
};

void return_block(void* info)
{
    auto* lent = static_cast<PooledBlock*>(info);
    // The block goes back before the record is deleted: deleting may drop the last reference to
    // the pool, whose destructor then frees this block with the others.
    lent->pool->put(lent->block, lent->bytes);
    delete lent;
}

} // namespace

std::shared_ptr<PicturePool> picture_pool_create(int capacity)
{
    return std::make_shared<PicturePool>(capacity < 0 ? 0 : capacity);
}

QImage picture_pool_image(const std::shared_ptr<PicturePool>& pool, int width, int height)
{
    if (!pool)
        return picture_rgb32_image(width, height);
    size_t bytes = picture_rgb32_bytes(width, height);
    if (bytes == 0)
        return QImage();
    uint8_t* block = pool->get(bytes);
    if (block == nullptr)
        return QImage();
    auto* lent = new (std::nothrow) PooledBlock{pool, block, bytes};
    if (lent == nullptr) {
        pool->put(block, bytes);
        return QImage();
    }
    QImage image(block, width, height, picture_rgb32_stride(width), QImage::Format_RGB32, return_block, lent);
    // A null image has not taken over the block and will not call return_block, so both the block
    // and the record are given up here.
    if (image.isNull()) {
        pool->put(block, bytes);
        delete lent;
    }
    return image;
}

int picture_pool_free_blocks(const std::shared_ptr<PicturePool>& pool)
{
    return pool ? pool->free_blocks() : 0;
}

int picture_rgb32_stride(int width)
{
    if (width < 1 || width > VIDEO_PICTURE_SIDE_MAX)
        return 0;
    // Rounds up to whole 64-byte steps: 100 pixels need 400 bytes, and 463 / 64 = 7 steps give
    // 448. A width of 16 is exactly 64 and stays so.
    return (width * 4 + PICTURE_LINE_ALIGN - 1) / PICTURE_LINE_ALIGN * PICTURE_LINE_ALIGN;
}

size_t picture_rgb32_bytes(int width, int height)
{
    int stride = picture_rgb32_stride(width);
    if (stride == 0 || height < 1 || height > VIDEO_PICTURE_SIDE_MAX)
        return 0;
    // The product is formed in size_t, not int. For 1920 × 1080 it is 7680 × 1080 + 256 = 8294656
    // bytes.
    return static_cast<size_t>(stride) * static_cast<size_t>(height) + PICTURE_TAIL_PADDING;
}

QImage picture_rgb32_image(int width, int height)
{
    size_t bytes = picture_rgb32_bytes(width, height);
    if (bytes == 0)
        return QImage();
    uint8_t* block = new_block(bytes);
    if (block == nullptr)
        return QImage();
    QImage image(block, width, height, picture_rgb32_stride(width), QImage::Format_RGB32, free_block, block);
    if (image.isNull())
        delete_block(block);
    return image;
}

int picture_colour_matrix(int av_colorspace, int height)
{
    switch (av_colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    // An unlisted or unspecified colour space is judged by height: 1080 lines give BT.709, 480
    // lines BT.601. Callers pass the source's height, so the tile's size does not alter the
    // colours.
    default: return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

int picture_scale_rgb32(SwsContext** scaler, const AVFrame& frame, int width, int height, uint8_t* dst, int stride)
{
    if (scaler == nullptr || dst == nullptr || frame.data[0] == nullptr || frame.hw_frames_ctx != nullptr)
        return 0;
    if (!video_picture_size_ok(frame.width, frame.height) || !video_picture_size_ok(width, height))
        return 0;
    if (stride < picture_rgb32_stride(width) || stride % PICTURE_LINE_ALIGN != 0 ||
        reinterpret_cast<uintptr_t>(dst) % PICTURE_LINE_ALIGN != 0)
        return 0;
    enum AVPixelFormat format = static_cast<enum AVPixelFormat>(frame.format);
    if (sws_isSupportedInput(format) <= 0)
        return 0;
    // Reducing for a tile averages the source pixels each destination pixel covers:
    // no aliasing, at about half the cost of bilinear.
    int filter = width < frame.width || height < frame.height ? SWS_AREA : SWS_BILINEAR;
    *scaler = sws_getCachedContext(*scaler, frame.width, frame.height, format, width, height, AV_PIX_FMT_BGRA,
                                   filter, nullptr, nullptr, nullptr);
    // The old context may have been freed inside sws_getCachedContext, which is why its result
    // replaces *scaler even when it is null.
    if (*scaler == nullptr)
        return 0;
    // Set on every call, because the cached context is matched on sizes, formats and filter alone,
    // and two such frames may still differ in matrix or range.
    const int* coefficients = sws_getCoefficients(picture_colour_matrix(frame.colorspace, frame.height));
    int full_range_in = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (sws_setColorspaceDetails(*scaler, coefficients, full_range_in, coefficients, 1, 0, 1 << 16, 1 << 16) < 0)
        return 0;
    // BGRA is packed into a single plane, so the other three entries stay empty.
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    int lines = sws_scale(*scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    return lines == height ? 1 : 0;
}
