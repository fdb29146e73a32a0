// Process-wide locks of the decoders: codec open and free, and the hardware count.
#include "media/decode/avcodec_mutex.h"

#include "base/sys_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// Created during static initialisation, before any thread can open a codec.
SYS_MUTEX g_avcodec_mutex = sys_os_create_mutex();
SYS_MUTEX g_hw_decoder_mutex = sys_os_create_mutex();
uint32_t g_hw_decoder_nums = 0;
uint32_t g_hw_decoder_max = 2;

int avcodec_thread_open(AVCodecContext* ctx, const AVCodec* codec, AVDictionary** options)
{
    if (ctx == nullptr)
        return AVERROR(EINVAL);
    sys_os_mutex_enter(g_avcodec_mutex);
    int ret = avcodec_open2(ctx, codec, options);
    sys_os_mutex_leave(g_avcodec_mutex);
    return ret;
}

void avcodec_thread_free(AVCodecContext** ctx)
{
    if (ctx == nullptr || *ctx == nullptr)
        return;
    sys_os_mutex_enter(g_avcodec_mutex);
    avcodec_free_context(ctx);
    sys_os_mutex_leave(g_avcodec_mutex);
}
