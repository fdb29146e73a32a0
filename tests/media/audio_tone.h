// Test helper: the frequency of a tone in 16-bit samples, measured by a
// discrete Fourier scan around the expected band, and its level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxtest {

// The frequency (Hz) with the most energy between lo_hz and hi_hz (1 Hz steps)
// in the first channel of interleaved samples; 0 for too few samples.
double dominant_hz(const std::vector<int16_t>& interleaved, int channels, int sample_rate, double lo_hz = 50,
                   double hi_hz = 4000);
// Root mean square of the samples.
double rms(const std::vector<int16_t>& samples);
// The 16-bit little-endian samples of a raw file (empty when unreadable);
// skip_bytes are dropped from the front.
std::vector<int16_t> read_s16_file(const std::string& path, size_t skip_bytes = 0);

} // namespace vxtest
