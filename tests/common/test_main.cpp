// Test main for every layer's test executable.
#include "base/kit_startup.h"

#include <gtest/gtest.h>

// A layer whose start-up makes more than the kit's pools (the media layer's RTSP
// message pool) defines this in its test executable, calling its own start-up;
// the other test executables leave it undefined and get kit_startup().
int vx_test_layer_startup() __attribute__((weak));
// A layer whose start-up made an application object defines this too: it ends
// the threads that object's work started and destroys it before the process exits.
void vx_test_layer_shutdown() __attribute__((weak));

int main(int argc, char** argv)
{
    kit_keep_standard_descriptors();
    if (vx_test_layer_startup != nullptr)
        vx_test_layer_startup();
    else
        kit_startup();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (vx_test_layer_shutdown != nullptr)
        vx_test_layer_shutdown();
    return result;
}
