// Tests of the discovery thread against a WS-Discovery responder, each inside
// private network namespaces made for the test (multicast never leaves them).
#include "onvif/discovery/onvif_probe.h"

#include "tests/base/kit_log_capture.h"
#include "tests/common/netns.h"
#include "tests/onvif/probe_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <net/if.h>

namespace {

using vxtest::has_matches;
using vxtest::ProbeRecorder;
using vxtest::ProbeSeen;
using vxtest::responder_epr;

constexpr int kInterval = 30; // long enough that only the first cycle and requested ones run

// Stops discovery and drops the callbacks however a test ends.
struct DiscoveryRun {
    ~DiscoveryRun()
    {
        stop_probe();
        set_probe_cb(nullptr, nullptr);
        set_monitor_cb("", 0, nullptr, nullptr);
    }
};

// Runs a responder in one namespace and discovery on this thread in another
// (or the same); everything is undone however the test ends.
class DiscoveryInNetns : public testing::Test {
protected:
    void begin(const std::string& responder_ns, const std::vector<std::string>& responder_args,
        const std::string& client_ns, const char* ip)
    {
        ASSERT_TRUE(vxtest::start_responder(&responder, responder_ns, responder_args));
        inside = std::make_unique<vxtest::ThreadInNetns>(client_ns);
        ASSERT_TRUE(inside->ok());
        set_probe_cb(ProbeRecorder::callback, &probes);
        ASSERT_EQ(start_probe(ip, kInterval), 0);
    }

    void TearDown() override
    {
        run.reset();
        inside.reset();
        responder.stop();
    }

    vxtest::NetnsProcess responder;
    std::unique_ptr<vxtest::ThreadInNetns> inside;
    std::unique_ptr<DiscoveryRun> run = std::make_unique<DiscoveryRun>();
    ProbeRecorder probes;
};

// One namespace with loopback only; discovery runs on the given address 127.0.0.1.
class ProbeOnLoopback : public DiscoveryInNetns {
protected:
    void start(const std::vector<std::string>& responder_args = {})
    {
        ASSERT_TRUE(netns.create()) << "cannot build the test namespace";
        std::vector<std::string> args = {"--ipv4", "127.0.0.1", "--devices", "3"};
        args.insert(args.end(), responder_args.begin(), responder_args.end());
        begin(netns.name(), args, netns.name(), "127.0.0.1");
    }

    vxtest::LoopbackNetns netns;
};

TEST_F(ProbeOnLoopback, ProbeFindsThreeDevicesWithAddressesAndScopes)
{
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(probes.wait_until([](const auto& r) { return has_matches(r, 3, "127.0.0.1"); }));
    for (const ProbeSeen& seen : probes.snapshot()) {
        ASSERT_EQ(seen.event, ONVIF_PROBE_MATCH);
        int k = seen.epr.back() - '0';
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 3);
        EXPECT_EQ(seen.type, ODT_NVT);
        EXPECT_EQ(seen.port, 8000 + k);
        EXPECT_EQ(seen.path, "/onvif/device_service");
        ASSERT_EQ(seen.scopes.size(), 3u);
        EXPECT_EQ(seen.scopes[1], "onvif://www.onvif.org/name/Cam" + std::to_string(k));
        EXPECT_EQ(seen.scopes[2], "onvif://www.onvif.org/location/Lab" + std::to_string(k));
    }
}

