// Test helper: encodes generated pictures and sounds with libavcodec's encoders,
// giving access units and payloads to feed the decoders, and the sources to compare with.
#pragma once

#include "tests/media/rtp_packet_helper.h"

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace vxtest {

// A picture of frame `index`: a diagonal gradient that moves with the index, a
// vertical bar and colour that changes across the frame. Owned by the caller.
AVFrame* make_test_picture(int width, int height, AVPixelFormat format, int index);

struct EncodedVideo {
    std::vector<Bytes> units;     // one access unit per packet, in decoding order
    std::vector<int64_t> pts;     // the pts of each packet
    Bytes extradata;              // with global_header only
    std::vector<Bytes> source_luma; // luma of each source picture (width × height)
    int width = 0;
    int height = 0;
};

struct VideoEncodeOptions {
    int width = 320;
    int height = 240;
    int count = 10;
    int fps = 25;
    bool global_header = false;  // parameter sets in extradata (and still in band for x264/x265)
    int b_frames = 0;            // reordered pictures (x265/mpeg4)
};

// Encodes `count` test pictures with the named encoder ("libx264", "libx265",
// "mjpeg", "mpeg4"). H.264/H.265 units are Annex B. False when the encoder is missing.
bool encode_video(const char* encoder, const VideoEncodeOptions& options, EncodedVideo* out);

struct EncodedAudio {
    std::vector<Bytes> packets;
    Bytes extradata;
    int frame_size = 0; // samples per channel in each packet (0: any)
};

// Encodes interleaved 16-bit samples with the named encoder ("aac", "libopus",
// "g722", "g726", "pcm_alaw", "pcm_mulaw"); bit_rate 0 leaves the encoder's default.
bool encode_audio(const char* encoder, int sample_rate, int channels, int64_t bit_rate,
                  const std::vector<int16_t>& interleaved, EncodedAudio* out);

// A sine of `hz` at `amplitude`, interleaved with the same value on every channel.
std::vector<int16_t> sine_samples(int sample_rate, int channels, int count, double hz, double amplitude);

// Peak signal-to-noise ratio of two 8-bit planes of the same size (99 when equal).
double psnr(const Bytes& a, const Bytes& b);

// The luma plane of a frame (8-bit formats), row by row without padding.
Bytes frame_luma(const AVFrame* frame);
// Every plane of a frame (8-bit planar formats), row by row without padding.
Bytes frame_planes(const AVFrame* frame);

} // namespace vxtest
