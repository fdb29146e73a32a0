// vx-p2p: remote agent sessions from a shell, without the window.
#include "base/kit_startup.h"
#include "tools/vx-p2p/cmd_connect.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    kit_keep_standard_descriptors();
    kit_startup();
    if (argc < 2 || std::strcmp(argv[1], "connect") != 0) {
        std::cerr << "usage: vx-p2p connect --signal URL --id ID [--code-stdin] [--loopback] [--stun HOST:PORT]... "
                     "[--seconds N]\n";
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    return p2pConnectCommand(args, std::cin, std::cout, std::cerr);
}