TEST_F(ProbeOnLoopback, HelloAndByeReachTheMonitor)
{
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(probes.wait_until([](const auto& r) { return has_matches(r, 3, "127.0.0.1"); }));

    ProbeRecorder monitor;
    set_monitor_cb(responder_epr(2).c_str(), ONVIF_PROBE_HELLO, ProbeRecorder::callback, &monitor);
    ASSERT_TRUE(responder.write_line("hello 1"));
    ASSERT_TRUE(responder.write_line("hello 2"));
    ASSERT_TRUE(monitor.wait_until([](const auto& r) { return !r.empty(); }));
    ASSERT_TRUE(probes.wait_until([](const auto& r) {
        int hellos = 0;
        for (const auto& s : r)
            hellos += s.event == ONVIF_PROBE_HELLO;
        return hellos == 2;
    }));
    auto hello = monitor.snapshot();
    ASSERT_EQ(hello.size(), 1u); // device 1's Hello is not watched
    EXPECT_EQ(hello[0].epr, responder_epr(2));
    EXPECT_EQ(hello[0].host, "127.0.0.1");
    EXPECT_EQ(hello[0].port, 8002);

    ProbeRecorder bye_monitor;
    set_monitor_cb(responder_epr(2).c_str(), ONVIF_PROBE_BYE, ProbeRecorder::callback, &bye_monitor);
    ASSERT_TRUE(responder.write_line("bye 2"));
    ASSERT_TRUE(bye_monitor.wait_until([](const auto& r) { return !r.empty(); }));
    auto bye = bye_monitor.snapshot();
    EXPECT_EQ(bye[0].event, ONVIF_PROBE_BYE);
    EXPECT_EQ(bye[0].epr, responder_epr(2));
    EXPECT_EQ(bye[0].host, "");
    EXPECT_EQ(monitor.snapshot().size(), 1u);
}

