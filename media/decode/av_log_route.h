// FFmpeg's messages ("missing picture in access unit", "no frame!", decoder probing)
// go to the application's log at their own level instead of the terminal.
#pragma once

// Installs the route; idempotent. The log's own level then decides what is kept.
void av_log_route_install();

// The log level (eLogLevel) of an FFmpeg level (AV_LOG_*).
int av_log_route_level(int av_level);
