// vx-p2p connect: one remote agent session from a shell, each step on its own line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs "connect" with its arguments (without the command word). The code comes
// as one line of in (--code-stdin). Exit status: 0 connected and stopped cleanly,
// 1 failed (no signalling, no offer, not connected in time), 2 bad options,
// 3 the verification code was refused.
int p2pConnectCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
