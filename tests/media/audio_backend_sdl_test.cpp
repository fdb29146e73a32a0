// The SDL2 backend opens the library when audio is first asked for: a process
// that never plays or captures sound (a tool showing one picture) does not load
// it, nor the sound servers and display libraries it brings.
#include "media/audio/audio_backend_sdl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

bool sdl_mapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libSDL2") != std::string::npos)
            return true;
    return false;
}

// In a fresh process of its own (the death-test child), so no earlier test has
// used audio: exit code 0 when SDL came in only with the first device query.
TEST(SdlAudioBackend, LoadsTheLibraryOnlyAtTheFirstAudioUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (sdl_mapped())
                _exit(2); // loaded at process start
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            AudioBackend* backend = audio_backend_sdl();
            if (sdl_mapped())
                _exit(3); // loaded by merely taking the backend
            backend->deviceCount();
            _exit(sdl_mapped() ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
