// One-pass area reduction and conversion of 4:2:0 pictures to 32-bit RGB.
//
// Horizontal: 8 outputs at a time from 16 source bytes; two byte shuffles lay the
// outputs' taps out in pairs and two multiply-adds of unsigned bytes by signed 7-bit
// weights (summing to 128) give 8 sums of value × 128 in 16 bits. Vertical: up to
// four such lines, weighted in 12 bits, give the output line in 8 bits. Conversion:
// 16.16 fixed point with libswscale's coefficients for the colour matrix.
#include "media/player/picture_area_rgb.h"

#include "media/player/vector_clones.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#define VX_AREA_SSSE3 1
#endif

namespace {

constexpr int kMaxTaps = 4;
constexpr int kGroup = 8;          // outputs per horizontal step
constexpr int kSpan = 16;          // source bytes one step reads
constexpr int kHorizontalOne = 128;
constexpr int kVerticalBits = 12;
constexpr int kRing = kMaxTaps;    // filtered source lines kept

std::atomic<bool> g_portableOnly{false};

// One output's source taps: first index and weights in units of one/total.
struct Taps {
    int first = 0;
    std::array<int, kMaxTaps> weight{};
};

// Area weights of src samples into dst samples, centres aligned: output i covers
// [i·r, (i+1)·r) with r = src/dst, each source sample its overlap. Empty when an
// output needs more than kMaxTaps taps or a weight would not fit below `limit`.
std::vector<Taps> area_taps(int src, int dst, int total, int limit)
{
    std::vector<Taps> taps(static_cast<size_t>(dst));
    const double r = static_cast<double>(src) / dst;
    for (int i = 0; i < dst; ++i) {
        const double a = i * r;
        const double b = std::min<double>(src, (i + 1) * r);
        const int first = static_cast<int>(std::floor(a));
        const int last = std::min(src - 1, static_cast<int>(std::ceil(b)) - 1);
        if (last - first + 1 > kMaxTaps)
            return {};
        Taps& t = taps[static_cast<size_t>(i)];
        t.first = first;
        int sum = 0, largest = 0;
        for (int k = first; k <= last; ++k) {
            const double overlap = std::min<double>(b, k + 1) - std::max<double>(a, k);
            const int w = static_cast<int>(std::lround(overlap / (b - a) * total));
            t.weight[static_cast<size_t>(k - first)] = w;
            sum += w;
            if (w > t.weight[static_cast<size_t>(largest)])
                largest = k - first;
        }
        t.weight[static_cast<size_t>(largest)] += total - sum; // the rounding's rest
        for (int w : t.weight)
            if (w < 0 || w > limit)
                return {};
    }
    return taps;
}

// The horizontal step of 8 outputs: where its 16 bytes start, the byte shuffles that
// put taps 0, 1 and taps 2, 3 of each output side by side, and their weights.
struct alignas(16) Group {
    int8_t shuffle01[kSpan];
    int8_t shuffle23[kSpan];
    int8_t weight01[kSpan];
    int8_t weight23[kSpan];
    int base;
};

// Horizontal filter of one plane: groups for dst outputs from src samples; empty
// when some group's taps do not fit its 16 bytes.
std::vector<Group> horizontal_groups(int src, int dst)
{
    const std::vector<Taps> taps = area_taps(src, dst, kHorizontalOne, 127);
    if (taps.empty())
        return {};
    std::vector<Group> groups(static_cast<size_t>((dst + kGroup - 1) / kGroup));
    for (size_t g = 0; g < groups.size(); ++g) {
        Group& group = groups[g];
        memset(&group, 0, sizeof group);
        group.base = taps[g * kGroup].first;
        for (int j = 0; j < kGroup; ++j) {
            const size_t o = g * kGroup + static_cast<size_t>(j);
            if (o >= taps.size())
                break;
            for (int t = 0; t < kMaxTaps; ++t) {
                const int w = taps[o].weight[static_cast<size_t>(t)];
                if (w == 0)
                    continue;
                const int rel = taps[o].first + t - group.base;
                if (rel >= kSpan)
                    return {};
                int8_t* shuffle = t < 2 ? group.shuffle01 : group.shuffle23;
                int8_t* weight = t < 2 ? group.weight01 : group.weight23;
                shuffle[2 * j + (t & 1)] = static_cast<int8_t>(rel);
                weight[2 * j + (t & 1)] = static_cast<int8_t>(w);
            }
        }
    }
    return groups;
}

// 16 bytes of line from base; past the line's end, zeros (never read).
inline const uint8_t* step_source(const uint8_t* line, int width, int base, uint8_t* tail)
{
    if (base + kSpan <= width)
        return line + base;
    memset(tail, 0, kSpan);
    memcpy(tail, line + base, static_cast<size_t>(width - base));
    return tail;
}

void horizontal_portable(const uint8_t* line, int width, const std::vector<Group>& groups, int16_t* out)
{
    alignas(16) uint8_t tail[kSpan];
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        const uint8_t* s = step_source(line, width, group.base, tail);
        for (int j = 0; j < kGroup; ++j) {
            const int a = s[group.shuffle01[2 * j]] * group.weight01[2 * j] +
                          s[group.shuffle01[2 * j + 1]] * group.weight01[2 * j + 1];
            const int b = s[group.shuffle23[2 * j]] * group.weight23[2 * j] +
                          s[group.shuffle23[2 * j + 1]] * group.weight23[2 * j + 1];
            out[g * kGroup + static_cast<size_t>(j)] = static_cast<int16_t>(a + b);
        }
    }
}

