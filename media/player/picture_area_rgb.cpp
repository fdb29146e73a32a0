// One-pass area reduction and conversion of 4:2:0 pictures to 32-bit RGB.
//
// Horizontal: 8 outputs at a time from 16 source bytes; two byte shuffles lay the
// outputs' taps out in pairs and two multiply-adds of unsigned bytes by signed 7-bit
// weights (summing to 128) give 8 sums of value × 128 in 16 bits. With AVX2 two such
// steps share each instruction, one per 128-bit lane. Vertical: up to
// four such lines, each times its 15-bit weight in a rounding multiply, give the
// output line in 8 bits. Conversion: 16-bit fixed point with libswscale's
// coefficients for the colour matrix, 16 pixels at a time (32 with AVX2).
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
#include <immintrin.h>
#define VX_AREA_SSSE3 1
#endif

namespace {

constexpr int kMaxTaps = 4;
constexpr int kGroup = 8;          // outputs per horizontal step
constexpr int kSpan = 16;          // source bytes one step reads
constexpr int kHorizontalOne = 128;
constexpr int kVerticalOne = 1 << 15;
constexpr int kRing = kMaxTaps;    // filtered source lines kept

using Vector = PictureAreaRgb::Vector;

std::atomic<Vector> g_ceiling{Vector::Avx2};

// The best level the processor runs, within the tests' ceiling. The code of each
// level is built with its own target attribute and chosen here at run time (no
// resolver runs in the loader, so sanitizer builds check it as well).
Vector vector_level()
{
#ifdef VX_AREA_SSSE3
    static const Vector best = __builtin_cpu_supports("avx2")    ? Vector::Avx2
                               : __builtin_cpu_supports("ssse3") ? Vector::Ssse3
                                                                 : Vector::Portable;
    return std::min(best, g_ceiling.load(std::memory_order_relaxed));
#else
    return Vector::Portable;
#endif
}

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

// Two groups side by side, one per 128-bit lane of the AVX2 step.
struct alignas(32) GroupPair {
    int8_t shuffle01[2 * kSpan];
    int8_t shuffle23[2 * kSpan];
    int8_t weight01[2 * kSpan];
    int8_t weight23[2 * kSpan];
    int base[2];
};

// The horizontal filter of one plane: its groups, and the same groups in pairs
// (a last odd group stays single).
struct Horizontal {
    std::vector<Group> groups;
    std::vector<GroupPair> pairs;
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

std::vector<GroupPair> group_pairs(const std::vector<Group>& groups)
{
    std::vector<GroupPair> pairs(groups.size() / 2);
    for (size_t i = 0; i < pairs.size(); ++i) {
        GroupPair& pair = pairs[i];
        for (int lane = 0; lane < 2; ++lane) {
            const Group& g = groups[2 * i + static_cast<size_t>(lane)];
            memcpy(pair.shuffle01 + lane * kSpan, g.shuffle01, kSpan);
            memcpy(pair.shuffle23 + lane * kSpan, g.shuffle23, kSpan);
            memcpy(pair.weight01 + lane * kSpan, g.weight01, kSpan);
            memcpy(pair.weight23 + lane * kSpan, g.weight23, kSpan);
            pair.base[lane] = g.base;
        }
    }
    return pairs;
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

void horizontal_portable(const uint8_t* line, int width, const Horizontal& filter, int16_t* out)
{
    const std::vector<Group>& groups = filter.groups;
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
// One group's 8 outputs (inlined into the SSSE3 and AVX2 steps).
__attribute__((target("ssse3"), always_inline)) inline void horizontal_group_ssse3(const uint8_t* line, int width,
                                                                                    const Group& group, uint8_t* tail,
                                                                                    int16_t* out)
{
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step_source(line, width, group.base, tail)));
    const __m128i taps01 = _mm_shuffle_epi8(s, _mm_load_si128(reinterpret_cast<const __m128i*>(group.shuffle01)));
    const __m128i taps23 = _mm_shuffle_epi8(s, _mm_load_si128(reinterpret_cast<const __m128i*>(group.shuffle23)));
    const __m128i sum01 = _mm_maddubs_epi16(taps01, _mm_load_si128(reinterpret_cast<const __m128i*>(group.weight01)));
    const __m128i sum23 = _mm_maddubs_epi16(taps23, _mm_load_si128(reinterpret_cast<const __m128i*>(group.weight23)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi16(sum01, sum23));
}

__attribute__((target("ssse3"))) void horizontal_ssse3(const uint8_t* line, int width, const Horizontal& filter,
                                                          int16_t* out)
{
    alignas(16) uint8_t tail[kSpan];
    for (size_t g = 0; g < filter.groups.size(); ++g)
        horizontal_group_ssse3(line, width, filter.groups[g], tail, out + g * kGroup);
}

// Two groups per step: each lane loads its group's 16 bytes, and the lanes'
// shuffles and weights are the two groups' own, so every output is computed as
// in the SSSE3 step.
__attribute__((target("avx2"))) void horizontal_avx2(const uint8_t* line, int width, const Horizontal& filter,
                                                        int16_t* out)
{
    alignas(16) uint8_t tail[2][kSpan];
    for (size_t i = 0; i < filter.pairs.size(); ++i) {
        const GroupPair& pair = filter.pairs[i];
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step_source(line, width, pair.base[0], tail[0])));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step_source(line, width, pair.base[1], tail[1])));
        const __m256i s = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        const __m256i taps01 = _mm256_shuffle_epi8(s, _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.shuffle01)));
        const __m256i taps23 = _mm256_shuffle_epi8(s, _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.shuffle23)));
        const __m256i sum01 = _mm256_maddubs_epi16(taps01, _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.weight01)));
        const __m256i sum23 = _mm256_maddubs_epi16(taps23, _mm256_load_si256(reinterpret_cast<const __m256i*>(pair.weight23)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 2 * kGroup), _mm256_add_epi16(sum01, sum23));
    }
    if (filter.groups.size() % 2 != 0) {
        const size_t g = filter.groups.size() - 1;
        horizontal_group_ssse3(line, width, filter.groups[g], tail[0], out + g * kGroup);
    }
}
#endif

