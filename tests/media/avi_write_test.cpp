// The AVI writer: exact header values and sizes, chunk and index layout, the side
// index, key-frame and audio hold-back rules, measured frame rate, failure handling,
// and files that FFmpeg reads and decodes.
#include "media/avi/avi_write.h"

#include "media/codec/avc_util.h"
#include "tests/common/child_run.h"
#include "tests/common/test_util.h"
#include "tests/media/av_encode.h"
#include "tests/media/avi_probe.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

using vxtest::AviLayout;
using vxtest::Bytes;
using vxtest::le16;
using vxtest::le32;

// Drives the AVI writer through its public calls and checks the finished files, mostly by reading
// them back with read_avi and in places with ffprobe and ffmpeg. The usual order is
// avi_write_open, the stream info calls, avi_update_header, the frames, then avi_write_close,
// which completes the sizes and the index. Time comes from g_now_ms, which fake_clock returns and
// the tests move by hand, so measured rates do not depend on the speed of the machine. Some tests
// also look at the context's fields or at the ".idx" side file while the AVI is still open.
uint32_t g_now_ms = 0;
uint32_t fake_clock() { return g_now_ms; }

// Every test runs on the fake clock, starting at a non-zero time.
class AviWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock value is a global that earlier tests may have moved, so it is set back before
        // each test.
        g_now_ms = 1000;
        avi_set_clock(fake_clock);
    }
    // GoogleTest runs this after a failed ASSERT as well, so the fake clock does not stay
    // installed beyond the fixture.
    void TearDown() override { avi_set_clock(nullptr); }
    vxtest::TempDir dir;
};

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Gives -1 for a file that cannot be examined, which keeps a missing file apart from an empty one.
long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// H.264 pictures from libx264 with their parameter sets taken out of the first one.
struct H264Stream {
    vxtest::EncodedVideo video;
    h26x_param_sets ps{};
};

// Succeeds only if the encoder ran and the first unit yielded its parameter sets. The sets are
// copies: units[0] is still written whole by the tests.
bool encode_h264(int count, H264Stream* out, int width = 160, int height = 120)
{
    vxtest::VideoEncodeOptions options;
    options.width = width;
    options.height = height;
    options.count = count;
    if (!vxtest::encode_video("libx264", options, &out->video))
        return false;
    return avc_get_h26x_paramsets(out->video.units[0].data(), int(out->video.units[0].size()), 1, &out->ps) == 1;
}

