// Access units that hold no picture (only parameter sets, SEI or delimiters)
// are kept and put in front of the next unit that holds one: the decoder fed
// such a unit alone finds nothing to decode and complains ("no frame!").
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ParamSetCarry belongs to one stream's receive thread (no lock of its own).
class ParamSetCarry {
public:
    // Bytes kept at most: a stream that sends parameter sets without pictures
    // keeps only its latest pictureless unit.
    static constexpr size_t KEPT_BYTES_MAX = 64 * 1024;

    // For H.264 and H.265 (codec is a VideoCodecType code; any other passes through):
    // the bytes to decode now with their length in *out_len: data itself, or the
    // kept units followed by data (valid until the next call). nullptr when the unit
    // holds no picture and was kept, or was dropped as too large to keep.
    const uint8_t* join(const uint8_t* data, int len, int codec, int* out_len);
    // Forgets what is kept (a new stream or decoder).
    void reset();
    size_t keptBytes() const { return m_kept.size(); }

private:
    std::vector<uint8_t> m_kept;
    std::vector<uint8_t> m_joined;
};
