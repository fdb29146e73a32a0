// Tone measurement for the audio tests.
#include "tests/media/audio_tone.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace vxtest {

// Measures decoded audio: the strongest frequency in the first channel, the overall level, and the
// samples of a raw file to apply them to. The frequency comes from running one Goertzel filter per
// 1 Hz step over the same window and keeping the step with the highest power. The functions share
// no state.
double dominant_hz(const std::vector<int16_t>& interleaved, int channels, int sample_rate, double lo_hz,
                   double hi_hz)
{
    if (channels < 1 || sample_rate <= 0)
        return 0;
    size_t frames = interleaved.size() / static_cast<size_t>(channels);
    // At most one second: enough for 1 Hz resolution, and a bounded cost.
    size_t n = frames < static_cast<size_t>(sample_rate) ? frames : static_cast<size_t>(sample_rate);
    if (n < 64)
        return 0;
    // Centres the window: 72000 frames at 48 kHz start at 12000, away from the edges of the
    // recording.
    size_t start = (frames - n) / 2;
    double best = 0, best_hz = 0;
    // Stays below half the sample rate: at 8000 Hz the last step tried is 3999.
    for (double hz = lo_hz; hz <= hi_hz && hz < sample_rate / 2.0; hz += 1.0) {
        double w = 2.0 * M_PI * hz / sample_rate;
        // Goertzel recurrence for this bin.
        double c = 2.0 * std::cos(w), s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; i++) {
            double s0 = interleaved[(start + i) * static_cast<size_t>(channels)] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > best) {
            best = power;
            best_hz = hz;
        }
    }
    return best_hz;
}

double rms(const std::vector<int16_t>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

std::vector<int16_t> read_s16_file(const std::string& path, size_t skip_bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    // An odd last byte is ignored, and a skip beyond the end gives no samples.
    for (size_t i = skip_bytes; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return out;
}

} // namespace vxtest