#ifdef VX_AREA_SSSE3
__attribute__((target("ssse3"))) void horizontal_ssse3(const uint8_t* line, int width,
                                                          const std::vector<Group>& groups, int16_t* out)
{
    alignas(16) uint8_t tail[kSpan];
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step_source(line, width, group.base, tail)));
        const __m128i taps01 = _mm_shuffle_epi8(s, _mm_load_si128(reinterpret_cast<const __m128i*>(group.shuffle01)));
        const __m128i taps23 = _mm_shuffle_epi8(s, _mm_load_si128(reinterpret_cast<const __m128i*>(group.shuffle23)));
        const __m128i sum01 = _mm_maddubs_epi16(taps01, _mm_load_si128(reinterpret_cast<const __m128i*>(group.weight01)));
        const __m128i sum23 = _mm_maddubs_epi16(taps23, _mm_load_si128(reinterpret_cast<const __m128i*>(group.weight23)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g * kGroup), _mm_add_epi16(sum01, sum23));
    }
}
#endif

using HorizontalFn = void (*)(const uint8_t*, int, const std::vector<Group>&, int16_t*);

HorizontalFn horizontal_fn()
{
#ifdef VX_AREA_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && !g_portableOnly.load(std::memory_order_relaxed))
        return horizontal_ssse3;
#endif
    return horizontal_portable;
}