using HorizontalFn = void (*)(const uint8_t*, int, const Horizontal&, int16_t*);

HorizontalFn horizontal_fn(Vector level)
{
#ifdef VX_AREA_SSSE3
    if (level == Vector::Avx2)
        return horizontal_avx2;
    if (level == Vector::Ssse3)
        return horizontal_ssse3;
#endif
    return horizontal_portable;
}

// Up to four filtered lines (value × 128) into 8-bit samples: each line times its
// 15-bit weight, rounded to 16 bits, the products summed and rounded by 128, as
// the vector code's rounding multiply does. Width is a multiple of 8.
VX_CLONES void vertical_portable(const int16_t* const* lines, const int* weights, int taps, int width, uint8_t* out)
{
    for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int t = 0; t < taps; ++t)
            sum += (lines[t][x] * weights[t] + (1 << 14)) >> 15;
        const int v = (sum + 64) >> 7;
        out[x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

#ifdef VX_AREA_SSSE3
__attribute__((target("ssse3"))) void vertical_ssse3(const int16_t* const* lines, const int* weights, int taps,
                                                        int width, uint8_t* out)
{
    __m128i w[kMaxTaps];
    for (int t = 0; t < taps; ++t)
        w[t] = _mm_set1_epi16(static_cast<int16_t>(weights[t]));
    const __m128i round = _mm_set1_epi16(64);
    for (int x = 0; x < width; x += 8) {
        __m128i sum = _mm_mulhrs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[0] + x)), w[0]);
        for (int t = 1; t < taps; ++t)
            sum = _mm_add_epi16(sum, _mm_mulhrs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[t] + x)), w[t]));
        const __m128i v = _mm_srai_epi16(_mm_add_epi16(sum, round), 7);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
    }
}
#endif

