// vx-p2p read: reads a camera of the agent through the tunnel the way the
// application does, and prints what vx-onvif read prints.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// --device UUID [--user U --password W] [--auth wsse|digest|auto] [--media 1|2|auto]
// [--timeout MS]. Exit status: 0 read, 1 the camera's error ("error: ..."), 2 bad
// options.
int p2pReadCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
