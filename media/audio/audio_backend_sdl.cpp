// The SDL2 audio backend. SDL runs each open device's callback on a thread of
// its own; closing a device waits for that thread.
#include "media/audio/audio_backend_sdl.h"

#include "base/sys_log.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// SDL keeps per-thread data (its error text) for the calling thread and frees
// it only when a thread of its own ends; our callers are not SDL threads, so
// each operation releases it before returning.
struct TlsRelease {
    ~TlsRelease() { SDL_TLSCleanup(); }
};

std::mutex g_sdl_mutex;
int g_open_streams = 0; // guarded by g_sdl_mutex

// Starts SDL's audio subsystem once. When the requested driver changed while no
// device is open (tests choose "disk" or "dummy"), it starts again with it.
bool sdl_audio_ready()
{
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        const char* wanted = getenv("SDL_AUDIODRIVER");
        const char* current = SDL_GetCurrentAudioDriver();
        if (wanted == nullptr || wanted[0] == '\0' || current == nullptr || strcmp(wanted, current) == 0 ||
            g_open_streams > 0)
            return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_ios_print(LL_WARN, "%s, SDL audio unavailable: %s\r\n", "sdl_audio_ready", SDL_GetError());
        return false;
    }
    return true;
}

class SdlStream : public AudioStream {
public:
    SdlStream(bool capture, audio_input_fn in, audio_output_fn out, void* user)
        : m_capture(capture), m_in(in), m_out(out), m_user(user)
    {
    }
    ~SdlStream() override
    {
        TlsRelease tls;
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device); // waits for the callback thread
        std::lock_guard<std::mutex> lock(g_sdl_mutex);
        g_open_streams--;
    }

    bool open(const char* device, int sampleRate, int channels, int framesPerBlock)
    {
        SDL_AudioSpec want;
        SDL_AudioSpec have;
        SDL_zero(want);
        SDL_zero(have);
        want.freq = sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = static_cast<Uint16>(framesPerBlock > 0 && framesPerBlock <= 8192 ? framesPerBlock : 1024);
        want.callback = &SdlStream::callback;
        want.userdata = this;
        m_channels = channels;
        // No changes allowed: SDL converts to what the device takes.
        m_device = SDL_OpenAudioDevice(device, m_capture ? 1 : 0, &want, &have, 0);
        if (m_device == 0) {
            log_ios_print(LL_ERROR, "%s, SDL_OpenAudioDevice failed: %s\r\n", "SdlStream::open", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

private:
    static void SDLCALL callback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlStream*>(userdata);
        if (self->m_capture)
            self->m_in(reinterpret_cast<const int16_t*>(stream), len / (2 * self->m_channels), self->m_user);
        else
            self->m_out(stream, len, self->m_user);
    }

    bool m_capture;
    audio_input_fn m_in;
    audio_output_fn m_out;
    void* m_user;
    int m_channels = 1;
    SDL_AudioDeviceID m_device = 0;
};

class SdlBackend : public AudioBackend {
public:
    // SDL keeps its device lists until the subsystem ends: end it at exit.
    ~SdlBackend() override
    {
        std::lock_guard<std::mutex> lock(g_sdl_mutex);
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0 && g_open_streams == 0)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* name() const override { return "sdl2"; }

    int deviceCount() override
    {
        TlsRelease tls;
        std::lock_guard<std::mutex> lock(g_sdl_mutex);
        if (!sdl_audio_ready())
            return 0;
        int n = SDL_GetNumAudioDevices(1);
        return n > 0 ? n : 0;
    }

    int deviceInfo(int n, AudioDeviceInfo* info) override
    {
        TlsRelease tls;
        std::lock_guard<std::mutex> lock(g_sdl_mutex);
        if (info == nullptr || !sdl_audio_ready() || n < 0 || n >= SDL_GetNumAudioDevices(1))
            return 0;
        const char* name = SDL_GetAudioDeviceName(n, 1);
        if (name == nullptr)
            return 0;
        info->name = name;
        SDL_AudioSpec spec;
        SDL_zero(spec);
        // Drivers that cannot tell the channel count report an error: take mono.
        info->input_channels = SDL_GetAudioDeviceSpec(n, 1, &spec) == 0 && spec.channels > 0 ? spec.channels : 1;
        info->alive = true;
        info->hogged = false;
        return 1;
    }

    AudioStream* openInput(int n, int sampleRate, int channels, int framesPerBlock, audio_input_fn fn,
                           void* user) override
    {
        TlsRelease tls;
        std::string device;
        {
            std::lock_guard<std::mutex> lock(g_sdl_mutex);
            if (!sdl_audio_ready())
                return nullptr;
            const char* name = SDL_GetAudioDeviceName(n, 1);
            if (name == nullptr)
                return nullptr;
            device = name;
            g_open_streams++;
        }
        auto* s = new SdlStream(true, fn, nullptr, user);
        if (!s->open(device.c_str(), sampleRate, channels, framesPerBlock)) {
            delete s;
            return nullptr;
        }
        return s;
    }

    AudioStream* openOutput(int sampleRate, int channels, int framesPerBlock, audio_output_fn fn,
                            void* user) override
    {
        TlsRelease tls;
        {
            std::lock_guard<std::mutex> lock(g_sdl_mutex);
            if (!sdl_audio_ready())
                return nullptr;
            g_open_streams++;
        }
        auto* s = new SdlStream(false, nullptr, fn, user);
        if (!s->open(nullptr, sampleRate, channels, framesPerBlock)) {
            delete s;
            return nullptr;
        }
        return s;
    }
};

} // namespace

AudioBackend* audio_backend_sdl()
{
    static SdlBackend backend;
    return &backend;
}