#ifdef VX_AREA_SSSE3
// 16 samples at a time; a last 8 (the width is a multiple of 8) by the SSSE3 code.
__attribute__((target("avx2"))) void vertical_avx2(const int16_t* const* lines, const int* weights, int taps,
                                                      int width, uint8_t* out)
{
    __m256i w[kMaxTaps];
    for (int t = 0; t < taps; ++t)
        w[t] = _mm256_set1_epi16(static_cast<int16_t>(weights[t]));
    const __m256i round = _mm256_set1_epi16(64);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i sum = _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines[0] + x)), w[0]);
        for (int t = 1; t < taps; ++t)
            sum = _mm256_add_epi16(
                sum, _mm256_mulhrs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines[t] + x)), w[t]));
        const __m256i v = _mm256_srai_epi16(_mm256_add_epi16(sum, round), 7);
        const __m256i packed = _mm256_packus_epi16(v, v); // each lane's 8 bytes in its low half
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
    }
    if (x < width) {
        const int16_t* rest[kMaxTaps];
        for (int t = 0; t < taps; ++t)
            rest[t] = lines[t] + x;
        vertical_ssse3(rest, weights, taps, width - x, out + x);
    }
}
#endif

using VerticalFn = void (*)(const int16_t* const*, const int*, int, int, uint8_t*);

VerticalFn vertical_fn(Vector level)
{
#ifdef VX_AREA_SSSE3
    if (level == Vector::Avx2)
        return vertical_avx2;
    if (level >= Vector::Ssse3)
        return vertical_ssse3;
#endif
    return vertical_portable;
}

// Conversion in 16 bits, as the vector code does it: luma (Y - black) × 128 and
// chroma (C - 128) × 256, each times its coefficient in a rounding multiply (luma
// coefficient in 14, chroma ones in 13 fractional bits), giving levels × 64; sums
// saturate at 16 bits.
struct Colour {
    int cy, oy, crv, cbu, cgu, cgv;
};

inline int mulhrs(int a, int b)
{
    return (a * b + (1 << 14)) >> 15;
}

