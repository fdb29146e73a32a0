// Counting end to end on generated footage whose truth is known: walkers crossing a
// line and passing through a zone, counted by vx-analyze in contrast mode from the file
// and over RTSP, and from the truth boxes with frames dropped and edges jittered
// through the tracker. A 5:4 picture (whose fitted rows are padded in their lines)
// counts as a 16:9 one does.
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef VX_ANALYZE_TOOL

using vxtest::ChildRun;
using vxtest::run_child;

namespace {

struct Footage {
    std::string video;
    std::string line;      // --line argument of the truth's line
    std::string zone;      // --zone argument of the truth's zone
    std::string lineCounts; // "counts: IN a OUT b"
    std::string zoneCounts; // "counts: ENTRY a EXIT b " (the number inside follows)
    int walkers = 0;
    int fps = 0;
};

std::string joinFour(const QJsonArray& values)
{
    std::string out;
    for (const QJsonValue& v : values)
        out += (out.empty() ? "" : ",") + QString::number(v.toDouble(), 'g', 10).toStdString();
    return out;
}

// Makes footage of the given size with its truth; fails the test when it cannot.
bool makeFootage(const std::string& folder, const std::string& size, Footage& footage)
{
    footage.video = folder + "/walkers-" + size + ".mp4";
    const ChildRun made = run_child({"/usr/bin/python3", vxtest::source_dir() + "/tests/peers/footage/make_footage.py",
                                     footage.video, "--size", size, "--seconds", "7", "--drop", "0.1", "--jitter", "0.02",
                                     "--seed", "3"},
                                    180000);
    EXPECT_EQ(made.status, 0) << made.err;
    QFile file(QString::fromStdString(footage.video + ".truth.json"));
    if (made.status != 0 || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject truth = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject line = truth["lines"].toObject()["centre"].toObject();
    const QJsonObject zone = truth["zones"].toObject()["right"].toObject();
    footage.line = joinFour(line["line"].toArray());
    footage.zone = joinFour(zone["zone"].toArray());
    footage.lineCounts = "counts: IN " + std::to_string(line["in"].toInt()) + " OUT " +
                         std::to_string(line["out"].toInt());
    footage.zoneCounts = "counts: ENTRY " + std::to_string(zone["entry"].toInt()) + " EXIT " +
                         std::to_string(zone["exit"].toInt()) + " ";
    footage.walkers = truth["walkers"].toInt();
    footage.fps = truth["fps"].toInt();
    // The footage must hold something to count, in both directions.
    EXPECT_GT(line["in"].toInt(), 0);
    EXPECT_GT(line["out"].toInt(), 0);
    EXPECT_GT(zone["exit"].toInt(), 0);
    return footage.walkers > 0;
}

std::string countsLine(const std::string& out)
{
    std::istringstream in(out);
    std::string line;
    std::string counts;
    while (std::getline(in, line)) {
        if (line.rfind("counts: ", 0) == 0)
            counts = line;
    }
    return counts;
}

class FootageCounting : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<vxtest::TempDir>();
        wide_ = std::make_unique<Footage>();
        square_ = std::make_unique<Footage>();
        ready_ = makeFootage(folder_->path(), "640x360", *wide_) && makeFootage(folder_->path(), "400x320", *square_);
    }
    static void TearDownTestSuite()
    {
        wide_.reset();
        square_.reset();
        folder_.reset();
    }
    void SetUp() override { ASSERT_TRUE(ready_) << "the footage could not be made"; }

    static ChildRun analyze(std::vector<std::string> args)
    {
        args.insert(args.begin(), VX_ANALYZE_TOOL);
        return run_child(args, 120000);
    }

    static std::unique_ptr<vxtest::TempDir> folder_;
    static std::unique_ptr<Footage> wide_;
    static std::unique_ptr<Footage> square_;
    static bool ready_;
};

std::unique_ptr<vxtest::TempDir> FootageCounting::folder_;
std::unique_ptr<Footage> FootageCounting::wide_;
std::unique_ptr<Footage> FootageCounting::square_;
bool FootageCounting::ready_ = false;

