// Decoded frames fitted into a bound as RGB24 pictures, and the detector's letterbox:
// the fitted picture at the top-left of a grey network input, in blue, green, red bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace VextoraAnalytics {

struct AvFrameFree {
    void operator()(AVFrame* frame) const;
};
using OwnedFrame = std::unique_ptr<AVFrame, AvFrameFree>;

inline constexpr uint8_t kLetterboxGrey = 114;

class VideoFrameScaler {
public:
    VideoFrameScaler() = default;
    ~VideoFrameScaler();
    VideoFrameScaler(const VideoFrameScaler&) = delete;
    VideoFrameScaler& operator=(const VideoFrameScaler&) = delete;

    // The source scaled by one factor to fit maxWidth x maxHeight (never above 1
    // without allowUpscale), as a new RGB24 frame whose rows are aligned to 32 bytes:
    // read it through its linesize. Null when the source or the bounds cannot be used.
    OwnedFrame fitRgb(const AVFrame& source, int maxWidth, int maxHeight, bool allowUpscale);
    // The same picture written into `out`, whose frame and buffer are kept when they
    // already have the fitted size (a frame per analysed picture costs page faults).
    // False, with `out` left unusable, when fitRgb would give null.
    bool fitRgbInto(const AVFrame& source, int maxWidth, int maxHeight, bool allowUpscale, OwnedFrame& out);

    // Conversion contexts made so far (a test seam: the context is kept between frames).
    int contextsMade() const { return contextsMade_; }

private:
    SwsContext* context_ = nullptr;
    int contextsMade_ = 0;
    int key_[5] = {};  // source width, height and format, output width and height
};

// Fills input (resized to width x height x 3 bytes) with grey and copies the RGB24
// picture into its top-left corner as blue, green, red bytes. False when the picture
// is not RGB24 or does not fit.
bool letterboxBgr(const AVFrame& rgb, int width, int height, std::vector<uint8_t>& input);

// The same letterbox as planar floats, the network's own input: the blue, then the
// green, then the red plane of width x height values 0..255, in one pass over the
// picture. The grey around the picture is written only when `planes` does not hold
// the letterbox of a picture of this size already (greyFor keeps that size between
// calls; start it at {0, 0}). False when the picture is not RGB24 or does not fit.
bool letterboxPlanes(const AVFrame& rgb, int width, int height, std::vector<float>& planes, int greyFor[2]);

} // namespace VextoraAnalytics
