// The times vx-archive's export and frame commands take.
#pragma once

#include <QDateTime>
#include <QString>

namespace ArchiveTool {

// UTC milliseconds, or a local "yyyy-MM-ddTHH:mm:ss[.zzz]"; 0 when neither.
inline qint64 parseTime(const QString& text)
{
    bool number = false;
    const qint64 ms = text.toLongLong(&number);
    if (number)
        return ms > 0 ? ms : 0;
    for (const char* format : {"yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime local = QDateTime::fromString(text, QString::fromLatin1(format));
        if (local.isValid())
            return local.toMSecsSinceEpoch();
    }
    return 0;
}

} // namespace ArchiveTool
