// Shared pieces of the discovery tests that run in private network namespaces:
// the responder peer, a thread-safe record of callbacks, and device names.
#pragma once

#include "onvif/discovery/onvif_probe_cb.h"
#include "tests/common/netns.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vxtest {

// Endpoint reference the responder gives device k (1-based).
std::string responder_epr(int k);

// Starts tests/peers/wsd_responder.py in netns with args; true once it listens.
bool start_responder(NetnsProcess* peer, const std::string& netns, const std::vector<std::string>& args);

// Waits until the responder has answered count more Probe messages of family
// ("ipv4" or "ipv6"), reading its output lines.
bool wait_probes(NetnsProcess* peer, const std::string& family, int count);

// One callback as seen by a test.
struct ProbeSeen {
    std::string epr;
    int event;
    int type;
    std::string host;
    int port;
    std::string path;
    std::vector<std::string> scopes;
};

// Collects callbacks from the discovery thread.
class ProbeRecorder {
public:
    static void callback(DEVICE_BINFO* info, int event, void* user);

    // Waits (at most wait_ms) until done(records) holds; true when it did.
    bool wait_until(const std::function<bool(const std::vector<ProbeSeen>&)>& done, int wait_ms = 10000);
    std::vector<ProbeSeen> snapshot();

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<ProbeSeen> seen_;
};

// True when records hold a ProbeMatch of each of devices 1 to n whose host is host.
bool has_matches(const std::vector<ProbeSeen>& records, int n, const std::string& host);

} // namespace vxtest
