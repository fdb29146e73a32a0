// Annex B byte-stream utilities for H.264 and H.265 frames.
#include "media/codec/avc_util.h"

#include "media/codec/media_format.h"

#include <cstring>

namespace {

// The NAL header byte of a unit that may begin with its start code; -1 when none.
int unit_header(const uint8_t* unit, int len)
{
    if (unit == nullptr || len <= 0)
        return -1;
    // A non-zero first byte can't start a start code, so it is the header itself: units with and
    // without a start code both work.
    if (unit[0] != 0)
        return unit[0];
    // The length must exceed the start code, so that a header byte exists behind it.
    if (len > 4 && unit[1] == 0 && unit[2] == 0 && unit[3] == 1)
        return unit[4];
    if (len > 3 && unit[1] == 0 && unit[2] == 1)
        return unit[3];
    return -1;
}

// The first set of each kind wins: a filled slot is never overwritten. An empty or oversized unit
// leaves the slot empty, so a later one can still fill it. Any start code is copied along.
void fill_slot(uint8_t* slot, uint32_t* slot_len, const uint8_t* unit, int len)
{
    if (*slot_len == 0 && len > 0 && len <= H26X_PARAM_SET_MAX) {
        memcpy(slot, unit, size_t(len));
        *slot_len = uint32_t(len);
    }
}

} // namespace

// Returns the start of the next 00 00 01, or of the zero just before it when that lies within the
// range, so both start code lengths work; end when there is none.
const uint8_t* avc_find_startcode(const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* p = begin;
    while (end - p >= 3) {
        // Skip four bytes at a time while none of them is zero.
        while (end - p >= 4) {
            uint32_t x;
            memcpy(&x, p, 4);
            // Non-zero exactly when one of the four bytes is zero: 0x41004142 gives 0x00800000. A
            // start code begins with a zero, so a group without one can be skipped whole.
            if (((x - 0x01010101u) & ~x & 0x80808080u) != 0)
                break;
            p += 4;
        }
        // The skip may leave fewer than three bytes, and p[2] would then lie past the end.
        if (end - p < 3)
            break;
        if (p[0] == 0 && p[1] == 0 && p[2] == 1)
            return (p > begin && p[-1] == 0) ? p - 1 : p;
        p++;
    }
    return end;
}

// unit_len counts the start code too: 00 00 01 67 AA 00 00 00 01 68 gives start_code_len 3,
// unit_len 5 and a pointer to offset 5. The last unit returns the buffer's end; null means no
// start code at all.
const uint8_t* avc_split_nalu(const uint8_t* buffer, int len, int* start_code_len, int* unit_len)
{
    int sc = 0;
    if (len >= 4 && buffer[0] == 0 && buffer[1] == 0 && buffer[2] == 0 && buffer[3] == 1)
        sc = 4;
    else if (len >= 3 && buffer[0] == 0 && buffer[1] == 0 && buffer[2] == 1)
        sc = 3;
    *start_code_len = sc;

    const uint8_t* end = buffer + (len > 0 ? len : 0);
    const uint8_t* next = avc_find_startcode(buffer + sc, end);
    if (sc == 0 && next == end) {
        *unit_len = len;
        return nullptr;
    }
    *unit_len = int(next - buffer);
    return next;
}

int avc_h264_nalu_type(const uint8_t* buffer, int len)
{
    int header = unit_header(buffer, len);
    // 0x67 gives 7, an SPS.
    return header < 0 ? 0 : header & 0x1F;
}

int avc_h265_nalu_type(const uint8_t* buffer, int len)
{
    int header = unit_header(buffer, len);
    // The type sits above the lowest bit: 0x40 gives 32, a VPS.
    return header < 0 ? 0 : (header >> 1) & 0x3F;
}

// Slots already filled in ps count, so sets spread over several frames add up across calls. The
// lengths must be zero before the first call. A 0 result may still have filled some slots.
int avc_get_h26x_paramsets(const uint8_t* frame, int len, int video_codec, h26x_param_sets* ps)
{
    if (frame == nullptr || len <= 0 || ps == nullptr)
        return 0;
    if (video_codec != VIDEO_CODEC_H264 && video_codec != VIDEO_CODEC_H265)
        return 0;

    const uint8_t* p = frame;
    const uint8_t* end = frame + len;
    while (p < end) {
        int sc = 0, unit_len = 0;
        const uint8_t* next = avc_split_nalu(p, int(end - p), &sc, &unit_len);
        if (video_codec == VIDEO_CODEC_H265) {
            int type = avc_h265_nalu_type(p, unit_len);
            if (type == 32)
                fill_slot(ps->vps, &ps->vps_len, p, unit_len);
            else if (type == 33)
                fill_slot(ps->sps, &ps->sps_len, p, unit_len);
            else if (type == 34)
                fill_slot(ps->pps, &ps->pps_len, p, unit_len);
            if (ps->vps_len && ps->sps_len && ps->pps_len)
                return 1;
        } else {
            int type = avc_h264_nalu_type(p, unit_len);
            if (type == 7)
                fill_slot(ps->sps, &ps->sps_len, p, unit_len);
            else if (type == 8)
                fill_slot(ps->pps, &ps->pps_len, p, unit_len);
            if (ps->sps_len && ps->pps_len)
                return 1;
        }
        if (next == nullptr || unit_len <= 0)
            break;
        p += unit_len;
    }
    return 0;
}

int avc_is_decodable_frame(const uint8_t* frame, int len, int video_codec)
{
    if (frame == nullptr || len <= 0)
        return 0;
    if (video_codec != VIDEO_CODEC_H264 && video_codec != VIDEO_CODEC_H265)
        return 0;

    const uint8_t* p = frame;
    const uint8_t* end = frame + len;
    while (p < end) {
        int sc = 0, unit_len = 0;
        const uint8_t* next = avc_split_nalu(p, int(end - p), &sc, &unit_len);
        if (video_codec == VIDEO_CODEC_H264) {
            int type = avc_h264_nalu_type(p, unit_len);
            // Only slice units count; a frame of just parameter sets or SEI gives 0.
            if (type == 1 || type == 5)
                return 1;
        } else {
            if (unit_header(p, unit_len) < 0)
                return 1;
            int type = avc_h265_nalu_type(p, unit_len);
            if (type < 22 || (type >= 36 && type <= 38))
                return 1;
        }
        if (next == nullptr || unit_len <= 0)
            break;
        p += unit_len;
    }
    return 0;
}

// Turns 00 00 03 01 into 00 00 01. Output stops at out_size - 1 bytes, cutting longer payloads
// short.
int remove_emulation_bytes(uint8_t* out, int out_size, const uint8_t* payload, int len)
{
    if (out == nullptr || out_size <= 0 || payload == nullptr || len <= 0)
        return 0;
    int written = 0;
    int zeros = 0;
    for (int i = 0; i < len && written < out_size - 1; i++) {
        if (zeros >= 2 && payload[i] == 3) {
            // The count restarts, so 00 00 03 00 00 03 loses both 3s and keeps four zeros.
            zeros = 0;
            continue;
        }
        out[written++] = payload[i];
        zeros = payload[i] == 0 ? zeros + 1 : 0;
    }
    return written;
}
