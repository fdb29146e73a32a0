// Picture size of a video frame: H.264 and H.265 sequence parameter sets, the MPEG-4
// video object layer header (ISO/IEC 14496-2 6.2.3) and the JPEG SOF0 segment.
#include "media/codec/video_size.h"

#include "base/sys_log.h"
#include "media/codec/avc_util.h"
#include "media/codec/bit_reader.h"
#include "media/codec/h264_parser.h"
#include "media/codec/h265_parser.h"
#include "media/codec/media_format.h"

#include <cstdint>
#include <cstring>

namespace {

// Payload after the start code and a header of header_len bytes; null when too short.
const uint8_t* unit_payload(const uint8_t* unit, int unit_len, int sc, int header_len, int* payload_len)
{
    int skip = sc + header_len;
    // A unit of exactly skip bytes passes and yields a non-null pointer with a length of 0.
    if (unit_len < skip) {
        *payload_len = 0;
        return nullptr;
    }
    *payload_len = unit_len - skip;
    return unit + skip;
}

int h264_size(const uint8_t* frame, int len, int* width, int* height)
{
    const uint8_t* p = frame;
    const uint8_t* end = frame + len;
    while (p < end) {
        int sc = 0, unit_len = 0;
        const uint8_t* next = avc_split_nalu(p, int(end - p), &sc, &unit_len);
        // The first SPS decides. The low five bits of the header byte are the type, so both 0x67
        // and 0x27 match.
        if (sc > 0 && unit_len > sc && (p[sc] & 0x1F) == 7) {
            h264_nal_info nal;
            nal.ref_idc = (p[sc] >> 5) & 3;
            nal.type = 7;
            nal.payload = unit_payload(p, unit_len, sc, 1, &nal.len);
            h264_parser_ctx ctx;
            // h264_parser_init keeps log2_max_poc_lsb and so reads it; clearing first gives that
            // read a defined value.
            memset(&ctx, 0, sizeof(ctx));
            h264_parser_init(&ctx);
            h264_parser_parse(&ctx, &nal, nullptr);
            log_ios_print(LL_INFO, "%s, H264 width[%d],height[%d]\r\n", "avc_parse_video_size",
                          ctx.width, ctx.height);
            *width = ctx.width;
            *height = ctx.height;
            // 1 means that an SPS was found; width and height are 0 when its values were out of
            // range.
            return 1;
        }
        // A null next means no start code was found. After the last unit next is the buffer end
        // instead, and adding unit_len ends the loop.
        if (next == nullptr || unit_len <= 0)
            break;
        p += unit_len;
    }
    return 0;
}

int h265_size(const uint8_t* frame, int len, int* width, int* height)
{
    const uint8_t* p = frame;
    const uint8_t* end = frame + len;
    while (p < end) {
        int sc = 0, unit_len = 0;
        const uint8_t* next = avc_split_nalu(p, int(end - p), &sc, &unit_len);
        // The type sits in bits 1 to 6, so SPS type 33 appears as 33 << 1 = 0x42; the mask drops
        // the top bit and the layer id bit.
        if (sc > 0 && unit_len > sc && (p[sc] & 0x7E) == 0x42) {
            int payload_len = 0;
            const uint8_t* payload = unit_payload(p, unit_len, sc, 2, &payload_len);
            h265_parser_ctx ctx;
            h265_parser_init(&ctx);
            // An SPS that cannot be read does not end the search, and a later one in the frame may
            // still give the size.
            if (payload != nullptr && h265_parser_parse(&ctx, payload, payload_len) == 0) {
                log_ios_print(LL_INFO, "%s, H265 width[%d],height[%d]\r\n", "avc_parse_video_size",
                              ctx.pic_width_in_luma_samples, ctx.pic_height_in_luma_samples);
                *width = ctx.pic_width_in_luma_samples;
                *height = ctx.pic_height_in_luma_samples;
                return 1;
            }
        }
        if (next == nullptr || unit_len <= 0)
            break;
        p += unit_len;
    }
    return 0;
}

// Bits needed to write value, at least 1: 29 gives 5, and 0 gives 1.
int bits_needed(uint32_t value)
{
    int bits = 0;
    while (value != 0) {
        bits++;
        value >>= 1;
    }
    return bits < 1 ? 1 : bits;
}

int mpeg4_size(const uint8_t* frame, int len, int* width, int* height)
{
    const uint8_t* end = frame + len;
    const uint8_t* vol = nullptr;
    for (const uint8_t* p = frame; end - p >= 4; p++) {
        // Video object layer start codes run from 00 00 01 20 to 00 00 01 2F.
        if (p[0] == 0 && p[1] == 0 && p[2] == 1 && (p[3] & 0xF0) == 0x20) {
            vol = p + 4;
            break;
        }
    }
    if (vol == nullptr)
        return 0;
    const uint8_t* vol_end = vol;
    while (end - vol_end >= 3 && !(vol_end[0] == 0 && vol_end[1] == 0 && vol_end[2] == 1))
        vol_end++;
    // With fewer than three bytes left there is no further start code, so the header takes the
    // rest of the buffer.
    if (end - vol_end < 3)
        vol_end = end;

    bit_reader br;
    // The bytes are read as they are, since MPEG-4 visual relies on marker bits rather than
    // emulation prevention bytes. Ending the reader at the next start code keeps it out of the
    // following section.
    bit_reader_init(&br, vol, int(vol_end - vol));
    bit_skip(&br, 1);                 // random_accessible_vol
    bit_skip(&br, 8);                 // video_object_type_indication
    // Stays 1 when the header has no identifier, and the shape extension below depends on it.
    uint32_t verid = 1;
    if (bit_read(&br, 1)) {           // is_object_layer_identifier
        verid = bit_read(&br, 4);
        bit_skip(&br, 3);             // video_object_layer_priority
    }
    if (bit_read(&br, 4) == 15)       // aspect_ratio_info: extended PAR
        bit_skip(&br, 16);
    if (bit_read(&br, 1)) {           // vol_control_parameters
        bit_skip(&br, 2);             // chroma_format
        bit_skip(&br, 1);             // low_delay
        // The vbv fields with their markers add up to 79 bits.
        if (bit_read(&br, 1))         // vbv_parameters
            bit_skip(&br, 15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);
    }
    uint32_t shape = bit_read(&br, 2);
    if (shape == 3 && verid != 1)
        bit_skip(&br, 4);             // video_object_layer_shape_extension
    bit_skip(&br, 1);                 // marker
    uint32_t resolution = bit_read(&br, 16);
    bit_skip(&br, 1);                 // marker
    // The fixed increment is as wide as the largest value below resolution: 30 gives 29, hence 5
    // bits. A wrong width here would shift both size fields.
    if (bit_read(&br, 1))             // fixed_vop_rate
        bit_skip(&br, uint32_t(bits_needed(resolution > 0 ? resolution - 1 : 0)));
    if (shape != 0)
        return 0;  // only rectangular layers carry a size
    // A marker bit stands before each 13-bit size field, so neither side can exceed 8191.
    bit_skip(&br, 1);
    int w = int(bit_read(&br, 13));
    bit_skip(&br, 1);
    int h = int(bit_read(&br, 13));
    log_ios_print(LL_INFO, "%s, MPEG4 width[%d],height[%d]\r\n", "avc_parse_video_size", w, h);
    *width = w;
    *height = h;
    return 1;
}

int jpeg_size(const uint8_t* frame, int len, int* width, int* height)
{
    int pos = 0;
    // The bound covers the furthest byte read below, frame[pos + 8]. A position without 0xFF ends
    // the walk.
    while (pos + 8 < len && frame[pos] == 0xFF) {
        uint8_t marker = frame[pos + 1];
        // The start-of-image marker has no length field, so only its two bytes are passed.
        if (marker == 0xD8) {
            pos += 2;
        } else if (marker == 0xC0) {
            // Marker, length and precision take five bytes; height comes before width, both
            // big-endian.
            int h = (frame[pos + 5] << 8) | frame[pos + 6];
            int w = (frame[pos + 7] << 8) | frame[pos + 8];
            log_ios_print(LL_INFO, "%s, MJPEG width[%d],height[%d]\r\n", "avc_parse_video_size", w, h);
            *width = w;
            *height = h;
            return 1;
        } else {
            // The segment length counts its own two bytes but not the marker: an APP0 length of 16
            // moves pos by 18.
            pos += ((frame[pos + 2] << 8) | frame[pos + 3]) + 2;
        }
    }
    return 0;
}

} // namespace

// Returns 1 when a size header was read, 0 when the frame has none that is usable, and -1 for bad
// arguments or another codec. Width and height are written only with 1.
int avc_parse_video_size(int video_codec, const unsigned char* frame, int len, int* width, int* height)
{
    if (frame == nullptr || len < 5 || width == nullptr || height == nullptr)
        return -1;
    switch (video_codec) {
    case VIDEO_CODEC_H264:
        return h264_size(frame, len, width, height);
    case VIDEO_CODEC_H265:
        return h265_size(frame, len, width, height);
    case VIDEO_CODEC_MP4:
        return mpeg4_size(frame, len, width, height);
    case VIDEO_CODEC_JPEG:
        return jpeg_size(frame, len, width, height);
    default:
        return -1;
    }
}

bool video_picture_size_ok(int width, int height)
{
    if (width < 1 || height < 1 || width > VIDEO_PICTURE_SIDE_MAX || height > VIDEO_PICTURE_SIDE_MAX)
        return false;
    // Widened before multiplying, because two sides of 65535 would already overflow a 32-bit int.
    // Both the side and the area limits are inclusive.
    return static_cast<long long>(width) * height <= VIDEO_PICTURE_AREA_MAX;
}
