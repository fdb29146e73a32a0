// The SDL2 audio backend: capture devices and the default output through SDL's
// audio subsystem (SDL_AUDIODRIVER chooses the driver; "disk" and "dummy" serve
// tests).
#pragma once

#include "media/audio/audio_backend.h"

// The process's SDL2 backend (never null; its operations fail when SDL's audio
// subsystem cannot start).
AudioBackend* audio_backend_sdl();
