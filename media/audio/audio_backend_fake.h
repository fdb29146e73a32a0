// A scripted audio backend for tests and tools: a device list given by the
// caller, a sine or sample source behind every input device, and an output that
// keeps what it pulled. Streams run on a thread of their own in real time or as
// fast as they can, or are driven by the caller (pumpInput / pullOutput).
#pragma once

#include "media/audio/audio_backend.h"

#include <cstdint>
#include <mutex>
#include <vector>

class FakeAudioBackend : public AudioBackend {
public:
    enum Pacing { PACE_REALTIME, PACE_FAST, PACE_MANUAL };

    FakeAudioBackend();
    ~FakeAudioBackend() override;

    // The device list, in order.
    void setDevices(const std::vector<AudioDeviceInfo>& devices);
    // Input source: a sine of hz at amplitude (0..32767), the same on every channel.
    void setSine(double hz, double amplitude);
    // Input source: these mono samples at their rate, repeated when loop is set
    // (else silence follows); resampled by nearest sample to the stream's rate.
    void setSamples(const std::vector<int16_t>& mono, int sampleRate, bool loop);
    // Frames per delivery of the input streams (0: the block size asked for).
    void setChunkFrames(int frames) { m_chunkFrames = frames; }
    void setPacing(Pacing pacing) { m_pacing = pacing; }
    // Makes openOutput fail (no output device).
    void setOutputAvailable(bool available) { m_outputAvailable = available; }

    // Manual pacing: delivers frames of the source to every open input stream
    // on the calling thread; pulls len bytes from every open output stream.
    void pumpInput(int frames);
    void pullOutput(int len);

    // Everything the output streams pulled, in order.
    std::vector<uint8_t> output();
    int openInputs();
    int openOutputs();
    // Sample rate and channels of the last output stream opened (0 before).
    int outputRate() const { return m_outputRate; }
    int outputChannels() const { return m_outputChannels; }

    const char* name() const override { return "fake"; }
    int deviceCount() override;
    int deviceInfo(int n, AudioDeviceInfo* info) override;
    AudioStream* openInput(int n, int sampleRate, int channels, int framesPerBlock, audio_input_fn fn,
                           void* user) override;
    AudioStream* openOutput(int sampleRate, int channels, int framesPerBlock, audio_output_fn fn,
                            void* user) override;

    class Stream;
    // Called by the streams.
    void produce(int sampleRate, int channels, uint64_t firstFrame, int frames, int16_t* dst);
    void keep(const uint8_t* data, int len);
    void remove(Stream* s);

private:
    std::mutex m_mutex;
    std::vector<AudioDeviceInfo> m_devices;
    double m_hz = 1000.0;
    double m_amplitude = 8000.0;
    std::vector<int16_t> m_samples;
    int m_samplesRate = 0;
    bool m_loop = false;
    int m_chunkFrames = 0;
    Pacing m_pacing = PACE_REALTIME;
    bool m_outputAvailable = true;
    std::vector<uint8_t> m_output;
    std::vector<Stream*> m_streams;
    int m_outputRate = 0;
    int m_outputChannels = 0;
};
