// Audio decoder over libavcodec; libswresample turns other sample formats into
// 16-bit interleaved PCM.
#include "media/decode/audio_decoder.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/decode/avcodec_mutex.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

// Decodes one audio stream with libavcodec and hands frames in m_nDstFormat to a callback. init
// opens the codec and adds a resampler only if the opened codec produces another sample format.
// decode sends one packet and passes each finished frame to render, which forwards it as it is or
// converts it first. A null packet drains the decoder, which is how flush and uninit get the last
// frames out. There is no locking of members here, and the callback runs inside the decode, flush
// or uninit call that produced the frame.
CAudioDecoder::CAudioDecoder() = default;

CAudioDecoder::~CAudioDecoder()
{
    // Draining may still call the callback here, so its user pointer must outlive this object.
    uninit();
}

int CAudioDecoder::init(int codec, int sampleRate, int channels, int bitsPerSample)
{
    // The cast selects the AVCodecID overload; a plain int argument would select this same
    // function again.
    return init(static_cast<enum AVCodecID>(to_audio_avcodecid(codec)), sampleRate, channels, bitsPerSample);
}

int CAudioDecoder::init(enum AVCodecID codec, int sampleRate, int channels, int bitsPerSample)
{
    // A failed init can leave a context behind with m_bInited still false, so both are tested.
    if (m_pContext != nullptr || m_bInited)
        uninit();

    // The stream's format comes from the session description: refuse what no
    // decoder can take instead of handing FFmpeg a negative layout.
    if (sampleRate < 0 || channels < 1 || channels > 64) {
        log_ios_print(LL_ERROR, "%s, invalid audio format, rate %d, channels %d\r\n", "init", sampleRate, channels);
        return 0;
    }

    m_pCodec = avcodec_find_decoder(codec);
    if (m_pCodec == nullptr) {
        log_ios_print(LL_ERROR, "%s, m_pCodec is NULL\r\n", "init");
        return 0;
    }
    m_pContext = avcodec_alloc_context3(m_pCodec);
    if (m_pContext == nullptr) {
        log_ios_print(LL_ERROR, "%s, avcodec_alloc_context3 failed\r\n", "init");
        return 0;
    }

    // Headerless codecs cannot learn rate and layout from the data, so both are set before the
    // open.
    m_pContext->sample_rate = sampleRate;
    av_channel_layout_uninit(&m_pContext->ch_layout);
    av_channel_layout_default(&m_pContext->ch_layout, channels);

    if (codec == AV_CODEC_ID_ADPCM_G726) {
        // G.726 derives its rate from the sample width: 4 bits give 4 * 8000 = 32000 bit/s, and 0
        // becomes 2 bits, 16000 bit/s.
        m_pContext->bits_per_coded_sample = bitsPerSample != 0 ? bitsPerSample : 2;
        m_pContext->bit_rate = static_cast<int64_t>(m_pContext->bits_per_coded_sample) * 8000;
    }

    if (avcodec_thread_open(m_pContext, m_pCodec, nullptr) < 0) {
        log_ios_print(LL_ERROR, "%s, avcodec_thread_open failed\r\n", "init");
        return 0;
    }

    // sample_fmt is reliable only after the open. Rate and layout are equal on both sides, so only
    // the sample format changes, for example planar float to interleaved 16-bit.
    if (m_pContext->sample_fmt != m_nDstFormat) {
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        int ret = swr_alloc_set_opts2(&m_pSwrCtx, &layout, m_nDstFormat, sampleRate, &layout, m_pContext->sample_fmt,
                                      sampleRate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (ret < 0 || m_pSwrCtx == nullptr || swr_init(m_pSwrCtx) < 0) {
            swr_free(&m_pSwrCtx);
            uninit();
            return 0;
        }
    }

    m_pFrame = av_frame_alloc();
    if (m_pFrame == nullptr) {
        log_ios_print(LL_ERROR, "%s, av_frame_alloc failed\r\n", "init");
        return 0;
    }

    m_nSamplerate = sampleRate;
    m_nChannels = channels;
    m_bInited = true;
    return 1;
}

int CAudioDecoder::decode(unsigned char* data, int len, long long pts)
{
    // An empty packet would put the decoder into end-of-stream draining.
    if (data == nullptr || len <= 0)
        return 0;
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr)
        return 0;
    // The packet only borrows the caller's bytes: it has no buffer reference, so av_packet_free
    // leaves them alone.
    packet->data = data;
    packet->size = len;
    packet->pts = pts;
    packet->dts = pts;
    int ret = decode(packet);
    av_packet_free(&packet);
    return ret;
}