inline int sat16(int v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

inline uint32_t level(int v64)
{
    const int v = sat16(v64 + 32) >> 6;
    return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint32_t rgb_pixel(int y, int u, int v, const Colour& c)
{
    const int yy = mulhrs((y - c.oy) * 128, c.cy);
    const int cu = (u - 128) * 256, cv = (v - 128) * 256;
    const int b = sat16(yy + mulhrs(cu, c.cbu));
    const int g = sat16(sat16(yy - mulhrs(cu, c.cgu)) - mulhrs(cv, c.cgv));
    const int r = sat16(yy + mulhrs(cv, c.crv));
    return level(b) | level(g) << 8 | level(r) << 16 | 0xff000000u;
}

// Pixels from..width of one line, chroma sample x/2 for pixel x.
void convert_portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int from, int width, const Colour& c,
                      uint32_t* out)
{
    for (int x = from; x < width; ++x)
        out[x] = rgb_pixel(y[x], u[x / 2], v[x / 2], c);
}

#ifdef VX_AREA_SSSE3
// 16 pixels at a time; the last block, when the line ends inside it, into a local
// block first (the planes' line buffers are padded for its reads).
__attribute__((target("ssse3"))) void convert_ssse3(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                                                       const Colour& c, uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i black = _mm_set1_epi16(static_cast<int16_t>(c.oy));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i round = _mm_set1_epi16(32);
    const __m128i cy = _mm_set1_epi16(static_cast<int16_t>(c.cy));
    const __m128i crv = _mm_set1_epi16(static_cast<int16_t>(c.crv));
    const __m128i cbu = _mm_set1_epi16(static_cast<int16_t>(c.cbu));
    const __m128i cgu = _mm_set1_epi16(static_cast<int16_t>(c.cgu));
    const __m128i cgv = _mm_set1_epi16(static_cast<int16_t>(c.cgv));
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xff));
    for (int x = 0; x < width; x += 16) {
        alignas(16) uint32_t last[16];
        const bool whole = x + 16 <= width;
        const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i us = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), zero);
        const __m128i vs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), zero);
        const __m128i cu = _mm_slli_epi16(_mm_sub_epi16(us, half), 8);
        const __m128i cv = _mm_slli_epi16(_mm_sub_epi16(vs, half), 8);
        const __m128i bu = _mm_mulhrs_epi16(cu, cbu);
        const __m128i gu = _mm_mulhrs_epi16(cu, cgu);
        const __m128i gv = _mm_mulhrs_epi16(cv, cgv);
        const __m128i rv = _mm_mulhrs_epi16(cv, crv);
        __m128i bgra[2][3];
        for (int h = 0; h < 2; ++h) {
            const __m128i y16 = h == 0 ? _mm_unpacklo_epi8(ys, zero) : _mm_unpackhi_epi8(ys, zero);
            const __m128i yy = _mm_mulhrs_epi16(_mm_slli_epi16(_mm_sub_epi16(y16, black), 7), cy);
            // Each chroma term over its two pixels.
            const __m128i bu2 = h == 0 ? _mm_unpacklo_epi16(bu, bu) : _mm_unpackhi_epi16(bu, bu);
            const __m128i gu2 = h == 0 ? _mm_unpacklo_epi16(gu, gu) : _mm_unpackhi_epi16(gu, gu);
            const __m128i gv2 = h == 0 ? _mm_unpacklo_epi16(gv, gv) : _mm_unpackhi_epi16(gv, gv);
            const __m128i rv2 = h == 0 ? _mm_unpacklo_epi16(rv, rv) : _mm_unpackhi_epi16(rv, rv);
            bgra[h][0] = _mm_srai_epi16(_mm_adds_epi16(_mm_adds_epi16(yy, bu2), round), 6);
            bgra[h][1] = _mm_srai_epi16(_mm_adds_epi16(_mm_subs_epi16(_mm_subs_epi16(yy, gu2), gv2), round), 6);
            bgra[h][2] = _mm_srai_epi16(_mm_adds_epi16(_mm_adds_epi16(yy, rv2), round), 6);
        }
        const __m128i b8 = _mm_packus_epi16(bgra[0][0], bgra[1][0]);
        const __m128i g8 = _mm_packus_epi16(bgra[0][1], bgra[1][1]);
        const __m128i r8 = _mm_packus_epi16(bgra[0][2], bgra[1][2]);
        const __m128i bg_lo = _mm_unpacklo_epi8(b8, g8), bg_hi = _mm_unpackhi_epi8(b8, g8);
        const __m128i ra_lo = _mm_unpacklo_epi8(r8, alpha), ra_hi = _mm_unpackhi_epi8(r8, alpha);
        __m128i* o = reinterpret_cast<__m128i*>(whole ? out + x : last);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(bg_lo, ra_lo));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
        if (!whole)
            memcpy(out + x, last, static_cast<size_t>(width - x) * 4);
    }
}
#endif

