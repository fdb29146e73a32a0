// Video decoder over libavcodec with an optional hardware device.
#include "media/decode/video_decoder.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/codec/video_size.h"
#include "media/decode/avcodec_mutex.h"
#include "media/decode/payload_packet.h"
#include "media/decode/shared_frame_pool.h"

extern "C" {
#include <libavutil/hwcontext.h>
}

#include <cstdint>
#include <cstring>

namespace {

// The device type of a name when this FFmpeg build offers it. The name table alone
// knows every type, built in or not, so the offered types are walked.
enum AVHWDeviceType offered_type(const char* name)
{
    enum AVHWDeviceType type = av_hwdevice_find_type_by_name(name);
    if (type == AV_HWDEVICE_TYPE_NONE)
        return type;
    for (enum AVHWDeviceType t = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); t != AV_HWDEVICE_TYPE_NONE;
         t = av_hwdevice_iterate_types(t))
        if (t == type)
            return type;
    return AV_HWDEVICE_TYPE_NONE;
}

// Device type name for a hardware kind (-1 never reaches here).
void hw_type_name(int hwKind, char* name, size_t size)
{
    const char* chosen = "";
    switch (hwKind) {
    // Kind 0 prefers videotoolbox and otherwise names opencl unchecked; hwDecoderInit tests
    // whether the name is offered.
    case 0:
        chosen = offered_type("videotoolbox") != AV_HWDEVICE_TYPE_NONE ? "videotoolbox" : "opencl";
        break;
    case 4: chosen = "opencl"; break;
    case 5: chosen = "videotoolbox"; break;
    default: break;
    }
    snprintf(name, size, "%s", chosen);
}

bool list_has(const enum AVPixelFormat* formats, enum AVPixelFormat wanted)
{
    // Format lists from libavcodec end with AV_PIX_FMT_NONE, not with a count.
    for (const enum AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; p++)
        if (*p == wanted)
            return true;
    return false;
}

// The surface format for a context: the hardware one when offered, else plain
// 4:2:0, else a full-range 4:2:0/4:2:2, else the first offered.
enum AVPixelFormat choose_format(enum AVPixelFormat hw_format, const enum AVPixelFormat* formats)
{
    if (formats == nullptr || formats[0] == AV_PIX_FMT_NONE)
        return AV_PIX_FMT_NONE;
    // AV_PIX_FMT_NONE as hw_format means software decoding. A hardware format missing from the
    // list also falls through to the software choices.
    if (hw_format != AV_PIX_FMT_NONE && list_has(formats, hw_format))
        return hw_format;
    if (list_has(formats, AV_PIX_FMT_YUV420P))
        return AV_PIX_FMT_YUV420P;
    for (const enum AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; p++)
        if (*p == AV_PIX_FMT_YUVJ420P || *p == AV_PIX_FMT_YUVJ422P)
            return *p;
    return formats[0];
}

// getBuffer and getHWFormat may run on libavcodec's frame threads: both take
// their own locks (or read only what init set), so the context says so. FFmpeg 5
// warns at every open of a context whose custom get_buffer2 is not marked; from
// libavcodec 60 on every callback is taken as thread-safe and the field is gone.
void declare_callbacks_thread_safe(AVCodecContext* ctx)
{
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ctx->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#else
    (void)ctx;
#endif
}

} // namespace

CVideoDecoder::CVideoDecoder() = default;

CVideoDecoder::~CVideoDecoder()
{
    // Draining may still call the callback here, so its user pointer must outlive the decoder.
    uninit();
}

int CVideoDecoder::init(int codec, unsigned char* extradata, int len, int hwKind)
{
    return init(static_cast<enum AVCodecID>(to_video_avcodecid(codec)), extradata, len, hwKind);
}