int CAudioDecoder::decode(AVPacket* packet)
{
    if (!m_bInited)
        return 0;

    int ret = avcodec_send_packet(m_pContext, packet);
    if (ret < 0) {
        log_ios_print(LL_ERROR, "%s, error submitting the packet to the decoder\r\n", "decode");
        return 0;
    }

    // One packet may yield no frame or several. EAGAIN is the normal end, so 1 does not mean that
    // a frame was delivered.
    for (;;) {
        ret = avcodec_receive_frame(m_pContext, m_pFrame);
        if (ret == AVERROR(EAGAIN))
            return 1;
        if (ret == AVERROR_EOF) {
            avcodec_flush_buffers(m_pContext); // accept packets again after a drain
            return 1;
        }
        if (ret < 0) {
            log_ios_print(LL_ERROR, "%s, error during decoding\r\n", "decode");
            return 0;
        }
        render(m_pFrame);
        av_frame_unref(m_pFrame);
    }
}

int CAudioDecoder::render(AVFrame* frame)
{
    if (frame == nullptr)
        return 0;
    if (m_pSwrCtx == nullptr) {
        if (m_pCallback == nullptr)
            return 0;
        m_pCallback(frame, m_pUserdata);
        return 1;
    }

    if (m_pResampledFrame == nullptr) {
        m_pResampledFrame = av_frame_alloc();
        if (m_pResampledFrame == nullptr)
            return 0;
    }
    // The unref at the end of each call clears these fields, so they are set again every time;
    // swr_convert_frame then allocates the sample buffers itself.
    m_pResampledFrame->sample_rate = m_nSamplerate;
    m_pResampledFrame->format = m_nDstFormat;
    av_channel_layout_default(&m_pResampledFrame->ch_layout, m_nChannels);

    int delivered = 0;
    // The call fails if the frame's rate, layout or format no longer matches the resampler's
    // setup; that frame is not delivered.
    if (swr_convert_frame(m_pSwrCtx, m_pResampledFrame, frame) == 0) {
        m_pResampledFrame->pts = frame->pts;
        m_pResampledFrame->pkt_dts = frame->pkt_dts;
        if (m_pCallback != nullptr) {
            m_pCallback(m_pResampledFrame, m_pUserdata);
            delivered = 1;
        }
    }
    av_frame_unref(m_pResampledFrame);
    return delivered;
}

void CAudioDecoder::flush()
{
    if (m_pContext != nullptr && avcodec_is_open(m_pContext))
        decode(static_cast<AVPacket*>(nullptr));
}

void CAudioDecoder::uninit()
{
    // This must come before the frees, because draining uses the context, both frames and the
    // resampler.
    if (m_bInited && m_pContext != nullptr && avcodec_is_open(m_pContext))
        decode(static_cast<AVPacket*>(nullptr));

    // These calls null their pointers, so uninit can be repeated. The callback and its user
    // pointer are kept for a later init.
    avcodec_thread_free(&m_pContext);
    av_frame_free(&m_pFrame);
    av_frame_free(&m_pResampledFrame);
    swr_free(&m_pSwrCtx);
    m_pCodec = nullptr;
    m_nSamplerate = 0;
    m_nChannels = 0;
    m_bInited = false;
}