TEST_F(ProbeOnLoopback, HelloFloodIsBoundedWithOneWarning)
{
    VX_SKIP_WITHOUT_NETNS();
    vxtest::KitLogCapture log(LL_WARN);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(probes.wait_until([](const auto& r) { return has_matches(r, 3, "127.0.0.1"); }));
    const int flood = ONVIF_PROBE_DEVICES_MAX + 500;
    ASSERT_TRUE(responder.write_line("flood " + std::to_string(flood)));
    ASSERT_TRUE(responder.wait_for("sent flood", 30000));
    auto distinct = [](const std::vector<vxtest::ProbeSeen>& r) {
        std::set<std::string> eprs;
        for (const auto& s : r)
            eprs.insert(s.epr);
        return eprs.size();
    };
    // Every place is taken, and no device beyond them is handed on.
    ASSERT_TRUE(probes.wait_until(
        [&](const auto& r) { return distinct(r) == static_cast<size_t>(ONVIF_PROBE_DEVICES_MAX); }, 30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(distinct(probes.snapshot()), static_cast<size_t>(ONVIF_PROBE_DEVICES_MAX));
    std::string text = log.text();
    size_t first = text.find("further new devices are dropped");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("further new devices are dropped", first + 1), std::string::npos);
}

TEST_F(ProbeOnLoopback, GarbageIsIgnored)
{
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_NO_FATAL_FAILURE(start({"--garbage"}));
    ASSERT_TRUE(probes.wait_until([](const auto& r) { return has_matches(r, 3, "127.0.0.1"); }));
    ASSERT_TRUE(responder.write_line("garbage"));
    ASSERT_TRUE(responder.wait_for("sent garbage"));
    ASSERT_TRUE(responder.write_line("hello 3"));
    ASSERT_TRUE(probes.wait_until([](const auto& r) {
        for (const auto& s : r) {
            if (s.event == ONVIF_PROBE_HELLO)
                return true;
        }
        return false;
    }));
    // Only the simulated devices were reported: every malformed message names
    // another endpoint and was dropped.
    for (const ProbeSeen& seen : probes.snapshot()) {
        EXPECT_EQ(seen.epr.rfind("urn:uuid:5f5a0000-", 0), 0u) << seen.epr;
        EXPECT_EQ(seen.host, "127.0.0.1");
    }
}

TEST_F(ProbeOnLoopback, RequestedCycleProbesAgainAndStopIsPrompt)
{
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_NO_FATAL_FAILURE(start());
    // Each cycle sends both Probe messages.
    ASSERT_TRUE(vxtest::wait_probes(&responder, "ipv4", 2));
    ASSERT_TRUE(probes.wait_until([](const auto& r) { return has_matches(r, 3, "127.0.0.1"); }));
    // A second start while running changes nothing but the interval.
    EXPECT_EQ(start_probe("127.0.0.1", 0), 0);
    send_probe_req();
    ASSERT_TRUE(vxtest::wait_probes(&responder, "ipv4", 2));

    // Prompt: it does not sit out the 30 s interval (the bound only tells the two apart).
    auto begin = std::chrono::steady_clock::now();
    stop_probe();
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(took, std::chrono::seconds(15));
    stop_probe(); // nothing left to stop
    send_probe_req(); // ignored while stopped
}

TEST_F(ProbeOnLoopback, ANewIntervalTakesEffectOnTheRunningThread)
{
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(vxtest::wait_probes(&responder, "ipv4", 2));
    // With the interval cut to one second, further cycles come without asking.
    set_probe_interval(1);
    ASSERT_TRUE(vxtest::wait_probes(&responder, "ipv4", 4));
}

// Two namespaces joined by a veth pair; discovery walks the interfaces itself.
class ProbeOverVeth : public DiscoveryInNetns {
protected:
    void start(const char* ip)
    {
        ASSERT_TRUE(netns.create()) << "cannot build the test namespaces";
        begin(netns.responder(),
            {"--ipv4", vxtest::VethNetns::RESPONDER_IPV4, "--ipv6-if", vxtest::VethNetns::RESPONDER_IF,
                "--ipv6-xaddr", "fe80::1", "--devices", "3"},
            netns.client(), ip);
        ifindex = if_nametoindex(vxtest::VethNetns::CLIENT_IF);
        ASSERT_NE(ifindex, 0u);
    }

    vxtest::VethNetns netns;
    unsigned ifindex = 0;
};

TEST_F(ProbeOverVeth, BothFamiliesFindTheDevicesAndLinkLocalAddressesGetTheirZone)
{
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_NO_FATAL_FAILURE(start(nullptr));
    const std::string zoned = "fe80::1%" + std::to_string(ifindex);
    ASSERT_TRUE(probes.wait_until([&](const auto& r) {
        return has_matches(r, 3, vxtest::VethNetns::RESPONDER_IPV4) && has_matches(r, 3, zoned);
    }));

    // Announcements to both groups are heard, the IPv6 one with the zone too.
    ProbeRecorder monitor;
    set_monitor_cb(responder_epr(1).c_str(), ONVIF_PROBE_HELLO, ProbeRecorder::callback, &monitor);
    ASSERT_TRUE(responder.write_line("hello 1"));
    ASSERT_TRUE(monitor.wait_until([&](const auto& r) {
        bool v4 = false, v6 = false;
        for (const auto& s : r) {
            v4 = v4 || s.host == vxtest::VethNetns::RESPONDER_IPV4;
            v6 = v6 || s.host == zoned;
        }
        return v4 && v6;
    }));
}

TEST_F(ProbeOverVeth, AGivenInterfaceAddressProbesOnlyThere)
{
    VX_SKIP_WITHOUT_NETNS();
    ASSERT_NO_FATAL_FAILURE(start(vxtest::VethNetns::CLIENT_IPV4));
    ASSERT_TRUE(probes.wait_until([](const auto& r) {
        return has_matches(r, 3, vxtest::VethNetns::RESPONDER_IPV4);
    }));
    send_probe_req();
    // The responder reports every Probe in arrival order: two cycles over IPv4
    // and, with no IPv6 socket opened, none over IPv6.
    int ipv4 = 0;
    std::string line;
    while (ipv4 < 4 && responder.read_line(&line, 10000)) {
        EXPECT_NE(line, "probe ipv6");
        ipv4 += line == "probe ipv4";
    }
    EXPECT_EQ(ipv4, 4);
    for (const ProbeSeen& seen : probes.snapshot())
        EXPECT_EQ(seen.host, vxtest::VethNetns::RESPONDER_IPV4);
}

} // namespace
