// The player test executable starts the way the application does: the media
// layer's pools (the RTSP client needs its message pool).
#include "media/media_startup.h"

#include <cstdlib>

int vx_test_layer_startup()
{
    // Sound goes to SDL's dummy driver unless a test asks for another: the real
    // driver's ALSA hot-plug thread reads the environment, which the tests' private
    // homes change while it runs. Set here, before any thread exists.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return media_startup();
}
