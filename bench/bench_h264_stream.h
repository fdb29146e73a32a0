// Shared by the player benchmarks: a pre-encoded 1080p25 H.264 stream (cached in
// the temporary folder) and its access units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 1080p25 H.264 elementary stream of the given length, as a camera sends it:
// no B-frames, a key frame every 2 s, 4 Mbit/s. Encoded once with ffmpeg and
// kept in /tmp; empty when it cannot be made.
std::string bench_prepare_1080p_stream(int seconds);

// The access units of an elementary stream, split by FFmpeg's parser.
std::vector<std::vector<uint8_t>> bench_read_access_units(const std::string& path);
