// vx-p2p soap: one SOAP request to a camera of the agent, as the transport sends it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// --device UUID --path P --action URI --body-file F [--timeout MS]: prints "status:
// <n>" and the reply body. Exit status: 0 a reply came, 1 none or one that does not
// fit the transport's 131072 bytes ("error: ..."), 2 bad options.
int p2pSoapCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