// Checks the smallest finished file, with one video stream and no frames, where each header value
// can be worked out by hand. The side index must exist while the file is open and be gone after a
// successful close.
TEST_F(AviWrite, EmptyFileIsFinishedWithEmptyMoviAndIndex)
{
    const std::string path = dir.file("empty.avi");
    avi_file_context* ctx = avi_write_open(path.c_str());
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(exists(path + ".idx"));
    avi_set_video_info(ctx, 0, 320, 240, "H264");
    ASSERT_EQ(avi_update_header(ctx), 0);

    // While open: RIFF and movi sizes say "unknown".
    AviLayout open_file = vxtest::read_avi(path);
    ASSERT_TRUE(open_file.ok) << open_file.error;
    EXPECT_EQ(open_file.riff_size, 0xFFFFFFFFu);
    EXPECT_EQ(open_file.movi_size, 0xFFFFFFFFu);

    EXPECT_EQ(avi_write_close(ctx), 0);
    EXPECT_FALSE(exists(path + ".idx"));
    AviLayout avi = vxtest::read_avi(path);
    ASSERT_TRUE(avi.ok) << avi.error;
    // The RIFF size leaves out its own 8-byte head.
    EXPECT_EQ(avi.riff_size, avi.file_length - 8);
    // 68 is the "hdrl" code (4) plus avih (8 + 56). 124 is one video list: its head (8), the
    // "strl" code (4), strh (64) and strf (8 + 40).
    EXPECT_EQ(avi.hdrl_size, 68u + 124u);
    // Only the "movi" code itself is counted, since there are no chunks.
    EXPECT_EQ(avi.movi_size, 4u);
    EXPECT_TRUE(avi.has_idx1);
    EXPECT_EQ(avi.idx1_size, 0u);
    // After the movi code comes just the 8-byte head of an idx1 with no entries.
    EXPECT_EQ(avi.file_length, avi.movi_data_start + 8u);

    // Main header: 40,000 us per frame (rate unknown), flags 0x910, one stream.
    const std::vector<uint32_t> avih = {40000, 0xFFFFFFFFu, 0, 0x910, 0, 0, 1, 0x100000, 320, 240, 0, 0, 0, 0};
    EXPECT_EQ(avi.avih, avih);
    ASSERT_EQ(avi.streams.size(), 1u);
    const auto& strh = avi.streams[0].strh;
    EXPECT_EQ(memcmp(strh.data(), "vidsH264", 8), 0);
    EXPECT_EQ(le32(strh, 8), 0u);           // flags
    EXPECT_EQ(le32(strh, 20), 1000u);       // scale: thousandths
    // Rate over scale gives frames per second: 25000 / 1000 = 25, in line with the 40,000 us in
    // avih.
    EXPECT_EQ(le32(strh, 24), 25000u);      // rate (25 when unknown)
    EXPECT_EQ(le32(strh, 32), 0u);          // length
    EXPECT_EQ(le32(strh, 36), 0x100000u);
    EXPECT_EQ(le32(strh, 40), 0xFFFFFFFFu);
    EXPECT_EQ(le16(strh, 52), 320u);
    EXPECT_EQ(le16(strh, 54), 240u);
    const auto& strf = avi.streams[0].strf;
    ASSERT_EQ(strf.size(), 40u);
    EXPECT_EQ(le32(strf, 0), 40u);
    EXPECT_EQ(le32(strf, 4), 320u);
    EXPECT_EQ(le32(strf, 8), 240u);
    EXPECT_EQ(le16(strf, 12), 1u);
    EXPECT_EQ(le16(strf, 14), 24u);
    EXPECT_EQ(memcmp(&strf[16], "H264", 4), 0);
    EXPECT_EQ(le32(strf, 20), 320u * 240u * 3u);
}

TEST_F(AviWrite, HeaderSizesFollowTheExtraData)
{
    // Odd extra lengths are padded inside their lists; the sizes count the pad.
    const std::string path = dir.file("extra.avi");
    avi_file_context* ctx = avi_write_open(path.c_str());
    ASSERT_NE(ctx, nullptr);
    // Seven bytes, so that the video format block has an odd length: 40 + 7 = 47, padded to 48.
    const uint8_t v_extra[7] = {0, 0, 0, 1, 0x67, 0x42, 0x00};
    const uint8_t a_extra[2] = {0x14, 0x08};
    avi_set_video_info(ctx, 25, 16, 16, "H264");
    avi_set_video_extra_info(ctx, v_extra, sizeof(v_extra));
    avi_set_audio_info(ctx, 1, 16000, AVI_WAVE_AAC);
    avi_set_audio_extra_info(ctx, a_extra, sizeof(a_extra));
    ASSERT_EQ(avi_update_header(ctx), 0);
    ASSERT_EQ(avi_write_close(ctx), 0);

    AviLayout avi = vxtest::read_avi(path);
    ASSERT_TRUE(avi.ok) << avi.error;
    // The audio list is 102 bytes: its head (8), the "strl" code (4), strh (64) and strf (8 + 18).
    // The extra data adds 7 + 1 pad for video and 2 for audio, 304 in all.
    EXPECT_EQ(avi.hdrl_size, 68u + 124u + 8u + 102u + 2u);
    ASSERT_EQ(avi.streams.size(), 2u);
    EXPECT_EQ(avi.streams[0].list_size, 116u + 8u);
    // The strf size itself stays at the unpadded 47, while the list size above it includes the pad
    // byte. A reader therefore gets exactly the seven extra bytes.
    EXPECT_EQ(avi.streams[0].strf.size(), 47u);
    EXPECT_EQ(Bytes(avi.streams[0].strf.begin() + 40, avi.streams[0].strf.end()), Bytes(v_extra, v_extra + 7));
    EXPECT_EQ(avi.streams[1].list_size, 94u + 2u);
    EXPECT_EQ(avi.avih[0], 40000u);
    EXPECT_EQ(avi.avih[6], 2u);
    const auto& strh = avi.streams[1].strh;
    EXPECT_EQ(memcmp(strh.data(), "auds", 4), 0);
    EXPECT_EQ(le32(strh, 4), 1u);
    EXPECT_EQ(le32(strh, 20), 1024u);        // AAC scale
    EXPECT_EQ(le32(strh, 24), 16000u);
    EXPECT_EQ(le32(strh, 36), 12288u);
    EXPECT_EQ(le32(strh, 44), 0u);           // AAC: one frame per chunk
    const auto& wave = avi.streams[1].strf;
    // 18 bytes of wave format plus the two extra bytes; the 2 at offset 16 is the extra length,
    // and the extra data starts at 18.
    ASSERT_EQ(wave.size(), 20u);
    EXPECT_EQ(le16(wave, 0), 255u);
    EXPECT_EQ(le16(wave, 2), 1u);
    EXPECT_EQ(le32(wave, 4), 16000u);
    EXPECT_EQ(le32(wave, 8), 2000u);         // channels × rate / 8
    EXPECT_EQ(le16(wave, 12), 768u);
    EXPECT_EQ(le16(wave, 14), 16u);
    EXPECT_EQ(le16(wave, 16), 2u);
    EXPECT_EQ(wave[18], 0x14);
}

