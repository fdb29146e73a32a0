// Conversion of decoded frames to 32-bit RGB at a tile's size, with contexts kept
// from frame to frame. A 4:2:0 picture reduced to a tile of some size is reduced
// in YUV first and then converted unscaled: libswscale's direct scale-and-convert
// writes RGB through its generic packed path, while the unscaled YUV to RGB
// conversion has vector code, so the two steps cost less than the one. A picture
// at least twice the tile's size on both sides is first box-averaged by a power of
// two (media/player/picture_box.h), and the steps above start from that picture.
// Where it applies, the reduction in YUV and the conversion run in one pass of our
// own vector code (media/player/picture_area_rgb.h) instead of libswscale's two.
#pragma once

#include "media/player/picture_area_rgb.h"

#include <cstdint>
#include <memory>

struct AVFrame;
struct SwsContext;

// The way a conversion goes.
enum class PictureScalePath {
    Direct,        // one context: scale and convert together
    ReduceInYuv,   // reduce in YUV, then convert without scaling
};

// The path for a frame of the source size and pixel format scaled to the target:
// ReduceInYuv for 4:2:0 sources reduced on each side to at most four fifths, to a
// target of at least PICTURE_YUV_REDUCE_MIN_PIXELS (below that the extra pass costs
// more than it saves). After a box step the source is the box step's picture.
constexpr int PICTURE_YUV_REDUCE_MIN_PIXELS = 65536;
PictureScalePath picture_scale_path(int src_width, int src_height, int av_pix_fmt, int width, int height);

// PictureScaler belongs to one presenter; its calls must not overlap. Contexts are
// made again only when the source or target size, the pixel format or the colour
// matrix or range change.
class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Scales and converts frame into a 32-bit RGB destination of width × height
    // whose lines are stride bytes apart (picture_rgb32_stride, a block of
    // picture_rgb32_bytes), with the frame's colour matrix and range; a reduction
    // averages the area each destination pixel covers. 1 on success, 0 when the
    // frame cannot be converted.
    int scale(const AVFrame& frame, int width, int height, uint8_t* dst, int stride);
    // Frees the contexts and the intermediate picture.
    void reset();
    // Contexts made since construction, for checks that they are kept.
    int contextsMade() const { return m_contextsMade; }
    // The way the last conversion went after its box step, and that step's factor
    // (1: none).
    PictureScalePath lastPath() const { return m_lastPath; }
    int lastBoxFactor() const { return m_lastBoxFactor; }
    // Whether the last ReduceInYuv conversion ran in one pass of our own code.
    bool lastOnePass() const { return m_lastOnePass; }

private:
    struct Key {
        int src_width = 0, src_height = 0, format = -1, width = 0, height = 0, matrix = -1, full_range = -1;
        int box = 1; // box factor; the contexts start from the source size divided by it
        PictureScalePath path = PictureScalePath::Direct;
        bool operator==(const Key&) const = default;
    };
    bool prepare(const Key& key);

    Key m_key;
    SwsContext* m_pDirect = nullptr;   // Direct: source to RGB; ReduceInYuv: YUV to RGB unscaled
    SwsContext* m_pReduce = nullptr;   // ReduceInYuv: source to YUV at the target size
    AVFrame* m_pReduced = nullptr;
    AVFrame* m_pBoxed = nullptr;       // the box step's picture
    std::unique_ptr<PictureAreaRgb> m_pArea; // ReduceInYuv in one pass, in place of the contexts
    int m_contextsMade = 0;
    PictureScalePath m_lastPath = PictureScalePath::Direct;
    int m_lastBoxFactor = 1;
    bool m_lastOnePass = false;
};
