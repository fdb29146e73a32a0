// The table of RTP depacketisers, looked up by encoding name.
#include "media/rtp/rtp_depacketiser.h"

#include <strings.h>

namespace {

// Presents two tables as one indexed list: the single descriptors here first, then the rows of
// pcm_rtp_depacketisers. rtp_find_depacketiser walks that list through rtp_depacketiser_at and
// returns the first name that matches.
const rtp_depacketiser* const codec_table[] = {
    &h264_rtp_depacketiser,
    &h265_rtp_depacketiser,
    &mjpeg_rtp_depacketiser,
    &mpeg4_rtp_depacketiser,
    &aac_rtp_depacketiser,
};
constexpr int codec_table_count = int(sizeof(codec_table) / sizeof(codec_table[0]));

} // namespace

int rtp_depacketiser_count() { return codec_table_count + pcm_rtp_depacketiser_count; }

const rtp_depacketiser* rtp_depacketiser_at(int index)
{
    if (index < 0)
        return nullptr;
    if (index < codec_table_count)
        return codec_table[index];
    // Rebases the index onto the second table: with five entries in codec_table, index 5 becomes
    // row 0 there.
    index -= codec_table_count;
    return index < pcm_rtp_depacketiser_count ? &pcm_rtp_depacketisers[index] : nullptr;
}

const rtp_depacketiser* rtp_find_depacketiser(const char* encoding_name)
{
    if (encoding_name == nullptr)
        return nullptr;
    for (int i = 0; i < rtp_depacketiser_count(); i++) {
        const rtp_depacketiser* d = rtp_depacketiser_at(i);
        if (strcasecmp(d->encoding_name, encoding_name) == 0)
            return d;
    }
    return nullptr;
}
