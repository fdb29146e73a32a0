// Test helper: reads an AVI file's structure byte by byte (independently of the
// writer), and asks ffprobe and ffmpeg what they make of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxtest {

struct AviChunk {
    std::string code;   // "00dc", "01wb"
    uint32_t offset;    // absolute offset of the code
    uint32_t size;      // as stored (no pad byte)
};

struct AviIndexEntry {
    std::string code;
    uint32_t flags;
    uint32_t offset;
    uint32_t size;
};

struct AviStream {
    std::vector<uint8_t> strh; // 56 bytes
    std::vector<uint8_t> strf; // format and extra data
    uint32_t list_size = 0;
};

struct AviLayout {
    bool ok = false;           // every structure was where it should be
    std::string error;
    uint64_t file_length = 0;
    uint32_t riff_size = 0;
    uint32_t hdrl_size = 0;
    std::vector<uint32_t> avih; // 14 words
    std::vector<AviStream> streams;
    uint32_t movi_size = 0;
    uint32_t movi_data_start = 0; // offset just after "movi"
    std::vector<AviChunk> chunks;  // walked through movi (open files: to the end)
    bool has_idx1 = false;
    uint32_t idx1_size = 0;
    std::vector<AviIndexEntry> index;
};

// Parses the file; an open file (sizes 0xFFFFFFFF) is walked to its end.
AviLayout read_avi(const std::string& path);

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at);
uint16_t le16(const std::vector<uint8_t>& bytes, size_t at);

struct ProbedStream {
    std::string type;  // "video", "audio"
    std::string codec; // ffprobe's codec name
    long frames = -1;  // nb_read_frames (decoded count)
    long packets = -1; // nb_read_packets
    double duration_s = -1;
};

struct Probe {
    bool ok = false;
    std::vector<ProbedStream> streams;
    double duration_s = -1;   // the format's duration
};

// ffprobe -count_frames on the file.
Probe ffprobe(const std::string& path);
// ffmpeg -v error -i path -f null -: its error output (empty when clean) and status.
int ffmpeg_decode(const std::string& path, std::string* errors);

// The decoder messages left after removing those that FFmpeg's H.264 decoder gives
// for chunks that hold parameter sets only ("missing picture in access unit",
// "no frame!" and the command's "Error while decoding stream" for them). The AVI
// layout stores SPS and PPS as chunks of their own, so these are expected.
std::string decode_errors_beyond_parameter_sets(const std::string& errors);

} // namespace vxtest
