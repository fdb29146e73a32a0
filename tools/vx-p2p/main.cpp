// vx-p2p: remote agent sessions from a shell, without the window.
#include "base/kit_startup.h"
#include "tools/vx-p2p/cmd_connect.h"
#include "tools/vx-p2p/cmd_play.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
};

const Command kCommands[] = {
    {"connect", p2pConnectCommand},
    {"play", p2pPlayCommand},
};

} // namespace

int main(int argc, char** argv)
{
    kit_keep_standard_descriptors();
    kit_startup();
    if (argc >= 2) {
        for (const Command& c : kCommands) {
            if (std::strcmp(argv[1], c.name) == 0) {
                std::vector<std::string> args(argv + 2, argv + argc);
                return c.run(args, std::cin, std::cout, std::cerr);
            }
        }
    }
    std::cerr << "usage: vx-p2p connect --signal URL --id ID [--code-stdin] [--loopback] [--stun HOST:PORT]... "
                 "[--seconds N]\n"
                 "       vx-p2p play --signal URL --id ID [--code-stdin] [--loopback] [--stun HOST:PORT]... "
                 "--device UUID [--stream main|sub|URI] [-n FRAMES] [-s SECONDS] [-o PICTURE.png]\n";
    return 2;
}
