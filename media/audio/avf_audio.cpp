// The audio device layer over the platform backend.
#include "media/audio/avf_audio.h"

#include "base/sys_log.h"
#include "media/audio/audio_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace {

// Gives numbered access to the system's input devices and runs capture and playback streams on top
// of the platform backend. Captured samples arrive in input_block_cb, are gathered by
// avf_audio_input_cb into 20 ms blocks and go to the registered callback; for playback,
// output_pull_cb asks avf_audio_play_cb, which lets the callback fill the device's buffer and then
// scales it by the volume. Each context owns its stream and a mutex that guards the callback pair.
// On closing, the stream is deleted before the memory its callbacks use.
constexpr int PLAY_FRAMES_PER_BLOCK = 1024;

std::string trim_trailing_spaces(const std::string& s)
{
    size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ')
        end--;
    return s.substr(0, end);
}

// Entry of the system list of input device number index (-1 when none), with
// its trimmed name and information.
int input_device_entry(int index, std::string* name, AudioDeviceInfo* out)
{
    if (index < 0)
        return -1;
    AudioBackend* backend = audio_backend();
    int count = backend->deviceCount();
    int number = 0;
    for (int i = 0; i < count; i++) {
        AudioDeviceInfo info;
        // Entries skipped here do not use up a number. With a speaker, microphone A, an entry
        // named by blanks and microphone B in the list, microphone B is input device 1 and the
        // result is entry 3.
        if (!backend->deviceInfo(i, &info) || info.input_channels < 1)
            continue;
        std::string trimmed = trim_trailing_spaces(info.name);
        if (trimmed.empty())
            continue;
        if (number == index) {
            if (name != nullptr)
                *name = trimmed;
            if (out != nullptr)
                *out = info;
            return i;
        }
        number++;
    }
    return -1;
}

void input_block_cb(const int16_t* samples, int frames, void* user)
{
    auto* ctx = static_cast<AVFAudioContext*>(user);
    // The backend counts frames, the block code counts bytes: 160 stereo frames are 160 * 2 * 2 =
    // 640 bytes.
    avf_audio_input_cb(ctx, reinterpret_cast<const uint8_t*>(samples), frames * ctx->channels * 2);
}

void output_pull_cb(uint8_t* dst, int len, void* user)
{
    avf_audio_play_cb(static_cast<AVFAudioPlayContext*>(user), dst, len);
}

// Also used for a context that init could not finish. The stream must be gone by then, since its
// callbacks use the block and the mutex.
void free_context(AVFAudioContext* ctx)
{
    free(ctx->block);
    sys_os_destroy_sig_mutex(ctx->cb_mutex);
    delete ctx;
}

} // namespace

int avf_audio_device_nums()
{
    AudioBackend* backend = audio_backend();
    int count = backend->deviceCount();
    int n = 0;
    for (int i = 0; i < count; i++) {
        AudioDeviceInfo info;
        // The same test as in input_device_entry; the two must stay in step, or the numbers below
        // this count would not match the devices found there.
        if (backend->deviceInfo(i, &info) && info.input_channels >= 1 && !trim_trailing_spaces(info.name).empty())
            n++;
    }
    return n;
}

void avf_audio_device_list()
{
    printf("\r\nAvailable audio capture device : \r\n\r");
    int n = avf_audio_device_nums();
    for (int i = 0; i < n; i++) {
        std::string name;
        // The list is walked anew for each number, so a device unplugged since the count is left
        // out instead of printed without a name.
        if (input_device_entry(i, &name, nullptr) >= 0)
            printf("index : %d, name : %s\r\n", i, name.c_str());
    }
}

int avf_audio_device_get_index(const char* name)
{
    int n = avf_audio_device_nums();
    // "Not found" is the device count, not -1. Callers have to compare the result with
    // avf_audio_device_nums.
    if (name == nullptr)
        return n;
    std::string wanted = trim_trailing_spaces(name);
    for (int i = 0; i < n; i++) {
        std::string dev;
        if (input_device_entry(i, &dev, nullptr) >= 0 && strcasecmp(dev.c_str(), wanted.c_str()) == 0)
            return i;
    }
    return n;
}

int avf_audio_device_get_name(int index, char* dst, int len)
{
    std::string name;
    if (dst == nullptr || len < 1 || input_device_entry(index, &name, nullptr) < 0)
        return 0;
    // Bounded and always terminated, unlike a bare strncpy.
    snprintf(dst, static_cast<size_t>(len), "%s", name.c_str());
    return 1;
}

