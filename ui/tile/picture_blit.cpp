// Row copies and black fills of a tile's picture into a raster image.
#include "ui/tile/picture_blit.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kOpaqueBlack = 0xff000000u;

// A row of pixels copied with vector moves whose stores go straight to memory
// (non-temporal): the window's image is written once a frame and read next by
// the display's flush, so loading its lines into the cache first (what an
// ordinary store does) would only add a read of every line and push the tiles'
// pictures out. Every tile copies every row of every frame; with the stores
// streamed, the copy of a wall costs about a quarter less than the C library's.
// The stores are weakly ordered: the blit ends with a fence (streamFence).
void copyPixelsSse2(uint32_t* to, const uint32_t* from, int count)
{
    int i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0; ++i)
        to[i] = from[i];
    for (; i + 4 <= count; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    for (; i < count; ++i)
        to[i] = from[i];
}

__attribute__((target("avx2"))) void copyPixelsAvx2(uint32_t* to, const uint32_t* from, int count)
{
    int i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 31) != 0; ++i)
        to[i] = from[i];
    for (; i + 8 <= count; i += 8)
        _mm256_stream_si256(
            reinterpret_cast<__m256i*>(to + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
    for (; i < count; ++i)
        to[i] = from[i];
}

using CopyPixels = void (*)(uint32_t*, const uint32_t*, int);

CopyPixels pixelCopy()
{
    static const CopyPixels copy = __builtin_cpu_supports("avx2") ? copyPixelsAvx2 : copyPixelsSse2;
    return copy;
}

// Orders the streamed stores before whatever follows (the flush, another thread).
void streamFence()
{
    _mm_sfence();
}

bool plainCopyAllowed(const QImage& device, const QImage& picture, const QRect& target)
{
    if (picture.isNull() || device.isNull() || picture.format() != QImage::Format_RGB32)
        return false;
    // An opaque RGB32 pixel is the same 32-bit value in these formats.
    const QImage::Format f = device.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32)
        return false;
    if (device.devicePixelRatio() != 1.0 || picture.devicePixelRatio() != 1.0)
        return false;
    // Writing into an image that shares its pixels would change the other one too.
    return picture.size() == target.size() && device.isDetached();
}

void fillBlack(uint32_t* row, int from, int to)
{
    if (to > from)
        std::fill(row + from, row + to, kOpaqueBlack);
}

} // namespace

bool blitTilePicture(QImage& device, QPoint origin, const QRegion& region, const QImage& picture, const QRect& target)
{
    if (!plainCopyAllowed(device, picture, target))
        return false;
    // The pixels are written through the image's own buffer: it is not shared
    // (checked above), so this is the copy a painter on it would write into.
    auto* base = const_cast<uchar*>(device.constBits());
    const qsizetype deviceLine = device.bytesPerLine();
    const CopyPixels copyPixels = pixelCopy();
    const uchar* pictureRows = picture.constBits();
    const qsizetype pictureLine = picture.bytesPerLine();
    const QRect deviceArea = device.rect().translated(-origin); // in surface coordinates
    for (const QRect& asked : region) {
        const QRect area = asked & deviceArea;
        if (area.isEmpty())
            continue;
        // Columns [left, right) and rows [top, bottom) of the area: bars around
        // the picture's columns [pictureLeft, pictureRight) and rows
        // [pictureTop, pictureBottom).
        const int left = area.left();
        const int right = area.right() + 1;
        const int top = area.top();
        const int bottom = area.bottom() + 1;
        const int pictureLeft = std::clamp(target.left(), left, right);
        const int pictureRight = std::clamp(target.right() + 1, left, right);
        const bool pictureColumns = pictureLeft < pictureRight;
        const int pictureTop = pictureColumns ? std::clamp(target.top(), top, bottom) : bottom;
        const int pictureBottom = pictureColumns ? std::clamp(target.bottom() + 1, top, bottom) : bottom;
        auto rowAt = [&](int y) { return reinterpret_cast<uint32_t*>(base + (y + origin.y()) * deviceLine) + origin.x(); };
        for (int y = top; y < pictureTop; ++y)
            fillBlack(rowAt(y), left, right);
        for (int y = pictureTop; y < pictureBottom; ++y) {
            uint32_t* row = rowAt(y);
            const auto* source = reinterpret_cast<const uint32_t*>(pictureRows + (y - target.top()) * pictureLine);
            fillBlack(row, left, pictureLeft);
            copyPixels(row + pictureLeft, source + (pictureLeft - target.left()), pictureRight - pictureLeft);
            fillBlack(row, pictureRight, right);
        }
        for (int y = pictureBottom; y < bottom; ++y)
            fillBlack(rowAt(y), left, right);
    }
    streamFence();
    return true;
}