// Up to four filtered lines (value × 128), weighted in 12 bits, into 8-bit samples.
VX_CLONES void vertical_line(const int16_t* const* lines, const int* weights, int taps, int width, uint8_t* out)
{
    constexpr int shift = 7 + kVerticalBits;
    const int16_t* l0 = lines[0];
    const int16_t* l1 = lines[taps > 1 ? 1 : 0];
    const int16_t* l2 = lines[taps > 2 ? 2 : 0];
    const int16_t* l3 = lines[taps > 3 ? 3 : 0];
    const int w0 = weights[0], w1 = taps > 1 ? weights[1] : 0, w2 = taps > 2 ? weights[2] : 0,
              w3 = taps > 3 ? weights[3] : 0;
    for (int x = 0; x < width; ++x) {
        const int v = (l0[x] * w0 + l1[x] * w1 + l2[x] * w2 + l3[x] * w3 + (1 << (shift - 1))) >> shift;
        out[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

struct Colour {
    int cy, oy, crv, cbu, cgu, cgv; // 16.16
};

inline uint32_t rgb_pixel(int yy, int rv, int guv, int bu)
{
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return clamp((yy + bu) >> 16) | clamp((yy - guv) >> 16) << 8 | clamp((yy + rv) >> 16) << 16 | 0xff000000u;
}

// One line: Y at full width, U and V at half width, each chroma sample repeated
// over two pixels.
VX_CLONES void convert_line(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, const Colour& c,
                            uint32_t* out)
{
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const int cu = u[i] - 128, cv = v[i] - 128;
        const int rv = c.crv * cv, guv = c.cgu * cu + c.cgv * cv, bu = c.cbu * cu;
        const int y0 = c.cy * (y[2 * i] - c.oy) + (1 << 15);
        const int y1 = c.cy * (y[2 * i + 1] - c.oy) + (1 << 15);
        out[2 * i] = rgb_pixel(y0, rv, guv, bu);
        out[2 * i + 1] = rgb_pixel(y1, rv, guv, bu);
    }
    if (width % 2 != 0) {
        const int cu = u[pairs] - 128, cv = v[pairs] - 128;
        out[width - 1] = rgb_pixel(c.cy * (y[width - 1] - c.oy) + (1 << 15), c.crv * cv,
                                   c.cgu * cu + c.cgv * cv, c.cbu * cu);
    }
}

Colour colour_for(int matrix, bool full_range)
{
    const int* k = sws_getCoefficients(matrix); // crv, cbu, cgu, cgv for 16-235 luma
    Colour c{};
    c.crv = k[0];
    c.cbu = k[1];
    c.cgu = k[2];
    c.cgv = k[3];
    if (full_range) {
        c.cy = 1 << 16;
        c.oy = 0;
        c.crv = static_cast<int>(int64_t(c.crv) * 224 / 255);
        c.cbu = static_cast<int>(int64_t(c.cbu) * 224 / 255);
        c.cgu = static_cast<int>(int64_t(c.cgu) * 224 / 255);
        c.cgv = static_cast<int>(int64_t(c.cgv) * 224 / 255);
    } else {
        c.cy = static_cast<int>((int64_t(1) << 16) * 255 / 219);
        c.oy = 16;
    }
    return c;
}

// One plane's filters and the ring of its horizontally filtered source lines.
struct Plane {
    int src_width = 0, src_height = 0, width = 0, height = 0;
    std::vector<Group> groups;
    std::vector<Taps> rows;
    std::vector<int16_t> ring; // kRing lines of groups × 8
    int filtered = 0;          // source lines filtered so far in this picture
    std::vector<uint8_t> out;  // the current output line

    bool init(int sw, int sh, int w, int h)
    {
        src_width = sw;
        src_height = sh;
        width = w;
        height = h;
        groups = horizontal_groups(sw, w);
        rows = area_taps(sh, h, 1 << kVerticalBits, 1 << kVerticalBits);
        if (groups.empty() || rows.empty())
            return false;
        ring.assign(static_cast<size_t>(kRing) * groups.size() * kGroup, 0);
        out.assign(static_cast<size_t>(w), 0);
        return true;
    }
    int16_t* ringLine(int source_line) { return ring.data() + (source_line % kRing) * groups.size() * kGroup; }

    // The output line at row, filtering the source lines it needs first.
    void line(const uint8_t* data, ptrdiff_t stride, int row, HorizontalFn horizontal)
    {
        const Taps& taps = rows[static_cast<size_t>(row)];
        int count = 0;
        for (int t = 0; t < kMaxTaps; ++t)
            if (taps.weight[static_cast<size_t>(t)] != 0)
                count = t + 1;
        const int last = std::min(src_height - 1, taps.first + std::max(count, 1) - 1);
        filtered = std::max(filtered, taps.first);
        for (; filtered <= last; ++filtered)
            horizontal(data + filtered * stride, src_width, groups, ringLine(filtered));
        const int16_t* lines[kMaxTaps];
        int weights[kMaxTaps];
        for (int t = 0; t < kMaxTaps; ++t) {
            lines[t] = ringLine(std::min(taps.first + t, src_height - 1));
            weights[t] = taps.weight[static_cast<size_t>(t)];
        }
        vertical_line(lines, weights, std::max(count, 1), width, out.data());
    }
};

} // namespace

struct PictureAreaRgb::Impl {
    int src_width = 0, src_height = 0, format = -1, width = 0, height = 0;
    Colour colour{};
    Plane luma, chroma[2];
};

PictureAreaRgb::PictureAreaRgb(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
PictureAreaRgb::~PictureAreaRgb() = default;

void PictureAreaRgb::setPortableOnly(bool portable)
{
    g_portableOnly = portable;
}

std::unique_ptr<PictureAreaRgb> PictureAreaRgb::plan(int src_width, int src_height, int av_pix_fmt, int width,
                                                     int height, int colour_matrix, bool full_range)
{
    if (av_pix_fmt != AV_PIX_FMT_YUV420P && av_pix_fmt != AV_PIX_FMT_YUVJ420P)
        return nullptr;
    // Reductions of a third or more only: nearer the source size the sharp colour
    // edges drift from libswscale's one-step conversion, as the reduction in YUV's do.
    if (width < 2 || height < 2 || width * 4 > src_width * 3 || height * 4 > src_height * 3)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->src_width = src_width;
    impl->src_height = src_height;
    impl->format = av_pix_fmt;
    impl->width = width;
    impl->height = height;
    impl->colour = colour_for(colour_matrix, full_range);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    const int scw = (src_width + 1) / 2, sch = (src_height + 1) / 2;
    if (!impl->luma.init(src_width, src_height, width, height) || !impl->chroma[0].init(scw, sch, cw, ch) ||
        !impl->chroma[1].init(scw, sch, cw, ch))
        return nullptr;
    return std::unique_ptr<PictureAreaRgb>(new PictureAreaRgb(std::move(impl)));
}

int PictureAreaRgb::convert(const AVFrame& frame, uint8_t* dst, int stride)
{
    Impl& p = *m_impl;
    if (dst == nullptr || frame.width != p.src_width || frame.height != p.src_height || frame.format != p.format ||
        stride < p.width * 4)
        return 0;
    for (int plane = 0; plane < 3; ++plane)
        if (frame.data[plane] == nullptr || frame.linesize[plane] < (plane == 0 ? p.src_width : (p.src_width + 1) / 2))
            return 0;
    const HorizontalFn horizontal = horizontal_fn();
    p.luma.filtered = 0;
    p.chroma[0].filtered = 0;
    p.chroma[1].filtered = 0;
    for (int y = 0; y < p.height; ++y) {
        p.luma.line(frame.data[0], frame.linesize[0], y, horizontal);
        if (y % 2 == 0)
            for (int c = 0; c < 2; ++c)
                p.chroma[c].line(frame.data[1 + c], frame.linesize[1 + c], y / 2, horizontal);
        convert_line(p.luma.out.data(), p.chroma[0].out.data(), p.chroma[1].out.data(), p.width, p.colour,
                     reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * stride));
    }
    return 1;
}
