// Pictureless access units held for the next picture.
#include "media/player/param_set_carry.h"

#include "media/codec/avc_util.h"
#include "media/codec/media_format.h"

// Sorts H.264 and H.265 units into two paths: a pictureless one is appended to m_kept, while one
// with a picture is returned as it is or, when something is kept, copied behind it into m_joined,
// which empties m_kept.
const uint8_t* ParamSetCarry::join(const uint8_t* data, int len, int codec, int* out_len)
{
    *out_len = 0;
    if (data == nullptr || len <= 0)
        return nullptr;
    if (codec != VIDEO_CODEC_H264 && codec != VIDEO_CODEC_H265) {
        *out_len = len;
        return data;
    }
    const size_t bytes = static_cast<size_t>(len);
    if (!avc_is_decodable_frame(data, len, codec)) {
        if (bytes > KEPT_BYTES_MAX)
            return nullptr;
        // With 60000 bytes kept, a unit of 6000 would make 66000, above 65536, so the older bytes
        // go and just the 6000 stay.
        if (m_kept.size() + bytes > KEPT_BYTES_MAX)
            m_kept.clear(); // the newest parameter sets are the ones that count
        m_kept.insert(m_kept.end(), data, data + bytes);
        return nullptr;
    }
    if (m_kept.empty()) {
        *out_len = len;
        return data;
    }
    m_joined.assign(m_kept.begin(), m_kept.end());
    m_joined.insert(m_joined.end(), data, data + bytes);
    m_kept.clear();
    *out_len = static_cast<int>(m_joined.size());
    return m_joined.data();
}

void ParamSetCarry::reset()
{
    m_kept.clear();
    m_joined.clear();
    m_joined.shrink_to_fit();
}
