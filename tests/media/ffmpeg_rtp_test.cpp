// Real packets: the ffmpeg command packetises generated video and audio to RTP on a
// loopback port; the depacketisers rebuild the units and libavcodec decodes them.
#include "media/codec/avc_util.h"
#include "media/codec/media_format.h"
#include "media/codec/video_size.h"
#include "media/rtp/aac_rtp_rx.h"
#include "media/rtp/h264_rtp_rx.h"
#include "media/rtp/h265_rtp_rx.h"
#include "media/rtp/mpeg4_rtp_rx.h"
#include "media/rtp/rtp_depacketiser.h"
#include "tests/common/test_util.h"
#include "tests/media/ffmpeg_rtp_helper.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <set>

using vxtest::Bytes;
using vxtest::FfmpegRtp;

namespace {

// Checks the depacketisers end to end against streams from a real sender. Each parameter row gives
// the ffmpeg arguments and the expected picture count and size; the test captures the stream,
// confirms that no packet is missing, replays it through Depacketised and decodes the units
// collected in its sink. Two further tests reuse that path: one compares rebuilt JPEG pictures
// with files the encoder wrote, the other removes a fragment and expects just that unit to vanish.
// The receiver state stays alive in Depacketised, so tests can inspect stored parameter sets after
// the run.
struct RtpCase {
    const char* name;
    std::vector<std::string> args;
    int frames;  // video frames; 0 for audio
    int width;
    int height;
};

// Shown by name in test listings.
void PrintTo(const RtpCase& c, std::ostream* os) { *os << c.name; }

// Sequence numbers follow one another: nothing was lost on the loopback.
bool contiguous(const std::vector<Bytes>& packets)
{
    for (size_t i = 1; i < packets.size(); i++) {
        // Bytes 2 and 3 of the RTP header hold the sequence number, high byte first.
        uint16_t prev = uint16_t((packets[i - 1][2] << 8) | packets[i - 1][3]);
        uint16_t cur = uint16_t((packets[i][2] << 8) | packets[i][3]);
        // The sum is cut back to 16 bits so that 65535 followed by 0 counts as contiguous.
        if (uint16_t(prev + 1) != cur)
            return false;
    }
    return true;
}

// Feeds every packet through the depacketiser named in the SDP; the units it delivered.
struct Depacketised {
    const rtp_depacketiser* depacketiser = nullptr;
    vxtest::UnitSink sink;
    void* rx = nullptr;
    Bytes aac_config;

    // rx is set after depacketiser, so a non-null rx means there is a matching deinit to call.
    // That releases what the receiver holds, then the block itself is freed.
    ~Depacketised()
    {
        if (rx != nullptr) {
            depacketiser->deinit(rx);
            free(rx);
        }
    }

