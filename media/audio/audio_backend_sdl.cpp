// The SDL2 audio backend. SDL runs each open device's callback on a thread of
// its own; closing a device waits for that thread. The library is opened when
// audio is first asked for, not at process start: most processes (a tool showing
// a picture, a wall of tiles without sound) never use it.
#include "media/audio/audio_backend_sdl.h"

#include "base/sys_log.h"

#include <SDL.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The SDL functions the backend calls, from the library opened at first use.
struct SdlApi {
    Uint32(SDLCALL* WasInit)(Uint32);
    const char*(SDLCALL* GetCurrentAudioDriver)();
    void(SDLCALL* QuitSubSystem)(Uint32);
    int(SDLCALL* InitSubSystem)(Uint32);
    const char*(SDLCALL* GetError)();
    void(SDLCALL* CloseAudioDevice)(SDL_AudioDeviceID);
    SDL_AudioDeviceID(SDLCALL* OpenAudioDevice)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    void(SDLCALL* PauseAudioDevice)(SDL_AudioDeviceID, int);
    int(SDLCALL* GetNumAudioDevices)(int);
    const char*(SDLCALL* GetAudioDeviceName)(int, int);
    int(SDLCALL* GetAudioDeviceSpec)(int, int, SDL_AudioSpec*);
    void(SDLCALL* TLSCleanup)();
};

template <typename Fn>
bool resolve(void* library, const char* name, Fn* fn)
{
    *fn = reinterpret_cast<Fn>(dlsym(library, name));
    return *fn != nullptr;
}

SdlApi load_sdl()
{
    SdlApi api{};
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        log_ios_print(LL_WARN, "%s, SDL audio unavailable: %s\r\n", "load_sdl", dlerror());
        return api;
    }
    const bool all = resolve(library, "SDL_WasInit", &api.WasInit)
        && resolve(library, "SDL_GetCurrentAudioDriver", &api.GetCurrentAudioDriver)
        && resolve(library, "SDL_QuitSubSystem", &api.QuitSubSystem)
        && resolve(library, "SDL_InitSubSystem", &api.InitSubSystem) && resolve(library, "SDL_GetError", &api.GetError)
        && resolve(library, "SDL_CloseAudioDevice", &api.CloseAudioDevice)
        && resolve(library, "SDL_OpenAudioDevice", &api.OpenAudioDevice)
        && resolve(library, "SDL_PauseAudioDevice", &api.PauseAudioDevice)
        && resolve(library, "SDL_GetNumAudioDevices", &api.GetNumAudioDevices)
        && resolve(library, "SDL_GetAudioDeviceName", &api.GetAudioDeviceName)
        && resolve(library, "SDL_GetAudioDeviceSpec", &api.GetAudioDeviceSpec)
        && resolve(library, "SDL_TLSCleanup", &api.TLSCleanup);
    if (!all) {
        log_ios_print(LL_WARN, "%s, SDL audio unavailable: %s lacks a function\r\n", "load_sdl", "libSDL2-2.0.so.0");
        return SdlApi{};
    }
    return api; // kept open for the life of the process
}

// The loaded functions, or null when SDL cannot be opened. The library stays
// loaded once opened.
const SdlApi* sdl()
{
    static const SdlApi api = load_sdl();
    return api.WasInit != nullptr ? &api : nullptr;
}

// Whether SDL was ever opened, without opening it.
std::atomic<bool> g_sdl_opened{false};

const SdlApi* sdl_opened()
{
    return g_sdl_opened.load() ? sdl() : nullptr;
}

// SDL keeps per-thread data (its error text) for the calling thread and frees
// it only when a thread of its own ends; our callers are not SDL threads, so
// each operation releases it before returning.
struct TlsRelease {
    ~TlsRelease()
    {
        if (const SdlApi* api = sdl_opened())
            api->TLSCleanup();
    }
};

std::mutex g_sdl_mutex;
int g_open_streams = 0; // guarded by g_sdl_mutex

// Starts SDL's audio subsystem once. When the requested driver changed while no
// device is open (tests choose "disk" or "dummy"), it starts again with it.
bool sdl_audio_ready()
{
    const SdlApi* api = sdl();
    if (api == nullptr)
        return false;
    g_sdl_opened.store(true);
    if (api->WasInit(SDL_INIT_AUDIO) != 0) {
        const char* wanted = getenv("SDL_AUDIODRIVER");
        const char* current = api->GetCurrentAudioDriver();
        if (wanted == nullptr || wanted[0] == '\0' || current == nullptr || strcmp(wanted, current) == 0 ||
            g_open_streams > 0)
            return true;
        api->QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (api->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_ios_print(LL_WARN, "%s, SDL audio unavailable: %s\r\n", "sdl_audio_ready", api->GetError());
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
            sdl()->CloseAudioDevice(m_device); // waits for the callback thread
        std::lock_guard<std::mutex> lock(g_sdl_mutex);
        g_open_streams--;
    }

    bool open(const char* device, int sampleRate, int channels, int framesPerBlock)
    {
        SDL_AudioSpec want;
        SDL_AudioSpec have;
        memset(&want, 0, sizeof(want));
        memset(&have, 0, sizeof(have));
        want.freq = sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = static_cast<Uint16>(framesPerBlock > 0 && framesPerBlock <= 8192 ? framesPerBlock : 1024);
        want.callback = &SdlStream::callback;
        want.userdata = this;
        m_channels = channels;
        // No changes allowed: SDL converts to what the device takes.
        // Made only after sdl_audio_ready succeeded: the library is open.
        const SdlApi* api = sdl();
        m_device = api->OpenAudioDevice(device, m_capture ? 1 : 0, &want, &have, 0);
        if (m_device == 0) {
            log_ios_print(LL_ERROR, "%s, SDL_OpenAudioDevice failed: %s\r\n", "SdlStream::open", api->GetError());
            return false;
        }
        api->PauseAudioDevice(m_device, 0);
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
        const SdlApi* api = sdl_opened();
        if (api != nullptr && api->WasInit(SDL_INIT_AUDIO) != 0 && g_open_streams == 0)
            api->QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* name() const override { return "sdl2"; }

    int deviceCount() override
    {
        TlsRelease tls;
        std::lock_guard<std::mutex> lock(g_sdl_mutex);
        if (!sdl_audio_ready())
            return 0;
        int n = sdl()->GetNumAudioDevices(1);
        return n > 0 ? n : 0;
    }

    int deviceInfo(int n, AudioDeviceInfo* info) override
    {
        TlsRelease tls;
        std::lock_guard<std::mutex> lock(g_sdl_mutex);
        if (info == nullptr || !sdl_audio_ready() || n < 0 || n >= sdl()->GetNumAudioDevices(1))
            return 0;
        const char* name = sdl()->GetAudioDeviceName(n, 1);
        if (name == nullptr)
            return 0;
        info->name = name;
        SDL_AudioSpec spec;
        memset(&spec, 0, sizeof(spec));
        // Drivers that cannot tell the channel count report an error: take mono.
        info->input_channels = sdl()->GetAudioDeviceSpec(n, 1, &spec) == 0 && spec.channels > 0 ? spec.channels : 1;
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
            const char* name = sdl()->GetAudioDeviceName(n, 1);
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
