// Codec parameters of the RTSP client's session description: parameter sets
// ("sprop-parameter-sets" of RFC 6184, "sprop-vps/sps/pps" of RFC 7798), the
// AAC "config" (RFC 3640), the MPEG-4 "config" (RFC 6416) and the JPEG size.
#include "media/rtsp/rtsp_client_params.h"

#include "base/base64.h"
#include "base/sys_log.h"
#include "media/rtp/aac_rtp_rx.h"
#include "media/rtp/h264_rtp_rx.h"
#include "media/rtp/h265_rtp_rx.h"
#include "media/rtp/mpeg4_rtp_rx.h"
#include "media/rtsp/rtsp_media_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Longest parameter set accepted from the SDP (decoded).
constexpr int PS_MAX = 1024;
// Longest fmtp value read.
constexpr int FMTP_VALUE_MAX = 2048;

// One Base64 parameter set behind 00 00 00 01 into dst (room bytes); its
// length, or 0 when the text is empty, does not decode or does not fit.
int decode_set(const char* b64, size_t b64_len, uint8_t* dst, int room)
{
    // A room of 4 or less must stop here: room - 4 is cast to unsigned below, and a negative value
    // would turn into a huge limit.
    if (b64_len == 0 || room <= 4)
        return 0;
    // Decoding starts at offset 4 so the start code fits in front without moving the data. A
    // 1024-byte buffer therefore takes at most 1020 decoded bytes.
    int n = base64_decode(b64, static_cast<uint32_t>(b64_len), dst + 4, static_cast<uint32_t>(room - 4));
    if (n <= 0)
        return 0;
    dst[0] = dst[1] = dst[2] = 0;
    dst[3] = 1;
    // A non-zero result is at least 5, so callers may read the NAL header at index 4.
    return n + 4;
}

// Copies a decoded set (start code first) into the caller's buffer of *len bytes.
bool give(const uint8_t* set, int set_len, uint8_t* dst, int* len)
{
    // *len is the room on entry and the size on success; a refused copy leaves both it and dst
    // untouched.
    if (dst == nullptr || len == nullptr || set_len <= 0 || *len < set_len)
        return false;
    memcpy(dst, set, static_cast<size_t>(set_len));
    *len = set_len;
    return true;
}

bool give_slot(const h26x_ps_slot& slot, uint8_t* dst, int* len)
{
    // A slot of 4 bytes or fewer has no room for anything behind a start code, so it counts as
    // missing.
    return slot.len > 4 && give(slot.nal, static_cast<int>(slot.len), dst, len);
}

} // namespace

int CRtspClient::get_h264_params(uint8_t* sps, int* sps_len, uint8_t* pps, int* pps_len)
{
    char sets[FMTP_VALUE_MAX];
    int pt = 0;
    // A non-empty SDP list decides the result alone: if it turns out incomplete, the call fails
    // without trying the receiver's saved sets.
    if (rcua_get_sdp_h264_params(&m_rua, &pt, sets, sizeof(sets)) && sets[0] != '\0') {
        uint8_t found_sps[PS_MAX], found_pps[PS_MAX];
        int found_sps_len = 0, found_pps_len = 0;
        const char* p = sets;
        for (int index = 0; *p != '\0'; index++) {
            size_t n = strcspn(p, ",");
            uint8_t unit[PS_MAX];
            int len = decode_set(p, n, unit, sizeof(unit));
            // Only a bad first entry ends the search at once. A later one is skipped, and the call
            // can still succeed if both types turn up elsewhere in the list.
            if (len == 0 && index == 0)
                return 0;
            if (len > 4) {
                // The low five bits of the NAL header give the type: 0x67 & 0x1F is 7 (SPS), 0x68
                // & 0x1F is 8 (PPS). The first set of each type wins, and other types are ignored.
                int type = unit[4] & 0x1F;
                if (type == 7 && found_sps_len == 0) {
                    memcpy(found_sps, unit, static_cast<size_t>(len));
                    found_sps_len = len;
                } else if (type == 8 && found_pps_len == 0) {
                    memcpy(found_pps, unit, static_cast<size_t>(len));
                    found_pps_len = len;
                }
            }
            // p now stands on a comma or on the terminator. Stepping over the comma keeps the loop
            // moving, and a trailing comma ends it without an empty entry.
            p += n;
            if (*p == ',')
                p++;
        }
        // The SPS is copied first, so a result of 0 can still leave sps and *sps_len changed when
        // the PPS is missing or too large.
        return give(found_sps, found_sps_len, sps, sps_len) && give(found_pps, found_pps_len, pps, pps_len) ? 1 : 0;
    }
    // The receiver is untyped memory; comparing the depacketiser is what makes the cast below
    // valid. It also covers a channel without a receiver, whose dep is null.
    if (m_rx[RCUA_CH_VIDEO].dep != &h264_rtp_depacketiser)
        return 0;
    const auto* rx = static_cast<const h264_rtp_rx_info*>(m_rx[RCUA_CH_VIDEO].rx);
    return give_slot(rx->sps, sps, sps_len) && give_slot(rx->pps, pps, pps_len) ? 1 : 0;
}

