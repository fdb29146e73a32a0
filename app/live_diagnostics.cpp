// Camera key of the live diagnosis.
#include "app/live_diagnostics.h"

#include <QCryptographicHash>

namespace LiveDiagnostics {

QString cameraKey(const QString& channelKey)
{
    if (channelKey.isEmpty())
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(channelKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace LiveDiagnostics
