// Test main for every layer's test executable.
#include "base/kit_startup.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kit_keep_standard_descriptors();
    kit_startup();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
