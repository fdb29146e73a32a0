// `vx-onvif events` against the camera simulator over loopback: pushed and
// pulled messages, one line each with escaped control characters, the count at
// the end, and the exit statuses.
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/tool_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using vxtest::ToolRun;

// Drives the events command through subscription, delivery and release, with the simulator playing
// the camera. The tool runs on a second thread while the test waits for the request that shows it
// is ready, raises events through the simulator's control channel, and then collects the result.
// Output lines are checked first, then the simulator's request log and state, which show how the
// subscription was addressed and whether it was ended. A separate test checks the exit statuses
// for bad arguments and a wrong password.
ToolRun run_tool(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {VX_ONVIF_TOOL, "events"};
    all.insert(all.end(), args.begin(), args.end());
    return vxtest::run_program(all);
}

std::vector<std::string> base_args(const vxtest::CameraSim& sim)
{
    // The order matters to callers that replace a value by index: the password is element 7.
    return {"--host", "127.0.0.1", "--port", std::to_string(sim.port()), "--user", "admin", "--password", "admin"};
}

int asked(const vxtest::CameraSim& sim, const std::string& op)
{
    int n = 0;
    for (const vxtest::SimRequest& r : sim.requests())
        n += r.op == op;
    return n;
}

bool wait_until(const std::function<bool()>& done)
{
    // This waits for 3000 steps of 10 ms, about 30 seconds plus the time the checks take. The
    // condition is tested once more after the loop, so a change during the last sleep still
    // counts.
    for (int i = 0; i < 3000 && !done(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// In a raw string \t and \n stay as two characters each, so they reach the simulator as JSON
// escapes and become a real tab and newline there. The tool must escape them again, or they would
// break its line format.
const char kRaise[] = R"({"events_raise": {"topic": "tns1:Device/Trigger/DigitalInput",
    "source": [["InputToken", "in\t1\nnext"]], "data": [["LogicalState", "true"]], "op": "Changed",
    "utc": 1700000000, "count": 2}})";

} // namespace

// Each road against each way a camera names its subscriptions: by its own path
// and reference parameters, by a query in the address, or by reference
// parameters alone that must come back as marked header blocks.
TEST(VxOnvifEvents, PushAndPullPrintEveryMessage)
{
    struct Mode {
        const char* name;
        std::vector<std::string> extra;
        const char* subscribed;
        const char* ready_op; // the request after which raised messages reach the tool
        const char* address;  // the simulator's events_address mode
    };
    const Mode modes[] = {
        {"push", {"--listen", "127.0.0.1"}, "subscribed: push\n", "Subscribe", "path"},
        {"pull", {"--pull"}, "subscribed: pull\n", "PullMessages", "path"},
        {"push, address with a query", {"--listen", "127.0.0.1"}, "subscribed: push\n", "Subscribe", "query"},
        {"pull, address with a query", {"--pull"}, "subscribed: pull\n", "PullMessages", "query"},
        {"push, reference parameters", {"--listen", "127.0.0.1"}, "subscribed: push\n", "Subscribe", "header"},
        {"pull, reference parameters", {"--pull"}, "subscribed: pull\n", "PullMessages", "header"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        vxtest::CameraSim sim;
        ASSERT_TRUE(sim.start("wsse", "admin", "admin", {"--channels", "2"}));
        // The address mode is set before the tool starts, so its subscription is created under
        // that mode.
        ASSERT_TRUE(sim.control(std::string(R"({"events_address": ")") + mode.address + "\"}"));
        std::vector<std::string> args = base_args(sim);
        args.insert(args.end(), {"--seconds", "4"});
        args.insert(args.end(), mode.extra.begin(), mode.extra.end());
        // The launch policy forces a separate thread, leaving this one free to raise events while
        // the tool runs. If an assertion below leaves the test early, the future's destructor
        // waits for the tool before the simulator is destroyed.
        auto run = std::async(std::launch::async, [args] { return run_tool(args); });
        ASSERT_TRUE(wait_until([&] { return asked(sim, mode.ready_op) > 0; }));
        ASSERT_TRUE(sim.control(kRaise));
        ASSERT_TRUE(sim.control(R"({"events_motion": {"source": "VideoSource_2", "active": true}})"));
        const ToolRun result = run.get();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.rfind(mode.subscribed, 0), 0u) << result.out;
        // The time 1700000000 prints as 2023-11-14T22:13:20Z. The two tabs before LogicalState
        // enclose an empty field.
        const std::string input =
            "event\t2023-11-14T22:13:20Z\ttns1:Device/Trigger/DigitalInput\tChanged\tInputToken=in\\t1\\nnext\t\t"
            "LogicalState=true\n";
        // A count of 2 in the raised event must give two identical lines, one right after the
        // other.
        EXPECT_NE(result.out.find(input + input), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("\ttns1:RuleEngine/CellMotionDetector/Motion\tChanged\t"
                                  "VideoSourceConfigurationToken=VSC_2;Rule=MyMotionDetectorRule\t\tIsMotion=true\n"),
            std::string::npos)
            << result.out;
        // Two input events and one motion event make three.
        EXPECT_NE(result.out.find("events: 3\n"), std::string::npos) << result.out;
        EXPECT_EQ(asked(sim, "Unsubscribe"), 1);
        EXPECT_NE(sim.state().find("\"events\": []"), std::string::npos) << "the camera let the subscription go";
        for (const vxtest::SimRequest& r : sim.requests()) {
            if (r.op == "PullMessages" || r.op == "Unsubscribe") {
                // Both sides are booleans, so the query must be present in query mode and absent
                // in the other two.
                EXPECT_EQ(r.path.find("?sub=") != std::string::npos, std::string(mode.address) == "query")
                    << r.op << " posted to " << r.path;
            }
        }
    }
}

TEST(VxOnvifEvents, ExitStatuses)
{
    EXPECT_EQ(run_tool({"--port", "80"}).status, 2) << "no host";
    EXPECT_EQ(run_tool({"--host", "127.0.0.1", "--seconds", "0"}).status, 2);
    EXPECT_EQ(run_tool({"--host", "127.0.0.1", "--listen", "not-an-address"}).status, 2);
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "admin"));
    std::vector<std::string> args = base_args(sim);
    // Element 7 of base_args is the password value. Refusal by the camera ends with 1, unlike the
    // 2 given for bad arguments above.
    args[7] = "wrong";
    args.insert(args.end(), {"--seconds", "1", "--pull"});
    const ToolRun refused = run_tool(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(refused.err.empty());
}
