// vx-rtsp's talk-back source over the scripted audio backend.
#include "talk_source.h"

#include "media/audio/audio_backend_fake.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Owned by this file from install to remove; the audio layer is only handed the pointer.
FakeAudioBackend* g_source = nullptr;

// The uint8_t casts keep bytes from 0x80 up from sign-extending, and the top byte is widened
// before its shift. Bytes 40 1F 00 00 give 8000. The caller guarantees four bytes at the offset.
uint32_t le32(const std::vector<char>& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) |
           (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

uint16_t le16(const std::vector<char>& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// The first channel of a RIFF/WAVE file of 16-bit PCM, with its rate.
bool read_wav(const char* path, std::vector<int16_t>* mono, int* rate, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the vector empty, so the size check below reports it.
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(b.data() + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file";
        return false;
    }
    int channels = 0, bits = 0, format = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = le32(b, at + 4);
        size_t body = at + 8;
        // Compared by subtraction, which cannot wrap because the loop condition keeps body within
        // the file.
        if (size > b.size() - body) {
            *error = "truncated chunk";
            return false;
        }
        if (memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            format = le16(b, body);
            channels = le16(b, body + 2);
            *rate = static_cast<int>(le32(b, body + 4));
            bits = le16(b, body + 14);
        } else if (memcmp(b.data() + at, "data", 4) == 0) {
            // The zero defaults fail here too, so a data chunk ahead of its format chunk is
            // refused.
            if (format != 1 || bits != 16 || channels < 1 || *rate < 1) {
                *error = "only 16-bit PCM WAV files are supported";
                return false;
            }
            size_t frame = static_cast<size_t>(channels) * 2;
            // Steps by whole frames and keeps the first sample: stereo moves 4 bytes a time, and
            // an incomplete last frame is dropped.
            for (size_t i = body; i + frame <= body + size; i += frame)
                mono->push_back(static_cast<int16_t>(le16(b, i)));
            return !mono->empty() || (*error = "no samples", false);
        }
        // Chunks are padded to an even length: a 5-byte body at 20 puts the next header at 26.
        at = body + size + (size & 1);
    }
    *error = "no data chunk";
    return false;
}

} // namespace

// A WAV path wins over the sine. On failure nothing is installed.
bool talk_source_install(const char* wav_path, double sine_hz, std::string* error)
{
    auto* source = new FakeAudioBackend();
    AudioDeviceInfo dev;
    dev.name = "vx-rtsp talk source";
    dev.input_channels = 1;
    source->setDevices({dev});
    if (wav_path != nullptr) {
        std::vector<int16_t> mono;
        int rate = 0;
        if (!read_wav(wav_path, &mono, &rate, error)) {
            delete source;
            return false;
        }
        source->setSamples(mono, rate, false);
    } else {
        source->setSine(sine_hz, 8000);
    }
    g_source = source;
    audio_backend_install(source);
    return true;
}

void talk_source_remove()
{
    // Uninstalled before the delete, so the audio layer does not keep a pointer to a freed source.
    audio_backend_install(nullptr);
    delete g_source;
    g_source = nullptr;
}
