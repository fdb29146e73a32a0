// The talk-back capture device name kept in the settings. Older settings stored
// the untranslated label of the default entry, "Default device", as if it were a
// device; it names no microphone and reads as empty (the default device).
#pragma once

#include <QString>

// The stored name with the legacy default label read as empty.
QString effectiveAudioDeviceName(const QString& stored);
