// The audio device layer: input devices by number with their names, a capture
// context that cuts 16-bit interleaved PCM into 20 ms blocks for a callback, and
// a playback context on the default output that pulls PCM through a callback,
// with its volume. It sits on the platform backend of audio_backend.h.
#pragma once

#include "base/sys_os.h"

#include <atomic>
#include <cstdint>

class AudioStream;

// One captured block handed to the capture callback. Only the first plane is
// set: the block buffer and its size in bytes.
struct avf_audio_data {
    uint8_t* data[4];
    int32_t linesize[4];
    int32_t samplerate;
    int32_t channels;
    int32_t format;  // FFmpeg sample format (1: 16-bit interleaved)
    int32_t samples; // per channel
};

typedef int (*avf_audio_callback_t)(avf_audio_data* data, void* user);
typedef int (*avf_audio_play_callback_t)(void* dst, unsigned int len, void* user);

// One open input device.
struct AVFAudioContext {
    std::atomic<bool> running{false};
    AudioStream* stream = nullptr;
    uint8_t* block = nullptr; // one 20 ms block
    int block_fill = 0;
    int block_size = 0;       // bytes
    int device_index = 0;
    int32_t sample_rate = 0;
    int16_t channels = 0;
    int16_t samples_per_block = 0;
    int32_t sample_fmt = 1;
    SYS_MUTEX cb_mutex = nullptr;
    avf_audio_callback_t cb = nullptr;
    void* cb_user = nullptr;
};

// The default output.
struct AVFAudioPlayContext {
    std::atomic<bool> running{false};
    AudioStream* stream = nullptr;
    int32_t sample_rate = 0;
    int32_t channels = 0;
    int32_t frames_per_block = 1024;
    int32_t sample_fmt = 1;
    std::atomic<double> volume{1.0};
    SYS_MUTEX cb_mutex = nullptr;
    avf_audio_play_callback_t cb = nullptr;
    void* cb_user = nullptr;
};

// Input devices are the entries of the system list with at least one input
// channel and a name that is not empty once trailing spaces are removed,
// numbered 0, 1, ... in the system's order.
int avf_audio_device_nums();
// Prints the input devices to standard output.
void avf_audio_device_list();
// The number of the first input device whose name (trailing spaces removed)
// equals name without regard to case; the number of input devices when none does.
int avf_audio_device_get_index(const char* name);
// Copies the name of input device index (trailing spaces removed, at most len
// bytes, NUL-terminated within len); 1, or 0 when there is none.
int avf_audio_device_get_name(int index, char* dst, int len);
// The entry of input device index in the system list plus one, 0 when none.
int avf_audio_get_deviceid(int index);

// Opens input device index for 16-bit interleaved capture in 20 ms blocks. Null
// for a rate below 50, channels other than 1 or 2, or a device that is missing,
// not alive, hogged or cannot be opened (logged).
AVFAudioContext* avf_audio_init(int index, int sampleRate, int channels);
// Stops the device (no callback runs after it returns) and frees the context.
void avf_audio_uninit(AVFAudioContext* ctx);
void avf_audio_set_callback(AVFAudioContext* ctx, avf_audio_callback_t cb, void* user);
int avf_audio_get_samplerate(AVFAudioContext* ctx);
int avf_audio_get_channels(AVFAudioContext* ctx);
int avf_audio_get_samplefmt(AVFAudioContext* ctx);
// Not used: blocks go to the callback. 0.
int avf_audio_read(AVFAudioContext* ctx, uint8_t* buf, int len);

// Opens the default output for 16-bit interleaved PCM in 1024-frame blocks;
// null for a rate outside 1..384000 or channels outside 1..8, or when there is
// no usable output (logged).
AVFAudioPlayContext* avf_audio_play_init(int sampleRate, int channels);
void avf_audio_play_uninit(AVFAudioPlayContext* ctx);
void avf_audio_play_set_callback(AVFAudioPlayContext* ctx, avf_audio_play_callback_t cb, void* user);
// Volume 0..1 (clamped); 1, or 0 without a context.
int avf_audio_play_set_volume(AVFAudioPlayContext* ctx, double volume);
// 0..1; 0 without a context.
double avf_audio_play_get_volume(AVFAudioPlayContext* ctx);

// Exposed for tests: appends captured bytes to the context's block and hands
// every full block to the callback.
void avf_audio_input_cb(AVFAudioContext* ctx, const uint8_t* data, int len);
// Exposed for tests: fills len bytes of output through the pull callback
// (silence without one) and applies the volume.
void avf_audio_play_cb(AVFAudioPlayContext* ctx, uint8_t* dst, int len);
