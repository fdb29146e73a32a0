// Network start-up of the kit.
#include "base/network.h"

void network_init()
{
}
