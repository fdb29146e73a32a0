// JPEG RTP depacketiser (RFC 2435): main, restart and quantisation table headers,
// rebuilt into complete JFIF images.
#include "media/rtp/mjpeg_rtp_rx.h"

#include "base/byte_order.h"
#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/rtp/mjpeg_header.h"
#include "media/rtp/rtp_depacketiser.h"

#include <cstring>

namespace {

// The 24-bit fragment offset: the low three bytes of the first word.
uint32_t fragment_offset_of(const uint8_t* payload) { return net_read_uint32(payload) & 0xFFFFFF; }

// Gives a dimension in pixels from a header byte that counts units of 8: 240 means 1920, and the
// largest value, 255, means 2040. A byte of 0 takes the fallback if that fits the 16-bit size
// fields of a JPEG frame header, else 2048.
int image_dimension(uint8_t units_of_8, uint32_t fallback)
{
    if (units_of_8 != 0)
        return units_of_8 * 8;
    return (fallback != 0 && fallback <= 65535) ? int(fallback) : 2048;
}

// A header_len of 0 doubles as the mark that no image is open, so continuation fragments are
// refused until one with offset 0 arrives.
void drop_image(mjpeg_rtp_rx_info* rx)
{
    rx->rtp.assembled_len = 0;
    rx->header_len = 0;
}

} // namespace

int mjpeg_rxi_init(mjpeg_rtp_rx_info* rx, rtp_data_cb cb, void* user)
{
    return rtp_rx_record_init(rx, MJPEG_RTP_BLOCK_SIZE, cb, user);
}

void mjpeg_rxi_deinit(mjpeg_rtp_rx_info* rx)
{
    rtp_rx_record_deinit(rx);
}

int mjpeg_rtp_rx(mjpeg_rtp_rx_info* rx, uint8_t* packet, int len)
{
    return rtp_rx_record_packet(rx, packet, len, mjpeg_data_rx);
}

// Offset 0 opens an image by writing a generated JPEG header and the first scan data into the
// block; other offsets append to it, and the marker closes and delivers it. header_len and
// assembled_len hold the state between packets.
int mjpeg_data_rx(mjpeg_rtp_rx_info* rx, uint8_t* payload, int len)
{
    rtp_rx_info* rtp = &rx->rtp;
    if (payload == nullptr || rtp->area == nullptr)
        return 0;

    // A missing packet leaves a hole in the image under assembly: drop it, and
    // everything up to the next image start.
    if (rtp_rx_loss(rtp)) {
        drop_image(rx);
        // The flag can be cleared before a new start is seen, since the zero header_len now holds
        // off the remaining fragments.
        rtp_rx_clear_loss(rtp);
    }
    if (len < 8)
        return 0;

    uint32_t fragment_offset = fragment_offset_of(payload);
    int type = payload[4];
    int q = payload[5];
    int width = image_dimension(payload[6], rx->default_width);
    int height = image_dimension(payload[7], rx->default_height);

    int data_pos = 8;
    int restart_interval = 0;
    // These types put a 4-byte restart header behind the 8-byte main one; only its interval is
    // used.
    if (type >= 64) {
        if (len < 12)
            return 0;
        restart_interval = int(net_read_uint16(payload + 8));
        data_pos = 12;
    }

    if (fragment_offset != 0) {
        // Continuation: only onto an image whose earlier bytes all arrived.
        if (rx->header_len == 0)
            return 0;
        // Offsets count scan data only, while assembled_len includes the generated header. With a
        // 623-byte header and 1000 data bytes, assembled_len is 1623 and the next offset must be
        // 1000. A repeated or skipped fragment fails this test and costs the whole image.
        if (fragment_offset != rtp->assembled_len - rx->header_len) {
            log_ios_print(LL_WARN, "%s, fragment offset %u, expected %u\r\n", __func__, fragment_offset,
                          rtp->assembled_len - rx->header_len);
            drop_image(rx);
            return 0;
        }
        uint32_t data_len = uint32_t(len - data_pos);
        // The 2 extra bytes reserve room for the EOI marker that may be added at the end.
        uint64_t needed = uint64_t(rtp->assembled_len) + data_len + 2;
        if (needed >= rtp->capacity) {
            log_ios_print(LL_ERROR, "%s, fragment packet too big %d!!!", __func__, int(needed));
            drop_image(rx);
            return 0;
        }
        memcpy(rtp->area + rtp->assembled_len, payload + data_pos, data_len);
        rtp->assembled_len += data_len;
    } else {
        uint8_t computed[MJPEG_QTABLES_MAX];
        const uint8_t* tables = computed;
        int table_len = MJPEG_QTABLES_MAX;
        // Below 128 the tables are computed from Q; from 128 on, the first packet of the image can
        // carry them in a 4-byte header plus data.
        if (q < 128) {
            mjpeg_make_default_qtables(computed, q);
        } else {
            if (len - data_pos < 4)
                return 0;
            if (payload[data_pos] == 0) {
                int given = int(net_read_uint16(payload + data_pos + 2));
                data_pos += 4;
                if (len - data_pos < given)
                    return 0;
                if (given == 0) {
                    // A length of 0 means no tables were sent, so those of factor 99 stand in.
                    mjpeg_make_default_qtables(computed, 99);
                } else if (given == 64 || given == MJPEG_QTABLES_MAX) {
                    tables = payload + data_pos;
                    table_len = given;
                } else {
                    log_ios_print(LL_ERROR, "%s, unsupported quantisation table length %d\r\n",
                                  __func__, given);
                    drop_image(rx);
                    return 0;
                }
                data_pos += given;
            } else {
                // A nonzero first byte is not taken as a table header: data_pos stays put and the
                // byte counts as scan data.
                mjpeg_make_default_qtables(computed, 99);
            }
        }

        // A new image replaces any unfinished one.
        drop_image(rx);
        uint32_t data_len = uint32_t(len - data_pos);
        uint32_t header_size = uint32_t(mjpeg_compute_header_size(table_len, restart_interval));
        uint64_t needed = uint64_t(header_size) + data_len + 2;
        // The size is checked before anything is written, because the header goes straight into
        // the block.
        if (needed >= rtp->capacity) {
            log_ios_print(LL_ERROR, "%s, fragment packet too big %d!!!", __func__, int(needed));
            return 0;
        }
        int written = mjpeg_create_header(rtp->area, type & 1, width, height, tables, table_len,
                                          restart_interval);
        memcpy(rtp->area + written, payload + data_pos, data_len);
        rx->header_len = uint32_t(written);
        rtp->assembled_len = uint32_t(written) + data_len;
    }

    if (rtp_rx_marker(rtp)) {
        uint8_t* area = rtp->area;
        uint32_t n = rtp->assembled_len;
        // The EOI marker is added only when the sender left it out, so an image does not end with
        // two.
        if (n >= 2 && !(area[n - 2] == 0xFF && area[n - 1] == 0xD9)) {
            area[n] = 0xFF;  // room for EOI was kept by the size checks
            area[n + 1] = 0xD9;
            rtp->assembled_len = n + 2;
        }
        // Closes the image, so a late fragment cannot be appended to one already delivered.
        rx->header_len = 0;
        rtp_rx_deliver(rtp);
    }
    return 1;
}

extern const rtp_depacketiser mjpeg_rtp_depacketiser =
    rtp_make_depacketiser<mjpeg_rtp_rx_info, mjpeg_rxi_init, mjpeg_rxi_deinit, mjpeg_rtp_rx>(
        "JPEG", RTP_MEDIA_VIDEO, VIDEO_CODEC_JPEG);
