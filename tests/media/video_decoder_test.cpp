// Video decoder: real H.264/H.265/MJPEG/MPEG-4 units decoded as libavcodec itself
// decodes them, sizes, bad input, draining and the hardware fall-back.
#include "media/decode/video_decoder.h"

#include "media/codec/media_format.h"
#include "media/decode/avcodec_mutex.h"
#include "tests/base/kit_log_capture.h"
#include "tests/media/av_decode.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>

using namespace vxtest;

namespace {

// Keeps a reference to every frame the decoder hands out.
struct FrameSink {
    // Each entry is a reference owned by the sink and freed in clear().
    std::vector<AVFrame*> frames;
    ~FrameSink() { clear(); }
    void clear()
    {
        // av_frame_free() nulls only the loop's copy of the pointer, so the vector still holds
        // stale addresses until it is emptied below.
        for (AVFrame* f : frames)
            av_frame_free(&f);
        frames.clear();
    }
    static void callback(AVFrame* frame, void* user)
    {
        // The clone is a new reference to the same picture buffers, so the picture stays readable
        // after the decoder drops its own frame.
        static_cast<FrameSink*>(user)->frames.push_back(av_frame_clone(frame));
    }
};

// What libavcodec itself decodes from the same units (the oracle).
std::vector<Bytes> reference_decode(AVCodecID id, const std::vector<Bytes>& units)
{
    // A failure is recorded without stopping, and whatever was decoded is returned; callers
    // compare the picture count before they index into it.
    std::vector<Bytes> pictures;
    EXPECT_TRUE(libav_decode_video(id, units, [&](const AVFrame& picture) { pictures.push_back(frame_planes(&picture)); }));
    return pictures;
}

// Whether this FFmpeg build offers a hardware device type.
bool offered(const char* name)
{
    // Passing NONE asks for the first type, and getting NONE back ends the list.
    for (AVHWDeviceType t = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); t != AV_HWDEVICE_TYPE_NONE;
         t = av_hwdevice_iterate_types(t))
        if (strcmp(av_hwdevice_get_type_name(t), name) == 0)
            return true;
    return false;
}

// Returns the sum of the decode() results, which equals the number of units fed when each call
// returns 1. Timestamps follow the unit's index and not the number of calls: starting at first =
// 2, the first one is 80000.
int feed(CVideoDecoder& decoder, const EncodedVideo& video, size_t first = 0)
{
    int ok = 0;
    for (size_t i = first; i < video.units.size(); i++) {
        Bytes unit = video.units[i]; // the decoder reads only what it is given
        ok += decoder.decode(unit.data(), static_cast<int>(unit.size()), 40000LL * static_cast<long long>(i));
    }
    return ok;
}

// Opens decoder for H.265 with its frames going to sink and feeds it `count` test
// pictures, `b_frames` of them reordered; the encoded stream stays in *video.
void feed_reordered_h265(CVideoDecoder& decoder, FrameSink& sink, int count, int b_frames, EncodedVideo* video)
{
    VideoEncodeOptions options;
    options.count = count;
    options.b_frames = b_frames;
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(encode_video("libx265", options, video));
    ASSERT_EQ(decoder.init(VIDEO_CODEC_H265), 1);
    decoder.setCallback(FrameSink::callback, &sink);
    feed(decoder, *video);
}

// One codec under test. video_codec and id must name the same codec, since the first opens the
// decoder under test and the second the reference decoder.
struct CodecCase {
    // Encoder name for encode_video(), also used as the test name suffix, so it may hold only
    // letters, digits and underscores.
    const char* encoder;
    int video_codec;  // VideoCodecType
    AVCodecID id;
    // Lowest accepted PSNR of a decoded picture's luma against the encoder's source picture.
    double min_psnr;
};

// Carries no state of its own; it only lets the TEST_P bodies run once for each row of the list
// instantiated below.
class VideoDecoderCodec : public ::testing::TestWithParam<CodecCase> {};

