// vx-rtsp's talk-back source: a scripted microphone that plays a WAV file
// (16-bit PCM, first channel) or a sine into the session's back-channel.
#pragma once

#include <string>

// Installs the source as the only input device; false with a reason when the
// file cannot be read.
bool talk_source_install(const char* wav_path, double sine_hz, std::string* error);
void talk_source_remove();
