// CAudioEncoder over libavcodec and libswresample.
#include "media/audio/audio_encoder.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/decode/avcodec_mutex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// Samples per channel the buffer holds when the codec has no frame size.
constexpr int DEFAULT_BUFFER_SAMPLES = 65536;
// Codec frames the buffer holds.
constexpr int BUFFER_FRAMES = 64;

bool is_g711(AVCodecID id) { return id == AV_CODEC_ID_PCM_ALAW || id == AV_CODEC_ID_PCM_MULAW; }

// Sets a frame's audio description (its old channel layout released).
void describe_frame(AVFrame* f, int format, int rate, int channels, int samples)
{
    f->format = format;
    f->sample_rate = rate;
    f->nb_samples = samples;
    av_channel_layout_uninit(&f->ch_layout);
    av_channel_layout_default(&f->ch_layout, channels);
    f->key_frame = 1;
}

} // namespace

CAudioEncoder::CAudioEncoder() { m_pCallbackMutex = sys_os_create_mutex(); }

// uninit comes first: draining the codec can still deliver packets through procData, which takes
// the mutex destroyed next.
CAudioEncoder::~CAudioEncoder()
{
    uninit();
    sys_os_destroy_sig_mutex(m_pCallbackMutex);
}

// Gives bits per second. A positive bitrateKbps wins, so 64 gives 64000; otherwise the codec
// decides. G.711 at 8000 Hz mono gives 8000 * 1 * 8 = 64000, and AAC at 44100 Hz stereo gives
// 44100 * 2 * 16 / 7 = 201600.
int CAudioEncoder::computeBitrate(AVCodecID codec, int sampleRate, int channels, int bitrateKbps)
{
    if (bitrateKbps > 0)
        return bitrateKbps * 1000;
    switch (codec) {
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_PCM_MULAW: return sampleRate * channels * 8;
    case AV_CODEC_ID_ADPCM_G726: return 16000;
    case AV_CODEC_ID_ADPCM_G722: return 64000;
    case AV_CODEC_ID_AAC: return sampleRate * channels * 16 / 7;
    default: return sampleRate * channels;
    }
}

// Releases what init made, however far init got, and resets the sizes and flags so that encode
// returns 0 until the next successful init. It does not drain the codec; uninit does that first.
// The callbacks and m_nCodecId are kept.
void CAudioEncoder::freeAll()
{
    avcodec_thread_free(&m_pCodecCtx);
    m_bOpened = false;
    av_frame_free(&m_pFrame);
    av_frame_free(&m_pSrcFrame);
    av_frame_free(&m_pResampledFrame);
    swr_free(&m_pSwrCtx);
    av_packet_free(&m_pPkt);
    for (uint8_t*& plane : m_AudioBuffer.data) {
        free(plane);
        plane = nullptr;
    }
    m_AudioBuffer.tlen = 0;
    m_AudioBuffer.size[0] = m_AudioBuffer.size[1] = 0;
    m_AudioBuffer.samples = 0;
    m_nFrameSize = 0;
    m_nBufferSamples = 0;
    m_bInited = false;
}

