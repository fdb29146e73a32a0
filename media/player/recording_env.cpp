// The recorder's registration hook and its settings-reading defaults.
#include "media/player/recording_env.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <mutex>

namespace {

// The executable's folder; without an application object, from /proc/self/exe.
QString executableFolder()
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // symLinkTarget() gives an empty string when there is no such link, as on a system without
    // /proc. The current directory then stands in.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

QString defaultRecordPath()
{
    // A stored folder not made yet counts while the folder holding it exists: the
    // recorder makes it at its first write, as it makes the default.
    const QString stored = QSettings().value(QStringLiteral("recordPath")).toString();
    // With "/mnt/disk/rec" stored and only /mnt/disk present, the stored path is still returned.
    // With /mnt/disk missing too, as when a drive is not mounted, the default folder is used
    // instead.
    if (!stored.isEmpty() && (QFile::exists(stored) || QFileInfo(QFileInfo(stored).absolutePath()).isDir()))
        return stored;
    return executableFolder() + QStringLiteral("/record");
}

int defaultRecordSize()
{
    // A missing key gives 0, and so does text that toInt() cannot parse, so a damaged setting
    // reads the same as an unset one.
    return QSettings().value(QStringLiteral("recordSize"), 0).toInt();
}

int defaultRecordTime()
{
    return QSettings().value(QStringLiteral("recordTime"), 0).toInt();
}

QString defaultTempFile(const QString& prefix, const QString& suffix)
{
    // The clock is read once, so date and time belong to the same instant. Two readings around
    // midnight could join the old day to the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // At 14:07:09 and 42 ms the time part is "140709042". Two calls within one millisecond with
    // the same prefix and suffix give the same name, since nothing here looks at existing files.
    return prefix + QStringLiteral("_") +
           QString::asprintf("%04d%02d%02d_%02d%02d%02d%03d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec()) +
           suffix;
}

bool noFifo() { return false; }

// Returns the stored folder as it is, without the existence test of defaultRecordPath, so a caller
// can get a folder that is not there.
QString defaultRecordingRoot()
{
    const QString stored = QSettings().value(QStringLiteral("recordPath")).toString();
    return stored.isEmpty() ? executableFolder() + QStringLiteral("/record") : stored;
}

QString noManagedDirectory(const QString&, bool) { return QString(); }
QString noSegment(const QString&) { return QString(); }
bool noPublish(const QString&) { return false; }
bool noCatalog(const RecordedSegment&) { return false; }
bool noCatalogRemoval(const QString&) { return false; }
qint64 utcNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

std::mutex g_env_mutex;
RecordingEnv g_env = recording_env_defaults();

} // namespace

RecordingEnv recording_env_defaults()
{
    RecordingEnv env;
    env.recordPath = defaultRecordPath;
    env.recordSizeKb = defaultRecordSize;
    env.recordTimeSeconds = defaultRecordTime;
    env.tempFile = defaultTempFile;
    env.fifoPolicy = noFifo;
    env.recordingRoot = defaultRecordingRoot;
    env.managedDirectory = noManagedDirectory;
    env.newSegment = noSegment;
    env.publishSegment = noPublish;
    env.writeCatalog = noCatalog;
    env.removeCatalog = noCatalogRemoval;
    env.nowUtcMs = utcNowMs;
    return env;
}

void recording_env_register(const RecordingEnv& env)
{
    // The gaps are filled from the defaults, not from the set in force. Registering recordPath
    // alone after an earlier call that gave tempFile puts tempFile back to its default.
    const RecordingEnv d = recording_env_defaults();
    RecordingEnv merged;
    merged.recordPath = env.recordPath ? env.recordPath : d.recordPath;
    merged.recordSizeKb = env.recordSizeKb ? env.recordSizeKb : d.recordSizeKb;
    merged.recordTimeSeconds = env.recordTimeSeconds ? env.recordTimeSeconds : d.recordTimeSeconds;
    merged.tempFile = env.tempFile ? env.tempFile : d.tempFile;
    merged.fifoPolicy = env.fifoPolicy ? env.fifoPolicy : d.fifoPolicy;
    merged.recordingRoot = env.recordingRoot ? env.recordingRoot : d.recordingRoot;
    merged.managedDirectory = env.managedDirectory ? env.managedDirectory : d.managedDirectory;
    merged.newSegment = env.newSegment ? env.newSegment : d.newSegment;
    merged.publishSegment = env.publishSegment ? env.publishSegment : d.publishSegment;
    merged.writeCatalog = env.writeCatalog ? env.writeCatalog : d.writeCatalog;
    merged.removeCatalog = env.removeCatalog ? env.removeCatalog : d.removeCatalog;
    merged.nowUtcMs = env.nowUtcMs ? env.nowUtcMs : d.nowUtcMs;
    // The merge is built before locking, so the mutex covers one assignment and a reader gets
    // either the whole old set or the whole new one.
    std::lock_guard<std::mutex> lock(g_env_mutex);
    g_env = merged;
}

RecordingEnv recording_env()
{
    // The caller gets a copy and calls its functions without the lock. A copy already taken does
    // not follow a later registration.
    std::lock_guard<std::mutex> lock(g_env_mutex);
    return g_env;
}
