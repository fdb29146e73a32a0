// Tests of `vx-onvif discover`, run inside private network namespaces against
// the WS-Discovery responder.
#include "tests/common/netns.h"
#include "tests/onvif/probe_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <net/if.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the discover command beside a simulated responder and checks its tab-separated lines and
// exit status. Each test creates a namespace first, then starts a responder if it needs answers,
// and only then runs the tool, since both processes are placed in that namespace. The run_tool
// helper collects the output lines, and split breaks a line into fields and the address field into
// single addresses. The tests cover devices seen over IPv4 and IPv6, the choice of interface, and
// refused arguments.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    // An empty part between two separators is kept, but one after a final separator is not:
    // "a\t\tb" gives three parts and "a\t" gives one.
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Runs the tool in netns and returns its output lines; status gets the exit status.
std::vector<std::string> run_tool(const std::string& netns, const std::vector<std::string>& args, int* status)
{
    vxtest::NetnsProcess tool;
    std::vector<std::string> argv = {VX_ONVIF_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> lines;
    if (!tool.start(netns, argv)) {
        *status = -1;
        return lines;
    }
    std::string line;
    // The output is read to its end before the exit status is collected, so lines are complete
    // when the status is known.
    while (tool.read_line(&line, 30000))
        lines.push_back(line);
    *status = tool.wait_exit();
    return lines;
}

TEST(VxOnvifDiscover, ListsTheSimulatedDevicesOverBothFamilies)
{
    VX_SKIP_WITHOUT_NETNS();
    vxtest::VethNetns netns;
    ASSERT_TRUE(netns.create());
    vxtest::NetnsProcess responder;
    ASSERT_TRUE(vxtest::start_responder(&responder, netns.responder(),
        {"--ipv4", vxtest::VethNetns::RESPONDER_IPV4, "--ipv6-if", vxtest::VethNetns::RESPONDER_IF,
            "--ipv6-xaddr", "fe80::1", "--devices", "3"}));
    unsigned ifindex = 0;
    {
        // Interface indexes belong to a namespace, so the lookup has to run inside the client's.
        // An index of 0 means that no such interface was found.
        vxtest::ThreadInNetns inside(netns.client());
        ASSERT_TRUE(inside.ok());
        ifindex = if_nametoindex(vxtest::VethNetns::CLIENT_IF);
    }
    ASSERT_NE(ifindex, 0u);

    int status = -1;
    auto lines = run_tool(netns.client(), {"discover", "--seconds", "2"}, &status);
    EXPECT_EQ(status, 0);
    // Three devices reachable over two families still make three lines: both addresses of a device
    // share one line.
    ASSERT_EQ(lines.size(), 3u);
    for (int k = 1; k <= 3; k++) {
        SCOPED_TRACE(k);
        auto fields = split(lines[size_t(k - 1)], '\t');
        ASSERT_EQ(fields.size(), 4u) << lines[size_t(k - 1)];
        EXPECT_EQ(fields[0], vxtest::responder_epr(k));
        std::string port = std::to_string(8000 + k);
        auto addresses = split(fields[1], ' ');
        std::string v4 = "http://192.0.2.1:" + port + "/onvif/device_service";
        std::string v6 = "http://[fe80::1%25" + std::to_string(ifindex) + "]:" + port + "/onvif/device_service";
        EXPECT_NE(std::find(addresses.begin(), addresses.end(), v4), addresses.end()) << fields[1];
        EXPECT_NE(std::find(addresses.begin(), addresses.end(), v6), addresses.end()) << fields[1];
        EXPECT_EQ(fields[2], "NetworkVideoTransmitter");
        EXPECT_EQ(fields[3], "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/Cam"
                + std::to_string(k) + " onvif://www.onvif.org/location/Lab" + std::to_string(k));
    }
}

TEST(VxOnvifDiscover, ProbesOnlyTheGivenInterfaceAddress)
{
    VX_SKIP_WITHOUT_NETNS();
    vxtest::LoopbackNetns netns;
    ASSERT_TRUE(netns.create());
    vxtest::NetnsProcess responder;
    ASSERT_TRUE(vxtest::start_responder(&responder, netns.name(), {"--ipv4", "127.0.0.1", "--devices", "2"}));

    int status = -1;
    // Discovery opens no socket on loopback unless told to.
    auto lines = run_tool(netns.name(), {"discover", "--seconds", "1"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(lines.empty());

    lines = run_tool(netns.name(), {"discover", "--seconds", "1", "--interface", "127.0.0.1"}, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[0].rfind(vxtest::responder_epr(1) + "\thttp://127.0.0.1:8001/onvif/device_service\t", 0), 0u)
        << lines[0];
}

TEST(VxOnvifDiscover, RefusesBadArguments)
{
    VX_SKIP_WITHOUT_NETNS();
    vxtest::LoopbackNetns netns;
    ASSERT_TRUE(netns.create());
    const std::vector<std::string> cases[] = {
        {"discover", "--seconds", "0"},
        {"discover", "--seconds", "x"},
        {"discover", "--interface", "fe80::1"},
        {"discover", "--bogus"},
        {"no-such-command"},
        {},
    };
    for (const auto& args : cases) {
        // Calling back() on an empty vector is undefined, so the row without arguments gets a
        // label of its own.
        SCOPED_TRACE(args.empty() ? "(none)" : args.back());
        int status = -1;
        auto lines = run_tool(netns.name(), args, &status);
        EXPECT_EQ(status, 2);
        EXPECT_TRUE(lines.empty());
    }
}

} // namespace
