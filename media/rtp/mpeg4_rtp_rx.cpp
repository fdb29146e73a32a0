// MPEG-4 visual RTP depacketiser (RFC 3016): frames start at a start code and are
// handed on behind the stream configuration.
#include "media/rtp/mpeg4_rtp_rx.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/rtp/rtp_depacketiser.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns MPEG-4 payloads into whole frames, each delivered behind the stream configuration, and
// decodes the hexadecimal text that configuration comes from. mpeg4_rxi_set_config puts the bytes
// at the head of the area, and mpeg4_data_rx appends payloads after them until a packet with the
// marker completes the frame. The configuration stays in place between frames, so only
// assembled_len returns to zero. After a loss, payloads are dropped until one begins with a start
// code. hex_value gives -1 for a non-digit, which makes mpeg4_parse_config give up.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int mpeg4_rxi_init(mpeg4_rtp_rx_info* rx, rtp_data_cb cb, void* user)
{
    return rtp_rx_record_init(rx, MPEG4_RTP_BLOCK_SIZE, cb, user);
}

void mpeg4_rxi_deinit(mpeg4_rtp_rx_info* rx)
{
    rtp_rx_record_deinit(rx);
}

int mpeg4_rxi_set_config(mpeg4_rtp_rx_info* rx, const uint8_t* config, uint32_t len)
{
    // The length must stay below the capacity, so that frame bytes still have room behind the
    // configuration. A null pointer is accepted with length 0, which removes the configuration.
    if (rx->rtp.area == nullptr || len >= rx->rtp.capacity || (len > 0 && config == nullptr))
        return 0;
    if (len > 0)
        memcpy(rx->rtp.area, config, len);
    rx->config_len = len;
    // A new config_len moves the place where frame bytes begin, so a partly assembled frame can't
    // be continued.
    rx->rtp.assembled_len = 0;
    return 1;
}

int mpeg4_rtp_rx(mpeg4_rtp_rx_info* rx, uint8_t* packet, int len)
{
    return rtp_rx_record_packet(rx, packet, len, mpeg4_data_rx);
}

int mpeg4_data_rx(mpeg4_rtp_rx_info* rx, uint8_t* payload, int len)
{
    rtp_rx_info* rtp = &rx->rtp;
    if (payload == nullptr || len < 1 || rtp->area == nullptr || rx->config_len >= rtp->capacity)
        return 0;

    if (len >= 4 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1) {
        rtp->assembled_len = 0;  // a new frame
        rtp_rx_clear_loss(rtp);
    } else if (rtp_rx_loss(rtp)) {
        rtp->assembled_len = 0;  // the rest of a frame with a hole
        return 0;
    }

    // Summed in 64 bits so that it can't wrap. A total equal to the capacity is refused as well.
    uint64_t needed = uint64_t(rx->config_len) + rtp->assembled_len + uint64_t(len);
    if (needed >= rtp->capacity) {
        log_ios_print(LL_ERROR, "%s, fragment packet too big %d!!!", __func__, int(needed));
        rtp->assembled_len = 0;
        rtp->state |= RTP_RX_LOSS;  // drop the rest of this frame too
        return 0;
    }
    memcpy(rtp->area + rx->config_len + rtp->assembled_len, payload, size_t(len));
    rtp->assembled_len += uint32_t(len);

    if (rtp_rx_marker(rtp)) {
        // The length covers both parts: 30 configuration bytes and a 1000-byte frame are delivered
        // as 1030.
        uint32_t frame_len = rx->config_len + rtp->assembled_len;
        rtp->assembled_len = 0;
        if (rtp->data_cb != nullptr)
            rtp->data_cb(rtp->area, int(frame_len), rtp->timestamp, rtp_rx_seq(rtp), rtp->user);
    }
    return 1;
}

uint8_t* mpeg4_parse_config(const char* text, int* size)
{
    *size = 0;
    if (text == nullptr)
        return nullptr;
    size_t text_len = strlen(text);
    // Rounds up for an odd digit count: "1A2" needs 2 bytes and gives 0x1A, 0x20.
    size_t bytes = (text_len + 1) / 2;
    uint8_t* out = static_cast<uint8_t*>(malloc(bytes > 0 ? bytes : 1));
    if (out == nullptr)
        return nullptr;
    memset(out, 0, bytes > 0 ? bytes : 1);

    size_t produced = 0;
    for (size_t i = 0; i < text_len; i += 2) {
        int high = hex_value(text[i]);
        if (high < 0)
            break;
        if (i + 1 < text_len) {
            int low = hex_value(text[i + 1]);
            if (low < 0)
                break;
            out[produced++] = uint8_t((high << 4) | low);
        } else {
            out[produced++] = uint8_t(high << 4);
        }
    }
    // Falling short means the loop stopped at a character that is not a digit; partial output is
    // never returned.
    if (produced < bytes || bytes == 0) {
        free(out);
        return nullptr;
    }
    *size = int(bytes);
    return out;
}

extern const rtp_depacketiser mpeg4_rtp_depacketiser =
    rtp_make_depacketiser<mpeg4_rtp_rx_info, mpeg4_rxi_init, mpeg4_rxi_deinit, mpeg4_rtp_rx>(
        "MP4V-ES", RTP_MEDIA_VIDEO, VIDEO_CODEC_MP4);