// Collects libavcodec's log lines of warning level and worse from every thread
// while it lives.
class AvLogCapture {
public:
    // libavutil keeps one log callback for the whole process, a plain function pointer with no
    // user argument, so the text is static and shared by all instances. Only one capture should
    // live at a time: a second one would clear the first one's text.
    AvLogCapture()
    {
        std::lock_guard<std::mutex> lock(mutex());
        text().clear();
        av_log_set_callback(capture);
    }
    // Puts back libavutil's default callback, not one that may have been set before the capture.
    ~AvLogCapture() { av_log_set_callback(av_log_default_callback); }
    AvLogCapture(const AvLogCapture&) = delete;
    AvLogCapture& operator=(const AvLogCapture&) = delete;

    // Returns a copy made under the lock, because decoder threads may still be appending.
    std::string lines() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return text();
    }

private:
    // A function-local static is built on first use, and that is thread-safe, so capture() can
    // lock it from whichever thread logs first.
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::string& text()
    {
        static std::string t;
        return t;
    }
    static void capture(void* avcl, int level, const char* fmt, va_list vl)
    {
        // Levels grow as messages become less serious, so a larger number than AV_LOG_WARNING is
        // information or debugging output.
        if (level > AV_LOG_WARNING)
            return;
        char line[1024];
        // Set afresh on each call, so every message is formatted as the start of a line with its
        // context prefix.
        int print_prefix = 1;
        av_log_format_line(avcl, level, fmt, vl, line, sizeof(line), &print_prefix);
        // Formatting works on this call's own buffer; only the append to the shared text needs the
        // lock.
        std::lock_guard<std::mutex> lock(mutex());
        text() += line;
    }
};

} // namespace

TEST_P(VideoDecoderCodec, DecodesEveryUnitAsLibavcodecDoes)
{
    const CodecCase& c = GetParam();
    EncodedVideo video;
    VideoEncodeOptions options;
    options.count = 12;
    ASSERT_TRUE(encode_video(c.encoder, options, &video)) << c.encoder;

    CVideoDecoder decoder;
    ASSERT_EQ(decoder.init(c.video_codec), 1);
    EXPECT_EQ(decoder.getWidth(), 0); // no extradata: the size comes in band
    FrameSink sink;
    decoder.setCallback(FrameSink::callback, &sink);
    EXPECT_EQ(feed(decoder, video), static_cast<int>(video.units.size()));
    // Delivers the pictures still held for reordering or by decoder threads, so it must come
    // before the counts are compared.
    decoder.uninit();

    std::vector<Bytes> expected = reference_decode(c.id, video.units);
    ASSERT_EQ(sink.frames.size(), expected.size());
    // The encoder kept one source picture per input, so this also catches a picture that both
    // decoders lost.
    ASSERT_EQ(sink.frames.size(), video.source_luma.size());
    for (size_t i = 0; i < sink.frames.size(); i++) {
        const AVFrame* f = sink.frames[i];
        ASSERT_EQ(f->width, 320);
        ASSERT_EQ(f->height, 240);
        EXPECT_EQ(f->pts, 40000LL * static_cast<long long>(i)) << "frame " << i;
        // Byte equality proves agreement with libavcodec but not that the picture is right; the
        // PSNR check against the source covers an error common to both, such as a wrong order.
        EXPECT_TRUE(frame_planes(f) == expected[i]) << "frame " << i << " differs from libavcodec's own decoding";
        EXPECT_GT(psnr(frame_luma(f), video.source_luma[i]), c.min_psnr) << "frame " << i;
    }
}

TEST(VideoDecoder, ExtradataGivesThePictureSizeBeforeDecoding)
{
    EncodedVideo video;
    VideoEncodeOptions options;
    options.width = 352;
    options.height = 288;
    options.count = 3;
    // Asks the encoder to put its parameter sets into extradata, which is what init() is given
    // below.
    options.global_header = true;
    ASSERT_TRUE(encode_video("libx264", options, &video));
    ASSERT_FALSE(video.extradata.empty());

    CVideoDecoder decoder;
    ASSERT_EQ(decoder.init(AV_CODEC_ID_H264, video.extradata.data(), static_cast<int>(video.extradata.size())), 1);
    EXPECT_EQ(decoder.getWidth(), 352);
    EXPECT_EQ(decoder.getHeight(), 288);
    FrameSink sink;
    decoder.setCallback(FrameSink::callback, &sink);
    feed(decoder, video);
    // No flush() or uninit() comes first, so all three pictures must have been delivered by the
    // decode() calls alone.
    EXPECT_EQ(sink.frames.size(), 3u);
    EXPECT_DOUBLE_EQ(decoder.getFrameRate(), 25.0); // from the stream's timing information
}

