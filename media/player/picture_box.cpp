// Box reduction of 4:2:0 pictures by 2, 4 or 8. The loops are written for the
// compiler's vectoriser: whole lines are summed vertically into 16-bit sums, then
// neighbouring sums are added and rounded.
#include "media/player/picture_box.h"

#include "media/player/vector_clones.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool yuv420_8bit(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// One plane of width × height (multiples of Factor) into width/Factor × height/Factor.
// Sums of up to 8 × 8 samples of 255 fit in 16 bits.
template <int Factor>
__attribute__((always_inline)) inline void box_plane(const uint8_t* src, ptrdiff_t src_stride, int width,
                                                     int height, uint8_t* dst, ptrdiff_t dst_stride,
                                                     uint16_t* __restrict sums)
{
    constexpr int shift = Factor == 2 ? 2 : (Factor == 4 ? 4 : 6);
    constexpr unsigned round = 1u << (shift - 1);
    const int out_width = width / Factor;
    const int out_height = height / Factor;
    for (int y = 0; y < out_height; ++y) {
        const uint8_t* __restrict first = src + static_cast<ptrdiff_t>(y) * Factor * src_stride;
        for (int x = 0; x < width; ++x)
            sums[x] = first[x];
        for (int r = 1; r < Factor; ++r) {
            const uint8_t* __restrict line = first + r * src_stride;
            for (int x = 0; x < width; ++x)
                sums[x] = static_cast<uint16_t>(sums[x] + line[x]);
        }
        uint8_t* __restrict out = dst + static_cast<ptrdiff_t>(y) * dst_stride;
        for (int x = 0; x < out_width; ++x) {
            unsigned sum = 0;
            for (int c = 0; c < Factor; ++c)
                sum += sums[x * Factor + c];
            out[x] = static_cast<uint8_t>((sum + round) >> shift);
        }
    }
}

// Also built for AVX2 (about twice as fast as the SSE2 baseline).
VX_CLONES void box_plane(int factor, const uint8_t* src, ptrdiff_t src_stride, int width, int height, uint8_t* dst,
               ptrdiff_t dst_stride, uint16_t* sums)
{
    switch (factor) {
    case 2: box_plane<2>(src, src_stride, width, height, dst, dst_stride, sums); break;
    case 4: box_plane<4>(src, src_stride, width, height, dst, dst_stride, sums); break;
    default: box_plane<8>(src, src_stride, width, height, dst, dst_stride, sums); break;
    }
}

} // namespace

int picture_box_factor(int src_width, int src_height, int av_pix_fmt, int width, int height)
{
    if (!yuv420_8bit(av_pix_fmt) || width < 1 || height < 1)
        return 1;
    int chosen = 1;
    for (int factor = 2; factor <= 8; factor *= 2) {
        if (src_width % (2 * factor) != 0 || src_height % (2 * factor) != 0)
            break;
        const int boxed_width = src_width / factor;
        const int boxed_height = src_height / factor;
        if (boxed_width == width && boxed_height == height)
            return factor; // the box step alone gives the target
        // A remaining reduction of less than half would filter the averaged picture
        // a second time at nearly its own size, which blurs it visibly.
        if (boxed_width < 2 * width || boxed_height < 2 * height)
            break;
        chosen = factor;
    }
    return chosen;
}

int picture_box_reduce(const AVFrame& src, int factor, AVFrame* dst)
{
    if (dst == nullptr || (factor != 2 && factor != 4 && factor != 8) || !yuv420_8bit(src.format) ||
        dst->format != src.format || src.width < 2 * factor || src.height < 2 * factor ||
        src.width % (2 * factor) != 0 || src.height % (2 * factor) != 0 || dst->width != src.width / factor ||
        dst->height != src.height / factor)
        return 0;
    for (int plane = 0; plane < 3; ++plane)
        if (src.data[plane] == nullptr || dst->data[plane] == nullptr)
            return 0;
    // One line of sums serves every plane (the luma line is the longest).
    thread_local std::vector<uint16_t> sums;
    if (sums.size() < static_cast<size_t>(src.width))
        sums.resize(static_cast<size_t>(src.width));
    box_plane(factor, src.data[0], src.linesize[0], src.width, src.height, dst->data[0], dst->linesize[0],
              sums.data());
    for (int plane = 1; plane < 3; ++plane)
        box_plane(factor, src.data[plane], src.linesize[plane], src.width / 2, src.height / 2, dst->data[plane],
                  dst->linesize[plane], sums.data());
    return 1;
}