// Replaces any earlier encoder, so after a failure there is none, not the old one. The parameters
// are copied and adjusted in m_EncoderParams; the caller's struct is not changed. Once the codec
// context exists, each failure goes through freeAll.
int CAudioEncoder::init(AudioEncoderParam* param)
{
    if (param == nullptr)
        return 0;
    uninit();
    m_EncoderParams = *param;
    m_nCodecId = static_cast<AVCodecID>(to_audio_avcodecid(param->DstCodec));
    // FFmpeg's own AAC encoder takes planar float only, so the caller's sample format is
    // overridden. S16 input to AAC therefore goes through the resampler even when rate and
    // channels match.
    if (m_nCodecId == AV_CODEC_ID_AAC)
        m_EncoderParams.DstSamplefmt = AV_SAMPLE_FMT_FLTP;
    const AudioEncoderParam& p = m_EncoderParams;
    // At most two output channels, because m_AudioBuffer has two planes. Eight source channels is
    // as many planes as AVFrame's data array holds.
    if (p.DstSamplerate <= 0 || p.DstChannels < 1 || p.DstChannels > 2 || p.SrcSamplerate <= 0 ||
        p.SrcChannels < 1 || p.SrcChannels > 8) {
        log_ios_print(LL_ERROR, "%s, bad parameters (rate %d->%d, channels %d->%d)\r\n", "CAudioEncoder::init",
                      p.SrcSamplerate, p.DstSamplerate, p.SrcChannels, p.DstChannels);
        return 0;
    }
    const AVCodec* codec = avcodec_find_encoder(m_nCodecId);
    if (codec == nullptr) {
        log_ios_print(LL_ERROR, "avcodec_find_encoder failed, %d\r\n", m_nCodecId);
        return 0;
    }
    m_pCodecCtx = avcodec_alloc_context3(codec);
    if (m_pCodecCtx == nullptr) {
        log_ios_print(LL_ERROR, "avcodec_alloc_context3 failed\r\n");
        return 0;
    }
    AVCodecContext* ctx = m_pCodecCtx;
    ctx->codec_id = m_nCodecId;
    ctx->codec_type = AVMEDIA_TYPE_AUDIO;
    ctx->time_base = AVRational{1, p.DstSamplerate};
    ctx->sample_rate = p.DstSamplerate;
    av_channel_layout_default(&ctx->ch_layout, p.DstChannels);
    ctx->sample_fmt = static_cast<AVSampleFormat>(p.DstSamplefmt);
    ctx->bit_rate = computeBitrate(m_nCodecId, p.DstSamplerate, p.DstChannels, p.DstBitrate);
    // Asks the codec to put its stream header in extradata, where getAACAuxSDPLine and
    // getExtraData read it.
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (m_nCodecId == AV_CODEC_ID_ADPCM_G726) {
        // Bits per sample at 8000 samples a second, rounded down, and the bitrate is then made to
        // match: 35000 gives 4 bits and 32000, the default 16000 gives 2 bits.
        ctx->bits_per_coded_sample = static_cast<int>(ctx->bit_rate / 8000);
        ctx->bit_rate = ctx->bits_per_coded_sample * 8000;
    } else if (m_nCodecId == AV_CODEC_ID_AAC) {
        ctx->profile = FF_PROFILE_AAC_LOW;
    }
    if (avcodec_thread_open(ctx, codec, nullptr) < 0) {
        log_ios_print(LL_ERROR, "avcodec_thread_open failed, audio encoder\r\n");
        freeAll();
        return 0;
    }
    m_bOpened = true;
    m_pFrame = av_frame_alloc();
    m_pSrcFrame = av_frame_alloc();
    if (m_pFrame == nullptr || m_pSrcFrame == nullptr) {
        log_ios_print(LL_ERROR, "%s, av_frame_alloc failed\r\n", "CAudioEncoder::init");
        freeAll();
        return 0;
    }
    // Without a difference m_pSwrCtx stays null, which is how encode knows to pass frames straight
    // to bufferFrame.
    if (p.SrcSamplerate != p.DstSamplerate || p.SrcChannels != p.DstChannels || p.SrcSamplefmt != p.DstSamplefmt) {
        AVChannelLayout in_layout, out_layout;
        av_channel_layout_default(&in_layout, p.SrcChannels);
        av_channel_layout_default(&out_layout, p.DstChannels);
        int r = swr_alloc_set_opts2(&m_pSwrCtx, &out_layout, static_cast<AVSampleFormat>(p.DstSamplefmt),
                                    p.DstSamplerate, &in_layout, static_cast<AVSampleFormat>(p.SrcSamplefmt),
                                    p.SrcSamplerate, 0, nullptr);
        av_channel_layout_uninit(&in_layout);
        av_channel_layout_uninit(&out_layout);
        if (r < 0 || m_pSwrCtx == nullptr || swr_init(m_pSwrCtx) < 0) {
            log_ios_print(LL_ERROR, "%s, resampler could not be made\r\n", "CAudioEncoder::init");
            freeAll();
            return 0;
        }
    }
    // Must be read before frame_size is filled in below, since it also chooses the buffer size.
    bool own_frame_size = ctx->frame_size > 0;
    // G.711 gets 20 ms frames: 8000 / 50 = 160 samples. Below 50 Hz the division would give 0 and
    // the loop in bufferFrame would never advance, so 1024 is used.
    if (!own_frame_size)
        ctx->frame_size = is_g711(m_nCodecId) && p.DstSamplerate >= 50 ? p.DstSamplerate / 50 : 1024;
    m_nFrameSize = ctx->frame_size;
    m_nBufferSamples = own_frame_size ? m_nFrameSize * BUFFER_FRAMES : DEFAULT_BUFFER_SAMPLES;
    int bps = av_get_bytes_per_sample(ctx->sample_fmt);
    bool planar = av_sample_fmt_is_planar(ctx->sample_fmt) != 0;
    m_AudioBuffer.tlen = p.DstChannels * bps * m_nBufferSamples;
    // Planar formats get one allocation per channel, others a single one for all. Stereo planar
    // float with 65536 samples needs 4 * 65536 = 262144 bytes in each plane; mono S16 needs 131072
    // in one.
    int plane_bytes = planar ? bps * m_nBufferSamples : m_AudioBuffer.tlen;
    m_AudioBuffer.data[0] = static_cast<uint8_t*>(malloc(static_cast<size_t>(plane_bytes)));
    if (planar && p.DstChannels == 2)
        m_AudioBuffer.data[1] = static_cast<uint8_t*>(malloc(static_cast<size_t>(plane_bytes)));
    m_pPkt = av_packet_alloc();
    if (m_pPkt == nullptr)
        log_ios_print(LL_ERROR, "could not allocate the packet\r\n");
    if (m_AudioBuffer.data[0] == nullptr || (planar && p.DstChannels == 2 && m_AudioBuffer.data[1] == nullptr) ||
        m_pPkt == nullptr) {
        freeAll();
        return 0;
    }
    // Set last, so the encode methods never work on a half-built encoder.
    m_bInited = true;
    return 1;
}

