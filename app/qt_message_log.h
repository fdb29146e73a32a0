// Qt's own messages (Qt Multimedia's "PulseAudioService: pa_context_connect()
// failed", plug-in notes) go to the application's log at their level instead of
// the terminal.
#pragma once

#include <QtGlobal>

// Installs the handler; idempotent. The log's own level then decides what is kept.
void qt_message_log_install();

// The log level (eLogLevel) of a Qt message type.
int qt_message_log_level(QtMsgType type);