TEST(VideoDecoder, UninitDeliversTheFramesStillBuffered)
{
    // Reordered pictures stay in the decoder until the end of the stream.
    CVideoDecoder decoder;
    FrameSink sink;
    EncodedVideo video;
    ASSERT_NO_FATAL_FAILURE(feed_reordered_h265(decoder, sink, 10, 3, &video));
    size_t before = sink.frames.size();
    // Shows that pictures really were held back; without this the final count of 10 would say
    // nothing about uninit().
    EXPECT_LT(before, 10u);
    decoder.uninit();
    EXPECT_EQ(sink.frames.size(), 10u);
    EXPECT_FALSE(decoder.isInited());
    EXPECT_EQ(decoder.getWidth(), 0);
}

TEST(VideoDecoder, FlushDrainsAndTheDecoderGoesOn)
{
    CVideoDecoder decoder;
    FrameSink sink;
    EncodedVideo video;
    ASSERT_NO_FATAL_FAILURE(feed_reordered_h265(decoder, sink, 6, 2, &video));
    decoder.flush();
    // The second run feeds the same units with timestamps starting again from 0, and its 6
    // pictures bring the total to 12.
    EXPECT_EQ(sink.frames.size(), 6u);
    // After draining at end of stream the same decoder takes a new stream.
    EXPECT_EQ(feed(decoder, video), static_cast<int>(video.units.size()));
    decoder.flush();
    EXPECT_EQ(sink.frames.size(), 12u);
}

