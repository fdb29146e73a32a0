// The SPS, VOL and SOF readers against ffprobe, on streams the ffmpeg command encodes.
#include "media/codec/media_format.h"
#include "media/codec/video_size.h"
#include "tests/common/test_util.h"
#include "tests/media/ffmpeg_rtp_helper.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>

namespace {

// One stream to encode and measure. name becomes the test name, so it may hold only letters,
// digits and underscores.
struct SizeCase {
    const char* name;
    int video_codec;
    // "WxH" text used twice: as the size given to the test picture source and as the exact answer
    // expected from ffprobe.
    const char* size;
    std::vector<std::string> codec_args;
    // Passed to -f and also used as the file extension. The formats chosen are raw elementary
    // streams, so the file can go to the reader without unpacking a container.
    const char* muxer;
};

// Shown by name in test listings.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// ffprobe's width and height of the first video stream, as "WxH".
std::string ffprobe_size(const std::string& file)
{
    std::string out;
    // p=0 drops the section name and s=x joins the two values, so the output is a line such as
    // "1280x720".
    if (vxtest::run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "stream=width,height", "-of", "csv=p=0:s=x", file},
                            &out) != 0)
        return "";
    // Removes the line end, which would otherwise spoil the string comparison.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Returns the path of the file, or "" when ffmpeg fails. The file lives in dir, so the caller must
// keep dir until it has read it.
std::string encode_one_frame(const vxtest::TempDir& dir, const SizeCase& c)
{
    std::string file = dir.file(std::string("frame.") + c.muxer);
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi",
                                     "-i", std::string("testsrc=size=") + c.size + ":rate=25", "-frames:v", "1"};
    // ffmpeg applies options to the next file named, so the codec arguments must stand after the
    // input and before the output file.
    argv.insert(argv.end(), c.codec_args.begin(), c.codec_args.end());
    argv.insert(argv.end(), {"-f", c.muxer, file});
    if (vxtest::run_program(argv, nullptr) != 0)
        return "";
    return file;
}

class VideoSizeFfprobeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(VideoSizeFfprobeTest, MatchesFfprobe)
{
    const SizeCase& c = GetParam();
    vxtest::TempDir dir;
    std::string file = encode_one_frame(dir, c);
    ASSERT_FALSE(file.empty());
    std::string probed = ffprobe_size(file);
    // Checks the stream itself first, so a later mismatch points at the reader and not at the
    // encoding.
    ASSERT_EQ(probed, c.size);

    std::string bytes = vxtest::read_file(file);
    int width = 0, height = 0;
    EXPECT_EQ(avc_parse_video_size(c.video_codec, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   int(bytes.size()), &width, &height),
              1);
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), probed);
}

const std::vector<std::string> x264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
// x265 has its own log and thread settings, which ffmpeg's -loglevel does not control, so they are
// passed here.
const std::vector<std::string> x265 = {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                       "log-level=error:pools=1:frame-threads=1", "-pix_fmt", "yuv420p"};
const std::vector<std::string> mpeg4 = {"-c:v", "mpeg4"};
const std::vector<std::string> mjpeg = {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"};

// Widths and heights are all multiples of 16 (720 is 45 * 16, 480 is 30 * 16), so coded and
// displayed size agree and cropping plays no part. The 1080-line tests below cover the other case.
INSTANTIATE_TEST_SUITE_P(
    Streams, VideoSizeFfprobeTest,
    testing::Values(SizeCase{"h264_1280x720", VIDEO_CODEC_H264, "1280x720", x264, "h264"},
                    SizeCase{"h264_640x480", VIDEO_CODEC_H264, "640x480", x264, "h264"},
                    SizeCase{"h265_1280x720", VIDEO_CODEC_H265, "1280x720", x265, "hevc"},
                    SizeCase{"h265_640x480", VIDEO_CODEC_H265, "640x480", x265, "hevc"},
                    SizeCase{"mpeg4_1280x720", VIDEO_CODEC_MP4, "1280x720", mpeg4, "m4v"},
                    SizeCase{"mpeg4_640x480", VIDEO_CODEC_MP4, "640x480", mpeg4, "m4v"},
                    SizeCase{"mjpeg_1280x720", VIDEO_CODEC_JPEG, "1280x720", mjpeg, "mjpeg"},
                    SizeCase{"mjpeg_640x480", VIDEO_CODEC_JPEG, "640x480", mjpeg, "mjpeg"}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The H.265 reader leaves the conformance window alone: a 1080-line stream, coded
// as 1088 lines, reads as 1088 while ffprobe shows the cropped 1080.
TEST(VideoSizeFfprobe, H265Of1080LinesReads1088)
{
    vxtest::TempDir dir;
    SizeCase c{"h265_1920x1080", VIDEO_CODEC_H265, "1920x1080", x265, "hevc"};
    std::string file = encode_one_frame(dir, c);
    ASSERT_FALSE(file.empty());
    // ffprobe must report 1080, which shows that the stream does carry the cropping that the
    // reader leaves out.
    EXPECT_EQ(ffprobe_size(file), "1920x1080");

    std::string bytes = vxtest::read_file(file);
    int width = 0, height = 0;
    EXPECT_EQ(avc_parse_video_size(VIDEO_CODEC_H265, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   int(bytes.size()), &width, &height),
              1);
    EXPECT_EQ(width, 1920);
    // 1080 is 67.5 * 16, so the coded height is rounded up to 68 * 16 = 1088.
    EXPECT_EQ(height, 1088);
}

// The H.264 reader applies cropping: the same picture reads as 1080 lines.
TEST(VideoSizeFfprobe, H264Of1080LinesReads1080)
{
    vxtest::TempDir dir;
    SizeCase c{"h264_1920x1080", VIDEO_CODEC_H264, "1920x1080", x264, "h264"};
    std::string file = encode_one_frame(dir, c);
    ASSERT_FALSE(file.empty());
    std::string bytes = vxtest::read_file(file);
    int width = 0, height = 0;
    avc_parse_video_size(VIDEO_CODEC_H264, reinterpret_cast<const unsigned char*>(bytes.data()),
                         int(bytes.size()), &width, &height);
    // The return value above is not checked, but a failed parse would leave "0x0" here, which does
    // not match ffprobe's answer.
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), ffprobe_size(file));
}

} // namespace