// The shift by one turns the -1 of a missing device into 0, so the first system entry is reported
// as 1.
int avf_audio_get_deviceid(int index) { return input_device_entry(index, nullptr, nullptr) + 1; }

void avf_audio_input_cb(AVFAudioContext* ctx, const uint8_t* data, int len)
{
    if (ctx == nullptr || data == nullptr || ctx->block == nullptr)
        return;
    // Input need not match the block size. At 8000 Hz mono a block is 320 bytes: 500 bytes
    // arriving on an empty block complete one, and the other 180 wait for the next call.
    while (len > 0) {
        int take = ctx->block_size - ctx->block_fill;
        if (take > len)
            take = len;
        memcpy(ctx->block + ctx->block_fill, data, static_cast<size_t>(take));
        ctx->block_fill += take;
        data += take;
        len -= take;
        if (ctx->block_fill < ctx->block_size)
            break;
        // While the context is being closed a full block is discarded, but the fill level below
        // still restarts.
        if (ctx->running.load()) {
            avf_audio_data block;
            memset(&block, 0, sizeof(block));
            block.data[0] = ctx->block;
            block.linesize[0] = ctx->block_size;
            block.samplerate = ctx->sample_rate;
            block.channels = ctx->channels;
            block.format = ctx->sample_fmt;
            block.samples = ctx->samples_per_block;
            // The callback runs under the mutex, so avf_audio_set_callback returns only after a
            // running callback has ended. The block's memory is reused afterwards; a callback that
            // needs the samples later must copy them.
            sys_os_mutex_enter(ctx->cb_mutex);
            if (ctx->cb != nullptr)
                ctx->cb(&block, ctx->cb_user);
            sys_os_mutex_leave(ctx->cb_mutex);
        }
        ctx->block_fill = 0;
    }
}

AVFAudioContext* avf_audio_init(int index, int sampleRate, int channels)
{
    // A rate below 50 would give blocks of 0 samples, and the loop in avf_audio_input_cb would
    // never consume its input.
    if (sampleRate < 50 || (channels != 1 && channels != 2))
        return nullptr;
    auto* ctx = new (std::nothrow) AVFAudioContext();
    if (ctx == nullptr)
        return nullptr;
    ctx->device_index = index;
    ctx->sample_rate = sampleRate;
    ctx->channels = static_cast<int16_t>(channels);
    // One fiftieth of a second: 44100 Hz gives 882 samples, in stereo a block of 882 * 2 * 2 =
    // 3528 bytes.
    ctx->samples_per_block = static_cast<int16_t>(sampleRate / 50);
    ctx->sample_fmt = 1;
    ctx->block_size = ctx->samples_per_block * channels * 2;
    ctx->block = static_cast<uint8_t*>(malloc(static_cast<size_t>(ctx->block_size)));
    ctx->cb_mutex = sys_os_create_mutex();
    if (ctx->block == nullptr || ctx->cb_mutex == nullptr) {
        log_ios_print(LL_ERROR, "%s, malloc failed\r\n", "avf_audio_prepare_queue");
        free_context(ctx);
        return nullptr;
    }
    AudioDeviceInfo info;
    int entry = input_device_entry(index, nullptr, &info);
    bool prepared = entry >= 0;
    if (prepared && !info.alive) {
        log_ios_print(LL_ERROR, "%s, requested device exists, but isn't alive\r\n", "avf_audio_prepare_device");
        prepared = false;
    } else if (prepared && info.hogged) {
        log_ios_print(LL_ERROR, "%s, requested device is being hogged\r\n", "avf_audio_prepare_device");
        prepared = false;
    }
    if (!prepared) {
        log_ios_print(LL_ERROR, "%s, avf_prepare_device failed!\r\n", "avf_audio_init");
        free_context(ctx);
        return nullptr;
    }
    // Set before the stream opens, like the block and the mutex, so a block delivered before
    // openInput returns finds a complete context.
    ctx->running.store(true);
    ctx->stream = audio_backend()->openInput(entry, sampleRate, channels, ctx->samples_per_block, input_block_cb, ctx);
    if (ctx->stream == nullptr) {
        log_ios_print(LL_ERROR, "%s, avf_audio_prepare_queue failed\r\n", "avf_audio_thread");
        free_context(ctx);
        return nullptr;
    }
    return ctx;
}

void avf_audio_uninit(AVFAudioContext* ctx)
{
    if (ctx == nullptr)
        return;
    ctx->running.store(false);
    delete ctx->stream; // no callback after this
    ctx->stream = nullptr;
    free_context(ctx);
}

