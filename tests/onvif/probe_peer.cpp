// Shared pieces of the discovery tests: responder peer and callback record.
#include "tests/onvif/probe_peer.h"

#include "tests/common/test_util.h"

#include <chrono>
#include <cstdio>

namespace vxtest {

// Gives the discovery tests their peer and their record of results. A test starts the responder
// script in a network namespace, follows its output lines to learn when it listens and answers,
// and reads the callbacks from a ProbeRecorder. The callback and the waiting test may run on
// different threads, so the record is reached only under its mutex, and each new entry wakes the
// waiters.
std::string responder_epr(int k)
{
    char text[64];
    snprintf(text, sizeof(text), "urn:uuid:5f5a0000-0000-4000-8000-%012d", k);
    return text;
}

bool start_responder(NetnsProcess* peer, const std::string& netns, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", "-u", source_dir() + "/tests/peers/wsd_responder.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return peer->start(netns, argv) && peer->wait_for("ready");
}

bool wait_probes(NetnsProcess* peer, const std::string& family, int count)
{
    // Only lines for the wanted family count; others are read and dropped. The 10 second limit
    // applies to each line, not to the whole wait.
    for (int n = 0; n < count;) {
        std::string line;
        if (!peer->read_line(&line, 10000))
            return false;
        if (line == "probe " + family)
            n++;
    }
    return true;
}

void ProbeRecorder::callback(DEVICE_BINFO* info, int event, void* user)
{
    auto* self = static_cast<ProbeRecorder*>(user);
    // The entry is built before the lock is taken, which keeps the locked part down to the append.
    ProbeSeen seen{info->EndpointReference, event, info->deviceType, info->XAddr.host, info->XAddr.port,
        info->XAddr.path, {}};
    for (int i = 0; i < info->ScopeCount; i++)
        seen.scopes.push_back(info->Scopes[i].ScopeItem);
    std::lock_guard<std::mutex> guard(self->mutex_);
    self->seen_.push_back(std::move(seen));
    self->cond_.notify_all();
}

bool ProbeRecorder::wait_until(const std::function<bool(const std::vector<ProbeSeen>&)>& done, int wait_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate runs with mutex_ held, so done must not call snapshot() on the same recorder:
    // std::mutex is not recursive.
    return cond_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return done(seen_); });
}

std::vector<ProbeSeen> ProbeRecorder::snapshot()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return seen_;
}

bool has_matches(const std::vector<ProbeSeen>& records, int n, const std::string& host)
{
    for (int k = 1; k <= n; k++) {
        bool found = false;
        for (const auto& r : records)
            found = found || (r.event == ONVIF_PROBE_MATCH && r.epr == responder_epr(k) && r.host == host);
        if (!found)
            return false;
    }
    return true;
}

} // namespace vxtest