// Wraps raw PCM in the source format in m_pSrcFrame and passes it to the frame version. len is in
// bytes over all channels: 1920 bytes of stereo S16 are 480 samples per channel. Trailing bytes
// that do not fill a whole sample are ignored. The data is copied further down before this
// returns, so the caller may reuse pcm.
int CAudioEncoder::encode(unsigned char* pcm, int len)
{
    if (!m_bInited || pcm == nullptr || len <= 0)
        return 0;
    const AudioEncoderParam& p = m_EncoderParams;
    AVSampleFormat fmt = static_cast<AVSampleFormat>(p.SrcSamplefmt);
    int bps = av_get_bytes_per_sample(fmt);
    if (bps <= 0)
        return 0;
    int samples = len / (p.SrcChannels * bps);
    if (samples <= 0)
        return 0;
    describe_frame(m_pSrcFrame, fmt, p.SrcSamplerate, p.SrcChannels, samples);
    if (av_sample_fmt_is_planar(fmt)) {
        // Planar input is expected as whole channels one after another: with 160 float samples,
        // channel 1 starts at byte 640.
        for (int c = 0; c < p.SrcChannels && c < AV_NUM_DATA_POINTERS; c++)
            m_pSrcFrame->data[c] = pcm + c * samples * bps;
        m_pSrcFrame->linesize[0] = samples * bps;
    } else {
        m_pSrcFrame->data[0] = pcm;
        m_pSrcFrame->linesize[0] = samples * bps * p.SrcChannels;
    }
    m_pSrcFrame->extended_data = m_pSrcFrame->data;
    int r = encode(m_pSrcFrame);
    for (uint8_t*& d : m_pSrcFrame->data)
        d = nullptr;
    return r;
}

// Converts the frame to the destination format if init made a resampler, then buffers it. Without
// a resampler the frame must already be in that format.
int CAudioEncoder::encode(AVFrame* frame)
{
    if (!m_bInited || frame == nullptr)
        return 0;
    if (m_pSwrCtx == nullptr)
        return bufferFrame(frame);
    if (m_pResampledFrame == nullptr) {
        m_pResampledFrame = av_frame_alloc();
        if (m_pResampledFrame == nullptr)
            return 0;
    }
    const AudioEncoderParam& p = m_EncoderParams;
    // Zero samples and no data pointers make swr_convert_frame choose the size and allocate the
    // output itself. The unref after use restores that state for the next call.
    describe_frame(m_pResampledFrame, p.DstSamplefmt, p.DstSamplerate, p.DstChannels, 0);
    int r = swr_convert_frame(m_pSwrCtx, m_pResampledFrame, frame);
    if (r < 0) {
        log_ios_print(LL_ERROR, "%s, swr_convert_frame failed (%d)\r\n", "CAudioEncoder::encode", r);
        av_frame_unref(m_pResampledFrame);
        return 0;
    }
    // No output is not a failure: the resampler may hold back a short input and return it with the
    // next one.
    r = m_pResampledFrame->nb_samples > 0 ? bufferFrame(m_pResampledFrame) : 1;
    av_frame_unref(m_pResampledFrame);
    return r;
}

