// The stored talk-back device name, legacy default label removed.
#include "app/audio_device_name.h"

QString effectiveAudioDeviceName(const QString& stored)
{
    return stored == QLatin1String("Default device") ? QString() : stored;
}