// Feeds the writer pictures, sound and parameter sets in an awkward order and checks what reaches
// the file. Nothing may be stored before the parameter sets, and after them pictures and sound
// still wait for the first key picture.
TEST_F(AviWrite, H264StartsWithParameterSetsAndTheFirstKeyPicture)
{
    H264Stream s;
    ASSERT_TRUE(encode_h264(6, &s));
    const std::string path = dir.file("h264.avi");
    avi_file_context* ctx = avi_write_open(path.c_str());
    ASSERT_NE(ctx, nullptr);
    avi_set_video_info(ctx, 25, 160, 120, "H264");
    avi_set_audio_info(ctx, 1, 8000, AVI_WAVE_ALAW);
    ASSERT_EQ(avi_update_header(ctx), 0);
    const Bytes& idr = s.video.units[0];
    const Bytes& p_frame = s.video.units[1];
    const Bytes audio(160, 0xD5);

    // For H.264 a return of 0 means either dropped or written, so these calls alone prove little.
    // The index comparison below shows which chunks were really stored.
    EXPECT_EQ(avi_write_video(ctx, p_frame.data(), int(p_frame.size()), 1, 0), 0); // before the sets: dropped
    EXPECT_EQ(avi_write_audio(ctx, audio.data(), int(audio.size())), 0);            // held back
    EXPECT_EQ(avi_write_nalu(ctx, nullptr, 0, s.ps.sps, int(s.ps.sps_len), s.ps.pps, int(s.ps.pps_len)), 1);
    EXPECT_EQ(avi_write_nalu(ctx, nullptr, 0, s.ps.sps, int(s.ps.sps_len), s.ps.pps, int(s.ps.pps_len)), 0); // once
    EXPECT_EQ(avi_write_video(ctx, p_frame.data(), int(p_frame.size()), 2, 0), 0); // before the key picture
    EXPECT_EQ(avi_write_audio(ctx, audio.data(), int(audio.size())), 0);
    EXPECT_EQ(avi_write_video(ctx, idr.data(), int(idr.size()), 3, 1), 0); // H.264: 0 when written too
    // The same audio that was refused twice is now accepted, because the key picture has been
    // written.
    EXPECT_GT(avi_write_audio(ctx, audio.data(), int(audio.size())), 0);
    EXPECT_EQ(avi_write_video(ctx, p_frame.data(), int(p_frame.size()), 4, 0), 0);
    ASSERT_EQ(avi_write_close(ctx), 0);

    AviLayout avi = vxtest::read_avi(path);
    ASSERT_TRUE(avi.ok) << avi.error;
    // Nine write calls leave five entries: SPS, PPS, the key picture, one audio chunk and the last
    // P picture. The two early pictures, the two early audio chunks and the repeated sets left no
    // trace.
    ASSERT_EQ(avi.index.size(), 5u);
    const char* codes[] = {"00dc", "00dc", "00dc", "01wb", "00dc"};
    // 0x10 marks the key picture and the audio chunk; the parameter sets and the P picture carry
    // 0.
    const uint32_t flags[] = {0, 0, 0x10, 0x10, 0};
    const uint32_t sizes[] = {s.ps.sps_len, s.ps.pps_len, uint32_t(idr.size()), 160, uint32_t(p_frame.size())};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(avi.index[i].code, codes[i]) << i;
        EXPECT_EQ(avi.index[i].flags, flags[i]) << i;
        EXPECT_EQ(avi.index[i].size, sizes[i]) << i;
        // Absolute offsets of each chunk's code.
        EXPECT_EQ(avi.index[i].offset, avi.chunks[i].offset) << i;
        EXPECT_EQ(avi.chunks[i].code, codes[i]) << i;
    }
    EXPECT_EQ(avi.avih[4], 2u); // two pictures; the parameter-set chunks do not count
    EXPECT_EQ(le32(avi.streams[0].strh, 32), 2u);
}