int CRtspClient::get_h265_params(uint8_t* sps, int* sps_len, uint8_t* pps, int* pps_len, uint8_t* vps,
                                 int* vps_len)
{
    char vps_b64[FMTP_VALUE_MAX], sps_b64[FMTP_VALUE_MAX], pps_b64[FMTP_VALUE_MAX];
    int pt = 0;
    int donl = 0;
    if (rcua_get_sdp_h265_params(&m_rua, &pt, &donl, vps_b64, sizeof(vps_b64), sps_b64, sizeof(sps_b64), pps_b64,
                                 sizeof(pps_b64)) &&
        (vps_b64[0] != '\0' || sps_b64[0] != '\0' || pps_b64[0] != '\0')) {
        const struct {
            const char* b64;
            uint8_t* dst;
            int* len;
        } sets[] = {{sps_b64, sps, sps_len}, {pps_b64, pps, pps_len}, {vps_b64, vps, vps_len}};
        // One non-empty string is enough to enter this branch, yet all three are required: an
        // absent VPS is empty text, decodes to 0 and fails the call, after SPS and PPS may already
        // have been copied.
        for (const auto& s : sets) {
            uint8_t unit[PS_MAX];
            int len = decode_set(s.b64, strlen(s.b64), unit, sizeof(unit));
            if (len == 0 || !give(unit, len, s.dst, s.len))
                return 0;
        }
        return 1;
    }
    if (m_rx[RCUA_CH_VIDEO].dep != &h265_rtp_depacketiser)
        return 0;
    const auto* rx = static_cast<const h265_rtp_rx_info*>(m_rx[RCUA_CH_VIDEO].rx);
    return give_slot(rx->sps, sps, sps_len) && give_slot(rx->pps, pps, pps_len) && give_slot(rx->vps, vps, vps_len)
               ? 1
               : 0;
}

// Unlike get_h264_params, this forwards every entry in SDP order without looking at its type. It
// stops at the first bad one, with the earlier sets already delivered; an empty list delivers
// nothing and returns 1.
int CRtspClient::rtsp_send_h264_params()
{
    char sets[FMTP_VALUE_MAX];
    int pt = 0;
    if (!rcua_get_sdp_h264_params(&m_rua, &pt, sets, sizeof(sets)))
        return 0;
    const char* p = sets;
    while (*p != '\0') {
        size_t n = strcspn(p, ",");
        uint8_t unit[PS_MAX];
        int len = decode_set(p, n, unit, sizeof(unit));
        if (len == 0)
            return 0;
        // The sets come from the SDP rather than an RTP packet, so timestamp and sequence are
        // passed as 0. The bytes live in a local buffer that ends with this iteration.
        deliver(RCUA_CH_VIDEO, unit, len, 0, 0);
        p += n;
        if (*p == ',')
            p++;
    }
    return 1;
}

int CRtspClient::sdp_h265_donl()
{
    char vps[FMTP_VALUE_MAX], sps[FMTP_VALUE_MAX], pps[FMTP_VALUE_MAX];
    int pt = 0;
    int donl = 0;
    if (!rcua_get_sdp_h265_params(&m_rua, &pt, &donl, vps, sizeof(vps), sps, sizeof(sps), pps, sizeof(pps)))
        return 0;
    return donl;
}

int CRtspClient::rtsp_send_h265_params()
{
    char vps[FMTP_VALUE_MAX], sps[FMTP_VALUE_MAX], pps[FMTP_VALUE_MAX];
    int pt = 0;
    if (!rcua_get_sdp_h265_params(&m_rua, &pt, nullptr, vps, sizeof(vps), sps, sizeof(sps), pps, sizeof(pps)))
        return 0;
    // VPS goes first because an SPS refers to a VPS and a PPS to an SPS. An absent set is skipped
    // here, whereas get_h265_params fails on it.
    for (const char* b64 : {vps, sps, pps}) {
        if (b64[0] == '\0')
            continue;
        uint8_t unit[PS_MAX];
        int len = decode_set(b64, strlen(b64), unit, sizeof(unit));
        if (len == 0)
            return 0;
        deliver(RCUA_CH_VIDEO, unit, len, 0, 0);
    }
    return 1;
}

