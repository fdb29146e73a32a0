// The player test executable starts the way the application does: the media
// layer's pools (the RTSP client needs its message pool).
#include "media/media_startup.h"

int vx_test_layer_startup()
{
    return media_startup();
}