TEST_F(AviWrite, OddFrameGetsAPadByteAndThirtyThreeEntriesCrossTheIndexBuffer)
{
    const std::string path = dir.file("mjpeg.avi");
    avi_file_context* ctx = avi_write_open(path.c_str());
    ASSERT_NE(ctx, nullptr);
    avi_set_video_info(ctx, 10, 64, 48, "JPEG");
    ASSERT_EQ(avi_update_header(ctx), 0);
    Bytes odd(1001, 0xAB);
    Bytes even(1000, 0xCD);
    int pos = avi_write_video(ctx, odd.data(), int(odd.size()), 0, 1);
    EXPECT_EQ(pos % 2, 0);
    // The first frame ends 8 head bytes, 1001 data bytes and 1 pad byte after i_movi. The position
    // returned is the one after the pad.
    EXPECT_EQ(uint32_t(pos), ctx->i_movi + 8u + 1002u);
    for (int i = 1; i < 33; i++)
        ASSERT_GT(avi_write_video(ctx, even.data(), int(even.size()), 0, 1), 0);
    // Pushes out what stdio still holds, otherwise the size read from disk could be too small.
    fflush(ctx->idx_file);
    // An entry is 16 bytes (code, flags, offset and size), so 32 entries make 512. The 33rd
    // occupies four words in memory until the close, which must join both parts in the right
    // order.
    EXPECT_EQ(file_size(path + ".idx"), 512); // 32 entries went to the side file
    EXPECT_EQ(ctx->i_idx_buf, 4u);            // one entry still buffered
    ASSERT_EQ(avi_write_close(ctx), 0);
    EXPECT_FALSE(exists(path + ".idx"));

    AviLayout avi = vxtest::read_avi(path);
    ASSERT_TRUE(avi.ok) << avi.error;
    ASSERT_EQ(avi.index.size(), 33u);
    EXPECT_EQ(avi.idx1_size, 33u * 16u);
    EXPECT_EQ(avi.index[0].size, 1001u);
    EXPECT_EQ(avi.chunks[0].size, 1001u);
    EXPECT_EQ(avi.chunks[1].offset % 2, 0u);
    EXPECT_EQ(avi.chunks[1].offset, avi.chunks[0].offset + 8u + 1002u);
    for (size_t i = 0; i < 33; i++) {
        EXPECT_EQ(avi.index[i].offset, avi.chunks[i].offset);
        EXPECT_EQ(avi.index[i].flags, 0x10u);
    }
    EXPECT_EQ(avi.avih[4], 33u);
    EXPECT_EQ(avi.riff_size, avi.file_length - 8);
    // The end of the last chunk, measured from the first chunk, plus 4 for the "movi" code that
    // the size includes. The last frame is even and has no pad to add.
    EXPECT_EQ(avi.movi_size, avi.chunks.back().offset + 8u + 1000u - avi.movi_data_start + 4u);
}

