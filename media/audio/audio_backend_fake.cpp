// The scripted audio backend.
#include "media/audio/audio_backend_fake.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// Drives audio callbacks from generated data in place of hardware. A stream moves frames in
// step(): capture fetches them with produce() and passes them to the callback, output lets the
// callback fill a block and stores it with keep(). step() runs on the stream's own thread or,
// under manual pacing, on the caller's through pumpInput and pullOutput. The backend's mutex is
// not held while a callback runs. The stream list owns nothing: whoever opened a stream deletes
// it, and does so before the backend goes, as the destructor calls owner->remove().
class FakeAudioBackend::Stream : public AudioStream {
public:
    Stream(FakeAudioBackend* owner, bool capture, int rate, int channels, int frames, audio_input_fn in,
           audio_output_fn out, void* user)
        : owner(owner), capture(capture), rate(rate), channels(channels), frames(frames), in(in), out(out),
          user(user)
    {
    }
    // The flag ends the loop, the join waits out a step or sleep in progress, and only then does
    // the stream leave the list. It must not be deleted from a callback on its own thread, which
    // would join itself.
    ~Stream() override
    {
        running = false;
        if (thread.joinable())
            thread.join();
        owner->remove(this);
    }

    // One delivery or pull of n frames.
    void step(int n)
    {
        std::lock_guard<std::mutex> lock(stepMutex);
        // Zero-filled, so whatever an output callback leaves unwritten is kept as silence.
        std::vector<int16_t> buf(static_cast<size_t>(n) * static_cast<size_t>(channels));
        if (capture) {
            owner->produce(rate, channels, position, n, buf.data());
            in(buf.data(), n, user);
        } else {
            out(reinterpret_cast<uint8_t*>(buf.data()), n * channels * 2, user);
            owner->keep(reinterpret_cast<uint8_t*>(buf.data()), n * channels * 2);
        }
        position += static_cast<uint64_t>(n);
    }

    void start(Pacing pacing)
    {
        // Set before the thread starts; otherwise its loop could find false and end at once.
        running = true;
        thread = std::thread([this, pacing] {
            auto next = std::chrono::steady_clock::now();
            // 160 frames at 8000 Hz give 20000 microseconds. The widening matters: 4096 * 1000000
            // does not fit 32 bits.
            const auto period = std::chrono::microseconds(static_cast<int64_t>(frames) * 1000000 / rate);
            while (running) {
                step(frames);
                if (pacing == PACE_REALTIME) {
                    // Advances from the previous deadline, not from the current time, so the time
                    // spent in step() does not add up to drift.
                    next += period;
                    std::this_thread::sleep_until(next);
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }

    FakeAudioBackend* owner;
    bool capture;
    int rate;
    int channels;
    int frames;
    audio_input_fn in;
    audio_output_fn out;
    void* user;
    std::mutex stepMutex;
    uint64_t position = 0;
    std::atomic<bool> running{false};
    std::thread thread;
};

FakeAudioBackend::FakeAudioBackend() = default;

FakeAudioBackend::~FakeAudioBackend() = default;

void FakeAudioBackend::setDevices(const std::vector<AudioDeviceInfo>& devices)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices = devices;
}

void FakeAudioBackend::setSine(double hz, double amplitude)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hz = hz;
    m_amplitude = amplitude;
    m_samples.clear();
    // Rate 0 is what makes produce() choose the sine.
    m_samplesRate = 0;
}

void FakeAudioBackend::setSamples(const std::vector<int16_t>& mono, int sampleRate, bool loop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples = mono;
    m_samplesRate = sampleRate;
    m_loop = loop;
}

void FakeAudioBackend::produce(int sampleRate, int channels, uint64_t firstFrame, int frames, int16_t* dst)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < frames; i++) {
        uint64_t t = firstFrame + static_cast<uint64_t>(i);
        int16_t v = 0;
        if (m_samplesRate > 0) {
            // Computed from the absolute frame, so blocks join without drift: with 8000 Hz samples
            // in a 48000 Hz stream, frame 605 gives 4840000 / 48000, rounded down to sample 100.
            uint64_t k = t * static_cast<uint64_t>(m_samplesRate) / static_cast<uint64_t>(sampleRate);
            // The empty test avoids a modulo by zero; without loop, an index past the end yields
            // 0.
            if (!m_samples.empty() && m_loop)
                k %= m_samples.size();
            v = k < m_samples.size() ? m_samples[k] : 0;
        } else {
            double phase = 2.0 * M_PI * m_hz * static_cast<double>(t) / sampleRate;
            v = static_cast<int16_t>(std::lround(m_amplitude * std::sin(phase)));
        }
        for (int c = 0; c < channels; c++)
            dst[i * channels + c] = v;
    }
}

