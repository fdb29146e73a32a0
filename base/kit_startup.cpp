// Kit start-up shared by the application, the tools and the test mains.
#include "base/kit_startup.h"

#include "base/http_msg.h"
#include "base/network.h"
#include "base/sys_buf.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>

int kit_startup()
{
    return kit_startup_with(nullptr);
}

int kit_startup_with(int (*pool_init)(int n))
{
    static std::mutex startup_mutex;
    std::lock_guard<std::mutex> lock(startup_mutex);

    network_init();
    signal(SIGPIPE, SIG_IGN);

    // The message pools in start-up order; each keeps its first pool when called again.
    int ok = sys_buf_init(KIT_MESSAGE_POOL_SIZE);
    if (pool_init != nullptr)
        ok = pool_init(KIT_MESSAGE_POOL_SIZE) && ok;
    ok = http_msg_buf_init(KIT_MESSAGE_POOL_SIZE) && ok;
    return ok ? 1 : 0;
}

void kit_keep_standard_descriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1) {
            int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
}
