// The depacketiser table: every row is found by name and runs a packet through.
#include "media/codec/media_format.h"
#include "media/rtp/rtp_depacketiser.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// Walks the depacketiser table by index, then asks for rows by name. A row passes if its
// lower-cased encoding name leads back to the same row, its video or audio codec maps to a nonzero
// codec id, and init, rx and deinit work in that order on a zeroed block of rx_size bytes. The
// second test pins names to codecs and the null results at the edges.
TEST(RtpDepacketiserTable, EveryRowIsFoundAndWorks)
{
    ASSERT_GE(rtp_depacketiser_count(), 6);
    for (int i = 0; i < rtp_depacketiser_count(); i++) {
        const rtp_depacketiser* d = rtp_depacketiser_at(i);
        ASSERT_NE(d, nullptr);
        std::string lower = d->encoding_name;
        // The lambda takes unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(rtp_find_depacketiser(lower.c_str()), d) << d->encoding_name;

        if (d->media_kind == RTP_MEDIA_VIDEO) {
            EXPECT_NE(to_video_avcodecid(d->codec), 0) << d->encoding_name;
        } else if (d->media_kind == RTP_MEDIA_AUDIO) {
            EXPECT_NE(to_audio_avcodecid(d->codec), 0) << d->encoding_name;
        }

        void* rx = calloc(1, d->rx_size);
        vxtest::UnitSink sink;
        ASSERT_EQ(d->init(rx, vxtest::UnitSink::callback, &sink), 1) << d->encoding_name;
        // Eight bytes are fewer than the 12 of an RTP header, so rx must return 0 whichever codec
        // the row handles.
        vxtest::Bytes bad(8, 0x80);
        EXPECT_EQ(d->rx(rx, bad.data(), int(bad.size())), 0) << d->encoding_name;
        d->deinit(rx);
        free(rx);
    }
}

TEST(RtpDepacketiserTable, LooksUpTheCodecs)
{
    EXPECT_EQ(rtp_find_depacketiser("H264")->codec, VIDEO_CODEC_H264);
    EXPECT_EQ(rtp_find_depacketiser("h265")->codec, VIDEO_CODEC_H265);
    EXPECT_EQ(rtp_find_depacketiser("JPEG")->codec, VIDEO_CODEC_JPEG);
    EXPECT_EQ(rtp_find_depacketiser("MP4V-ES")->codec, VIDEO_CODEC_MP4);
    EXPECT_EQ(rtp_find_depacketiser("mpeg4-generic")->codec, AUDIO_CODEC_AAC);
    EXPECT_EQ(rtp_find_depacketiser("PCMA")->codec, AUDIO_CODEC_G711A);
    EXPECT_EQ(rtp_find_depacketiser("PCMU")->codec, AUDIO_CODEC_G711U);
    EXPECT_EQ(rtp_find_depacketiser("G726-32")->codec, AUDIO_CODEC_G726);
    EXPECT_EQ(rtp_find_depacketiser("G722")->codec, AUDIO_CODEC_G722);
    EXPECT_EQ(rtp_find_depacketiser("opus")->codec, AUDIO_CODEC_OPUS);
    EXPECT_EQ(rtp_find_depacketiser("vnd.onvif.metadata")->media_kind, RTP_MEDIA_METADATA);
    EXPECT_EQ(rtp_find_depacketiser("VP8"), nullptr);
    EXPECT_EQ(rtp_find_depacketiser(""), nullptr);
    EXPECT_EQ(rtp_find_depacketiser(nullptr), nullptr);
    // Valid indexes run from 0 to count - 1, so -1 and count are the nearest values outside.
    EXPECT_EQ(rtp_depacketiser_at(-1), nullptr);
    EXPECT_EQ(rtp_depacketiser_at(rtp_depacketiser_count()), nullptr);
}

} // namespace