TEST_F(FootageCounting, ContrastFromTheFile)
{
    struct Case {
        const char* name;
        const Footage* footage;
        bool zone;
    };
    const std::vector<Case> cases = {
        {"16:9 line", wide_.get(), false},
        {"16:9 zone", wide_.get(), true},
        {"5:4 line", square_.get(), false},
        {"5:4 zone", square_.get(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = analyze({c.footage->video, c.zone ? "--zone" : "--line",
                                      c.zone ? c.footage->zone : c.footage->line, "--contrast"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("contrast: fit 320x240\n", 0), 0U) << run.out;
        const std::string counts = countsLine(run.out);
        if (c.zone)
            EXPECT_EQ(counts, c.footage->zoneCounts + "INSIDE 0") << run.out;
        else
            EXPECT_EQ(counts, c.footage->lineCounts) << run.out;
    }
}

// The truth does not depend on the picture's shape, and neither do the counts.
TEST_F(FootageCounting, FiveByFourCountsAsSixteenByNine)
{
    EXPECT_EQ(wide_->lineCounts, square_->lineCounts);
    EXPECT_EQ(wide_->zoneCounts, square_->zoneCounts);
    for (const bool zone : {false, true}) {
        SCOPED_TRACE(zone ? "zone" : "line");
        const ChildRun wide =
            analyze({wide_->video, zone ? "--zone" : "--line", zone ? wide_->zone : wide_->line, "--contrast"});
        const ChildRun square =
            analyze({square_->video, zone ? "--zone" : "--line", zone ? square_->zone : square_->line, "--contrast"});
        ASSERT_EQ(wide.status, 0) << wide.err;
        ASSERT_EQ(square.status, 0) << square.err;
        EXPECT_EQ(countsLine(square.out), countsLine(wide.out));
        EXPECT_FALSE(countsLine(wide.out).empty());
    }
}

// The truth boxes with a tenth of them dropped and their edges moved by up to 2 %:
// exact counts, and every walker keeps one track id from its first box to its last.
TEST_F(FootageCounting, DroppedAndJitteredBoxesThroughTheTracker)
{
    for (const bool zone : {false, true}) {
        SCOPED_TRACE(zone ? "zone" : "line");
        const ChildRun run = analyze({"-", "--detections", wide_->video + ".noisy.detections", "--fps",
                                      std::to_string(wide_->fps), zone ? "--zone" : "--line",
                                      zone ? wide_->zone : wide_->line, "--print", "tracks,crossings"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::set<std::string> ids;
        std::istringstream in(run.out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("track\t", 0) != 0)
                continue;
            std::istringstream fields(line);
            std::string kind, ms, id;
            std::getline(fields, kind, '\t');
            std::getline(fields, ms, '\t');
            std::getline(fields, id, '\t');
            ids.insert(id);
        }
        EXPECT_EQ(ids.size(), static_cast<size_t>(wide_->walkers));
        const std::string counts = countsLine(run.out);
        if (zone)
            EXPECT_EQ(counts, wide_->zoneCounts + "INSIDE 0");
        else
            EXPECT_EQ(counts, wide_->lineCounts);
    }
    // The noisy file really lacks boxes the clean one has.
    const std::string clean = vxtest::read_file(wide_->video + ".detections");
    const std::string noisy = vxtest::read_file(wide_->video + ".noisy.detections");
    EXPECT_LT(std::count(noisy.begin(), noisy.end(), '\t'), std::count(clean.begin(), clean.end(), '\t'));
}

// Over RTSP through the player's counting tap, paced: every frame the rate allows is
// analysed at the stream's times, so a loaded machine analyses the frames an idle one
// does (a tile's newest frame at the clock's times skips more of the walk the busier
// the machine is). Every session starts at the footage's first frame (the empty
// reference), so the second session counts as the first.
TEST_F(FootageCounting, ContrastThroughRtsp)
{
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {"--footage", wide_->video}));
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/footage";
    // The walkers are gone after five seconds of the seven-second footage: the run ends
    // well after the last crossing and well before the footage starts again.
    for (const bool zone : {false, true}) {
        SCOPED_TRACE(zone ? "zone" : "line");
        const ChildRun run =
            analyze({url, zone ? "--zone" : "--line", zone ? wide_->zone : wide_->line, "--contrast", "--seconds", "6.2",
                     "--paced"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string counts = countsLine(run.out);
        if (zone)
            EXPECT_EQ(counts, wide_->zoneCounts + "INSIDE 0") << run.out;
        else
            EXPECT_EQ(counts, wide_->lineCounts) << run.out;
    }
}

} // namespace

#endif
