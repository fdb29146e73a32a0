// The platform audio layer under the capture and playback devices: the system's
// list of audio devices, an input stream of 16-bit interleaved PCM delivered to
// a callback, and the default output pulled through a callback. SDL2 audio is
// the default backend; tests and tools install a scripted one.
#pragma once

#include <cstdint>
#include <string>

// One entry of the system's device list, in the system's order.
struct AudioDeviceInfo {
    std::string name;       // as the system reports it (may carry trailing spaces)
    int input_channels = 0; // 0: not an input device
    bool alive = true;      // the device is present and usable
    bool hogged = false;    // another process holds it exclusively
};

// Receives captured samples: frames × channels 16-bit values, interleaved.
// Runs on the backend's capture thread.
typedef void (*audio_input_fn)(const int16_t* samples, int frames, void* user);
// Fills len bytes of 16-bit interleaved output at dst. Runs on the backend's
// output thread.
typedef void (*audio_output_fn)(uint8_t* dst, int len, void* user);

// An open input or output stream. Deleting it stops it: when the destructor
// returns, the callback is not running and will not run again.
class AudioStream {
public:
    virtual ~AudioStream() = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // The system's device list (input and output devices alike).
    virtual int deviceCount() = 0;
    // 1 with the entry of device n, 0 when there is none.
    virtual int deviceInfo(int n, AudioDeviceInfo* info) = 0;
    // Opens entry n of the device list for capture at sampleRate and channels,
    // delivering blocks of about framesPerBlock frames; null on failure (logged).
    virtual AudioStream* openInput(int n, int sampleRate, int channels, int framesPerBlock, audio_input_fn fn,
                                   void* user) = 0;
    // Opens the system's default output; null on failure (logged).
    virtual AudioStream* openOutput(int sampleRate, int channels, int framesPerBlock, audio_output_fn fn,
                                    void* user) = 0;
};

// The backend in use: the one installed by audio_backend_install, else SDL2.
AudioBackend* audio_backend();
// Installs a backend (not owned; null goes back to SDL2). Only while no stream
// is open.
void audio_backend_install(AudioBackend* backend);