#ifdef VX_AREA_SSSE3
// 32 pixels at a time, 16 in each 128-bit lane, each lane as the SSSE3 code's
// block; the line's last pixels (fewer than 32) by the SSSE3 code.
__attribute__((target("avx2"))) void convert_avx2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                                                     const Colour& c, uint32_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i black = _mm256_set1_epi16(static_cast<int16_t>(c.oy));
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i round = _mm256_set1_epi16(32);
    const __m256i cy = _mm256_set1_epi16(static_cast<int16_t>(c.cy));
    const __m256i crv = _mm256_set1_epi16(static_cast<int16_t>(c.crv));
    const __m256i cbu = _mm256_set1_epi16(static_cast<int16_t>(c.cbu));
    const __m256i cgu = _mm256_set1_epi16(static_cast<int16_t>(c.cgu));
    const __m256i cgv = _mm256_set1_epi16(static_cast<int16_t>(c.cgv));
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xff));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i ys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        // The block's 16 chroma samples, 8 to each lane.
        const __m256i u8 = _mm256_permute4x64_epi64(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2))), 0x50);
        const __m256i v8 = _mm256_permute4x64_epi64(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2))), 0x50);
        const __m256i cu = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(u8, zero), half), 8);
        const __m256i cv = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(v8, zero), half), 8);
        const __m256i bu = _mm256_mulhrs_epi16(cu, cbu);
        const __m256i gu = _mm256_mulhrs_epi16(cu, cgu);
        const __m256i gv = _mm256_mulhrs_epi16(cv, cgv);
        const __m256i rv = _mm256_mulhrs_epi16(cv, crv);
        __m256i bgra[2][3];
        for (int h = 0; h < 2; ++h) {
            const __m256i y16 = h == 0 ? _mm256_unpacklo_epi8(ys, zero) : _mm256_unpackhi_epi8(ys, zero);
            const __m256i yy = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(y16, black), 7), cy);
            const __m256i bu2 = h == 0 ? _mm256_unpacklo_epi16(bu, bu) : _mm256_unpackhi_epi16(bu, bu);
            const __m256i gu2 = h == 0 ? _mm256_unpacklo_epi16(gu, gu) : _mm256_unpackhi_epi16(gu, gu);
            const __m256i gv2 = h == 0 ? _mm256_unpacklo_epi16(gv, gv) : _mm256_unpackhi_epi16(gv, gv);
            const __m256i rv2 = h == 0 ? _mm256_unpacklo_epi16(rv, rv) : _mm256_unpackhi_epi16(rv, rv);
            bgra[h][0] = _mm256_srai_epi16(_mm256_adds_epi16(_mm256_adds_epi16(yy, bu2), round), 6);
            bgra[h][1] =
                _mm256_srai_epi16(_mm256_adds_epi16(_mm256_subs_epi16(_mm256_subs_epi16(yy, gu2), gv2), round), 6);
            bgra[h][2] = _mm256_srai_epi16(_mm256_adds_epi16(_mm256_adds_epi16(yy, rv2), round), 6);
        }
        const __m256i b8 = _mm256_packus_epi16(bgra[0][0], bgra[1][0]);
        const __m256i g8 = _mm256_packus_epi16(bgra[0][1], bgra[1][1]);
        const __m256i r8 = _mm256_packus_epi16(bgra[0][2], bgra[1][2]);
        const __m256i bg_lo = _mm256_unpacklo_epi8(b8, g8), bg_hi = _mm256_unpackhi_epi8(b8, g8);
        const __m256i ra_lo = _mm256_unpacklo_epi8(r8, alpha), ra_hi = _mm256_unpackhi_epi8(r8, alpha);
        // Pixels 0-3, 4-7, 8-11, 12-15 of each lane's block.
        const __m256i p0 = _mm256_unpacklo_epi16(bg_lo, ra_lo), p1 = _mm256_unpackhi_epi16(bg_lo, ra_lo);
        const __m256i p2 = _mm256_unpacklo_epi16(bg_hi, ra_hi), p3 = _mm256_unpackhi_epi16(bg_hi, ra_hi);
        __m256i* o = reinterpret_cast<__m256i*>(out + x);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    if (x < width)
        convert_ssse3(y + x, u + x / 2, v + x / 2, width - x, c, out + x);
}
#endif

void convert_line(Vector level, const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, const Colour& c,
                  uint32_t* out)
{
#ifdef VX_AREA_SSSE3
    if (level == Vector::Avx2) {
        convert_avx2(y, u, v, width, c, out);
        return;
    }
    if (level >= Vector::Ssse3) {
        convert_ssse3(y, u, v, width, c, out);
        return;
    }
#endif
    convert_portable(y, u, v, 0, width, c, out);
}

// libswscale's coefficients for the matrix (16.16, for 16-235 luma) in the
// conversion's fixed point.
Colour colour_for(int matrix, bool full_range)
{
    const int* k = sws_getCoefficients(matrix); // crv, cbu, cgu, cgv
    int64_t crv = k[0], cbu = k[1], cgu = k[2], cgv = k[3];
    int64_t cy = int64_t(1) << 16;
    Colour c{};
    if (full_range) {
        crv = crv * 224 / 255;
        cbu = cbu * 224 / 255;
        cgu = cgu * 224 / 255;
        cgv = cgv * 224 / 255;
    } else {
        cy = cy * 255 / 219;
        c.oy = 16;
    }
    c.cy = static_cast<int>((cy + 2) >> 2);
    c.crv = static_cast<int>((crv + 4) >> 3);
    c.cbu = static_cast<int>((cbu + 4) >> 3);
    c.cgu = static_cast<int>((cgu + 4) >> 3);
    c.cgv = static_cast<int>((cgv + 4) >> 3);
    return c;
}

