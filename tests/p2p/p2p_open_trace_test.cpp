// The steps of remote stream opens: each step once per open, a new open per tile
// request (or per request sent without one), steps of an address never asked for
// ignored, the times in order, one debug line per step, and the oldest open
// forgotten past the bound.
#include "p2p/stream/p2p_open_trace.h"

#include "base/sys_log.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using Step = P2POpenStep;

// Opens are kept per address across tests, with no reset in between, so each test takes its own
// range of numbers: 1 to 3, from 1000, from 5000 and from 6000.
std::string address(int n)
{
    return "rtsp://p2p://trace-cam-" + std::to_string(n) + "/Profile_1";
}

// Lists the steps in the order of the enum, not in the order they were marked; a time of 0 counts
// as not reached. Expected lists must therefore follow the enum's order.
std::vector<Step> reached(const P2POpenTrace& trace)
{
    std::vector<Step> steps;
    for (int i = 0; i < static_cast<int>(Step::Count); ++i)
        if (trace.at(static_cast<Step>(i)) != 0)
            steps.push_back(static_cast<Step>(i));
    return steps;
}

TEST(P2POpenTrace, EachStepOncePerOpenAndANewOpenPerRequest)
{
    struct Case {
        const char* name;
        std::vector<Step> marks;
        std::vector<Step> reached;
    };
    // In the retry row the second RequestSent finds that step already marked, so a new open
    // begins: FirstUnit is gone, and Requested is set along with RequestSent though only the
    // latter was marked.
    const Case cases[] = {
        {"a tile's open, every step", {Step::Requested, Step::RequestSent, Step::ChannelOpen, Step::Config,
             Step::FirstUnit, Step::FirstDecode, Step::FirstPaint},
            {Step::Requested, Step::RequestSent, Step::ChannelOpen, Step::Config, Step::FirstUnit,
                Step::FirstDecode, Step::FirstPaint}},
        {"steps of an address never asked for", {Step::ChannelOpen, Step::Config, Step::FirstUnit}, {}},
        {"an open without a tile starts at its request", {Step::RequestSent, Step::Config},
            {Step::Requested, Step::RequestSent, Step::Config}},
        {"a second request starts a new open", {Step::Requested, Step::RequestSent, Step::Config, Step::Requested},
            {Step::Requested}},
        {"a request sent again (a retry without a tile) starts anew",
            {Step::Requested, Step::RequestSent, Step::FirstUnit, Step::RequestSent}, {Step::Requested, Step::RequestSent}},
        {"out of range", {Step::Count}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh address per row, 1000 to 1005, keeps one row's open from leaking into the next.
        const std::string a = address(1000 + n++);
        for (Step s : c.marks)
            p2p_open_trace_mark(a, s);
        const P2POpenTrace trace = p2p_open_trace_last(a);
        // Holds for rows without steps too: asking for an unknown address still gives a trace
        // carrying that address, with all its times 0.
        EXPECT_EQ(trace.address, a);
        EXPECT_EQ(reached(trace), c.reached);
    }
}

TEST(P2POpenTrace, TimesAreInOrderAndALaterMarkOfAStepIsIgnored)
{
    const std::string a = address(1);
    // Read from the trace's own clock before the first mark, as the lower bound. The comparisons
    // allow equality because two marks can fall in the same microsecond.
    const int64_t before = p2p_open_trace_now_us();
    p2p_open_trace_mark(a, Step::Requested);
    p2p_open_trace_mark(a, Step::RequestSent);
    p2p_open_trace_mark(a, Step::ChannelOpen);
    const int64_t open = p2p_open_trace_last(a).at(Step::ChannelOpen);
    // The same step again: the first time stays.
    p2p_open_trace_mark(a, Step::ChannelOpen);
    const P2POpenTrace trace = p2p_open_trace_last(a);
    EXPECT_LE(before, trace.at(Step::Requested));
    EXPECT_LE(trace.at(Step::Requested), trace.at(Step::RequestSent));
    EXPECT_LE(trace.at(Step::RequestSent), trace.at(Step::ChannelOpen));
    EXPECT_LE(trace.at(Step::ChannelOpen), p2p_open_trace_now_us());
    EXPECT_EQ(trace.at(Step::ChannelOpen), open);
    // Another address's open is its own.
    EXPECT_TRUE(reached(p2p_open_trace_last(address(2))).empty());
}

TEST(P2POpenTrace, EachStepIsOneDebugLine)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("trace.log");
    ASSERT_EQ(0, log_init(path.c_str()));
    // The level is put back after the marks, so that later tests do not run at debug level.
    const int level = log_get_level();
    log_set_level(LL_DEBUG);
    const std::string a = address(3);
    // Five marks but four lines: the repeated Config must log nothing.
    for (Step s : {Step::Requested, Step::RequestSent, Step::Config, Step::Config, Step::FirstUnit})
        p2p_open_trace_mark(a, s);
    log_set_level(level);
    log_close();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("[P2P-OPEN]") != std::string::npos && line.find(a) != std::string::npos)
            lines.push_back(line);
    // Must stop the test on a mismatch, since the loop below indexes the four names by line
    // number.
    ASSERT_EQ(lines.size(), 4u);
    const char* names[] = {"requested +", "request-sent +", "config +", "first-unit +"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(names[i]), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("[DEBUG]"), std::string::npos) << lines[i];
    }
}

TEST(P2POpenTrace, TheOldestOpenIsForgottenPastTheBound)
{
    // The bound is 64 addresses: 65 opens later the first one is gone.
    const std::string first = address(5000);
    p2p_open_trace_mark(first, Step::Requested);
    // Addresses 5000 to 5063 now fill all 64 places, whatever earlier tests left, as those opens
    // are older and go first.
    for (int i = 1; i <= 63; ++i)
        p2p_open_trace_mark(address(5000 + i), Step::Requested);
    EXPECT_FALSE(reached(p2p_open_trace_last(first)).empty());
    // The 65th address pushes out 5000, although it was just looked up: reading a trace does not
    // renew its place.
    p2p_open_trace_mark(address(6000), Step::Requested);
    EXPECT_TRUE(reached(p2p_open_trace_last(first)).empty());
    // A request again of an address already held moves it last instead of adding one.
    const std::string kept = address(5001);
    // 5001 is the oldest held at this point. Its new request puts it behind 6000, so 6001 pushes
    // out 5002 instead.
    p2p_open_trace_mark(kept, Step::Requested);
    p2p_open_trace_mark(address(6001), Step::Requested);
    EXPECT_FALSE(reached(p2p_open_trace_last(kept)).empty());
    EXPECT_TRUE(reached(p2p_open_trace_last(address(5002))).empty());
}

} // namespace