TEST_P(VideoDecoderCodec, BadUnitsFailOrDropWithoutHarm)
{
    const CodecCase& c = GetParam();
    EncodedVideo video;
    VideoEncodeOptions options;
    options.count = 4;
    ASSERT_TRUE(encode_video(c.encoder, options, &video));
    // mt19937 yields the same sequence for a given seed on every platform, so a failing run can be
    // repeated exactly.
    std::mt19937 rng(7);
    Bytes noise(3000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(rng());
    // The first unit is a key unit. A third of it makes the truncated case, and its bytes serve as
    // valid data for the calls with a bad length.
    Bytes idr = video.units[0];

    struct Bad {
        const char* what;
        Bytes unit;
    };
    // Only the pure noise has a fixed result. The other units may fail or yield a picture,
    // depending on the codec, so for them only the pictures that come out are checked.
    std::vector<Bad> cases = {
        {"random bytes", noise},
        {"start code and random payload", cat({{0, 0, 0, 1, 0x65}, noise})},
        {"truncated key unit", Bytes(idr.begin(), idr.begin() + static_cast<long>(idr.size() / 3))},
        {"start code only", {0, 0, 0, 1}},
        {"one byte", {0x67}},
        {"zeros", Bytes(500, 0)},
    };

    CVideoDecoder decoder;
    ASSERT_EQ(decoder.init(c.video_codec), 1);
    FrameSink sink;
    decoder.setCallback(FrameSink::callback, &sink);
    for (Bad& bad : cases) {
        SCOPED_TRACE(bad.what);
        int result = decoder.decode(bad.unit.data(), static_cast<int>(bad.unit.size()), 0);
        if (bad.unit == noise) { // nothing in it a decoder can take: an error, no picture
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(sink.frames.empty());
        }
        for (AVFrame* f : sink.frames) { // whatever came out is a sane picture
            EXPECT_GT(f->width, 0);
            EXPECT_NE(f->data[0], nullptr);
        }
        // Empties the sink so that the next case looks only at pictures that arrived after this
        // one.
        sink.clear();
    }
    // Empty input is refused and does not end the stream.
    EXPECT_EQ(decoder.decode(nullptr, 0, 0), 0);
    // A good pointer with length 0 or -5 must be refused on the length alone, just as the null
    // pointer is.
    EXPECT_EQ(decoder.decode(idr.data(), 0, 0), 0);
    EXPECT_EQ(decoder.decode(idr.data(), -5, 0), 0);

    // The stream decodes correctly afterwards, from its key unit.
    feed(decoder, video);
    decoder.flush();
    std::vector<Bytes> expected = reference_decode(c.id, video.units);
    // The sink was empty before the feed, so equal counts also show that no picture left over from
    // the bad units slipped into the good stream.
    ASSERT_EQ(sink.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_TRUE(frame_planes(sink.frames[i]) == expected[i]) << i;
}

// The picture callback takes the shared pools' locks, so the decoder tells
// libavcodec that its callbacks are thread-safe: no complaint at any open, and
// decoders running side by side still decode every picture as libavcodec does.
TEST_P(VideoDecoderCodec, CallbacksAreDeclaredThreadSafe)
{
    const CodecCase& c = GetParam();
    EncodedVideo video;
    VideoEncodeOptions options;
    options.count = 8;
    ASSERT_TRUE(encode_video(c.encoder, options, &video)) << c.encoder;
    // The reference runs before the log capture starts, so messages from its own libavcodec
    // contexts cannot fail the checks on the log.
    const std::vector<Bytes> expected = reference_decode(c.id, video.units);

    AvLogCapture log;
    constexpr int kDecoders = 3;
    // Sized once before any thread starts, so the element addresses handed to setCallback() stay
    // valid, and each thread writes only to its own sink.
    std::vector<FrameSink> sinks(kDecoders);
    std::vector<std::thread> threads;
    for (int t = 0; t < kDecoders; t++) {
        // t is captured by value because the loop changes it while the threads run; everything
        // else outlives the join.
        threads.emplace_back([&, t] {
            CVideoDecoder decoder;
            // No assertion is needed here: a decoder that did not open leaves its sink empty, and
            // the size check after the join reports it.
            if (decoder.init(c.video_codec) != 1)
                return;
            decoder.setCallback(FrameSink::callback, &sinks[t]);
            feed(decoder, video);
            decoder.uninit();
        });
    }
    for (auto& th : threads)
        th.join();

    // Read after the join, when every decoder has been opened, used and closed, so late messages
    // are included.
    const std::string lines = log.lines();
    EXPECT_EQ(lines.find("thread safe"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("get_buffer"), std::string::npos) << lines;
    for (int t = 0; t < kDecoders; t++) {
        ASSERT_EQ(sinks[t].frames.size(), expected.size()) << "decoder " << t;
        for (size_t i = 0; i < expected.size(); i++)
            EXPECT_TRUE(frame_planes(sinks[t].frames[i]) == expected[i]) << "decoder " << t << " frame " << i;
    }
}

// The H.264 and H.265 rows must reach 35 dB against the source, the MJPEG and MPEG-4 rows 30 dB.
INSTANTIATE_TEST_SUITE_P(Codecs, VideoDecoderCodec,
                         ::testing::Values(CodecCase{"libx264", VIDEO_CODEC_H264, AV_CODEC_ID_H264, 35},
                                           CodecCase{"libx265", VIDEO_CODEC_H265, AV_CODEC_ID_HEVC, 35},
                                           CodecCase{"mjpeg", VIDEO_CODEC_JPEG, AV_CODEC_ID_MJPEG, 30},
                                           CodecCase{"mpeg4", VIDEO_CODEC_MP4, AV_CODEC_ID_MPEG4, 30}),
                         [](const auto& info) { return std::string(info.param.encoder); });

TEST(VideoDecoder, GarbageJpegIsAnError)
{
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.init(VIDEO_CODEC_JPEG), 1);
    FrameSink sink;
    decoder.setCallback(FrameSink::callback, &sink);
    // Starts with JPEG markers, so the input is recognisable as a JPEG, and then runs into 400
    // filler bytes with no picture data.
    Bytes garbage = cat({{0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11}, repeat(0xab, 400)});
    EXPECT_EQ(decoder.decode(garbage.data(), static_cast<int>(garbage.size()), 0), 0);
    EXPECT_TRUE(sink.frames.empty());
}

TEST(VideoDecoder, NotInitedAndUnknownCodecsFailCleanly)
{
    KitLogCapture log;
    CVideoDecoder decoder;
    uint8_t unit[8] = {0, 0, 0, 1, 0x65, 1, 2, 3};
    EXPECT_EQ(decoder.decode(unit, 8, 0), 0);
    // The cast selects the AVPacket overload; a bare nullptr would not say which decode() is
    // meant.
    EXPECT_EQ(decoder.decode(static_cast<AVPacket*>(nullptr)), 0);
    // With no codec open there is nothing to drain, and the call must simply return.
    decoder.flush();
    EXPECT_EQ(decoder.getWidth(), 0);
    EXPECT_EQ(decoder.getHeight(), 0);
    EXPECT_EQ(decoder.getFrameRate(), 0);

    EXPECT_EQ(decoder.init(99), 0); // not a VideoCodecType
    EXPECT_TRUE(log.has("ERROR", "init, m_pCodec is NULL"));
    EXPECT_FALSE(decoder.isInited());
    EXPECT_EQ(decoder.decode(unit, 8, 0), 0);
    // A failed init leaves the decoder ready for another.
    EXPECT_EQ(decoder.init(VIDEO_CODEC_H264), 1);
    EXPECT_EQ(decoder.init(VIDEO_CODEC_H265), 1); // again without uninit: no leak
    EXPECT_TRUE(decoder.isInited());
}

TEST(VideoDecoder, HardwareKindsFallBackToSoftware)
{
    EncodedVideo video;
    VideoEncodeOptions options;
    options.count = 2;
    ASSERT_TRUE(encode_video("libx264", options, &video));
    // Decides which warning to expect: a build that knows OpenCL gets as far as asking the H.264
    // decoder for it, while one that does not stops at the type name.
    bool opencl_known = offered("opencl");
    // The expected texts below assume a build without VideoToolbox, so the test stops here on one
    // that has it.
    ASSERT_FALSE(offered("videotoolbox"));

    struct Kind {
        int hw_kind;
        // Points into opencl_warning for two of the rows, so that string must outlive kinds and
        // stay unchanged.
        const char* expected_warning; // without the line end
    };
    std::string opencl_warning = opencl_known ? "hwDecoderInit, decoder h264 does not support device type opencl"
                                              : "hwDecoderInit, hwdevice type opencl not support";
    std::vector<Kind> kinds = {
        {0, opencl_warning.c_str()}, // automatic: VideoToolbox is unknown here, OpenCL is tried
        {4, opencl_warning.c_str()},
        {5, "hwDecoderInit, hwdevice type videotoolbox not support"},
        {1, "hwDecoderInit, hwdevice type  not support"}, // no such kind: an empty type name
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.hw_kind);
        KitLogCapture log;
        CVideoDecoder decoder;
        // init() reports success although the hardware attempt failed, because the decoder goes on
        // in software.
        ASSERT_EQ(decoder.init(AV_CODEC_ID_H264, nullptr, 0, kind.hw_kind), 1);
        EXPECT_TRUE(log.has("WARN", kind.expected_warning)) << log.text();
        EXPECT_TRUE(log.has("WARN", "init, hwDecoderInit failed")) << log.text();
        // Both warnings contain "not support", since "does not support" includes it. Excluding
        // "does not" leaves the case of a type this FFmpeg lacks, the one in which the offered
        // types are logged.
        if (strstr(kind.expected_warning, "not support") != nullptr && strstr(kind.expected_warning, "does not") == nullptr) {
            // The types FFmpeg offers are listed.
            for (AVHWDeviceType t = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); t != AV_HWDEVICE_TYPE_NONE;
                 t = av_hwdevice_iterate_types(t))
                EXPECT_TRUE(log.has("INFO", std::string("hwDecoderInit, ") + av_hwdevice_get_type_name(t)));
        }
        EXPECT_FALSE(decoder.isHardware());
        FrameSink sink;
        decoder.setCallback(FrameSink::callback, &sink);
        feed(decoder, video);
        EXPECT_EQ(sink.frames.size(), 2u);
    }

    // Places taken (or hardware disabled by a zero maximum): software without a message.
    for (int variant = 0; variant < 2; variant++) {
        KitLogCapture log;
        // These counters are global to the process, so they are saved here and put back right
        // after init(), before later tests can see the changed values.
        uint32_t saved_nums = g_hw_decoder_nums;
        uint32_t saved_max = g_hw_decoder_max;
        if (variant == 0)
            g_hw_decoder_nums = g_hw_decoder_max;
        else
            g_hw_decoder_max = 0;
        CVideoDecoder decoder;
        // EXPECT and not ASSERT: a failed ASSERT would return before the two globals are restored.
        EXPECT_EQ(decoder.init(AV_CODEC_ID_H264, nullptr, 0, 0), 1);
        g_hw_decoder_nums = saved_nums;
        g_hw_decoder_max = saved_max;
        EXPECT_FALSE(log.mentions("hwDecoderInit")) << log.text();
        EXPECT_FALSE(log.mentions("hwdevice")) << log.text();
    }

    // Off: nothing is tried.
    KitLogCapture log;
    CVideoDecoder decoder;
    // Kind 0 means automatic choice and does try hardware; -1 is the value that turns it off.
    EXPECT_EQ(decoder.init(AV_CODEC_ID_H264, nullptr, 0, -1), 1);
    EXPECT_FALSE(log.mentions("hwDecoderInit"));
}