TEST_F(AviWrite, UnknownFrameRateIsMeasuredFromTheFrames)
{
    // The first and last pictures bound frames - 1 intervals; the rate is kept in
    // thousandths, so cameras at 29.97 or 7.5 fps do not play slow.
    struct Row {
        int frames;
        uint32_t span_ms;
        uint32_t rate;     // strh rate over a scale of 1000
        uint32_t us_per_frame;
    };
    // Row three: 300 intervals in 10.010 s are 29.97 fps, stored as 29970, and 1,000,000,000 /
    // 29970 is cut down to 33366 us. Row four: 99 intervals in 13.2 s are 7.5 fps. The last row
    // would come to 98 fps, but 99 frames are too few, so the default of 25 stays.
    const Row rows[] = {
        {101, 4000, 25000, 40000},
        {101, 2000, 50000, 20000},
        {301, 10010, 29970, 33366},
        {100, 13200, 7500, 133333},
        {99, 1000, 25000, 40000}, // too few frames: unknown
    };
    for (const Row& row : rows) {
        const std::string path = dir.file("fps" + std::to_string(row.frames) + "_" + std::to_string(row.span_ms) + ".avi");
        avi_file_context* ctx = avi_write_open(path.c_str());
        ASSERT_NE(ctx, nullptr);
        avi_set_video_info(ctx, 0, 64, 48, "JPEG");
        ASSERT_EQ(avi_update_header(ctx), 0);
        Bytes frame(100, 0x11);
        for (int i = 0; i < row.frames; i++) {
            // Spreads the frames evenly over the span. Rounding down affects only the frames in
            // between: the first lands on 1000 and the last exactly on 1000 + span_ms, the two
            // times that bound the measurement.
            g_now_ms = 1000 + uint32_t(uint64_t(row.span_ms) * uint64_t(i) / uint64_t(row.frames - 1));
            ASSERT_GT(avi_write_video(ctx, frame.data(), int(frame.size()), 0, 1), 0);
        }
        // Has to come before the close, which finishes the file and ends the use of the context.
        avi_calc_fps(ctx);
        ASSERT_EQ(avi_write_close(ctx), 0);
        AviLayout avi = vxtest::read_avi(path);
        ASSERT_TRUE(avi.ok) << avi.error;
        EXPECT_EQ(le32(avi.streams[0].strh, 20), 1000u);
        EXPECT_EQ(le32(avi.streams[0].strh, 24), row.rate) << row.frames << " over " << row.span_ms;
        EXPECT_EQ(avi.avih[0], row.us_per_frame) << row.frames << " over " << row.span_ms;
    }
}

