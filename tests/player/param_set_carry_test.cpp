// Pictureless access units: kept for the next picture rather than decoded alone,
// both in the carry itself and through the player with FFmpeg's H.264 decoder.
#include "media/codec/media_format.h"
#include "media/player/param_set_carry.h"
#include "media/player/video_player.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vxtest::Bytes;

// The byte after each start code is the NAL header. In H.264 its low five bits give the type: 0x67
// is 7 (SPS), 0x68 is 8 (PPS), 0x65 is 5 (IDR slice) and 0x41 is 1 (other slice). H.265 keeps the
// type in bits 1 to 6, so 0x40 is 32 (VPS) and 0x26 is 19 (an IDR picture).
const Bytes kSps = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0xab};
const Bytes kPps = {0, 0, 0, 1, 0x68, 0xce, 0x38, 0x80};
const Bytes kIdr = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
const Bytes kSlice = {0, 0, 1, 0x41, 0x9a, 0x02};
const Bytes kHevcVps = {0, 0, 0, 1, 0x40, 0x01, 0x0c};
const Bytes kHevcIdr = {0, 0, 0, 1, 0x26, 0x01, 0xaf};

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One step of a case: the unit fed, and what the carry hands to the decoder
// (empty: nothing now).
struct Step {
    Bytes unit;
    Bytes decoded;
};

struct CarryCase {
    const char* name;
    int codec;
    std::vector<Step> steps;
};

TEST(ParamSetCarry, HandsPictureUnitsWithWhatCameBefore)
{
    const Bytes big(ParamSetCarry::KEPT_BYTES_MAX + 1, 0);
    Bytes half_sps = kSps;
    // Each copy is over half the limit, so two together exceed it and the second has to displace
    // the first. The last step therefore expects a single half_sps, then kPps and kIdr.
    half_sps.resize(ParamSetCarry::KEPT_BYTES_MAX / 2 + 8, 0x11);
    const CarryCase cases[] = {
        {"parameter sets then a picture", VIDEO_CODEC_H264,
         {{cat({kSps, kPps}), {}}, {kIdr, cat({kSps, kPps, kIdr})}, {kSlice, kSlice}}},
        {"each set alone, then a picture", VIDEO_CODEC_H264,
         {{kSps, {}}, {kPps, {}}, {kIdr, cat({kSps, kPps, kIdr})}}},
        {"sets and picture in one unit pass whole", VIDEO_CODEC_H264,
         {{cat({kSps, kPps, kIdr}), cat({kSps, kPps, kIdr})}}},
        {"H.265 parameter set then a picture", VIDEO_CODEC_H265,
         {{kHevcVps, {}}, {kHevcIdr, cat({kHevcVps, kHevcIdr})}}},
        {"other codecs pass through", VIDEO_CODEC_JPEG, {{kSps, kSps}}},
        {"a unit too large to keep is dropped", VIDEO_CODEC_H264, {{big, {}}, {kIdr, kIdr}}},
        {"the newest sets replace older ones past the limit", VIDEO_CODEC_H264,
         {{half_sps, {}}, {half_sps, {}}, {kPps, {}}, {kIdr, cat({half_sps, kPps, kIdr})}}},
    };
    for (const CarryCase& c : cases) {
        ParamSetCarry carry;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // Starts at -1 so the check for 0 below shows that join writes the length even when it
            // returns null.
            int out_len = -1;
            const uint8_t* out = carry.join(step.unit.data(), int(step.unit.size()), c.codec, &out_len);
            if (step.decoded.empty()) {
                EXPECT_EQ(nullptr, out) << c.name << " step " << i;
                EXPECT_EQ(0, out_len) << c.name << " step " << i;
            } else {
                // Ends the test on null, since the next check copies bytes from the pointer.
                ASSERT_NE(nullptr, out) << c.name << " step " << i;
                EXPECT_EQ(step.decoded, Bytes(out, out + out_len)) << c.name << " step " << i;
            }
        }
        EXPECT_LE(carry.keptBytes(), ParamSetCarry::KEPT_BYTES_MAX) << c.name;
    }
}

