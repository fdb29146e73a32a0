// Folders of the application and the single-instance lock path.
#include "app/app_state.h"

#include "base/sys_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

// Empty until InitPaths() runs.
std::string AppState::LogFilePath;

namespace {

// Guards the two variables below. QMutex is not recursive, so applicationDataFolder() may lock it
// only after its call to applicationFolder() has returned.
QMutex g_folderMutex;
QString g_applicationFolder;      // set by tests; empty means the executable's
QSet<QString> g_fallbackAnnounced; // names whose fallback has been logged

// Runs with g_folderMutex held by applicationFolder(), so it must not take that lock itself.
QString executableFolder()
{
    // applicationDirPath() needs the application object. Before that exists the folder comes from
    // the target of the process's own link, and from the current folder when that cannot be read.
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

} // namespace

QString appDataRootQt()
{
    QDir dir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    return dir.absolutePath();
}

QString applicationFolder()
{
    QMutexLocker lock(&g_folderMutex);
    return g_applicationFolder.isEmpty() ? executableFolder() : g_applicationFolder;
}

void setApplicationFolder(const QString& folder)
{
    QMutexLocker lock(&g_folderMutex);
    g_applicationFolder = folder;
    // A new start folder may succeed or fail differently, so each name may be announced once more.
    g_fallbackAnnounced.clear();
}

QString applicationDataFolder(const QString& name, bool create)
{
    const QDir base(applicationFolder());
    const QString beside = base.filePath(name);
    const QFileInfo info(beside);
    if (info.isDir())
        return beside;
    // A link there is the operator's choice (a disk not mounted yet, say): without
    // create it counts as the folder.
    if (!create && info.isSymLink())
        return beside;
    // A plain file of that name goes straight to the fallback, and so does a dangling link when
    // create is set.
    if (!info.exists() && !info.isSymLink()) {
        if (create) {
            if (base.mkdir(name))
                return beside;
        } else {
            // Without create, a writable parent stands in for a successful mkdir, so the answer
            // names the place where a later create would try first.
            const QFileInfo parent(base.absolutePath());
            if (parent.isDir() && parent.isWritable())
                return beside;
        }
    }

    const QString fallback = QDir(appDataRootQt()).filePath(name);
    bool announce = false;
    {
        // The decision is made under the lock and the line written after it, so concurrent callers
        // log a name once and no logging happens while the lock is held.
        QMutexLocker lock(&g_folderMutex);
        if (!g_fallbackAnnounced.contains(name)) {
            g_fallbackAnnounced.insert(name);
            announce = true;
        }
    }
    if (announce)
        log_ios_print(LL_WARN, "[PATH] %s cannot be used beside the executable, using %s\n",
            name.toUtf8().constData(), fallback.toUtf8().constData());
    // One level is enough because appDataRootQt() has just made the parent. The path is returned
    // whether or not mkdir succeeds.
    if (create && !QFileInfo::exists(fallback))
        QDir().mkdir(fallback);
    return fallback;
}

QString instanceLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = appDataRootQt();
    return QDir(folder).absoluteFilePath(QStringLiteral("vxravms.lock.lock"));
}

void AppState::InitPaths()
{
    LogFilePath = GetAppDataDirectory("vextoravms");
    QDir().mkpath(appDataRootQt());
}

std::string AppState::GetAppDataDirectory(const std::string& name)
{
    return QDir(appDataRootQt()).filePath(QString::fromStdString(name)).toStdString();
}

std::string AppState::GetAppDataDirectoryPath()
{
    return appDataRootQt().toStdString();
}

std::string AppState::GetBinaryPath()
{
    return applicationFolder().toStdString();
}

std::string AppState::GetFullBinaryPathFile(const QString& name)
{
    return QDir(applicationFolder()).filePath(name).toStdString();
}

std::string AppState::GetFontFamilyPath()
{
    const QDir dir(applicationFolder());
    const QString subtitle = dir.filePath(QStringLiteral("vxra-subtitle.ttf"));
    if (QFileInfo::exists(subtitle))
        return subtitle.toStdString();
    return dir.filePath(QStringLiteral("Roboto-Medium.ttf")).toStdString();
}

bool AppState::checkExistsFile(const std::string& path)
{
    return QFile::exists(QString::fromStdString(path));
}
