// Test main for every layer's test executable.
#include "base/kit_startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The kit treats descriptor 0 as "no socket"; CI may start us without standard
// input, so a socket could otherwise be given descriptor 0.
void keep_standard_descriptors_open()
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

} // namespace

// A layer whose start-up makes more than the kit's pools (the media layer's RTSP
// message pool) defines this in its test executable, calling its own start-up;
// the other test executables leave it undefined and get kit_startup().
int vx_test_layer_startup() __attribute__((weak));

int main(int argc, char** argv)
{
    keep_standard_descriptors_open();
    if (vx_test_layer_startup != nullptr)
        vx_test_layer_startup();
    else
        kit_startup();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