void FakeAudioBackend::keep(const uint8_t* data, int len)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_output.insert(m_output.end(), data, data + len);
}

void FakeAudioBackend::remove(Stream* s)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), s), m_streams.end());
}

void FakeAudioBackend::pumpInput(int frames)
{
    std::vector<Stream*> streams;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Stream* s : m_streams)
            if (s->capture)
                streams.push_back(s);
    }
    // m_mutex is released by now, because step() takes it again in produce() and it is not
    // recursive. The copied pointers require that no stream is deleted meanwhile.
    for (Stream* s : streams) {
        int chunk = m_chunkFrames > 0 ? m_chunkFrames : s->frames;
        // pumpInput(400) with a chunk of 160 delivers 160, 160 and 80 frames.
        for (int done = 0; done < frames; done += chunk)
            s->step(std::min(chunk, frames - done));
    }
}

void FakeAudioBackend::pullOutput(int len)
{
    std::vector<Stream*> streams;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Stream* s : m_streams)
            if (!s->capture)
                streams.push_back(s);
    }
    // Two bytes per sample: 1000 bytes from a stereo stream are 250 frames; a remainder short of a
    // frame is dropped.
    for (Stream* s : streams)
        s->step(len / (2 * s->channels));
}

std::vector<uint8_t> FakeAudioBackend::output()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

int FakeAudioBackend::openInputs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_streams.begin(), m_streams.end(), [](Stream* s) { return s->capture; }));
}

int FakeAudioBackend::openOutputs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_streams.begin(), m_streams.end(), [](Stream* s) { return !s->capture; }));
}

int FakeAudioBackend::deviceCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_devices.size());
}

int FakeAudioBackend::deviceInfo(int n, AudioDeviceInfo* info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (info == nullptr || n < 0 || n >= static_cast<int>(m_devices.size()))
        return 0;
    *info = m_devices[static_cast<size_t>(n)];
    return 1;
}

AudioStream* FakeAudioBackend::openInput(int n, int sampleRate, int channels, int framesPerBlock, audio_input_fn fn,
                                         void* user)
{
    // produce() and start() divide by the rate, so zero must not get through.
    if (sampleRate <= 0 || channels <= 0 || fn == nullptr)
        return nullptr;
    Pacing pacing;
    int chunk;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (n < 0 || n >= static_cast<int>(m_devices.size()) || m_devices[static_cast<size_t>(n)].input_channels < 1)
            return nullptr;
        // Copied at opening: a later setPacing affects only streams opened after it.
        pacing = m_pacing;
        // The scripted size wins, then the requested one, then 20 ms: 48000 / 50 = 960 frames.
        chunk = m_chunkFrames > 0 ? m_chunkFrames : (framesPerBlock > 0 ? framesPerBlock : sampleRate / 50);
    }
    auto* s = new Stream(this, true, sampleRate, channels, chunk, fn, nullptr, user);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams.push_back(s);
    }
    // Once started, the thread may call fn before openInput has returned the stream.
    if (pacing != PACE_MANUAL)
        s->start(pacing);
    return s;
}

AudioStream* FakeAudioBackend::openOutput(int sampleRate, int channels, int framesPerBlock, audio_output_fn fn,
                                          void* user)
{
    if (sampleRate <= 0 || channels <= 0 || fn == nullptr)
        return nullptr;
    Pacing pacing;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Tested first, so a refused open leaves the last rate and channels as they were.
        if (!m_outputAvailable)
            return nullptr;
        pacing = m_pacing;
        m_outputRate = sampleRate;
        m_outputChannels = channels;
    }
    auto* s = new Stream(this, false, sampleRate, channels, framesPerBlock > 0 ? framesPerBlock : 1024, nullptr,
                         fn, user);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams.push_back(s);
    }
    if (pacing != PACE_MANUAL)
        s->start(pacing);
    return s;
}