// Collects samples until whole codec frames are available, encodes those and keeps the rest. With
// 1024-sample frames and blocks of 960, the first block only fills the buffer; the second makes
// 1920, so one frame is encoded and 896 samples stay. Returns the result of the last frame
// encoded, or 1 when none was complete.
int CAudioEncoder::bufferFrame(AVFrame* frame)
{
    const AudioEncoderParam& p = m_EncoderParams;
    AVSampleFormat fmt = static_cast<AVSampleFormat>(p.DstSamplefmt);
    int bps = av_get_bytes_per_sample(fmt);
    // Planar mono has a single plane, laid out like interleaved mono, so it takes the one-plane
    // path.
    bool split = av_sample_fmt_is_planar(fmt) && p.DstChannels == 2;
    int samples = frame->nb_samples;
    if (samples <= 0 || frame->data[0] == nullptr)
        return 1;
    // Only a caller that hands far more than one codec frame at a time can get
    // here; the samples are dropped rather than written past the buffer.
    if (samples > m_nBufferSamples - m_AudioBuffer.samples) {
        log_ios_print(LL_WARN, "%s, %d samples do not fit the encoder buffer (%d of %d used), dropped\r\n",
                      "CAudioEncoder::bufferFrame", samples, m_AudioBuffer.samples, m_nBufferSamples);
        return 0;
    }
    // Checked before any copy, so that both planes always hold the same number of samples.
    if (split && frame->data[1] == nullptr)
        return 0;
    int unit = split ? bps : bps * p.DstChannels; // bytes per sample in each plane
    for (int plane = 0; plane < (split ? 2 : 1); plane++) {
        memcpy(m_AudioBuffer.data[plane] + m_AudioBuffer.size[plane], frame->data[plane],
               static_cast<size_t>(samples * unit));
        m_AudioBuffer.size[plane] += samples * unit;
    }
    m_AudioBuffer.samples += samples;
    int result = 1;
    int offset = 0;
    while (m_AudioBuffer.samples - offset >= m_nFrameSize) {
        describe_frame(m_pFrame, fmt, p.DstSamplerate, p.DstChannels, m_nFrameSize);
        for (int plane = 0; plane < (split ? 2 : 1); plane++)
            m_pFrame->data[plane] = m_AudioBuffer.data[plane] + offset * unit;
        m_pFrame->linesize[0] = m_nFrameSize * unit;
        m_pFrame->extended_data = m_pFrame->data;
        // m_pFrame points straight into the buffer and owns no reference, so libavcodec copies the
        // samples if it must keep them. The buffer can therefore be shifted afterwards. A frame
        // that fails is skipped, not tried again.
        result = encodeInternal(m_pFrame);
        for (uint8_t*& d : m_pFrame->data)
            d = nullptr;
        offset += m_nFrameSize;
    }
    if (offset > 0) {
        int left = m_AudioBuffer.samples - offset;
        for (int plane = 0; plane < (split ? 2 : 1); plane++) {
            // The rest moves to the front so the next block is appended right after it: 200
            // samples with 160-sample frames leave 40. memmove is needed because the two ranges
            // can overlap.
            memmove(m_AudioBuffer.data[plane], m_AudioBuffer.data[plane] + offset * unit,
                    static_cast<size_t>(left * unit));
            m_AudioBuffer.size[plane] = left * unit;
        }
        m_AudioBuffer.samples = left;
    }
    return result;
}

// Sends one frame, or null to drain the codec, then hands over each packet that is ready. A frame
// may yield no packet at all, since a codec can hold samples back.
int CAudioEncoder::encodeInternal(AVFrame* frame)
{
    if (m_pCodecCtx == nullptr || m_pPkt == nullptr)
        return 0;
    int r = avcodec_send_frame(m_pCodecCtx, frame);
    if (r < 0) {
        log_ios_print(LL_ERROR, "error sending the frame to the encoder\r\n");
        return 0;
    }
    // The count passed to the callbacks is that of the frame just sent, not one read from the
    // packet; packets that come out while draining report 0.
    int samples = frame != nullptr ? frame->nb_samples : 0;
    for (;;) {
        r = avcodec_receive_packet(m_pCodecCtx, m_pPkt);
        // EAGAIN means the codec wants more input, EOF that it is fully drained; both end the loop
        // normally.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return 1;
        if (r < 0) {
            log_ios_print(LL_ERROR, "error encoding audio frame\r\n");
            return 0;
        }
        if (m_pPkt->data == nullptr || m_pPkt->size <= 0)
            log_ios_print(LL_WARN, "%s, data is null\r\n", "encodeInternal");
        else
            procData(m_pPkt->data, m_pPkt->size, samples);
        av_packet_unref(m_pPkt);
    }
}

