// vx-analyze as a child process: its option checks and exit codes, the lines it prints
// for a file of detections, its CSV report, and the model package's failure paths.
#include "tests/analytics/yolox_package.h"
#include "tests/common/child_run.h"
#include "tests/common/command_run.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#ifdef VX_ANALYZE_TOOL

using vxtest::ChildRun;
using vxtest::run_child;

namespace {

ChildRun analyze(std::vector<std::string> args, int limit_ms = 60000)
{
    args.insert(args.begin(), VX_ANALYZE_TOOL);
    return run_child(args, limit_ms);
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// One object, a 0.2 square, walking down over a horizontal line drawn left to right
// (positive, IN, below it) at 0.05 a frame, 100 ms apart; then a pause of 2 s.
std::string walkingDown()
{
    std::string text;
    for (int i = 0; i < 8; ++i) {
        const double top = 0.2 + 0.05 * i;
        char line[128];
        std::snprintf(line, sizeof(line), "%d\t0\t0.9\t0.4\t%.2f\t0.6\t%.2f\n", i * 100, top, top + 0.2);
        text += line;
    }
    text += "2700\n";
    return text;
}

} // namespace

TEST(VxAnalyzeTool, OptionsAndExitCodes)
{
    vxtest::TempDir dir;
    writeText(dir.file("good.txt"), walkingDown());
    writeText(dir.file("not-video.mp4"), "this is not a video");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* stderrHas;
    };
    const std::string good = dir.file("good.txt");
    const std::vector<Case> cases = {
        {"nothing", {}, 2, "usage:"},
        {"no area", {"-", "--detections", good}, 2, "give one of --line and --zone"},
        {"line and zone", {"-", "--detections", good, "--line", "0,0.5,1,0.5", "--zone", "0.1,0.1,0.9,0.9"}, 2,
         "give one of --line and --zone"},
        {"a line outside the picture", {"-", "--detections", good, "--line", "0,0.5,1.5,0.5"}, 2, "--line wants"},
        {"three numbers", {"-", "--detections", good, "--line", "0,0.5,1"}, 2, "--line wants"},
        {"no detector", {"a.mp4", "--line", "0,0.5,1,0.5"}, 2, "give one of --model"},
        {"two detectors", {"a.mp4", "--contrast", "--detections", good, "--line", "0,0.5,1,0.5"}, 2,
         "give one of --model"},
        {"rate 0", {"-", "--detections", good, "--fps", "0", "--line", "0,0.5,1,0.5"}, 2, "--fps wants 1..30"},
        {"rate 31", {"-", "--detections", good, "--fps", "31", "--line", "0,0.5,1,0.5"}, 2, "--fps wants 1..30"},
        {"a rate in contrast mode", {"a.mp4", "--contrast", "--fps", "5", "--line", "0,0.5,1,0.5"}, 2,
         "--fps goes with"},
        {"a class without a model", {"-", "--detections", good, "--class", "1", "--line", "0,0.5,1,0.5"}, 2,
         "--class goes with --model"},
        {"detections from a file", {"a.mp4", "--detections", good, "--line", "0,0.5,1,0.5"}, 2,
         "the input is - exactly with --detections"},
        {"a stream without an end", {"rtsp://127.0.0.1:1/x", "--contrast", "--line", "0,0.5,1,0.5"}, 2,
         "needs --seconds"},
        {"an unknown print", {"-", "--detections", good, "--line", "0,0.5,1,0.5", "--print", "boxes"}, 2,
         "--print wants"},
        {"an empty lane name", {"-", "--detections", good, "--line", "0,0.5,1,0.5", "--lane", ""}, 2,
         "the lane cannot count"},
        {"a line of no length", {"-", "--detections", good, "--line", "0.3,0.5,0.3,0.5"}, 2, "the lane cannot count"},
        {"an unknown option", {"-", "--detections", good, "--line", "0,0.5,1,0.5", "--speed", "2"}, 2,
         "unknown option --speed"},
        {"a missing detections file", {"-", "--detections", dir.file("none.txt"), "--line", "0,0.5,1,0.5"}, 1,
         "cannot be opened"},
        {"a missing video", {dir.file("none.mp4"), "--contrast", "--line", "0,0.5,1,0.5"}, 1, "cannot be opened"},
        {"not a video", {dir.file("not-video.mp4"), "--contrast", "--line", "0,0.5,1,0.5"}, 1, "cannot be opened"},
        {"a stream nobody serves", {"rtsp://127.0.0.1:1/x", "--contrast", "--line", "0,0.5,1,0.5", "--seconds", "1"},
         1, "cannot be played"},
        {"good", {"-", "--detections", good, "--line", "0,0.5,1,0.5"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = analyze(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
    }
}

TEST(VxAnalyzeTool, BadDetectionLines)
{
    vxtest::TempDir dir;
    struct Case {
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"0\t0\t0.9\t0.1\t0.1\t0.2\n", "line 1: want MS, or MS CLASS SCORE L T R B"},
        {"0\nabc\n", "line 2: the time is not a number"},
        {"-5\n", "line 1: the time is not a number"},
        {"100\n50\n", "line 2: the time goes back"},
        {"0\t256\t0.9\t0.1\t0.1\t0.2\t0.2\n", "line 1: the class is not 0..255"},
        {"0\t1\t1.5\t0.1\t0.1\t0.2\t0.2\n", "line 1: the score is not 0..1"},
        {"0\t1\t0.5\tnan\t0.1\t0.2\t0.2\n", "line 1: not a number: nan"},
        {"0\t1\t0.5\t0.1\t0.1\t0.2\t\n", "line 1: not a number: "},
        {"0\n10\n20\t1\t0.5\t0.1\t0.1\t0.2\t0.2\textra\n", "line 3: want MS"},
        {std::string(5000, '1') + "\n", "line 1: too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        writeText(dir.file("bad.txt"), c.text);
        const ChildRun run = analyze({"-", "--detections", dir.file("bad.txt"), "--line", "0,0.5,1,0.5"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Nothing is counted from a file with a bad line.
        EXPECT_EQ(run.out.find("counts:"), std::string::npos);
    }
}

TEST(VxAnalyzeTool, DetectionsPrintTracksCrossingsAndCounts)
{
    vxtest::TempDir dir;
    writeText(dir.file("walk.txt"), walkingDown());
    const ChildRun run = analyze({"-", "--detections", dir.file("walk.txt"), "--line", "0,0.5,1,0.5", "--lane",
                                  "Door", "--print", "detections,tracks,crossings", "--csv", dir.file("r.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = vxtest::text_lines(run.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "detections: " + dir.file("walk.txt"));
    EXPECT_EQ(out[1], "detection\t0\t0\t0.900\t0.4000,0.2000,0.6000,0.4000");
    // Track 1 of class 0: 256. Its box is the filter's, so only its form is fixed.
    const std::regex track("track\t[0-9]+\t256\t0\t0\\.900\t0\\.[0-9]{4},0\\.[0-9]{4},0\\.[0-9]{4},0\\.[0-9]{4}");
    int tracks = 0;
    std::vector<std::string> crossings;
    for (const std::string& line : out) {
        if (line.rfind("track\t", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, track)) << line;
            ++tracks;
        }
        if (line.rfind("crossing\t", 0) == 0)
            crossings.push_back(line);
    }
    EXPECT_EQ(tracks, 8);
    // The centre passes 0.5 + 0.015 between 400 ms (0.5) and 500 ms (0.55).
    EXPECT_EQ(crossings, (std::vector<std::string>{"crossing\t500\tDoor\tIN\t256"}));
    ASSERT_GE(out.size(), 2U);
    // The empty frame 2 s later is analysed after a gap.
    EXPECT_EQ(out[out.size() - 2], "analysed: 9 frames, 1 gaps");
    EXPECT_EQ(out.back(), "counts: IN 1 OUT 0");

    const std::string csv = vxtest::read_file(dir.file("r.csv"));
    const std::regex golden("record_type,lane,in,out,start_offset_ms,end_offset_ms,analyzed_frames\r\n"
                            "run,,,,0,2700,9\r\n"
                            "lane,\"Door\",1,0,,,\r\n"
                            "gap,,,,700,2700,\r\n"
                            "object_class,\"all\",,,,,\r\n"
                            "mode,\"line\",,,,,\r\n"
                            "started_at_utc,\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\\.[0-9]{3}Z\",,,,,\r\n"
                            "ended_at_utc,\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\\.[0-9]{3}Z\",,,,,\r\n"
                            "analysis_fps_limit,\"10\",,,,,\r\n");
    EXPECT_TRUE(std::regex_match(csv, golden)) << csv;
}

// Only crossings by default; a zone closes with its entries, exits and those inside.
TEST(VxAnalyzeTool, ZoneCountsAndDefaultPrint)
{
    vxtest::TempDir dir;
    // Two objects: one walks into the zone and stays, one walks in and out again.
    std::string text;
    // Left edges of boxes 0.3 wide (centres 0.15 further right).
    const double stay[] = {0.00, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.40, 0.40, 0.40, 0.40, 0.40, 0.40, 0.40, 0.40};
    const double pass[] = {0.00, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.25, 0.20, 0.15, 0.10, 0.05, 0.00, 0.00, 0.00, 0.00};
    for (int i = 0; i < 16; ++i) {
        char line[256];
        std::snprintf(line, sizeof(line), "%d\t0\t0.9\t%.2f\t0.1\t%.2f\t0.3\n%d\t2\t0.9\t%.2f\t0.6\t%.2f\t0.8\n",
                      i * 100, stay[i], stay[i] + 0.3, i * 100, pass[i], pass[i] + 0.3);
        text += line;
    }
    writeText(dir.file("z.txt"), text);
    const ChildRun run =
        analyze({"-", "--detections", dir.file("z.txt"), "--zone", "0.3,0.0,0.9,1.0", "--person-class", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = vxtest::text_lines(run.out);
    std::vector<std::string> crossings;
    for (const std::string& line : out) {
        EXPECT_EQ(line.rfind("track\t", 0), std::string::npos);
        EXPECT_EQ(line.rfind("detection\t", 0), std::string::npos);
        if (line.rfind("crossing\t", 0) == 0) {
            // The time follows the tracker's filtered boxes; the kind and the id are fixed.
            const size_t lane = line.find("\tLive channel\t");
            ASSERT_NE(lane, std::string::npos) << line;
            crossings.push_back(line.substr(lane + 1));
        }
    }
    // Class 0 is track 256; class 2's first track is 258.
    EXPECT_EQ(crossings, (std::vector<std::string>{"Live channel\tENTRY\t256", "Live channel\tENTRY\t258",
                                                   "Live channel\tEXIT\t258"}));
    EXPECT_EQ(out.back(), "counts: ENTRY 2 EXIT 1 INSIDE 1");
}

// The model package's failures: the manifest's first failed rule, and the loader's
// message while no detector can be loaded.
TEST(VxAnalyzeTool, ModelPackageFailures)
{
    vxtest::TempDir dir;
    writeText(dir.file("net.param"), "7767517\n");
    writeText(dir.file("net.bin"), std::string(16, '\0'));
    writeText(dir.file("model.json"),
              "{\"schema\":1,\"format\":\"yolox-raw-ncnn\",\"purpose\":\"people\",\"param\":\"net.param\","
              "\"weights\":\"net.bin\",\"input_blob\":\"images\",\"output_blob\":\"output\",\"input_width\":64,"
              "\"input_height\":64,\"classes\":3}");
    writeText(dir.file("bad.json"), "{\"schema\":2}");
    writeText(dir.file("video.mp4"), "not read: the model fails first");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* stdoutHas;
        const char* stderrHas;
    };
    const std::vector<Case> cases = {
        {"a bad manifest", {dir.file("video.mp4"), "--model", dir.file("bad.json"), "--line", "0,0.5,1,0.5"},
         "model: ", "not a usable model package"},
        {"a missing manifest", {dir.file("video.mp4"), "--model", dir.file("none.json"), "--line", "0,0.5,1,0.5"},
         "model: ", "not a usable model package"},
        {"a class beyond the model's",
         {dir.file("video.mp4"), "--model", dir.file("model.json"), "--class", "3", "--line", "0,0.5,1,0.5"},
         "model: people input 64x64 classes 3 fps 10 person - counting 3", "class 3 is not among"},
        {"a graph the loader refuses",
         {dir.file("video.mp4"), "--model", dir.file("model.json"), "--class", "2", "--fps", "5", "--line",
          "0,0.5,1,0.5"},
         "model: people input 64x64 classes 3 fps 5 person - counting 2", "NCNN could not"},
        {"probe: a bad manifest", {"--probe", dir.file("bad.json")}, "model: ", "not a usable model package"},
        {"probe: a graph with no layers", {"--probe", dir.file("model.json"), "--size", "32x32"},
         "manifest: ok\nprobe: NCNN could not load the model graph.", "NCNN could not load the model graph."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = analyze(c.args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find(c.stdoutHas), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("counts:"), std::string::npos);
    }
    const ChildRun bad = analyze({"--probe", dir.file("model.json"), "--size", "32"});
    EXPECT_EQ(bad.status, 2);
}

// A package whose head is a fixed table finds the same box in every frame: the model
// line, the detection and track lines of each analysed frame, and the counts.
TEST(VxAnalyzeTool, ModelPrintsDetectionsAndTracks)
{
    vxtest::TempDir dir;
    // 64 x 64 input, 3 classes: 64 + 16 + 4 anchors of 8 values. One box of class 1 at
    // the stride-8 cell (3, 3): centre (28, 28), 16 x 16 pixels, score 0.9.
    std::vector<float> head(84 * 8, 0.0F);
    const float row[] = {0.5F, 0.5F, std::log(2.0F), std::log(2.0F), 0.9F, 0.0F, 1.0F, 0.0F};
    std::copy(std::begin(row), std::end(row), head.begin() + 27 * 8);
    yoloxtest::writeTablePackage(dir.path(), "table", 84, 8, head);
    writeText(dir.file("model.json"),
              "{\"schema\":1,\"format\":\"yolox-raw-ncnn\",\"purpose\":\"table\",\"param\":\"table.param\","
              "\"weights\":\"table.bin\",\"input_blob\":\"images\",\"output_blob\":\"output\",\"input_width\":64,"
              "\"input_height\":64,\"classes\":3}");
    const ChildRun made = run_child({"/usr/bin/python3", vxtest::source_dir() + "/tests/peers/footage/make_footage.py",
                                     dir.file("clip.mp4"), "--size", "256x144", "--seconds", "1"},
                                    120000);
    ASSERT_EQ(made.status, 0) << made.err;

    const ChildRun run = analyze({dir.file("clip.mp4"), "--model", dir.file("model.json"), "--class", "1", "--line",
                                  "0.9,0.05,0.9,0.95", "--print", "detections,tracks,crossings"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = vxtest::text_lines(run.out);
    ASSERT_GE(out.size(), 3U);
    EXPECT_EQ(out.front(), "model: table input 64x64 classes 3 fps 10 person - counting 1");
    // The 256 x 144 frame fits the input as 64 x 36 at its top-left corner: the box is a
    // fraction of that picture, its bottom clamped.
    int detections = 0;
    int tracks = 0;
    const std::regex detection(R"(detection\t[0-9]+\t1\t0\.900\t0\.3125,0\.5556,0\.5625,1\.0000)");
    const std::regex track(R"(track\t[0-9]+\t257\t1\t0\.900\t0\.[0-9]{4},0\.[0-9]{4},0\.[0-9]{4},1\.0000)");
    for (const std::string& line : out) {
        if (line.rfind("detection\t", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, detection)) << line;
            ++detections;
        } else if (line.rfind("track\t", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, track)) << line;
            ++tracks;
        }
        EXPECT_NE(line.rfind("crossing\t", 0), 0U) << line;
    }
    // Every analysed frame has its detection and, from the tracker's first frame on, its track.
    EXPECT_EQ(out[out.size() - 2], "analysed: " + std::to_string(detections) + " frames, 0 gaps");
    EXPECT_GE(detections, 9);
    EXPECT_EQ(tracks, detections);
    EXPECT_EQ(out.back(), "counts: IN 0 OUT 0");

    const ChildRun probe = analyze({"--probe", dir.file("model.json")});
    ASSERT_EQ(probe.status, 0) << probe.err;
    const std::regex probed("manifest: ok\n"
                            "graph: [0-9]+ layers, [0-9]+ blobs, input images 64x64, output output 84x8\n"
                            "probe: ok\n"
                            "infer: [0-9]+ ms\n");
    EXPECT_TRUE(std::regex_match(probe.out, probed)) << probe.out;
}

// More boxes in a frame than the tracker can assign: the run ends with exit 1 and the
// tracker's reason, never an abort. (A detector hands the tracker at most 300 boxes a
// frame, so only a file of detections reaches the limit.)
TEST(VxAnalyzeTool, TrackerCapacityEndsWithExitOne)
{
    vxtest::TempDir dir;
    // 513 small boxes of class 0 on a 27 x 19 grid, in three frames.
    std::string crowd;
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 513; ++i) {
            const double left = (i % 27) / 27.0;
            const double top = (i / 27) / 19.0;
            char line[160];
            std::snprintf(line, sizeof(line), "%d\t0\t0.9\t%.4f\t%.4f\t%.4f\t%.4f\n", frame * 100, left, top,
                          left + 0.02, top + 0.03);
            crowd += line;
        }
    }
    writeText(dir.file("crowd.txt"), crowd);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* stderrHas;
    };
    const std::vector<Case> cases = {
        {"detections", {"-", "--detections", dir.file("crowd.txt"), "--line", "0,0.5,1,0.5"},
         "vx-analyze: ByteTrack assignment capacity exceeded."},
        {"zone", {"-", "--detections", dir.file("crowd.txt"), "--zone", "0.1,0.1,0.9,0.9"},
         "vx-analyze: ByteTrack assignment capacity exceeded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = analyze(c.args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("counts:"), std::string::npos) << run.out;
    }
}

// The contrast reference stops fitting when the picture size changes: the tool says why
// counting stopped instead of running on silently, and keeps the counts so far.
TEST(VxAnalyzeTool, ContrastSizeChangeSaysWhy)
{
    vxtest::TempDir dir;
    for (const char* size : {"320x240", "160x120"}) {
        const ChildRun made =
            run_child({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       std::string("color=c=gray:size=") + size + ":rate=10", "-t", "1", "-c:v", "mpeg2video",
                       dir.file(std::string(size) + ".ts")},
                      120000);
        ASSERT_EQ(made.status, 0) << made.err;
    }
    std::ifstream first(dir.file("320x240.ts"), std::ios::binary);
    std::ifstream second(dir.file("160x120.ts"), std::ios::binary);
    std::ofstream joined(dir.file("joined.ts"), std::ios::binary);
    joined << first.rdbuf() << second.rdbuf();
    joined.close();

    const ChildRun run =
        analyze({dir.file("joined.ts"), "--contrast", "--line", "0,0.5,1,0.5", "--csv", dir.file("counts.csv")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("counting stopped: the picture size changed after the reference; restart with an empty "
                           "view"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("counts: IN 0 OUT 0"), std::string::npos) << run.out;
    EXPECT_TRUE(std::ifstream(dir.file("counts.csv")).good());
}

#endif