TEST(VideoDecoder, SurfaceFormatChoice)
{
    KitLogCapture log;
    CVideoDecoder decoder;
    struct Row {
        std::vector<AVPixelFormat> offered;
        AVPixelFormat chosen;
    };
    // The rows fix the preference: 4:2:0 planar wins over NV12 even when NV12 is listed first.
    // With neither YUV420P nor YUVJ420P on offer the first entry is taken, as in the first and
    // fourth rows, and an empty list gives NONE.
    std::vector<Row> rows = {
        {{AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_NV12}, AV_PIX_FMT_YUVJ422P},
        {{AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}, AV_PIX_FMT_YUV420P},
        {{AV_PIX_FMT_NV12, AV_PIX_FMT_YUVJ420P}, AV_PIX_FMT_YUVJ420P},
        {{AV_PIX_FMT_NV12, AV_PIX_FMT_RGB24}, AV_PIX_FMT_NV12},
        {{}, AV_PIX_FMT_NONE},
    };
    for (Row& row : rows) {
        std::vector<AVPixelFormat> list = row.offered;
        // libavcodec ends its format lists with NONE, and the scan depends on that terminator
        // because no length is passed.
        list.push_back(AV_PIX_FMT_NONE);
        // RGB8 is in no row, so a call that forgets to set out is noticed, even for the empty
        // list.
        AVPixelFormat out = AV_PIX_FMT_RGB8;
        EXPECT_EQ(decoder.getHWFormat(nullptr, list.data(), &out), row.chosen != AV_PIX_FMT_NONE ? 1 : 0);
        EXPECT_EQ(out, row.chosen);
        AVCodecContext ctx_like{};
        // The static overload has the signature of libavcodec's get_format callback and finds its
        // decoder through opaque, so a zeroed context with this one field set is enough.
        ctx_like.opaque = &decoder;
        EXPECT_EQ(CVideoDecoder::getHWFormat(&ctx_like, list.data()), row.chosen);
    }
    EXPECT_TRUE(log.has("ERROR", "getHWFormat, Failed to get HW surface format"));
}

TEST(VideoDecoder, DecodersOpenAndCloseConcurrently)
{
    EncodedVideo video;
    VideoEncodeOptions options;
    options.count = 3;
    options.width = 160;
    options.height = 120;
    ASSERT_TRUE(encode_video("libx264", options, &video));
    std::vector<std::thread> threads;
    // One counter per thread, so no lock is needed; the main thread reads them after the join.
    std::vector<int> frames(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; round++) {
                CVideoDecoder decoder;
                if (decoder.init(VIDEO_CODEC_H264) != 1)
                    return;
                FrameSink sink;
                decoder.setCallback(FrameSink::callback, &sink);
                feed(decoder, video);
                // sink is declared after decoder and so destroyed first. Closing here delivers the
                // last pictures while the sink still exists and before they are counted.
                decoder.uninit();
                frames[t] += static_cast<int>(sink.frames.size());
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Five rounds of three pictures make 15; a thread whose init() failed returned early and falls
    // short.
    for (int n : frames)
        EXPECT_EQ(n, 15);
}
