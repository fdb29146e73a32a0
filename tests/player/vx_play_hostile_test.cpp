// `vx-play` against the hostile RTSP peer: garbage RTP is survived and reported,
// and streams of tiny, odd and changing picture sizes play to the end, each run
// within its time and with bounded memory, under the sanitizers.
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vxtest;

namespace {

// Both tests run the player tool as a child process against a Python RTSP peer and judge it by its
// exit state, output, time and memory. The size test first encodes runs of equal-sized pictures
// into a temporary file, which must be complete before the peer starts because its path is a peer
// argument. One helper ties the two processes together, another holds the checks both tests share,
// and each test then adds its own.
struct Size {
    int width, height, count;
};

// Encodes the sizes one after another into a units file for the peer's "units" mode.
bool write_units(const std::vector<Size>& sizes, const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = true;
    for (const Size& size : sizes) {
        VideoEncodeOptions options;
        options.width = size.width;
        options.height = size.height;
        options.count = size.count;
        EncodedVideo video;
        // After a failure the short circuit skips all later encoding and writing, while the loops
        // simply run out.
        ok = ok && encode_video("libx264", options, &video);
        for (const Bytes& unit : video.units) {
            // A four-byte length, most significant byte first, precedes each unit: 300 bytes gives
            // 00 00 01 2C.
            unsigned char length[4] = {static_cast<unsigned char>(unit.size() >> 24),
                                       static_cast<unsigned char>(unit.size() >> 16),
                                       static_cast<unsigned char>(unit.size() >> 8),
                                       static_cast<unsigned char>(unit.size())};
            ok = ok && fwrite(length, 1, 4, f) == 4 && fwrite(unit.data(), 1, unit.size(), f) == unit.size();
        }
    }
    // fclose comes first so that the file is closed even after a failure; its result also catches
    // buffered data that could not be written.
    return fclose(f) == 0 && ok;
}

ChildRun play(const std::vector<std::string>& peer_args, const std::vector<std::string>& tool_args)
{
    PeerProcess peer;
    // EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(peer.start("hostile_rtsp.py", peer_args));
    std::vector<std::string> argv = {VX_PLAY_TOOL, "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/live"};
    argv.insert(argv.end(), tool_args.begin(), tool_args.end());
    return run_child(argv, 30000);
}

void expect_clean(const ChildRun& run)
{
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    // The trailing space matters: "not decoded: " has a colon there and does not satisfy this
    // check.
    EXPECT_NE(run.out.find("decoded "), std::string::npos) << run.out;
    EXPECT_LT(run.seconds, 20.0);
    EXPECT_LT(run.peak_rss_kb, 800 * 1024); // the sanitizers' own memory included
}

} // namespace

TEST(VxPlayHostile, GarbageRtpIsSurvivedAndReported)
{
    ChildRun run = play({"--mode", "garbage-h264", "--seconds", "6"}, {"-s", "3"});
    expect_clean(run);
    EXPECT_NE(run.out.find("not decoded: "), std::string::npos) << run.out;
}

TEST(VxPlayHostile, TinyOddAndChangingSizesPlay)
{
    const struct {
        const char* what;
        std::vector<Size> sizes;
        const char* last; // the size of the last presented picture
    } rows[] = {
        {"2x2", {{2, 2, 20}}, "last 2x2"},
        {"8x2", {{8, 2, 20}}, "last 8x2"},
        {"426x240", {{426, 240, 20}}, "last 426x240"},
        {"changing", {{320, 240, 15}, {18, 6, 15}, {1000, 562, 15}}, "last 1000x562"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        std::string units = dir.file("units.bin");
        ASSERT_TRUE(write_units(row.sizes, units));
        // The "changing" row adds up to 45 pictures, so -n receives 43; the other rows give 18.
        int total = 0;
        for (const Size& s : row.sizes)
            total += s.count;
        ChildRun run = play({"--mode", "units", "--units", units, "--seconds", "8"},
                            {"-w", "1920x1080", "-s", "8", "-n", std::to_string(total - 2), "-o",
                             dir.file("last.png")});
        expect_clean(run);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(row.last), std::string::npos) << run.out;
    }
}
