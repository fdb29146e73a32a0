// The session the camera commands of vx-p2p (devices, read, soap) run over: the
// connect options, then a session up to the agent's first device list.
#pragma once

#include "tools/vx-p2p/option_args.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class P2PRtcPeer;
struct P2PSessionConfig;

struct RemoteOptions {
    std::string signal;
    std::string id;
    bool codeStdin = false;
    bool loopback = false;
    std::vector<std::string> stun;
    int waitSeconds = 30; // for the session and the first device list
};

// Takes the connect option at args[i] (moving i past its value): 1 taken, 0 not a
// connect option, -1 a bad value (said on err).
int takeRemoteOption(const std::vector<std::string>& args, size_t& i, RemoteOptions* options, std::ostream& err);
// "" when the options are complete, else what is missing.
std::string checkRemoteOptions(const RemoteOptions& options);
// The connect options for a usage line.
extern const char* const kRemoteUsage;

// The verification code: one line of in with --code-stdin (without a trailing CR),
// else empty.
std::string readRemoteCode(const RemoteOptions& options, std::istream& in);
// A session's configuration for the options (signalling server, STUN, loopback);
// no observer.
P2PSessionConfig remoteSessionConfig(const RemoteOptions& options);

// One agent session, stopped on destruction.
class RemoteSession {
public:
    RemoteSession() = default;
    ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    // Connects (the code as one line of in with --code-stdin) and waits for the
    // agent's first device list; false with *error when that does not come.
    bool open(const RemoteOptions& options, std::istream& in, std::string* error);
    const std::shared_ptr<P2PRtcPeer>& peer() const { return peer_; }

private:
    std::shared_ptr<P2PRtcPeer> peer_;
};
