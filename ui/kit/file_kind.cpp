// Where file dialogs start, by kind of file, and the remembered folder of each kind.
#include "ui/kit/file_kind.h"

#include "app/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Picks the folder a file dialog opens in and records the folder of each answer. placeOf() tries
// the remembered folder, then the configured one, then the platform's standard location, and takes
// home when none of them passes usable(). startFolder() puts a usable folder the caller asked for
// ahead of that. rememberFolder() saves under the table key placeOf() reads, so one answer steers
// the next dialog of its kind.
struct FilePlace {
    FileKind files;
    const char* key; // under "fileDialogs/"
    QStandardPaths::StandardLocation standard;
    QString (*configured)(); // the folder a setting names, or null
};

// The keys name saved settings: renaming one loses the folder remembered under it. The first row
// also serves a kind that has no row, see placeFor().
constexpr FilePlace kPlaces[] = {
    {FileKind::Document, "document", QStandardPaths::DocumentsLocation, nullptr},
    {FileKind::Snapshot, "snapshot", QStandardPaths::PicturesLocation, &getSnapshotPath},
    {FileKind::Recording, "recording", QStandardPaths::MoviesLocation, &getRecordPath},
    {FileKind::Export, "export", QStandardPaths::DocumentsLocation, nullptr},
    {FileKind::Model, "model", QStandardPaths::DownloadLocation, nullptr},
    {FileKind::Firmware, "firmware", QStandardPaths::DownloadLocation, nullptr},
    {FileKind::Backup, "backup", QStandardPaths::DocumentsLocation, nullptr},
    {FileKind::DeviceList, "deviceList", QStandardPaths::DocumentsLocation, nullptr},
    {FileKind::Layout, "layout", QStandardPaths::DocumentsLocation, nullptr},
    {FileKind::Program, "program", QStandardPaths::HomeLocation, nullptr},
};

const FilePlace& placeFor(FileKind files)
{
    for (const FilePlace& place : kPlaces) {
        if (place.files == files)
            return place;
    }
    return kPlaces[0];
}

bool inOwnFolder(const QString& folder)
{
    const QString own = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString clean = QDir::cleanPath(folder);
    // The added slash keeps sibling folders apart: with own as /opt/app, /opt/app/logs is inside
    // it and /opt/app2 is not.
    return !own.isEmpty() && (clean == own || clean.startsWith(own + QLatin1Char('/')));
}

bool usable(const QString& folder)
{
    // isDir() is false for a missing folder too, so a remembered folder that was deleted falls
    // through to the next candidate.
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir() && !inOwnFolder(folder);
}

} // namespace

namespace Prompt {

QString placeOf(FileKind files, FileRequest::Kind kind)
{
    const FilePlace& place = placeFor(files);
    const QString remembered = getFileDialogFolder(QLatin1String(place.key));
    if (usable(remembered))
        return remembered;
    if (place.configured != nullptr) {
        // A save into the configured folder makes it, as the console's own writer
        // does at its first file (one level).
        const QString configured = place.configured();
        if (kind == FileRequest::Save && QDir::isAbsolutePath(configured) && !QFileInfo::exists(configured)
            && !inOwnFolder(configured))
            QDir().mkdir(configured);
        // This check also covers a failed mkdir(): the folder is still missing, and the standard
        // location is tried.
        if (usable(configured))
            return configured;
    }
    const QString standard = QStandardPaths::writableLocation(place.standard);
    return usable(standard) ? standard : QDir::homePath();
}

QString startFolder(FileKind files, const QString& asked, FileRequest::Kind kind)
{
    const QString start = placeOf(files, kind);
    const QString trimmed = asked.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("."))
        return start;
    if (QDir::isRelativePath(trimmed))
        return QDir(start).filePath(trimmed);
    const QFileInfo info(trimmed);
    // A missing path in an open or save request counts as a file, so its parent is tested. For
    // /gone/a.xml that is /gone; when it is not usable, the result is a.xml in the start folder.
    const bool isFolder = kind == FileRequest::Folder || info.isDir();
    const QString folder = QDir::cleanPath(isFolder ? info.absoluteFilePath() : info.absolutePath());
    if (usable(folder))
        return trimmed;
    return isFolder ? start : QDir(start).filePath(info.fileName());
}

void rememberFolder(FileKind files, const QString& chosen, FileRequest::Kind kind)
{
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString folder = QDir::cleanPath(kind == FileRequest::Folder ? info.absoluteFilePath() : info.absolutePath());
    // The folder is stored unchecked; placeOf() tests it at each use, because it can vanish in
    // between.
    saveFileDialogFolder(QLatin1String(placeFor(files).key), folder);
}

} // namespace Prompt
