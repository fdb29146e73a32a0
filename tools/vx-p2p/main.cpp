// vx-p2p: remote agent sessions and their cameras from a shell, without the window.
#include "base/kit_startup.h"
#include "p2p/control/p2p_soap.h"
#include "tools/vx-p2p/cmd_agents.h"
#include "tools/vx-p2p/cmd_connect.h"
#include "tools/vx-p2p/cmd_devices.h"
#include "tools/vx-p2p/cmd_play.h"
#include "tools/vx-p2p/cmd_read.h"
#include "tools/vx-p2p/cmd_soap.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Command = int (*)(const std::vector<std::string>&, std::istream&, std::ostream&, std::ostream&);

// Starts the process-wide parts, then looks the first argument up in a table and hands the
// remaining arguments and the standard streams to the matching function. That function's result
// becomes the exit status.
struct CommandRow {
    const char* name;
    Command run;
};

const CommandRow kCommands[] = {
    {"agents", &p2pAgentsCommand},
    {"connect", &p2pConnectCommand},
    {"devices", &p2pDevicesCommand},
    {"play", &p2pPlayCommand},
    {"read", &p2pReadCommand},
    {"soap", &p2pSoapCommand},
};

} // namespace

int main(int argc, char** argv)
{
    kit_keep_standard_descriptors();
    kit_startup();
    // RemoteSession::open makes the same call, so a read or soap run goes through it twice.
    p2p_install_remote_access();
    for (const CommandRow& row : kCommands) {
        // The argc test comes first, as argv[1] is no command name without it.
        if (argc >= 2 && std::strcmp(argv[1], row.name) == 0) {
            // "vx-p2p read --device X" passes on only "--device" and "X".
            std::vector<std::string> args(argv + 2, argv + argc);
            return row.run(args, std::cin, std::cout, std::cerr);
        }
    }
    std::cerr << "usage: vx-p2p agents|connect|devices|read|soap|play --signal URL --id ID [options]\n";
    return 2;
}
