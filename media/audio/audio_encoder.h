// CAudioEncoder: captured PCM into talk-back packets (G.711, G.726, AAC, G.722,
// Opus) through libavcodec, with libswresample converting rate, channel layout
// and sample format. Samples are collected until one codec frame is complete;
// every encoded packet goes to the registered callbacks.
#pragma once

#include "base/sys_os.h"

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct SwrContext;

// Parameters of CAudioEncoder::init.
struct AudioEncoderParam {
    int32_t SrcSamplerate;
    int32_t SrcChannels;
    int32_t SrcSamplefmt; // AVSampleFormat
    int32_t DstCodec;     // AudioCodecType
    int32_t DstSamplerate;
    int32_t DstChannels;
    int32_t DstBitrate;   // kbit/s; 0 or less: the codec's default
    int32_t DstSamplefmt; // AVSampleFormat (AAC always uses 32-bit float planar)
};

// Receives one encoded packet: its bytes, its size, the samples per channel of
// the encoder's input frame (0 while draining) and the user pointer.
typedef void (*AudioDataCallback)(unsigned char* data, int len, int samples, void* user);

class CAudioEncoder {
public:
    CAudioEncoder();
    ~CAudioEncoder();
    CAudioEncoder(const CAudioEncoder&) = delete;
    CAudioEncoder& operator=(const CAudioEncoder&) = delete;

    // 1 when the encoder is ready, 0 on failure (logged; encode then returns 0).
    int init(AudioEncoderParam* param);
    // One block of interleaved or planar samples in the source format.
    int encode(unsigned char* pcm, int len);
    // One frame in the source format; 1 when all went well (or nothing was due).
    int encode(AVFrame* frame);
    // Drains the packets the codec still holds into the callbacks.
    int flush();
    // Drains, then frees everything; the callbacks stay registered.
    void uninit();

    // Registers (once) / removes the pair; callbacks run in registration order
    // under the callback lock, so a callback must not add or remove callbacks.
    void addCallback(AudioDataCallback cb, void* user);
    void delCallback(AudioDataCallback cb, void* user);
    bool isCallbackExist(AudioDataCallback cb, void* user);

    // The AAC fmtp line for payloadType (new[]-allocated, released with
    // delete[] by the caller); null for other codecs or without extra data.
    char* getAuxSDPLine(int payloadType);
    char* getAACAuxSDPLine(int payloadType);
    // 1 with the codec's extra data (owned by the encoder), 0 without.
    int getExtraData(unsigned char** data, int* len);

    // The default bit rate (bit/s) init uses for a codec.
    static int computeBitrate(AVCodecID codec, int sampleRate, int channels, int bitrateKbps);

    bool isInited() const { return m_bInited; }
    // Samples per channel in one codec frame (0 before init).
    int frameSize() const { return m_nFrameSize; }
    // Capacity of the sample buffer in samples per channel.
    int bufferSamples() const { return m_nBufferSamples; }

private:
    int bufferFrame(AVFrame* frame);
    int encodeInternal(AVFrame* frame);
    void procData(unsigned char* data, int len, int samples);
    void freeAll();

    struct Callback {
        AudioDataCallback cb;
        void* user;
    };

    AVCodecID m_nCodecId = AV_CODEC_ID_NONE;
    bool m_bInited = false;
    AudioEncoderParam m_EncoderParams{};
    AVCodecContext* m_pCodecCtx = nullptr;
    bool m_bOpened = false;
    AVFrame* m_pFrame = nullptr;    // over the sample buffer, into the codec
    AVFrame* m_pSrcFrame = nullptr; // over the caller's bytes (encode(pcm, len))
    AVFrame* m_pResampledFrame = nullptr;
    SwrContext* m_pSwrCtx = nullptr;
    // The sample buffer in front of the encoder: two planes (the second only
    // for planar stereo), bytes used in each, samples buffered.
    struct {
        int tlen = 0;
        uint8_t* data[2] = {nullptr, nullptr};
        int size[2] = {0, 0};
        int samples = 0;
    } m_AudioBuffer;
    int m_nFrameSize = 0;
    int m_nBufferSamples = 0;
    AVPacket* m_pPkt = nullptr;
    SYS_MUTEX m_pCallbackMutex = nullptr;
    std::vector<Callback> m_callbacks;
};
