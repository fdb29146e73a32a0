// The lock of the thread hand-offs.
#include "app/thread_hand_off.h"

#include <openssl/crypto.h>

std::recursive_mutex& threadHandOffLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void endPoolJob()
{
    OPENSSL_thread_stop();
}
