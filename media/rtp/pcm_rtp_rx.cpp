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
    // rtp_rx_deliver would call back even with length 0, hence the test here.
    if (rtp->assembled_len > 0)
        rtp_rx_deliver(rtp);
    rtp->assembled_len = 0;
}

} // namespace

int pcm_rxi_init(pcm_rtp_rx_info* rx, rtp_data_cb cb, void* user)
{
    return rtp_rx_record_init(rx, PCM_RTP_BLOCK_SIZE, cb, user);
}

void pcm_rxi_deinit(pcm_rtp_rx_info* rx)
{
    rtp_rx_record_deinit(rx);
}

int pcm_rtp_rx(pcm_rtp_rx_info* rx, uint8_t* packet, int len)
{
    return rtp_rx_record_packet(rx, packet, len, pcm_data_rx);
}

int pcm_data_rx(pcm_rtp_rx_info* rx, uint8_t* payload, int len)
{
    rtp_rx_info* rtp = &rx->rtp;
    if (payload == nullptr || len < 0 || rtp->area == nullptr)
        return 0;

    // What was gathered before the gap is delivered on its own, so bytes from both sides of a hole
    // never share one unit. The current payload then starts a new run.
    if (rtp_rx_loss(rtp)) {
        flush(rtp);
        rtp_rx_clear_loss(rtp);
    }
    // The block leaves 8192 - 32 = 8160 usable bytes. With 8000 held, a payload of 160 reaches
    // that limit, so the 8000 go out first and the 160 start the next run.
    if (uint64_t(rtp->assembled_len) + uint64_t(len) >= rtp->capacity)
        flush(rtp);
    // The run is empty by now if this is true, so only the payload's own size counts; one of
    // exactly the capacity still fits.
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

// The rows share the same record and functions, and differ only in name, media kind and codec.
constexpr rtp_depacketiser pcm_row(const char* encoding_name, int media_kind, int codec)
{
    return rtp_make_depacketiser<pcm_rtp_rx_info, pcm_rxi_init, pcm_rxi_deinit, pcm_rtp_rx>(encoding_name, media_kind,
                                                                                          codec);
}

} // namespace

extern const rtp_depacketiser pcm_rtp_depacketisers[] = {
    pcm_row("PCMA", RTP_MEDIA_AUDIO, AUDIO_CODEC_G711A),
    pcm_row("PCMU", RTP_MEDIA_AUDIO, AUDIO_CODEC_G711U),
    pcm_row("G726-16", RTP_MEDIA_AUDIO, AUDIO_CODEC_G726),
    pcm_row("G726-24", RTP_MEDIA_AUDIO, AUDIO_CODEC_G726),
    pcm_row("G726-32", RTP_MEDIA_AUDIO, AUDIO_CODEC_G726),
    pcm_row("G726-40", RTP_MEDIA_AUDIO, AUDIO_CODEC_G726),
    pcm_row("G722", RTP_MEDIA_AUDIO, AUDIO_CODEC_G722),
    pcm_row("OPUS", RTP_MEDIA_AUDIO, AUDIO_CODEC_OPUS),
    pcm_row("VND.ONVIF.METADATA", RTP_MEDIA_METADATA, 0),
};
// Exported because the header declares the array without a size, so other users can't compute it.
extern const int pcm_rtp_depacketiser_count = int(sizeof(pcm_rtp_depacketisers) / sizeof(pcm_rtp_depacketisers[0]));
