// Selection of the platform audio backend.
#include "media/audio/audio_backend.h"

#include "media/audio/audio_backend_sdl.h"

#include <atomic>

namespace {

// Holds the process-wide backend choice, with SDL as the fallback for null; the release store and
// acquire load publish a fully constructed backend to other threads.
std::atomic<AudioBackend*> g_installed{nullptr};

} // namespace

AudioBackend* audio_backend()
{
    AudioBackend* b = g_installed.load(std::memory_order_acquire);
    return b != nullptr ? b : audio_backend_sdl();
}

void audio_backend_install(AudioBackend* backend) { g_installed.store(backend, std::memory_order_release); }
