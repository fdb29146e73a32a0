// Finished-recording predicates and the removal of one recording.
#include "archive/local_recording_segments.h"

#include "archive/local_recording_catalog.h"
#include "archive/local_recording_folder.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace LocalRecordingStorage {

namespace {

const QString kIndexSuffix = QStringLiteral(".vxr-index.json");
const QString kSideIndexSuffix = QStringLiteral(".idx");

bool plainFile(const QFileInfo& info)
{
    return info.isFile() && !info.isSymLink();
}

bool inFolder(const QFileInfo& info, const QString& folder)
{
    return !folder.isEmpty() && info.canonicalPath() == folder;
}

bool managedSegmentName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^vxr-live-[0-9]{17}-[0-9a-f]{32}\\.avi$"));
    return pattern.match(fileName).hasMatch();
}

// The catalogue's record of name in folder, read as LocalRecordingCatalog::read
// reads it: the media a regular ".avi" without ".idx" (not looked at again when
// mediaChecked: finishedSegment held for it just now), the index a regular file of
// at most 4096 bytes holding a valid record. The index is opened without following
// a link and checked on the descriptor read from.
LocalRecordingCatalog::Segment indexRecord(const RecordingFolder& folder, const QString& name, bool mediaChecked)
{
    if (!name.endsWith(QStringLiteral(".avi"), Qt::CaseSensitive))
        return {};
    if (!mediaChecked && (!folder.entry(name).regular || folder.entry(name + kSideIndexSuffix).exists))
        return {};
    return LocalRecordingCatalog::fromIndexBytes(
        folder.readSmallFile(name + kIndexSuffix, LocalRecordingCatalog::maxIndexBytes),
        folder.path() + QLatin1Char('/') + name);
}

// The rest of the finished check for a regular file without side index: a managed
// name the process may read, or an unmanaged name whose own index names its camera.
bool finishedByName(const RecordingFolder& folder, const QString& name, bool managed)
{
    if (managed)
        return managedSegmentName(name) && folder.readable(name);
    if (!unmanagedSegmentName(name))
        return false;
    const LocalRecordingCatalog::Segment record = indexRecord(folder, name, true);
    return !record.camera.isEmpty() && record.camera.startsWith(name.mid(4, 8), Qt::CaseSensitive);
}

} // namespace

bool managedSegment(const QFileInfo& info)
{
    return plainFile(info) && info.isReadable() && managedSegmentName(info.fileName());
}

bool unmanagedSegmentName(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^cam-[0-9a-f]{8}-[0-9a-f]{16}_[0-9]{8}_[0-9]{9}\\.avi$"));
    return pattern.match(fileName).hasMatch();
}

bool finishedSegment(const QFileInfo& info, const QString& folder, bool managed)
{
    if (!inFolder(info, folder))
        return false;
    const RecordingFolder open(folder);
    return open.isOpen() && finishedSegment(open, info.fileName(), managed);
}

SegmentRemoval removeFinishedSegment(const QFileInfo& media, const QString& folder)
{
    if (!inFolder(media, folder))
        return {};
    const RecordingFolder open(folder);
    return open.isOpen() ? removeFinishedSegment(open, media.fileName()) : SegmentRemoval {};
}

bool finishedSegment(const RecordingFolder& folder, const QString& name, bool managed, FolderEntry* found)
{
    const FolderEntry media = folder.entry(name);
    if (found != nullptr)
        *found = media;
    if (!media.regular || folder.entry(name + kSideIndexSuffix).exists)
        return false;
    return finishedByName(folder, name, managed);
}

bool finishedListedSegment(const RecordingFolder& folder, const QString& name, bool managed, bool sideIndexListed,
                           FolderEntry* found)
{
    const FolderEntry media = folder.entry(name);
    if (found != nullptr)
        *found = media;
    if (!media.regular || sideIndexListed)
        return false;
    return finishedByName(folder, name, managed);
}

SegmentRemoval removeFinishedSegment(const RecordingFolder& folder, const QString& name, bool mediaChecked)
{
    SegmentRemoval result;
    const QString index = name + kIndexSuffix;
    const bool ownIndex = !indexRecord(folder, name, mediaChecked).path.isEmpty();
    if (!folder.remove(name))
        return result;
    result.removed = true;
    if (ownIndex && folder.entry(index).regular)
        result.indexLeft = !folder.remove(index);
    return result;
}

} // namespace LocalRecordingStorage
