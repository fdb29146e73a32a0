// The media test executable starts the way the application does, with the RTSP
// message pool (picked up by the shared test main's layer hook).
#include "media/media_startup.h"

int vx_test_layer_startup()
{
    return media_startup();
}
