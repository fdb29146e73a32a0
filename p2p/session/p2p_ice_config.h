// The ICE configuration of remote agent sessions: what the operator set (servers,
// loopback only, IPv4 preference) turned into the WebRTC facade's configuration.
#pragma once

#include "p2p/rtc/rtc_peer.h"
#include "p2p/session/p2p_rtc_peer.h"

#include <string>
#include <vector>

struct P2PIceSettings {
    std::vector<std::string> stunServers; // "host:port" each
    std::string turnServer;               // "host:port", empty for none
    std::string turnUser;
    std::string turnPassword;
    bool loopbackOnly = false;
    bool preferIpv4 = false;
};

// Reads the settings and the TURN password from the password vault. Runs on the
// thread that owns the vault (the user interface's); sessions get the result.
P2PIceSettings p2pIceSettingsFromApp();

// The facade's configuration: "stun:host:port" per STUN server, then the TURN
// server with its credentials. An entry that is no "host:port" (port 1..65535,
// "[v6]:port" for IPv6) is left out and named in *rejected; each gets one WARN line.
RtcPeerConfig p2pIceConfiguration(const P2PIceSettings& settings, std::vector<std::string>* rejected = nullptr);

// "host:port" checked and brought to the form ICE server URIs take; empty when bad.
std::string p2pIceHostPort(const std::string& text);

// A session's configuration from the settings: the signalling server (empty: the
// session stays "Idle") and the ICE configuration. Same thread rule as above.
P2PSessionConfig p2pSessionConfigFromApp();
