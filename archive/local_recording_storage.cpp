// Recording root, managed folder, segment names and archive policy.
#include "archive/local_recording_storage.h"

#include "app/app_state.h"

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

// Settles where recordings go and carries a segment from its ".part" name to its published ".avi"
// name, with the archive policy kept in QSettings. The usual path is root, managed folder, new
// segment, then publishing once the side index is gone. The first-run offer must be stored by
// prepareFifoSetup before finishFifoSetup accepts a choice.
constexpr const char* kRecordPathKey = "recordPath";
constexpr const char* kFifoKey = "localArchive/fifo";
constexpr const char* kMaxUsedPercentKey = "localArchive/maxUsedPercent";
constexpr const char* kFirstRunFifoOfferKey = "localArchive/firstRunFifoOffer";

} // namespace

QString defaultRecordingFolder()
{
    return applicationDataFolder(QStringLiteral("record"), false);
}

QString recordingRoot()
{
    const QString stored = QSettings().value(kRecordPathKey).toString();
    return stored.isEmpty() ? defaultRecordingFolder() : stored;
}

bool prepareDefaultRecordingFolder(const QString& root)
{
    if (root.isEmpty() || QFileInfo::exists(root))
        return !root.isEmpty();
    // A missing folder other than the default is refused, not created, so a mistyped or unmounted
    // path does not turn into a new directory.
    if (root != defaultRecordingFolder())
        return false;
    return QFileInfo(applicationDataFolder(QStringLiteral("record"), true)).isDir();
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
    // exists() follows links and is false for a dangling one, so the link test keeps mkdir away
    // from it.
    if (create && !info.exists() && !info.isSymLink()) {
        QDir(canonicalRoot).mkdir(QString::fromLatin1(managedFolderName));
        // QFileInfo caches what it read, so without the refresh the new folder would still look
        // missing below.
        info.refresh();
    }
    // The root is already canonical, so a differing canonical path means the last component leads
    // elsewhere.
    if (!info.isDir() || info.isSymLink() || info.canonicalFilePath() != joined)
        return QString();
    return joined;
}

QString newSegment(const QString& folder)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // Id128 gives 32 hex digits without braces or hyphens, the form managedSegmentName expects.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    return QDir(folder).filePath(QStringLiteral("vxr-live-%1-%2.part").arg(stamp, id));
}

bool publishSegment(const QString& partPath)
{
    static const QString partSuffix = QStringLiteral(".part");
    if (!partPath.endsWith(partSuffix, Qt::CaseSensitive))
        return false;
    const QString sideIndex = partPath + QStringLiteral(".idx");
    // The link test also counts a dangling ".idx" link as present.
    if (QFileInfo::exists(sideIndex) || QFileInfo(sideIndex).isSymLink())
        return false;
    const QString finished = partPath.left(partPath.size() - partSuffix.size()) + QStringLiteral(".avi");
    // QFile::rename does not overwrite, so an existing ".avi" makes this fail and the ".part"
    // stays.
    return QFile::rename(partPath, finished);
}

Policy policy(const QSettings& settings)
{
    Policy result;
    result.fifo = settings.value(kFifoKey, false).toBool();
    // Stored text that is not a number reads as 0 and becomes 50; a missing key gives 95.
    result.maxUsedPercent = std::clamp(settings.value(kMaxUsedPercentKey, 95).toInt(), 50, 99);
    return result;
}

void savePolicy(Policy policy)
{
    QSettings settings;
    settings.setValue(kMaxUsedPercentKey, std::clamp(policy.maxUsedPercent, 50, 99));
    settings.setValue(kFifoKey, policy.fifo);
}

bool finishFifoSetup(QSettings& settings, bool enable)
{
    // A stored flag counts as a choice even when it is false.
    if (settings.contains(kFifoKey) || !settings.value(kFirstRunFifoOfferKey, false).toBool())
        return false;
    settings.setValue(kMaxUsedPercentKey, 95);
    settings.setValue(kFifoKey, enable);
    // Syncing first lets status() report a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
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
