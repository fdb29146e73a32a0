// Network and process start-up of the kit.
#include "base/network.h"

#include <cstdlib>
#include <unistd.h>

void network_init()
{
}

int daemon_init()
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid > 0)
        exit(0);
    setsid();
    return 0;
}
