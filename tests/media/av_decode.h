// Test helper: libavcodec's own decoding of coded units, the oracle the decoder and
// picture tests compare with.
#pragma once

#include "tests/media/rtp_packet_helper.h"

#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
}

namespace vxtest {

// Decodes `units` (one packet each, in decoding order) with libavcodec's decoder for
// `id`, on one thread and with low delay, then drains it; each picture is lent to
// `picture` in output order. False when the decoder does not open.
bool libav_decode_video(AVCodecID id, const std::vector<Bytes>& units,
                        const std::function<void(const AVFrame& picture)>& picture);

} // namespace vxtest
