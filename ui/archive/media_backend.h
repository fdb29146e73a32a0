// Qt Multimedia's FFmpeg back-end plays the archive's AVI files (H.264, H.265 and
// MJPEG, exact seeks, 4x); the environment may still choose another back-end.
#pragma once

#include <QByteArray>
#include <QtGlobal>

inline void selectArchiveMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
}
