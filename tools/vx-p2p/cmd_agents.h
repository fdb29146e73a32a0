// vx-p2p agents: the configured remote agents as the remote devices dialog shows
// them, one line each.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Loads the list (the application's "p2p_clients.json", or --config FILE) with its
// codes from the vault or the file, as the window does, starts every enabled agent
// and prints, once each has connected or been refused, or after --seconds (10)
// of connecting, "agent<TAB>id<TAB>enabled|disabled<TAB>state<TAB>latency<TAB>
// traffic" per entry in id order. The signalling server is the settings' unless
// --signal URL is given. Exit status: 0 listed, 1 a list that could not be read
// ("error: <file> could not be read; kept as <name>"), 2 bad options.
int p2pAgentsCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