// Runs the callbacks on the encoding thread with the list locked. The data belongs to the packet,
// which is released right after, so a callback must copy what it keeps. It must not add or remove
// callbacks, as the list is being walked.
void CAudioEncoder::procData(unsigned char* data, int len, int samples)
{
    sys_os_mutex_enter(m_pCallbackMutex);
    for (const Callback& c : m_callbacks)
        c.cb(data, len, samples, c.user);
    sys_os_mutex_leave(m_pCallbackMutex);
}

// Drains the codec only. Samples in m_AudioBuffer that do not fill a frame are not sent and stay
// there.
int CAudioEncoder::flush()
{
    if (!m_bInited)
        return 0;
    int r = encodeInternal(nullptr);
    avcodec_flush_buffers(m_pCodecCtx);
    return r;
}

void CAudioEncoder::uninit()
{
    // Only an opened codec can be drained; the remaining packets still reach the callbacks.
    // Buffered samples short of a full frame are discarded by freeAll.
    if (m_bOpened && m_pCodecCtx != nullptr)
        encodeInternal(nullptr);
    freeAll();
}

void CAudioEncoder::addCallback(AudioDataCallback cb, void* user)
{
    if (cb == nullptr)
        return;
    sys_os_mutex_enter(m_pCallbackMutex);
    // A callback is identified by function and user together: the same pair is kept once, so it
    // gets each packet once, while the same function with another user is a separate entry.
    bool found = std::any_of(m_callbacks.begin(), m_callbacks.end(),
                             [&](const Callback& c) { return c.cb == cb && c.user == user; });
    if (!found)
        m_callbacks.push_back(Callback{cb, user});
    sys_os_mutex_leave(m_pCallbackMutex);
}

// Waits for a delivery in progress on another thread, so once this returns that pair is no longer
// called and its user data can be released. An unknown pair changes nothing.
void CAudioEncoder::delCallback(AudioDataCallback cb, void* user)
{
    sys_os_mutex_enter(m_pCallbackMutex);
    m_callbacks.erase(std::remove_if(m_callbacks.begin(), m_callbacks.end(),
                                     [&](const Callback& c) { return c.cb == cb && c.user == user; }),
                      m_callbacks.end());
    sys_os_mutex_leave(m_pCallbackMutex);
}

bool CAudioEncoder::isCallbackExist(AudioDataCallback cb, void* user)
{
    sys_os_mutex_enter(m_pCallbackMutex);
    bool found = std::any_of(m_callbacks.begin(), m_callbacks.end(),
                             [&](const Callback& c) { return c.cb == cb && c.user == user; });
    sys_os_mutex_leave(m_pCallbackMutex);
    return found;
}

char* CAudioEncoder::getAACAuxSDPLine(int payloadType)
{
    if (m_pCodecCtx == nullptr || m_pCodecCtx->extradata == nullptr || m_pCodecCtx->extradata_size <= 0)
        return nullptr;
    int n = m_pCodecCtx->extradata_size;
    // The fixed text is 107 characters, each config byte takes two, and the rest covers the
    // payload type and the terminator. Type 96 with 2 config bytes uses 107 + 2 + 4 + 1 = 114 of
    // 117.
    size_t size = static_cast<size_t>(2 * n + 113);
    char* line = new (std::nothrow) char[size];
    if (line == nullptr)
        return nullptr;
    int used = snprintf(line, size,
                        "a=fmtp:%d streamtype=5;profile-level-id=1;mode=AAC-hbr;sizelength=13;indexlength=3;"
                        "indexdeltalength=3;config=",
                        payloadType);
    // Each step needs room for two hex digits and the terminator, hence the 3. Bytes 0x12 0x10 are
    // written as 1210.
    for (int i = 0; i < n && used >= 0 && static_cast<size_t>(used) + 3 <= size; i++)
        used += snprintf(line + used, size - static_cast<size_t>(used), "%02X", m_pCodecCtx->extradata[i]);
    return line;
}

char* CAudioEncoder::getAuxSDPLine(int payloadType)
{
    // m_nCodecId outlives uninit, but the codec context does not, so after uninit the call below
    // returns null.
    if (m_nCodecId != AV_CODEC_ID_AAC)
        return nullptr;
    return getAACAuxSDPLine(payloadType);
}

// Lends the codec's own header bytes: the caller must not free them, and they are gone after the
// next init or uninit. Either output pointer may be null.
int CAudioEncoder::getExtraData(unsigned char** data, int* len)
{
    if (m_pCodecCtx == nullptr || m_pCodecCtx->extradata == nullptr || m_pCodecCtx->extradata_size <= 0)
        return 0;
    if (data != nullptr)
        *data = m_pCodecCtx->extradata;
    if (len != nullptr)
        *len = m_pCodecCtx->extradata_size;
    return 1;
}
