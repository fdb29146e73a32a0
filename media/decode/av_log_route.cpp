// FFmpeg's log into the application's log (see av_log_route.h).
#include "media/decode/av_log_route.h"

#include "base/sys_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstring>

namespace {

void routeLine(void* avcl, int av_level, const char* format, va_list args)
{
    if (av_level > av_log_get_level())
        return;
    // FFmpeg leaves out the "[h264 @ 0x…]" prefix on continuation lines; it is kept
    // per thread, as its own default callback does.
    thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(avcl, av_level, format, args, line, sizeof(line), &printPrefix);
    size_t length = strnlen(line, sizeof(line));
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
    if (length == 0)
        return;
    log_ios_print(av_log_route_level(av_level), "[FFmpeg] %s\r\n", line);
}

} // namespace

int av_log_route_level(int av_level)
{
    if (av_level <= AV_LOG_FATAL)
        return LL_FATAL;
    if (av_level <= AV_LOG_ERROR)
        return LL_ERROR;
    if (av_level <= AV_LOG_WARNING)
        return LL_WARN;
    if (av_level <= AV_LOG_INFO)
        return LL_INFO;
    if (av_level <= AV_LOG_DEBUG)
        return LL_DEBUG;
    return LL_TRACE;
}

void av_log_route_install()
{
    av_log_set_callback(routeLine);
}