TEST_F(AviWrite, AudioRulesAdtsStrippedAndMeasuredByteRate)
{
    // AAC: an ADTS head (FF F1) loses its first 7 bytes.
    {
        const std::string path = dir.file("aac.avi");
        avi_file_context* ctx = avi_write_open(path.c_str());
        ASSERT_NE(ctx, nullptr);
        avi_set_video_info(ctx, 25, 64, 48, "JPEG");
        avi_set_audio_info(ctx, 2, 48000, AVI_WAVE_AAC);
        ASSERT_EQ(avi_update_header(ctx), 0);
        // Seven ADTS header bytes followed by the same three bytes as raw below, so both writes
        // must end up as 3-byte chunks.
        Bytes adts = {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC, 0x21, 0x10, 0x04};
        Bytes raw = {0x21, 0x10, 0x04};
        // Accepted although no picture has been written: the hold-back seen with H.264 does not
        // apply to a JPEG file.
        EXPECT_GT(avi_write_audio(ctx, adts.data(), int(adts.size())), 0);
        EXPECT_GT(avi_write_audio(ctx, raw.data(), int(raw.size())), 0);
        Bytes header_only(adts.begin(), adts.begin() + 7);
        // A frame that is empty once its header is gone returns 0 and adds no chunk, which is why
        // two chunks are expected and not three.
        EXPECT_EQ(avi_write_audio(ctx, header_only.data(), int(header_only.size())), 0); // nothing left to write
        ASSERT_EQ(avi_write_close(ctx), 0);
        AviLayout avi = vxtest::read_avi(path);
        ASSERT_TRUE(avi.ok) << avi.error;
        ASSERT_EQ(avi.chunks.size(), 2u);
        EXPECT_EQ(avi.chunks[0].size, 3u);
        EXPECT_EQ(avi.chunks[1].size, 3u);
        // With a sample size of 0 the stream length counts chunks. In the A-law file below the
        // sample size is 1 and the length counts bytes.
        EXPECT_EQ(le32(avi.streams[1].strh, 32), 2u);          // AAC length: chunks
        EXPECT_EQ(le32(avi.streams[1].strh, 44), 0u);
        EXPECT_EQ(le16(avi.streams[1].strf, 12), 768u * 2u); // block align
        EXPECT_EQ(le32(avi.streams[1].strf, 8), 2u * 48000u / 8u);
    }
    // G.711 A-law, 8000 Hz mono, 80,000 bytes over 10 s.
    {
        const std::string path = dir.file("alaw.avi");
        avi_file_context* ctx = avi_write_open(path.c_str());
        ASSERT_NE(ctx, nullptr);
        avi_set_video_info(ctx, 25, 64, 48, "JPEG");
        avi_set_audio_info(ctx, 1, 8000, AVI_WAVE_ALAW);
        ASSERT_EQ(avi_update_header(ctx), 0);
        Bytes chunk(800, 0xD5);
        for (int i = 0; i < 100; i++) {
            // The last of the 100 chunks falls exactly 10,000 ms after the first, so 100 × 800
            // bytes over 10 s come to 8000 bytes a second, which is also the nominal rate of 8-bit
            // mono at 8000 Hz.
            g_now_ms = 1000 + uint32_t(i) * 10000u / 99u;
            ASSERT_GT(avi_write_audio(ctx, chunk.data(), int(chunk.size())), 0);
        }
        ASSERT_EQ(avi_write_close(ctx), 0);
        AviLayout avi = vxtest::read_avi(path);
        ASSERT_TRUE(avi.ok) << avi.error;
        const auto& strh = avi.streams[1].strh;
        EXPECT_EQ(le32(strh, 20), 1u);
        EXPECT_EQ(le32(strh, 24), 8000u);
        EXPECT_EQ(le32(strh, 32), 80000u);
        EXPECT_EQ(le32(strh, 44), 1u);
        const auto& wave = avi.streams[1].strf;
        EXPECT_EQ(le16(wave, 0), 6u);
        EXPECT_EQ(le32(wave, 8), 8000u);
        EXPECT_EQ(le16(wave, 12), 1u);
        EXPECT_EQ(le16(wave, 14), 8u);
        EXPECT_EQ(le16(wave, 16), 0u);
    }
}

// Damages the side index before the close. The close must report the failure and leave the side
// file in place instead of deleting it as it does after success.
TEST_F(AviWrite, FinishingThatFailsKeepsTheSideIndex)
{
    const std::string path = dir.file("broken.avi");
    avi_file_context* ctx = avi_write_open(path.c_str());
    ASSERT_NE(ctx, nullptr);
    avi_set_video_info(ctx, 25, 64, 48, "JPEG");
    ASSERT_EQ(avi_update_header(ctx), 0);
    Bytes frame(100, 0x22);
    // Forty entries are more than the 32 that go to the side file at once, so there is something
    // on disk to cut away.
    for (int i = 0; i < 40; i++)
        ASSERT_GT(avi_write_video(ctx, frame.data(), int(frame.size()), 0, 1), 0);
    // The side file lost entries: its length no longer matches the count.
    fflush(ctx->idx_file);
    // Flushed first, so that the cut acts on entries already on disk: 512 bytes shrink to 16, a
    // single entry.
    ASSERT_EQ(ftruncate(fileno(ctx->idx_file), 16), 0);
    // Moves the stream to the new end. Left at 512, a later write would leave a gap of zeros and
    // the file would regain its old length, hiding the loss.
    ASSERT_EQ(fseek(ctx->idx_file, 16, SEEK_SET), 0);
    EXPECT_EQ(avi_write_close(ctx), -1);
    EXPECT_TRUE(exists(path + ".idx"));
    // The index is incomplete, the frames are all there and FFmpeg still reads them.
    AviLayout avi = vxtest::read_avi(path);
    // ok is not asserted, since only the frames matter here. parse keeps the chunks it has walked
    // even when a later check fails.
    EXPECT_EQ(avi.chunks.size(), 40u);
    vxtest::Probe probe = vxtest::ffprobe(path);
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].packets, 40);
}