// One plane's filters and the ring of its horizontally filtered source lines.
struct Plane {
    int src_width = 0, src_height = 0, width = 0, height = 0;
    Horizontal horizontal;
    std::vector<Taps> rows;
    std::vector<int16_t> ring; // kRing lines of groups × 8
    int filtered = 0;          // source lines filtered so far in this picture
    std::vector<uint8_t> out;  // the current output line, padded for the conversion's last block

    bool init(int sw, int sh, int w, int h)
    {
        src_width = sw;
        src_height = sh;
        width = w;
        height = h;
        horizontal.groups = horizontal_groups(sw, w);
        horizontal.pairs = group_pairs(horizontal.groups);
        rows = area_taps(sh, h, kVerticalOne, kVerticalOne - 1);
        if (horizontal.groups.empty() || rows.empty())
            return false;
        ring.assign(static_cast<size_t>(kRing) * lineLength(), 0);
        out.assign(lineLength() + 16, 0);
        return true;
    }
    size_t lineLength() const { return horizontal.groups.size() * kGroup; }
    int16_t* ringLine(int source_line) { return ring.data() + (source_line % kRing) * lineLength(); }

    // The output line at row, filtering the source lines it needs first.
    void line(const uint8_t* data, ptrdiff_t stride, int row, HorizontalFn horizontal, VerticalFn vertical)
    {
        const Taps& taps = rows[static_cast<size_t>(row)];
        int count = 0;
        for (int t = 0; t < kMaxTaps; ++t)
            if (taps.weight[static_cast<size_t>(t)] != 0)
                count = t + 1;
        const int last = std::min(src_height - 1, taps.first + std::max(count, 1) - 1);
        filtered = std::max(filtered, taps.first);
        for (; filtered <= last; ++filtered)
            horizontal(data + filtered * stride, src_width, this->horizontal, ringLine(filtered));
        const int16_t* lines[kMaxTaps];
        int weights[kMaxTaps];
        for (int t = 0; t < kMaxTaps; ++t) {
            lines[t] = ringLine(std::min(taps.first + t, src_height - 1));
            weights[t] = taps.weight[static_cast<size_t>(t)];
        }
        vertical(lines, weights, std::max(count, 1), static_cast<int>(lineLength()), out.data());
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

bool PictureAreaRgb::vectorRuns(Vector level)
{
#ifdef VX_AREA_SSSE3
    if (level == Vector::Avx2)
        return __builtin_cpu_supports("avx2");
    if (level == Vector::Ssse3)
        return __builtin_cpu_supports("ssse3");
#endif
    return level == Vector::Portable;
}

void PictureAreaRgb::setVectorCeiling(Vector ceiling)
{
    g_ceiling = ceiling;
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
    const Vector level = vector_level();
    const HorizontalFn horizontal = horizontal_fn(level);
    const VerticalFn vertical = vertical_fn(level);
    p.luma.filtered = 0;
    p.chroma[0].filtered = 0;
    p.chroma[1].filtered = 0;
    for (int y = 0; y < p.height; ++y) {
        p.luma.line(frame.data[0], frame.linesize[0], y, horizontal, vertical);
        if (y % 2 == 0)
            for (int c = 0; c < 2; ++c)
                p.chroma[c].line(frame.data[1 + c], frame.linesize[1 + c], y / 2, horizontal, vertical);
        convert_line(level, p.luma.out.data(), p.chroma[0].out.data(), p.chroma[1].out.data(), p.width, p.colour,
                     reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * stride));
    }
    return 1;
}
