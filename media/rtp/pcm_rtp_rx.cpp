// Plain RTP payload receiver: payloads accumulated and handed on at the marker, at a
// loss or when the assembly area fills.
#include "media/rtp/pcm_rtp_rx.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/rtp/rtp_depacketiser.h"

#include <cstring>

namespace {

// Hands on what is assembled; an empty run is not handed on.
void flush(rtp_rx_info* rtp)
{
    if (rtp->assembled_len > 0)
        rtp_rx_deliver(rtp);
    rtp->assembled_len = 0;
}

} // namespace

int pcm_rxi_init(pcm_rtp_rx_info* rx, rtp_data_cb cb, void* user)
{
    memset(rx, 0, sizeof(*rx));
    return rtp_rx_alloc(&rx->rtp, PCM_RTP_BLOCK_SIZE, cb, user);
}

void pcm_rxi_deinit(pcm_rtp_rx_info* rx)
{
    rtp_rx_free(&rx->rtp);
    memset(rx, 0, sizeof(*rx));
}

int pcm_rtp_rx(pcm_rtp_rx_info* rx, uint8_t* packet, int len)
{
    if (rx == nullptr || !rtp_data_rx(&rx->rtp, packet, len))
        return 0;
    return pcm_data_rx(rx, rx->rtp.payload, rx->rtp.payload_len);
}

int pcm_data_rx(pcm_rtp_rx_info* rx, uint8_t* payload, int len)
{
    rtp_rx_info* rtp = &rx->rtp;
    if (payload == nullptr || len < 0 || rtp->area == nullptr)
        return 0;

    if (rtp_rx_loss(rtp)) {
        flush(rtp);
        rtp_rx_clear_loss(rtp);
    }
    if (uint64_t(rtp->assembled_len) + uint64_t(len) >= rtp->capacity)
        flush(rtp);
    if (uint32_t(len) > rtp->capacity) {
        log_ios_print(LL_ERROR, "%s, buffer overflow! offset=%d, len=%d, buf_len=%d\r\n", __func__,
                      int(rtp->assembled_len), len, int(rtp->capacity));
        return 0;
    }
    memcpy(rtp->area + rtp->assembled_len, payload, size_t(len));
    rtp->assembled_len += uint32_t(len);
    if (rtp_rx_marker(rtp))
        flush(rtp);
    return 1;
}

namespace {

int init_any(void* rx, rtp_data_cb cb, void* user)
{
    return pcm_rxi_init(static_cast<pcm_rtp_rx_info*>(rx), cb, user);
}
void deinit_any(void* rx) { pcm_rxi_deinit(static_cast<pcm_rtp_rx_info*>(rx)); }
int rx_any(void* rx, uint8_t* packet, int len)
{
    return pcm_rtp_rx(static_cast<pcm_rtp_rx_info*>(rx), packet, len);
}

} // namespace

// One receiver serves every plain payload format.
extern const rtp_depacketiser pcm_rtp_depacketisers[] = {
    {"PCMA", RTP_MEDIA_AUDIO, AUDIO_CODEC_G711A, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
    {"PCMU", RTP_MEDIA_AUDIO, AUDIO_CODEC_G711U, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
    {"G726-16", RTP_MEDIA_AUDIO, AUDIO_CODEC_G726, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
    {"G726-24", RTP_MEDIA_AUDIO, AUDIO_CODEC_G726, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
    {"G726-32", RTP_MEDIA_AUDIO, AUDIO_CODEC_G726, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
    {"G726-40", RTP_MEDIA_AUDIO, AUDIO_CODEC_G726, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
    {"G722", RTP_MEDIA_AUDIO, AUDIO_CODEC_G722, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
    {"OPUS", RTP_MEDIA_AUDIO, AUDIO_CODEC_OPUS, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
    {"VND.ONVIF.METADATA", RTP_MEDIA_METADATA, 0, sizeof(pcm_rtp_rx_info), init_any, deinit_any, rx_any},
};
extern const int pcm_rtp_depacketiser_count = int(sizeof(pcm_rtp_depacketisers) / sizeof(pcm_rtp_depacketisers[0]));