// Covers the refusals: null arguments, paths that cannot be opened, and a frame that would carry
// the file past its size limit. In each case the caller gets an error value and not a crash.
TEST_F(AviWrite, RefusesBadArgumentsAndPathsAndTheTwoGigabyteLimit)
{
    EXPECT_EQ(avi_write_open(nullptr), nullptr);
    EXPECT_EQ(avi_write_open(dir.file("missing/x.avi").c_str()), nullptr);
    // A single name of 300 characters, longer than the 255 that common Linux file systems allow.
    EXPECT_EQ(avi_write_open(std::string(300, 'a').c_str()), nullptr);
    EXPECT_EQ(avi_update_header(nullptr), -1);
    EXPECT_EQ(avi_write_close(nullptr), -1);
    EXPECT_EQ(avi_get_file_length(nullptr), 0u);

    const std::string path = dir.file("big.avi");
    avi_file_context* ctx = avi_write_open(path.c_str());
    ASSERT_NE(ctx, nullptr);
    avi_set_video_info(ctx, 25, 64, 48, "JPEG");
    ASSERT_EQ(avi_update_header(ctx), 0);
    Bytes frame(4096, 0x33);
    ASSERT_GT(avi_write_video(ctx, frame.data(), int(frame.size()), 0, 1), 0);
    // Near the limit (a sparse file): the next chunk would pass 2 GiB.
    ASSERT_EQ(fseek(ctx->file, long(AVI_MAX_FILE_BYTES) - 2048, SEEK_SET), 0);
    EXPECT_LT(avi_write_video(ctx, frame.data(), int(frame.size()), 0, 1), 0);
    EXPECT_EQ(avi_file_failed(ctx), 1);
    // The failure sticks to the context: later frames are refused, and the close returns -1 and
    // keeps the side index.
    EXPECT_LT(avi_write_video(ctx, frame.data(), int(frame.size()), 0, 1), 0); // stays failed
    EXPECT_EQ(avi_write_close(ctx), -1);
    EXPECT_TRUE(exists(path + ".idx"));
}

