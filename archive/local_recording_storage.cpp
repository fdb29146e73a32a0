// Recording root, managed folder, segment names and archive policy.
#include "archive/local_recording_storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>

#include <algorithm>

namespace LocalRecordingStorage {

namespace {

constexpr const char* kRecordPathKey = "recordPath";
constexpr const char* kFifoKey = "localArchive/fifo";
constexpr const char* kMaxUsedPercentKey = "localArchive/maxUsedPercent";
constexpr const char* kFirstRunFifoOfferKey = "localArchive/firstRunFifoOffer";

// The executable's folder. Without an application object (tools, tests) Qt cannot
// tell it, so it is taken from the process's own executable link.
QString applicationDirectory()
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

} // namespace

QString defaultRecordingFolder()
{
    return QDir(applicationDirectory()).filePath(QStringLiteral("record"));
}

QString recordingRoot()
{
    const QString stored = QSettings().value(kRecordPathKey).toString();
    return stored.isEmpty() ? defaultRecordingFolder() : stored;
}

QString managedDirectory(const QString& root, bool create)
{
    if (root.isEmpty())
        return QString();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return QString();
    const QString joined = QDir(canonicalRoot).filePath(QString::fromLatin1(managedFolderName));
    QFileInfo info(joined);
    if (create && !info.exists() && !info.isSymLink()) {
        QDir(canonicalRoot).mkdir(QString::fromLatin1(managedFolderName));
        info.refresh();
    }
    if (!info.isDir() || info.isSymLink() || info.canonicalFilePath() != joined)
        return QString();
    return joined;
}

QString newSegment(const QString& folder)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    return QDir(folder).filePath(QStringLiteral("vxr-live-%1-%2.part").arg(stamp, id));
}

bool publishSegment(const QString& partPath)
{
    static const QString partSuffix = QStringLiteral(".part");
    if (!partPath.endsWith(partSuffix, Qt::CaseSensitive))
        return false;
    const QString sideIndex = partPath + QStringLiteral(".idx");
    if (QFileInfo::exists(sideIndex) || QFileInfo(sideIndex).isSymLink())
        return false;
    const QString finished = partPath.left(partPath.size() - partSuffix.size()) + QStringLiteral(".avi");
    return QFile::rename(partPath, finished);
}

Policy policy(const QSettings& settings)
{
    Policy result;
    result.fifo = settings.value(kFifoKey, false).toBool();
    result.maxUsedPercent = std::clamp(settings.value(kMaxUsedPercentKey, 95).toInt(), 50, 99);
    return result;
}

void prepareFifoSetup(QSettings& settings, bool existingInstallation)
{
    if (existingInstallation)
        return;
    if (!settings.allKeys().isEmpty() || settings.status() != QSettings::NoError)
        return;
    settings.setValue(kFirstRunFifoOfferKey, true);
}

} // namespace LocalRecordingStorage