int CRtspClient::get_h264_sdp_desc(char* dst, int size)
{
    int pt = 0;
    return rcua_get_sdp_h264_desc(&m_rua, &pt, dst, size);
}

int CRtspClient::get_h265_sdp_desc(char* dst, int size)
{
    int pt = 0;
    return rcua_get_sdp_h265_desc(&m_rua, &pt, dst, size);
}

int CRtspClient::get_mp4_sdp_desc(char* dst, int size)
{
    int pt = 0;
    return rcua_get_sdp_mp4_desc(&m_rua, &pt, dst, size);
}

int CRtspClient::get_aac_sdp_desc(char* dst, int size)
{
    int pt = 0;
    return rcua_get_sdp_aac_desc(&m_rua, &pt, dst, size);
}

int CRtspClient::rtsp_get_aac_config()
{
    int pt = 0;
    // These values stand unless the SDP overrides them; 13 size bits and 3 index bits make a
    // 16-bit AU header.
    int size_length = 13, index_length = 3, index_delta_length = 3;
    char config[FMTP_VALUE_MAX];
    if (!rcua_get_sdp_aac_params(&m_rua, &pt, &size_length, &index_length, &index_delta_length, config,
                                 sizeof(config)))
        return 0;
    // The session record owns the old configuration, so it is freed before being replaced.
    // Clearing pointer and length together keeps the record consistent when the new SDP has no
    // config.
    free(m_rua.audio_config);
    m_rua.audio_config = nullptr;
    m_rua.audio_config_len = 0;
    if (config[0] != '\0') {
        int len = 0;
        uint8_t* bytes = mpeg4_parse_config(config, &len);
        if (bytes == nullptr)
            log_ios_print(LL_WARN, "%s, AAC config \"%s\" is not hexadecimal\r\n", __FUNCTION__, config);
        // Ownership passes to the session record. Text that does not parse leaves a null pointer
        // with length 0, and the call still returns 1.
        m_rua.audio_config = bytes;
        m_rua.audio_config_len = bytes != nullptr ? static_cast<uint32_t>(len) : 0;
    }
    // The lengths reach only a receiver that already exists, so the audio channel's receiver has
    // to be made before this call.
    if (m_rx[RCUA_CH_AUDIO].dep == &aac_rtp_depacketiser) {
        // Lengths beyond 32 bits are refused by the receiver itself.
        auto* rx = static_cast<aac_rtp_rx_info*>(m_rx[RCUA_CH_AUDIO].rx);
        rx->size_length = static_cast<uint32_t>(size_length);
        rx->index_length = static_cast<uint32_t>(index_length);
        rx->index_delta_length = static_cast<uint32_t>(index_delta_length);
    }
    return 1;
}

int CRtspClient::rtsp_get_mpeg4_config()
{
    if (m_rx[RCUA_CH_VIDEO].dep != &mpeg4_rtp_depacketiser)
        return 0;
    int pt = 0;
    char config[FMTP_VALUE_MAX];
    if (!rcua_get_sdp_mp4_params(&m_rua, &pt, config, sizeof(config)))
        return 0;
    int len = 0;
    uint8_t* bytes = mpeg4_parse_config(config, &len);
    // A config that does not parse is a failure here, while the AAC counterpart only logs it.
    if (bytes == nullptr)
        return 0;
    int ok = mpeg4_rxi_set_config(static_cast<mpeg4_rtp_rx_info*>(m_rx[RCUA_CH_VIDEO].rx), bytes,
                                  static_cast<uint32_t>(len));
    // The parsed bytes belong to this function and are freed whether or not the receiver accepted
    // them.
    free(bytes);
    return ok;
}

void CRtspClient::rtsp_get_video_size(int* width, int* height)
{
    int w = 0, h = 0;
    for (const char* line : m_rua.channels[RCUA_CH_VIDEO].cap_desc) {
        // The prefix is 15 characters long, so for "a=x-dimensions:640,480" the scan starts at
        // "640,480".
        if (strncmp(line, "a=x-dimensions:", 15) != 0)
            continue;
        // Both numbers must be valid or neither is used: "640" alone sets w but yields one match,
        // so both return to 0. The first matching line decides, even when malformed.
        if (sscanf(line + 15, "%d,%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 65535 || h > 65535)
            w = h = 0;
        break;
    }
    // Either pointer may be null when the caller wants just one dimension.
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}