void avf_audio_set_callback(AVFAudioContext* ctx, avf_audio_callback_t cb, void* user)
{
    if (ctx == nullptr)
        return;
    // Function and user pointer change together under the mutex; a block in progress sees either
    // the old pair or the new one.
    sys_os_mutex_enter(ctx->cb_mutex);
    ctx->cb = cb;
    ctx->cb_user = user;
    sys_os_mutex_leave(ctx->cb_mutex);
}

int avf_audio_get_samplerate(AVFAudioContext* ctx) { return ctx != nullptr ? ctx->sample_rate : 0; }
int avf_audio_get_channels(AVFAudioContext* ctx) { return ctx != nullptr ? ctx->channels : 0; }
int avf_audio_get_samplefmt(AVFAudioContext* ctx) { return ctx != nullptr ? ctx->sample_fmt : 0; }
int avf_audio_read(AVFAudioContext*, uint8_t*, int) { return 0; }

void avf_audio_play_cb(AVFAudioPlayContext* ctx, uint8_t* dst, int len)
{
    if (dst == nullptr || len <= 0)
        return;
    // The device plays whatever is in the buffer, so it has to be filled even when there is no
    // source.
    if (ctx == nullptr) {
        memset(dst, 0, static_cast<size_t>(len));
        return;
    }
    sys_os_mutex_enter(ctx->cb_mutex);
    // The callback's return value is ignored: it must fill all len bytes itself, as
    // CMAudioPlay::playCallback does with silence.
    if (ctx->cb != nullptr)
        ctx->cb(dst, static_cast<unsigned int>(len), ctx->cb_user);
    else
        memset(dst, 0, static_cast<size_t>(len));
    sys_os_mutex_leave(ctx->cb_mutex);
    double volume = ctx->volume.load();
    // Full volume leaves the samples untouched. Otherwise each is scaled and cut toward zero: at
    // 0.5, 1001 becomes 500 and -3 becomes -1.
    if (volume < 1.0) {
        auto* s = reinterpret_cast<int16_t*>(dst);
        for (int i = 0; i < len / 2; i++)
            s[i] = static_cast<int16_t>(s[i] * volume);
    }
}

AVFAudioPlayContext* avf_audio_play_init(int sampleRate, int channels)
{
    if (sampleRate < 1 || sampleRate > 384000 || channels < 1 || channels > 8)
        return nullptr;
    auto* ctx = new (std::nothrow) AVFAudioPlayContext();
    if (ctx == nullptr)
        return nullptr;
    ctx->sample_rate = sampleRate;
    ctx->channels = channels;
    ctx->frames_per_block = PLAY_FRAMES_PER_BLOCK;
    ctx->cb_mutex = sys_os_create_mutex();
    if (ctx->cb_mutex == nullptr) {
        delete ctx;
        return nullptr;
    }
    ctx->running.store(true);
    // Pulls may start before the owner has set a callback; avf_audio_play_cb answers them with
    // silence.
    ctx->stream = audio_backend()->openOutput(sampleRate, channels, PLAY_FRAMES_PER_BLOCK, output_pull_cb, ctx);
    if (ctx->stream == nullptr) {
        log_ios_print(LL_ERROR, "%s, avf_prepare_device failed!\r\n", "avf_audio_play_init");
        sys_os_destroy_sig_mutex(ctx->cb_mutex);
        delete ctx;
        return nullptr;
    }
    return ctx;
}

void avf_audio_play_uninit(AVFAudioPlayContext* ctx)
{
    if (ctx == nullptr)
        return;
    ctx->running.store(false);
    // Deleted while the mutex and the context still exist, because a pull in progress uses both.
    delete ctx->stream;
    ctx->stream = nullptr;
    sys_os_destroy_sig_mutex(ctx->cb_mutex);
    delete ctx;
}

void avf_audio_play_set_callback(AVFAudioPlayContext* ctx, avf_audio_play_callback_t cb, void* user)
{
    if (ctx == nullptr)
        return;
    sys_os_mutex_enter(ctx->cb_mutex);
    ctx->cb = cb;
    ctx->cb_user = user;
    sys_os_mutex_leave(ctx->cb_mutex);
}

int avf_audio_play_set_volume(AVFAudioPlayContext* ctx, double volume)
{
    if (ctx == nullptr)
        return 0;
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(volume >= 0.0))
        volume = 0.0;
    if (volume > 1.0)
        volume = 1.0;
    ctx->volume.store(volume);
    return 1;
}

double avf_audio_play_get_volume(AVFAudioPlayContext* ctx) { return ctx != nullptr ? ctx->volume.load() : 0.0; }
