// Area reduction of 8-bit 4:2:0 pictures straight to 32-bit RGB in one pass: each
// source line is filtered horizontally once, the filtered lines are combined into
// the output line's Y, U and V, and that line is converted at once, so neither the
// reduced YUV picture nor a second pass over it exists. The result is the reduction
// in YUV followed by the unscaled conversion (chroma repeated over two pixels and
// two lines), as libswscale's area filter and YUV to RGB conversion give it, within
// a level or two. Horizontal filtering takes 16 source bytes per 8 outputs, so a
// plan exists only for reductions by 4/3 to about 1.6 on each side.
#pragma once

#include <cstdint>
#include <memory>

struct AVFrame;

class PictureAreaRgb {
public:
    // A plan for src_width × src_height in av_pix_fmt (4:2:0, 8-bit) to width ×
    // height with the colour matrix (an SWS_CS_* value) and range; null when the
    // format or the sizes are outside what the one pass does.
    static std::unique_ptr<PictureAreaRgb> plan(int src_width, int src_height, int av_pix_fmt, int width,
                                                int height, int colour_matrix, bool full_range);
    ~PictureAreaRgb();
    PictureAreaRgb(const PictureAreaRgb&) = delete;
    PictureAreaRgb& operator=(const PictureAreaRgb&) = delete;

    // Writes frame (of the planned size and format) as 32-bit RGB (B, G, R, 255 in
    // memory) into dst, lines stride bytes apart; reads nothing outside the
    // frame's planes and writes nothing past width pixels of height lines.
    // 1 on success, 0 (nothing written) when the frame does not fit the plan.
    int convert(const AVFrame& frame, uint8_t* dst, int stride);

    // The code each step may take, from the portable code up; the best the
    // processor runs is taken, up to the ceiling.
    enum class Vector { Portable, Ssse3, Avx2 };
    // Whether the processor runs the level's code (Portable always).
    static bool vectorRuns(Vector level);
    // Tests: the best level taken (Avx2, the default, leaves the processor to decide).
    static void setVectorCeiling(Vector ceiling);

    struct Impl;

private:
    explicit PictureAreaRgb(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
