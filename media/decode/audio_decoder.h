// Audio decoder over libavcodec: payloads in, 16-bit interleaved PCM frames out
// through a callback, resampled with libswresample when the codec's format differs.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

struct SwrContext;

// Receives each decoded frame (AV_SAMPLE_FMT_S16, interleaved); the frame is
// unreferenced when the callback returns.
typedef void (*ADCB)(AVFrame* frame, void* user);

// CAudioDecoder decodes one stream on the caller's thread; same rules as CVideoDecoder.
class CAudioDecoder {
public:
    CAudioDecoder();
    ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;

    // Opens the decoder for an FFmpeg codec id at the stream's rate and channel count;
    // bitsPerSample matters for G.726 only (0 means 2). 1 when ready, 0 on failure.
    int init(enum AVCodecID codec, int sampleRate, int channels, int bitsPerSample = 0);
    // The same with an AudioCodecType code (media/codec/media_format.h).
    int init(int codec, int sampleRate, int channels, int bitsPerSample = 0);
    // Drains the frames still buffered into the callback, then releases everything.
    void uninit();

    // As CVideoDecoder::decode: 1 when drained normally, 0 otherwise.
    int decode(unsigned char* data, int len, long long pts);
    int decode(AVPacket* packet);
    void flush();
    // Converts one decoded frame to 16-bit interleaved and hands it to the callback;
    // 1 when delivered.
    int render(AVFrame* frame);

    void setCallback(ADCB callback, void* user) { m_pCallback = callback; m_pUserdata = user; }

    bool isInited() const { return m_bInited; }
    int getSampleRate() const { return m_nSamplerate; }
    int getChannels() const { return m_nChannels; }
    // Whether frames go through the resampler.
    bool isResampling() const { return m_pSwrCtx != nullptr; }

private:
    bool m_bInited = false;
    int m_nSamplerate = 0;
    int m_nChannels = 0;
    const AVCodec* m_pCodec = nullptr;
    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVFrame* m_pResampledFrame = nullptr;
    SwrContext* m_pSwrCtx = nullptr;
    enum AVSampleFormat m_nDstFormat = AV_SAMPLE_FMT_S16;
    ADCB m_pCallback = nullptr;
    void* m_pUserdata = nullptr;
};
