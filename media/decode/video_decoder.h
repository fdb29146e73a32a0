// Video decoder over libavcodec: access units in, frames out through a callback,
// with an optional hardware device that falls back to software decoding.
#pragma once

#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

// Receives each decoded frame; the frame is unreferenced when the callback returns,
// so a receiver that keeps it must take its own reference (av_frame_clone).
typedef void (*VDCB)(AVFrame* frame, void* user);

// CVideoDecoder decodes one stream on the caller's thread (no lock of its own:
// decode, flush and uninit must not run at the same time). Create one per stream;
// init may be called again after uninit.
class CVideoDecoder {
public:
    CVideoDecoder();
    ~CVideoDecoder();
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    // Opens the decoder for an FFmpeg codec id. extradata (len bytes, copied) may be
    // null; hwKind is the hardware decoding setting (-1 off, 0 automatic, 4 OpenCL,
    // 5 VideoToolbox). 1 when ready, 0 on failure (logged).
    int init(enum AVCodecID codec, unsigned char* extradata = nullptr, int len = 0, int hwKind = -1);
    // The same with a VideoCodecType code (media/codec/media_format.h).
    int init(int codec, unsigned char* extradata = nullptr, int len = 0, int hwKind = -1);
    // Drains the frames still buffered into the callback, then releases everything.
    void uninit();

    // Decodes len bytes (referenced for the call, not copied) with pts and dts set to
    // pts. 1 when drained normally, 0 when not inited, refused, on error or when no
    // packet can be allocated.
    int decode(unsigned char* data, int len, long long pts);
    // Sends one packet and drains the frames into the callback; null starts draining
    // at end of stream. Results as above.
    int decode(AVPacket* packet);
    // decode(nullptr) when the context has been opened.
    void flush();

    // Sets the frame callback and its user pointer (after a successful init).
    void setCallback(VDCB callback, void* user) { m_pCallback = callback; m_pUserdata = user; }

    bool isInited() const { return m_bInited; }
    // Picture size of the context; 0 without a context.
    int getWidth();
    int getHeight();
    // Frame rate of the context, 0 when unknown.
    double getFrameRate();
    // Whether decoding holds a hardware device.
    bool isHardware() const { return m_pHWDeviceCtx != nullptr; }

    // Attaches a hardware device of the kind to ctx: 0 when none was wanted or none is
    // free, negative on failure (decoding goes on in software), 0 or more on success.
    int hwDecoderInit(AVCodecContext* ctx, int hwKind);
    // The get_format callback of a context with a hardware device.
    static enum AVPixelFormat getHWFormat(AVCodecContext* ctx, const enum AVPixelFormat* formats);
    // The same choice for this decoder: 1 with the format in out, 0 (logged) for an empty list.
    int getHWFormat(AVCodecContext* ctx, const enum AVPixelFormat* formats, enum AVPixelFormat* out);
    // Hands a frame to the callback; 1 when there is one.
    int render(AVFrame* frame);
    // Pictures decoded but not handed on: no size, a size beyond any codec level,
    // or a new size within VIDEO_SIZE_SETTLE_PICTURES of the last change.
    long long refusedPictures() const { return m_refusedPictures; }
    // Pictures a new size must wait after the last accepted change (a decoder fed
    // garbage changes size with every picture; a camera does so rarely).
    static constexpr int VIDEO_SIZE_SETTLE_PICTURES = 8;

private:
    // get_buffer2 of software decoding: pictures from the process's shared pools.
    static int getBuffer(AVCodecContext* ctx, AVFrame* frame, int flags);
    int readFrame();
    bool acceptPicture(const AVFrame* frame);

    bool m_bInited = false;
    const AVCodec* m_pCodec = nullptr;
    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVFrame* m_pSoftFrame = nullptr;
    VDCB m_pCallback = nullptr;
    void* m_pUserdata = nullptr;
    enum AVPixelFormat m_hwPixFmt = AV_PIX_FMT_NONE;
    AVBufferRef* m_pHWDeviceCtx = nullptr;
    int m_pictureWidth = 0;       // size of the pictures handed on; 0 before the first
    int m_pictureHeight = 0;
    int m_picturesAtSize = 0;     // pictures since that size was accepted
    long long m_refusedPictures = 0;
    // The shared picture pool in use; the lock covers libavcodec's threads, should
    // a decoder ever run more than one.
    std::mutex m_framePoolMutex;
    std::shared_ptr<class SharedFramePool> m_pFramePool;
};
