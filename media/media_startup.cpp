// Start-up of the media layer over the kit's start-up.
#include "media/media_startup.h"

#include "base/kit_startup.h"
#include "media/rtsp/rtsp_msg.h"

int media_startup()
{
    return kit_startup_with(rtsp_parse_buf_init);
}