int CVideoDecoder::init(enum AVCodecID codec, unsigned char* extradata, int len, int hwKind)
{
    // A second init without uninit would leak the first context.
    if (m_pContext != nullptr || m_bInited)
        uninit();

    int width = 0;
    int height = 0;
    if (extradata != nullptr && len > 0) {
        // The size is only a hint taken from the parameter sets; 0 × 0 means unknown and the
        // decoder finds it in the stream.
        if (avc_parse_video_size(to_video_codec(codec), extradata, len, &width, &height) != 1) {
            width = 0;
            height = 0;
        }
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
    // Lets getWidth and getHeight answer before the first picture is decoded.
    m_pContext->width = width;
    m_pContext->height = height;
    // Low delay avoids holding pictures back, damaged pictures are output instead of dropped, and
    // the fast flag permits shortcuts that do not follow the standard exactly.
    m_pContext->flags |= AV_CODEC_FLAG_LOW_DELAY | AV_CODEC_FLAG_OUTPUT_CORRUPT;
    m_pContext->flags2 |= AV_CODEC_FLAG2_FAST;
    // Frames are reference-counted by default in this FFmpeg; there is nothing to ask for.
    // Pictures come from pools shared with the process's other decoders.
    m_pContext->opaque = this;
    // getBuffer finds this object through opaque, so the decoder must stay at its address while
    // the context lives.
    m_pContext->get_buffer2 = getBuffer;
    declare_callbacks_thread_safe(m_pContext);

    // Must precede the open, which reads hw_device_ctx. Failure is not fatal: the context is left
    // without a device and decodes in software.
    if (hwKind != -1 && hwDecoderInit(m_pContext, hwKind) < 0)
        log_ios_print(LL_WARN, "%s, hwDecoderInit failed\r\n", "init");

    if (extradata != nullptr && len > 0) {
        // The context owns extradata and frees it with av_free, so it needs its own copy from
        // FFmpeg's allocator. The zeroed padding is there because bitstream readers may read past
        // the end. If the allocation fails, the open goes ahead without extradata.
        uint8_t* copy = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(len) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (copy != nullptr) {
            memcpy(copy, extradata, static_cast<size_t>(len));
            m_pContext->extradata = copy;
            m_pContext->extradata_size = len;
        }
    }

    // On this and later failures the context and any hardware place stay held until the next init
    // or the destructor calls uninit.
    if (avcodec_thread_open(m_pContext, m_pCodec, nullptr) < 0) {
        log_ios_print(LL_ERROR, "%s, avcodec_thread_open failed\r\n", "init");
        return 0;
    }

    m_pFrame = av_frame_alloc();
    m_pSoftFrame = av_frame_alloc();
    if (m_pFrame == nullptr || m_pSoftFrame == nullptr) {
        log_ios_print(LL_ERROR, "%s, av_frame_alloc failed\r\n", "init");
        return 0;
    }

    // Set last, because decode relies on this flag to know that the context is open and both
    // frames exist.
    m_bInited = true;
    return 1;
}

int CVideoDecoder::getBuffer(AVCodecContext* ctx, AVFrame* frame, int flags)
{
    CVideoDecoder* decoder = ctx != nullptr ? static_cast<CVideoDecoder*>(ctx->opaque) : nullptr;
    if (decoder == nullptr)
        return avcodec_default_get_buffer2(ctx, frame, flags);
    // Frame threads may arrive here together, and the call can replace m_pFramePool. The pool
    // list's mutex may be taken while this one is held, so the two must not be taken in the
    // reverse order.
    std::lock_guard<std::mutex> lock(decoder->m_framePoolMutex);
    return shared_frame_get_buffer(ctx, frame, flags, &decoder->m_pFramePool);
}

// Tries to attach a hardware device to a context that is not yet open. 0 does not prove that
// hardware is in use, since it is also returned when the places are taken; a negative value means
// that the attempt failed.
int CVideoDecoder::hwDecoderInit(AVCodecContext* ctx, int hwKind)
{
    if (hwKind == -1 || ctx == nullptr || m_pCodec == nullptr)
        return 0;

    // Held until the count is raised, so that two decoders cannot both take the last place. With a
    // maximum of 2, a third decoder stays in software. The do/while(false) lets each exit break to
    // the single unlock.
    sys_os_mutex_enter(g_hw_decoder_mutex);
    int ret = 0;
    do {
        if (g_hw_decoder_max == 0 || g_hw_decoder_nums >= g_hw_decoder_max)
            break; // the places are taken: software, without a message

        char name[32];
        hw_type_name(hwKind, name, sizeof(name));
        enum AVHWDeviceType type = offered_type(name);
        if (type == AV_HWDEVICE_TYPE_NONE) {
            log_ios_print(LL_WARN, "%s, hwdevice type %s not support\r\n", "hwDecoderInit", name);
            for (enum AVHWDeviceType t = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); t != AV_HWDEVICE_TYPE_NONE;
                 t = av_hwdevice_iterate_types(t))
                log_ios_print(LL_INFO, "%s, %s\r\n", "hwDecoderInit", av_hwdevice_get_type_name(t));
            ret = -1;
            break;
        }

        const AVCodecHWConfig* config = nullptr;
        // The index runs until FFmpeg returns null. Only configurations that accept a device
        // context count, because that is what is supplied below.
        for (int i = 0;; i++) {
            const AVCodecHWConfig* c = avcodec_get_hw_config(m_pCodec, i);
            if (c == nullptr)
                break;
            if ((c->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && c->device_type == type) {
                config = c;
                break;
            }
        }
        if (config == nullptr) {
            log_ios_print(LL_WARN, "%s, decoder %s does not support device type %s\r\n", "hwDecoderInit", m_pCodec->name,
                          name);
            ret = -1;
            break;
        }

        // A value other than AV_PIX_FMT_NONE makes choose_format and readFrame expect hardware
        // surfaces, so the failure paths below reset it.
        m_hwPixFmt = config->pix_fmt;
        ret = av_hwdevice_ctx_create(&m_pHWDeviceCtx, type, nullptr, nullptr, 0);
        if (ret < 0) {
            log_ios_print(LL_ERROR, "%s, Failed to create specified HW device, type=%s\r\n", "hwDecoderInit", name);
            m_hwPixFmt = AV_PIX_FMT_NONE;
            m_pHWDeviceCtx = nullptr;
            break;
        }
        // The context gets its own reference, released when it is freed; m_pHWDeviceCtx keeps a
        // second one.
        ctx->hw_device_ctx = av_buffer_ref(m_pHWDeviceCtx);
        if (ctx->hw_device_ctx == nullptr) {
            // The unref also nulls the pointer, so uninit will not give back a place that was
            // never counted.
            av_buffer_unref(&m_pHWDeviceCtx);
            m_hwPixFmt = AV_PIX_FMT_NONE;
            ret = AVERROR(ENOMEM);
            break;
        }
        ctx->opaque = this;
        ctx->get_format = getHWFormat;
        // Counted only after everything succeeded; uninit lowers it when m_pHWDeviceCtx is set.
        g_hw_decoder_nums++;
    } while (false);
    sys_os_mutex_leave(g_hw_decoder_mutex);
    return ret;
}

// Static entry point for libavcodec, which knows only the context; the decoder comes from opaque.
// Without one, a software format is chosen.
enum AVPixelFormat CVideoDecoder::getHWFormat(AVCodecContext* ctx, const enum AVPixelFormat* formats)
{
    CVideoDecoder* decoder = ctx != nullptr ? static_cast<CVideoDecoder*>(ctx->opaque) : nullptr;
    enum AVPixelFormat chosen = AV_PIX_FMT_NONE;
    if (decoder != nullptr) {
        decoder->getHWFormat(ctx, formats, &chosen);
        return chosen;
    }
    chosen = choose_format(AV_PIX_FMT_NONE, formats);
    if (chosen == AV_PIX_FMT_NONE)
        log_ios_print(LL_ERROR, "%s, Failed to get HW surface format\r\n", "getHWFormat");
    return chosen;
}

// Returns 1 for a software format too. If the stream's list lacks the hardware format, the same
// context goes on in software, and readFrame sees this from each frame's format.
int CVideoDecoder::getHWFormat(AVCodecContext* ctx, const enum AVPixelFormat* formats, enum AVPixelFormat* out)
{
    enum AVPixelFormat chosen = choose_format(m_hwPixFmt, formats);
    if (out != nullptr)
        *out = chosen;
    if (chosen == AV_PIX_FMT_NONE) {
        log_ios_print(LL_ERROR, "%s, Failed to get HW surface format\r\n", "getHWFormat");
        return 0;
    }
    return 1;
}

int CVideoDecoder::decode(unsigned char* data, int len, long long pts)
{
    return decode_payload(data, len, pts, [this](AVPacket* packet) { return decode(packet); });
}

// Submits a packet, or null to drain, then delivers the pictures that are ready. 1 means the
// decoder was read until it wanted more input, not that a picture came out.
int CVideoDecoder::decode(AVPacket* packet)
{
    if (!m_bInited)
        return 0;

    int ret = 0;
    // EAGAIN means that finished pictures must be read before the packet is accepted, so they are
    // delivered and the same packet is offered again, at most four times.
    for (int offered = 1;; offered++) {
        ret = avcodec_send_packet(m_pContext, packet);
        if (ret != AVERROR(EAGAIN))
            break;
        readFrame();
        if (offered >= 4)
            return 0; // dropped after the fourth refusal
    }
    if (ret < 0)
        return 0;
    return readFrame();
}

int CVideoDecoder::readFrame()
{
    // Reads until the decoder has nothing ready, since one packet can release several pictures and
    // a drain releases all that remain.
    for (;;) {
        int ret = avcodec_receive_frame(m_pContext, m_pFrame);
        if (ret == AVERROR(EAGAIN))
            return 1;
        if (ret == AVERROR_EOF) {
            // Drained at end of stream: make the decoder accept packets again.
            avcodec_flush_buffers(m_pContext);
            return 1;
        }
        if (ret < 0) {
            log_ios_print(LL_ERROR, "%s, avcodec_receive_frame, ret=%d\r\n", "readFrame", ret);
            return 0;
        }

        AVFrame* delivered = m_pFrame;
        // The format is checked for each frame because a stream that fell back to software yields
        // ordinary frames, which need no transfer.
        if (m_hwPixFmt != AV_PIX_FMT_NONE && m_pFrame->format == m_hwPixFmt) {
            // m_pSoftFrame is blank here, so FFmpeg allocates it and picks the pixel format;
            // callbacks must read frame->format and not assume planar 4:2:0.
            ret = av_hwframe_transfer_data(m_pSoftFrame, m_pFrame, 0);
            if (ret < 0) {
                log_ios_print(LL_ERROR, "%s, error transferring the data to system memory, ret=%d\r\n", "readFrame",
                              ret);
                av_frame_unref(m_pFrame);
                av_frame_unref(m_pSoftFrame);
                return 0;
            }
            // The transfer moves only pixels; timestamps and other properties are copied
            // separately.
            av_frame_copy_props(m_pSoftFrame, m_pFrame);
            m_pSoftFrame->pts = m_pFrame->pts;
            m_pSoftFrame->pkt_dts = m_pFrame->pkt_dts;
            // Gives the surface back to the hardware before the callback runs, since such surfaces
            // can be few.
            av_frame_unref(m_pFrame);
            delivered = m_pSoftFrame;
        }

        // A refused picture is skipped without ending the loop or changing the result.
        if (acceptPicture(delivered))
            render(delivered);
        av_frame_unref(delivered);
    }
}

// Decides whether a picture reaches the callback. Its size must be within the limits, and a change
// of size must wait until VIDEO_SIZE_SETTLE_PICTURES pictures have been counted since the last
// accepted change. A stored width of 0 means that none has been accepted yet, so the first usable
// size passes at once.
bool CVideoDecoder::acceptPicture(const AVFrame* frame)
{
    const char* why = nullptr;
    bool same = frame->width == m_pictureWidth && frame->height == m_pictureHeight;
    if (!video_picture_size_ok(frame->width, frame->height))
        why = "no usable size";
    else if (!same && m_pictureWidth != 0 && m_picturesAtSize < VIDEO_SIZE_SETTLE_PICTURES)
        why = "size changes too fast";
    // Refused pictures count too, so a stream that really changed size is accepted after a while
    // instead of being refused forever. The cap prevents overflow.
    if (m_picturesAtSize < INT32_MAX)
        m_picturesAtSize++;
    if (why == nullptr) {
        if (!same) {
            m_pictureWidth = frame->width;
            m_pictureHeight = frame->height;
            // The picture that brings the new size is the first one counted at it.
            m_picturesAtSize = 1;
        }
        return true;
    }
    // One line for the first refusal and then one per thousand, so garbage cannot flood the log.
    if (m_refusedPictures % 1000 == 0)
        log_ios_print(LL_WARN, "%s, picture of %dx%d not used (%s), %lld refused so far\r\n", "readFrame",
                      frame->width, frame->height, why, m_refusedPictures + 1);
    // Raised after the log test, so lines appear for refusals 1, 1001, 2001 and so on. uninit does
    // not reset this count.
    m_refusedPictures++;
    return false;
}

int CVideoDecoder::render(AVFrame* frame)
{
    if (m_pCallback == nullptr || frame == nullptr)
        return 0;
    // readFrame unreferences the frame after this returns, so a callback that keeps the picture
    // must take its own reference.
    m_pCallback(frame, m_pUserdata);
    return 1;
}

void CVideoDecoder::flush()
{
    // The null packet drains the delayed pictures, and readFrame then resets the decoder. Its
    // reference pictures are gone after that, so decoding resumes cleanly only at a key frame.
    if (m_pContext != nullptr && avcodec_is_open(m_pContext))
        decode(static_cast<AVPacket*>(nullptr));
}

void CVideoDecoder::uninit()
{
    // Deliver what is still buffered before the context goes.
    if (m_bInited && m_pContext != nullptr && avcodec_is_open(m_pContext))
        decode(static_cast<AVPacket*>(nullptr));

    // Freed before the pool is released: closing the codec ends its frame threads, so getBuffer
    // cannot run again and take a new pool.
    avcodec_thread_free(&m_pContext);
    {
        // Pictures still held elsewhere keep their buffers; the pool goes with the last user.
        std::lock_guard<std::mutex> lock(m_framePoolMutex);
        m_pFramePool.reset();
    }
    av_frame_free(&m_pFrame);
    av_frame_free(&m_pSoftFrame);

    // A non-null pointer also means that this decoder holds a counted place. The device reference
    // goes first, so the place becomes free only afterwards.
    if (m_pHWDeviceCtx != nullptr) {
        av_buffer_unref(&m_pHWDeviceCtx);
        sys_os_mutex_enter(g_hw_decoder_mutex);
        if (g_hw_decoder_nums > 0)
            g_hw_decoder_nums--;
        sys_os_mutex_leave(g_hw_decoder_mutex);
    }
    // A later init in software would otherwise still look for the old surface format.
    m_hwPixFmt = AV_PIX_FMT_NONE;
    m_pCodec = nullptr;
    m_bInited = false;
    m_pictureWidth = m_pictureHeight = m_picturesAtSize = 0; // a new stream may start at any size
}

int CVideoDecoder::getWidth()
{
    // This is the context's size: at first the hint from extradata, later what the codec sets. It
    // need not match the last picture accepted for delivery.
    return m_pContext != nullptr ? m_pContext->width : 0;
}

int CVideoDecoder::getHeight()
{
    return m_pContext != nullptr ? m_pContext->height : 0;
}

double CVideoDecoder::getFrameRate()
{
    // Also guards the division. A stream without timing information typically leaves 0/1, which
    // gives 0.
    if (m_pContext == nullptr || m_pContext->framerate.den <= 0)
        return 0;
    // For example, 30000/1001 gives about 29.97.
    return static_cast<double>(m_pContext->framerate.num) / m_pContext->framerate.den;
}
