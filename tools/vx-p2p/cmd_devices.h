// vx-p2p devices: the agent's cameras and their advertised streams, one line each.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Prints "device<TAB>uuid<TAB>name<TAB>manufacturer<TAB>model<TAB>xaddr<TAB>online
// <TAB>profiles" per camera, each followed by "profile<TAB>uuid<TAB>name<TAB>token
// <TAB>uri" per advertised profile, then "devices: <n>". Exit status: 0 listed,
// 1 no session or no list ("error: ..."), 2 bad options.
int p2pDevicesCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
