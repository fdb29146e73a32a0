// Test main for every layer's test executable.
#include "base/kit_startup.h"

#include <gtest/gtest.h>

// A layer whose start-up makes more than the kit's pools (the media layer's RTSP
// message pool) defines this in its test executable, calling its own start-up;
// the other test executables leave it undefined and get kit_startup().
int vx_test_layer_startup() __attribute__((weak));

int main(int argc, char** argv)
{
    kit_keep_standard_descriptors();
    if (vx_test_layer_startup != nullptr)
        vx_test_layer_startup();
    else
        kit_startup();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
