// Process-wide locks of the decoders: codec open and free, and the count of
// decoders holding a hardware device.
#pragma once

#include "base/sys_os.h"

#include <cstdint>

struct AVCodec;
struct AVCodecContext;
struct AVDictionary;

// Guards every avcodec_open2 and avcodec_free_context of the process.
extern SYS_MUTEX g_avcodec_mutex;
// Guards g_hw_decoder_nums. Never held together with g_avcodec_mutex.
extern SYS_MUTEX g_hw_decoder_mutex;
// Decoders that currently hold a hardware device context.
extern uint32_t g_hw_decoder_nums;
// The most hardware decoders at once; 0 disables hardware decoding.
extern uint32_t g_hw_decoder_max;

// avcodec_open2 under g_avcodec_mutex; its result (negative on failure).
int avcodec_thread_open(AVCodecContext* ctx, const AVCodec* codec, AVDictionary** options);
// avcodec_free_context under g_avcodec_mutex; null and *ctx null are ignored.
void avcodec_thread_free(AVCodecContext** ctx);