// A child process with a small file-size limit writes until the disk "fills".
TEST_F(AviWrite, AWriteThatFailsStopsTheFileAndKeepsWhatWasWritten)
{
    const std::string path = dir.file("full.avi");
    // The file-size limit applies to a whole process and a hard limit cannot be raised again
    // without privilege, so it is set in a child and the test program keeps its own.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal would kill the process at the limit. Ignored, the write fails
        // with an error that the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        // A chunk takes 3008 bytes, so the limit is reached after about 66 frames, well above the
        // 10 and below the 1000 that the exit check asks for.
        struct rlimit limit = {200000, 200000};
        setrlimit(RLIMIT_FSIZE, &limit);
        avi_file_context* ctx = avi_write_open(path.c_str());
        if (ctx == nullptr)
            _exit(2);
        avi_set_video_info(ctx, 25, 64, 48, "JPEG");
        avi_update_header(ctx);
        Bytes frame(3000, 0x44);
        int written = 0;
        for (int i = 0; i < 1000; i++) {
            if (avi_write_video(ctx, frame.data(), int(frame.size()), 0, 1) < 0)
                break;
            written++;
        }
        int failed = avi_file_failed(ctx);
        int closed = avi_write_close(ctx);
        // The parent cannot see assertions made in the child, so the outcome travels in the exit
        // code: 0 for success, 2 if the open failed, 3 if an expectation did not hold. _exit also
        // skips destructors and exit handlers, so the child does not tear down its copy of the
        // fixture.
        _exit(written > 10 && written < 1000 && failed == 1 && closed == -1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(vxtest::wait_child(pid, &status, 120000), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(exists(path + ".idx"));
    AviLayout avi = vxtest::read_avi(path);
    // A last chunk cut short by the limit is no error to read_avi as long as the movi size still
    // says unknown.
    ASSERT_TRUE(avi.ok) << avi.error;
    EXPECT_GT(avi.chunks.size(), 10u);
}

struct FfmpegCase {
    const char* name;
    const char* encoder;
    const char* fcc;
    const char* ffprobe_codec;
};

// Whole files of each codec, read by FFmpeg's AVI demuxer and decoded without error.
TEST_F(AviWrite, FilesOfEveryVideoCodecPlayInFfmpeg)
{
    const FfmpegCase cases[] = {
        {"h264", "libx264", "H264", "h264"},
        {"h265", "libx265", "H265", "hevc"},
        {"mjpeg", "mjpeg", "JPEG", "mjpeg"},
        {"mpeg4", "mpeg4", "MP4V", "mpeg4"},
    };
    vxtest::EncodedAudio alaw;
    ASSERT_TRUE(vxtest::encode_audio("pcm_alaw", 8000, 1, 0, vxtest::sine_samples(8000, 1, 8000 * 2, 440, 8000), &alaw));
    for (const FfmpegCase& c : cases) {
        vxtest::VideoEncodeOptions options;
        options.width = 160;
        options.height = 120;
        options.count = 50;
        vxtest::EncodedVideo video;
        ASSERT_TRUE(vxtest::encode_video(c.encoder, options, &video)) << c.name;
        const std::string path = dir.file(std::string(c.name) + ".avi");
        avi_file_context* ctx = avi_write_open(path.c_str());
        ASSERT_NE(ctx, nullptr);
        avi_set_video_info(ctx, 0, 160, 120, c.fcc);
        avi_set_audio_info(ctx, 1, 8000, AVI_WAVE_ALAW);
        ASSERT_EQ(avi_update_header(ctx), 0);
        // Selects the parameter-set reader: 1 for H.264 and 4 for H.265. With 0, for JPEG and
        // MP4V, the step is skipped because these files get no parameter-set chunks.
        const int codec = strcmp(c.fcc, "H264") == 0 ? 1 : strcmp(c.fcc, "H265") == 0 ? 4 : 0;
        if (codec != 0) {
            h26x_param_sets ps{};
            avc_get_h26x_paramsets(video.units[0].data(), int(video.units[0].size()), codec, &ps);
            // Must come before the first picture, which the writer would otherwise drop. ps starts
            // zeroed, so a set that was not found is passed with length 0.
            ASSERT_EQ(avi_write_nalu(ctx, ps.vps, int(ps.vps_len), ps.sps, int(ps.sps_len), ps.pps, int(ps.pps_len)), 1);
        }
        size_t audio_at = 0;
        for (size_t i = 0; i < video.units.size(); i++) {
            g_now_ms = 1000 + uint32_t(i) * 40u;
            // Zero is allowed because H.264 returns it even for a picture that was written; only a
            // negative value is a failure.
            ASSERT_GE(avi_write_video(ctx, video.units[i].data(), int(video.units[i].size()), 0, i == 0), 0);
            // 40 ms of audio per picture.
            for (int k = 0; k < 2 && audio_at < alaw.packets.size(); k++, audio_at++)
                avi_write_audio(ctx, alaw.packets[audio_at].data(), int(alaw.packets[audio_at].size()));
        }
        avi_calc_fps(ctx);
        ASSERT_EQ(avi_write_close(ctx), 0) << c.name;

        vxtest::Probe probe = vxtest::ffprobe(path);
        ASSERT_TRUE(probe.ok) << c.name;
        ASSERT_EQ(probe.streams.size(), 2u) << c.name;
        EXPECT_EQ(probe.streams[0].type, "video") << c.name;
        EXPECT_EQ(probe.streams[0].codec, c.ffprobe_codec) << c.name;
        // Counts decoded pictures and not packets, since the parameter-set chunks are packets that
        // yield no picture.
        EXPECT_EQ(probe.streams[0].frames, 50) << c.name;
        EXPECT_EQ(probe.streams[1].type, "audio") << c.name;
        EXPECT_EQ(probe.streams[1].codec, "pcm_alaw") << c.name;
        // Fifty pictures are too few for a measured rate, so the default of 25 fps applies; 50 ×
        // 40 ms is 2.0 s, the same as the clock steps and the sound.
        EXPECT_NEAR(probe.duration_s, 2.0, 0.1) << c.name;
        std::string errors;
        EXPECT_EQ(vxtest::ffmpeg_decode(path, &errors), 0) << c.name;
        // For H.264 the messages about chunks without a picture are filtered out first; any other
        // decoder message makes the string non-empty and is shown by the failure.
        EXPECT_EQ(vxtest::decode_errors_beyond_parameter_sets(errors), "") << c.name;
    }
}

} // namespace
