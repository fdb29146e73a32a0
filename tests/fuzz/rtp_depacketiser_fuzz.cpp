// libFuzzer target: sequences of RTP packets fed to each depacketiser, and every
// unit it delivers read back by the bitstream helpers.
//
// Input: byte 0 picks the depacketiser from the table, byte 1 holds options
// (bit 0: H.265 DONL), bytes 2-4 configure the format (AAC field lengths, JPEG
// default size, MPEG-4 configuration length); then packets follow, each as a
// 16-bit big-endian length and that many bytes.
#include "media/codec/avc_util.h"
#include "media/codec/hvcc.h"
#include "media/codec/media_format.h"
#include "media/codec/video_size.h"
#include "media/rtp/aac_rtp_rx.h"
#include "media/rtp/h265_rtp_rx.h"
#include "media/rtp/mjpeg_rtp_rx.h"
#include "media/rtp/mpeg4_rtp_rx.h"
#include "media/rtp/rtp_depacketiser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Context {
    const rtp_depacketiser* depacketiser;
    uint64_t checksum;
};

// Every unit of a frame offered to the configuration record readers.
void read_hevc_config(const uint8_t* frame, int len)
{
    hvcc_config hvcc;
    hvcc_init(&hvcc);
    const uint8_t* p = frame;
    const uint8_t* end = frame + len;
    while (p < end) {
        int sc = 0, unit_len = 0;
        const uint8_t* next = avc_split_nalu(p, int(end - p), &sc, &unit_len);
        hvcc_parse_vps(&hvcc, p + sc, unit_len - sc);
        hvcc_parse_pps(&hvcc, p + sc, unit_len - sc);
        if (next == nullptr || unit_len <= 0)
            break;
        p += unit_len;
    }
}

int on_unit(uint8_t* data, int len, uint32_t ts, uint32_t seq, void* user)
{
    Context* ctx = static_cast<Context*>(user);
    // Touch every byte: a unit must lie wholly inside the assembly area.
    for (int i = 0; i < len; i++)
        ctx->checksum = ctx->checksum * 31 + data[i];
    if (ctx->depacketiser->media_kind == RTP_MEDIA_VIDEO) {
        int width = 0, height = 0;
        avc_parse_video_size(ctx->depacketiser->codec, data, len, &width, &height);
        avc_is_decodable_frame(data, len, ctx->depacketiser->codec);
        h26x_param_sets ps;
        memset(&ps, 0, sizeof(ps));
        avc_get_h26x_paramsets(data, len, ctx->depacketiser->codec, &ps);
        if (ctx->depacketiser->codec == VIDEO_CODEC_H265)
            read_hevc_config(data, len);
    }
    return 0;
}

void configure(void* rx, const rtp_depacketiser* d, const uint8_t* cfg, const uint8_t* config_bytes,
               size_t config_avail)
{
    if (d == &h265_rtp_depacketiser) {
        static_cast<h265_rtp_rx_info*>(rx)->donl = cfg[0] & 1;
    } else if (d == &aac_rtp_depacketiser) {
        aac_rtp_rx_info* aac = static_cast<aac_rtp_rx_info*>(rx);
        aac->size_length = cfg[1] % 40;
        aac->index_length = cfg[2] % 40;
        aac->index_delta_length = cfg[3] % 40;
    } else if (d == &mjpeg_rtp_depacketiser) {
        mjpeg_rtp_rx_info* jpeg = static_cast<mjpeg_rtp_rx_info*>(rx);
        jpeg->default_width = uint32_t(cfg[1]) * 40;
        jpeg->default_height = uint32_t(cfg[2]) * 40;
    } else if (d == &mpeg4_rtp_depacketiser) {
        size_t len = cfg[1] % 64;
        if (len <= config_avail)
            mpeg4_rxi_set_config(static_cast<mpeg4_rtp_rx_info*>(rx), config_bytes, uint32_t(len));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const rtp_depacketiser* d = rtp_depacketiser_at(data[0] % rtp_depacketiser_count());
    Context ctx = {d, 0};

    void* rx = calloc(1, d->rx_size);
    if (rx == nullptr)
        return 0;
    if (d->init(rx, on_unit, &ctx) != 1) {
        free(rx);
        return 0;
    }
    configure(rx, d, data + 1, data + 5, size - 5);

    size_t pos = 5;
    while (pos + 2 <= size) {
        size_t len = (size_t(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        if (len > size - pos)
            len = size - pos;
        // An exact-size copy, so that any read past the packet is caught.
        std::vector<uint8_t> packet(data + pos, data + pos + len);
        d->rx(rx, packet.empty() ? nullptr : packet.data(), int(packet.size()));
        pos += len;
    }

    d->deinit(rx);
    free(rx);
    return 0;
}