    // A failed ASSERT leaves this function but not the calling test, so callers check
    // HasFatalFailure() before they use the results.
    void run(const FfmpegRtp& stream)
    {
        depacketiser = rtp_find_depacketiser(stream.encoding_name.c_str());
        ASSERT_NE(depacketiser, nullptr) << stream.encoding_name;
        // The receiver types differ in size, so the table entry says how much to allocate; the
        // memory starts zeroed.
        rx = calloc(1, depacketiser->rx_size);
        ASSERT_EQ(depacketiser->init(rx, vxtest::UnitSink::callback, &sink), 1);

        if (depacketiser == &aac_rtp_depacketiser) {
            aac_rtp_rx_info* aac = static_cast<aac_rtp_rx_info*>(rx);
            // The widths of the AU header fields come from the session description and must be set
            // before the first packet is parsed. A missing parameter reads as an empty string,
            // which atoi() turns into 0.
            aac->size_length = uint32_t(atoi(vxtest::fmtp_value(stream.fmtp, "sizelength").c_str()));
            aac->index_length = uint32_t(atoi(vxtest::fmtp_value(stream.fmtp, "indexlength").c_str()));
            aac->index_delta_length =
                uint32_t(atoi(vxtest::fmtp_value(stream.fmtp, "indexdeltalength").c_str()));
            int size = 0;
            uint8_t* config = mpeg4_parse_config(vxtest::fmtp_value(stream.fmtp, "config").c_str(), &size);
            ASSERT_NE(config, nullptr) << stream.fmtp;
            // The parsed configuration is copied because the decoder needs it later as extradata,
            // while the returned buffer has to be freed here.
            aac_config.assign(config, config + size);
            free(config);
        } else if (depacketiser == &mpeg4_rtp_depacketiser) {
            std::string text = vxtest::fmtp_value(stream.fmtp, "config");
            // Unlike for AAC, a missing config is accepted here; when present it is handed over
            // before any packet.
            if (!text.empty()) {
                int size = 0;
                uint8_t* config = mpeg4_parse_config(text.c_str(), &size);
                ASSERT_NE(config, nullptr);
                mpeg4_rxi_set_config(static_cast<mpeg4_rtp_rx_info*>(rx), config, uint32_t(size));
                free(config);
            }
        }

        for (const Bytes& packet : stream.packets) {
            // The receiver gets a writable copy, so the captured packets stay as they arrived; the
            // tests read their headers again afterwards.
            Bytes copy = packet;
            depacketiser->rx(rx, copy.data(), int(copy.size()));
        }
    }
};

// Aggregates reach the decoder as units of their own (parameter sets without a
// picture), which FFmpeg takes but answers with "no frame"; only errors on units
// that hold a picture count.
void decode_unit(vxtest::AvDecoder& decoder, int video_codec, const Bytes& unit)
{
    // Remembered so that errors raised by a unit without a picture can be taken back below.
    int errors = decoder.errors;
    decoder.decode(unit.data(), int(unit.size()));
    bool h26x = video_codec == VIDEO_CODEC_H264 || video_codec == VIDEO_CODEC_H265;
    if (h26x && !avc_is_decodable_frame(unit.data(), int(unit.size()), video_codec))
        decoder.errors = errors;
}

class FfmpegRtpTest : public testing::TestWithParam<RtpCase> {};

// Runs one row from capture to decoded output. Video is checked by frame count, picture size and
// the packet kinds seen, audio by sample or access unit count.
TEST_P(FfmpegRtpTest, UnitsDecode)
{
    const RtpCase& c = GetParam();
    FfmpegRtp stream;
    ASSERT_TRUE(vxtest::ffmpeg_to_rtp(c.args, &stream)) << stream.log;
    ASSERT_FALSE(stream.packets.empty());
    ASSERT_TRUE(contiguous(stream.packets)) << "packets were lost on the loopback";

    Depacketised d;
    d.run(stream);
    ASSERT_FALSE(HasFatalFailure());
    const rtp_depacketiser* dep = d.depacketiser;
    // A-law audio may legitimately have delivered no unit yet, because its data can still sit in
    // the receiver waiting for a marker; that rest is decoded further down.
    if (dep->codec != AUDIO_CODEC_G711A || dep->media_kind != RTP_MEDIA_AUDIO) {
        ASSERT_FALSE(d.sink.units.empty());
    }

    if (dep->media_kind == RTP_MEDIA_VIDEO) {
        vxtest::AvDecoder decoder(to_video_avcodecid(dep->codec));
        ASSERT_TRUE(decoder.ok());
        int size_width = 0, size_height = 0;
        for (const Bytes& unit : d.sink.units) {
            decode_unit(decoder, dep->codec, unit);
            // Parsing is tried on each unit until one yields a width, since not every unit has to
            // carry the size.
            if (size_width == 0)
                avc_parse_video_size(dep->codec, unit.data(), int(unit.size()), &size_width, &size_height);
        }
        decoder.flush();
        EXPECT_EQ(decoder.frames, c.frames);
        EXPECT_EQ(decoder.errors, 0);
        EXPECT_EQ(decoder.width, c.width);
        EXPECT_EQ(decoder.height, c.height);
        EXPECT_EQ(size_width, c.width) << "size read from the units";
        EXPECT_EQ(size_height, c.height);

        // The packet kinds the stream exercised, and the parameter sets kept.
        std::set<int> kinds;
        // The payload starts after the 12-byte RTP header. H.265 keeps the type in the six bits
        // above the lowest one, so 0x62 gives 49; H.264 uses the low five bits, so 0x7C gives 28.
        for (const Bytes& packet : stream.packets)
            kinds.insert(dep->codec == VIDEO_CODEC_H265 ? (packet[12] >> 1) & 0x3F : packet[12] & 0x1F);
        if (dep->codec == VIDEO_CODEC_H264) {
            EXPECT_TRUE(kinds.count(24) && kinds.count(28)) << "STAP-A and FU-A";
            const h264_rtp_rx_info* h264 = static_cast<const h264_rtp_rx_info*>(d.rx);
            // Stored sets begin with a four-byte start code, so a length above 4 means that a NAL
            // unit follows it.
            EXPECT_GT(h264->sps.len, 4u);
            EXPECT_GT(h264->pps.len, 4u);
            int w = 0, h = 0;
            // Parsing the stored set on its own shows that it is complete enough to describe the
            // picture, not merely present.
            avc_parse_video_size(VIDEO_CODEC_H264, h264->sps.nal, int(h264->sps.len), &w, &h);
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        } else if (dep->codec == VIDEO_CODEC_H265) {
            EXPECT_TRUE(kinds.count(48) && kinds.count(49)) << "aggregation and fragmentation units";
            const h265_rtp_rx_info* h265 = static_cast<const h265_rtp_rx_info*>(d.rx);
            EXPECT_GT(h265->vps.len, 4u);
            EXPECT_GT(h265->sps.len, 4u);
            EXPECT_GT(h265->pps.len, 4u);
        }
    } else {
        // For AAC the rate comes from the configuration passed as extradata, and 0 makes the
        // decoder helper leave its audio fields alone.
        int sample_rate = dep->codec == AUDIO_CODEC_AAC ? 0 : 8000;
        vxtest::AvDecoder decoder(to_audio_avcodecid(dep->codec), d.aac_config, sample_rate, 1);
        ASSERT_TRUE(decoder.ok());
        for (const Bytes& unit : d.sink.units)
            decoder.decode(unit.data(), int(unit.size()));
        if (dep->codec == AUDIO_CODEC_G711A) {
            // The last run waits for a marker that never comes; take it as it stands.
            rtp_rx_info* rtp = static_cast<rtp_rx_info*>(d.rx);
            decoder.decode(rtp->area, int(rtp->assembled_len));
        }
        decoder.flush();
        EXPECT_EQ(decoder.errors, 0);
        if (dep->codec == AUDIO_CODEC_G711A) {
            EXPECT_EQ(decoder.samples, 8000) << "one second at 8 kHz";
        } else {
            // As many access units as the sender's AU headers announce (16 bits each).
            int announced = 0;
            // The payload opens with the length of all AU headers in bits: 00 20 is 32 bits, which
            // announces two units.
            for (const Bytes& packet : stream.packets)
                announced += ((packet[12] << 8) | packet[13]) / 16;
            // One second at 44100 Hz is about 43 frames of 1024 samples, so this guards against a
            // nearly empty stream passing the comparisons below.
            EXPECT_GT(announced, 30);
            EXPECT_EQ(int(d.sink.units.size()), announced);
            EXPECT_EQ(decoder.frames, int(d.sink.units.size()));
        }
    }
}

std::vector<std::string> video_input(const char* size, int frames)
{
    // The input options come first and -frames:v follows -i, so whatever a caller appends applies
    // to the output, as encoder options must.
    return {"-f", "lavfi", "-i", std::string("testsrc=size=") + size + ":rate=25", "-frames:v",
            std::to_string(frames)};
}

// Takes its first list by value, so the caller's list is not changed.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The frame count and size at the end of each video row must agree with its video_input()
// arguments. The row name becomes part of the test name, so it has to be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Codecs, FfmpegRtpTest,
    testing::Values(
        RtpCase{"h264_640x480",
                plus(video_input("640x480", 10),
                     {"-c:v", "libx264", "-preset", "ultrafast", "-g", "5", "-pix_fmt", "yuv420p"}),
                10, 640, 480},
        RtpCase{"h264_1280x720",
                plus(video_input("1280x720", 3), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                3, 1280, 720},
        RtpCase{"h265_320x240",
                plus(video_input("320x240", 5), {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                                 "log-level=error:pools=1:frame-threads=1", "-pix_fmt",
                                                 "yuv420p"}),
                5, 320, 240},
        RtpCase{"mjpeg_640x480",
                plus(video_input("640x480", 5),
                     {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-huffman", "default", "-q:v", "4"}),
                5, 640, 480},
        RtpCase{"mpeg4_352x288", plus(video_input("352x288", 10), {"-c:v", "mpeg4", "-q:v", "4"}), 10, 352, 288},
        RtpCase{"aac",
                {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100", "-ac", "1", "-c:a", "aac",
                 "-b:a", "64k"},
                0, 0, 0},
        RtpCase{"pcm_alaw",
                {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=8000", "-ac", "1", "-c:a",
                 "pcm_alaw"},
                0, 0, 0}),
    [](const testing::TestParamInfo<RtpCase>& info) { return std::string(info.param.name); });

// The rebuilt JPEG images decode to exactly the pictures of the encoder's own files.
TEST(FfmpegRtpJpeg, ImagesMatchTheEncodersFiles)
{
    // RTP's JPEG payload does not transmit Huffman tables, and the receiver fills in the standard
    // ones; the encoder therefore has to use the default tables or the pictures could not be
    // rebuilt.
    std::vector<std::string> args = plus(video_input("320x240", 3),
                                         {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-huffman", "default", "-q:v", "3"});
    FfmpegRtp stream;
    ASSERT_TRUE(vxtest::ffmpeg_to_rtp(args, &stream)) << stream.log;
    ASSERT_TRUE(contiguous(stream.packets));
    Depacketised d;
    d.run(stream);
    ASSERT_FALSE(HasFatalFailure());

    vxtest::AvDecoder ours(to_video_avcodecid(VIDEO_CODEC_JPEG));
    // Must be set before the first decode(), since planes are kept only as frames arrive.
    ours.keep_luma = true;
    for (const Bytes& unit : d.sink.units)
        ours.decode(unit.data(), int(unit.size()));
    ours.flush();

    vxtest::TempDir dir;
    std::vector<std::string> encode = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"};
    // The same input and encoder arguments as for the RTP run, so both sides start from the same
    // pictures.
    encode.insert(encode.end(), args.begin(), args.end());
    encode.insert(encode.end(), {"-f", "image2", dir.file("%03d.jpg")});
    ASSERT_EQ(vxtest::run_program(encode, nullptr), 0);
    vxtest::AvDecoder reference(to_video_avcodecid(VIDEO_CODEC_JPEG));
    reference.keep_luma = true;
    for (int i = 1; i <= 3; i++) {
        char name[16];
        // The image2 output numbers its files from 1, hence 001.jpg to 003.jpg.
        snprintf(name, sizeof(name), "%03d.jpg", i);
        std::string file = vxtest::read_file(dir.file(name));
        ASSERT_FALSE(file.empty()) << name;
        reference.decode(reinterpret_cast<const uint8_t*>(file.data()), int(file.size()));
    }
    reference.flush();

    // The sizes are asserted first because the loop below indexes both lists.
    ASSERT_EQ(ours.luma.size(), 3u);
    ASSERT_EQ(reference.luma.size(), 3u);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(ours.luma[i] == reference.luma[i]) << "frame " << i;
}

// Packets of an H.264 stream with one packet taken out: the unit that lost it is
// never handed on, the others still decode.
TEST(FfmpegRtpLoss, H264UnitWithALostFragmentIsDropped)
{
    FfmpegRtp stream;
    // With -g 1 every picture is a key frame, so losing one does not damage the pictures after it.
    ASSERT_TRUE(vxtest::ffmpeg_to_rtp(plus(video_input("640x480", 6),
                                           {"-c:v", "libx264", "-preset", "ultrafast", "-g", "1", "-pix_fmt",
                                            "yuv420p"}),
                                      &stream))
        << stream.log;
    ASSERT_TRUE(contiguous(stream.packets));

    // The undamaged run supplies the unit count that the lossy run is measured against.
    Depacketised whole;
    whole.run(stream);
    ASSERT_FALSE(HasFatalFailure());

    // Take out a middle fragment of the fourth picture's FU-A.
    int marker_count = 0;
    size_t victim = 0;
    for (size_t i = 0; i < stream.packets.size() && victim == 0; i++) {
        const Bytes& p = stream.packets[i];
        // Three markers seen means the fourth picture is under way. Type 28 is FU-A, and a header
        // byte with both top bits clear is neither the first nor the last fragment. Index 0 can
        // stand for "not found" because no marker has been counted at the first packet.
        if (marker_count == 3 && (p[12] & 0x1F) == 28 && (p[13] & 0xC0) == 0)
            victim = i;
        // The marker closes a picture, so it is counted after the test above; the packet carrying
        // it still belongs to the picture it ends.
        if (p[1] & 0x80)
            marker_count++;
    }
    ASSERT_NE(victim, 0u) << "the stream has FU-A continuation fragments";
    FfmpegRtp damaged = stream;
    // The remaining packets keep their sequence numbers, so the receiver sees a gap of one.
    damaged.packets.erase(damaged.packets.begin() + long(victim));
    Depacketised lossy;
    lossy.run(damaged);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(lossy.sink.units.size(), whole.sink.units.size() - 1) << "exactly the damaged unit is gone";
    vxtest::AvDecoder decoder(to_video_avcodecid(VIDEO_CODEC_H264));
    for (const Bytes& unit : lossy.sink.units)
        decode_unit(decoder, VIDEO_CODEC_H264, unit);
    decoder.flush();
    // Six pictures were sent and one was dropped.
    EXPECT_EQ(decoder.frames, 5);
    EXPECT_EQ(decoder.errors, 0) << "no picture with a hole reached the decoder";
}

} // namespace