TEST(ParamSetCarry, ResetForgetsKeptUnits)
{
    ParamSetCarry carry;
    int out_len = 0;
    EXPECT_EQ(nullptr, carry.join(kSps.data(), int(kSps.size()), VIDEO_CODEC_H264, &out_len));
    // An SPS that survived the reset would come out ahead of the picture, giving 17 bytes below
    // instead of the 8 of kIdr.
    carry.reset();
    EXPECT_EQ(0u, carry.keptBytes());
    const uint8_t* out = carry.join(kIdr.data(), int(kIdr.size()), VIDEO_CODEC_H264, &out_len);
    EXPECT_EQ(kIdr, Bytes(out, out + out_len));
}

// FFmpeg's messages while a test runs.
std::mutex g_logMutex;
std::string g_log;

void capture_log(void*, int level, const char* format, va_list args)
{
    // FFmpeg's level numbers grow as messages matter less, so this drops info and debug output and
    // keeps warnings and errors.
    if (level > AV_LOG_WARNING)
        return;
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    // FFmpeg may log from several threads at once. The line is formatted on the stack first, so
    // the lock covers just the append.
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log += line;
}

class FedPlayer : public CVideoPlayer {
public:
    bool play() override { return true; }
    bool stop() override { return true; }
    bool pause() override { return false; }
};

// Splits an Annex B unit into its parameter sets (SPS, PPS, SEI) and the rest.
void split_parameter_sets(const Bytes& unit, Bytes* sets, Bytes* rest)
{
    // Stays 0 when no slice is found, which leaves sets empty and puts the whole unit in rest.
    size_t picture = 0;
    // Adding to i, not subtracting from size(), keeps the unsigned bound from wrapping on units
    // shorter than four bytes.
    for (size_t i = 0; i + 4 < unit.size(); ++i) {
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) {
            int type = unit[i + 3] & 0x1f;
            if (type == 1 || type == 5) {
                // A zero before the match belongs to a four-byte start code and must go with the
                // picture. For kPps followed by kIdr the match is at 9, byte 8 is zero, and the
                // cut falls at 8.
                picture = (i > 0 && unit[i - 1] == 0) ? i - 1 : i;
                break;
            }
        }
    }
    sets->assign(unit.begin(), unit.begin() + long(picture));
    rest->assign(unit.begin() + long(picture), unit.end());
}

TEST(ParamSetCarry, PlayerDecodesEveryPictureWithoutComplaint)
{
    vxtest::VideoEncodeOptions options;
    options.count = 6;
    vxtest::EncodedVideo video;
    ASSERT_TRUE(vxtest::encode_video("libx264", options, &video));
    Bytes sets;
    Bytes first;
    split_parameter_sets(video.units[0], &sets, &first);
    // Without parameter sets inside the first unit there would be no pictureless unit to feed, and
    // the test would prove nothing.
    ASSERT_FALSE(sets.empty());
    ASSERT_FALSE(first.empty());

    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.clear();
    }
    av_log_set_callback(capture_log);
    FedPlayer player;
    player.setPlayerStatistics(true);
    ASSERT_TRUE(player.openVideo(VIDEO_CODEC_H264, nullptr, 0));
    // The way cameras send them: the parameter sets in a unit of their own.
    player.playVideo(sets.data(), int(sets.size()), 1, 0);
    player.playVideo(first.data(), int(first.size()), 1, 0);
    for (size_t i = 1; i < video.units.size(); ++i)
        player.playVideo(video.units[i].data(), int(video.units[i].size()), 1, 0);
    // Polls the decoded count up to one less than the number of units. The deadline keeps a
    // stalled decoder from hanging the run; the checks after closing then report the shortfall.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (player.decodedFrames() < video.units.size() - 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    player.closeVideo();
    // The callback is process-wide, so the default returns once the player is closed; messages
    // logged while closing are still captured.
    av_log_set_callback(av_log_default_callback);

    EXPECT_GE(player.decodedFrames(), video.units.size() - 1);
    EXPECT_EQ(0u, player.undecodedUnits());
    std::lock_guard<std::mutex> lock(g_logMutex);
    // FFmpeg's H.264 decoder logs "no frame!" for a packet without a picture, which is what
    // feeding it the parameter sets alone would cause.
    EXPECT_EQ(std::string::npos, g_log.find("no frame")) << g_log;
}

} // namespace
