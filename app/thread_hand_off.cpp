// The lock of the thread hand-offs.
#include "app/thread_hand_off.h"

std::mutex& threadHandOffLock()
{
    static std::mutex lock;
    return lock;
}
