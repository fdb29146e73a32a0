// Which files on disk are finished recordings, and the removal of one with its own
// index. Neither follows symbolic links nor touches a segment still being written
// (".part", or any file with an ".idx" beside it).
#pragma once

#include <QString>

class QFileInfo;

namespace LocalRecordingStorage {

class RecordingFolder;
struct FolderEntry;

// What removeFinishedSegment did.
struct SegmentRemoval {
    bool removed = false;   // the media file was deleted
    bool indexLeft = false; // its own index file could not be deleted
};

// A readable, regular (no link) file named as a finished managed segment:
// "vxr-live-" + 17 digits + "-" + 32 of [0-9a-f] + ".avi".
bool managedSegment(const QFileInfo& info);

// An unmanaged segment name: "cam-" + 8 hex + "-" + 16 hex + "_" + 8 digits +
// "_" + 9 digits + ".avi".
bool unmanagedSegmentName(const QString& fileName);

// The file is a finished recording directly in folder (a canonical path): regular,
// no link, no ".idx" beside it, and a managed name (managed) or an unmanaged name
// whose own index names the camera of its "cam-" prefix.
bool finishedSegment(const QFileInfo& info, const QString& folder, bool managed);

// Deletes a finished recording and then its own index (a regular file in folder
// that reads as valid, decided before anything is deleted). An index that is not
// the recording's own is left and is not a failure.
SegmentRemoval removeFinishedSegment(const QFileInfo& media, const QString& folder);

// The same two through a folder held open, for name directly in it: nothing is
// looked up or deleted through the folder's path, so the folder being moved or
// replaced meanwhile cannot redirect them. found (when given) receives what the
// look-up of name saw. mediaChecked: finishedSegment held for name just now, so
// the media file's own checks are not repeated before its index is judged.
bool finishedSegment(const RecordingFolder& folder, const QString& name, bool managed, FolderEntry* found = nullptr);
// The same check for name found in a listing of folder just taken, whose side
// index's presence the listing already answers (sideIndexListed): the planner's
// form, which saves a look-up per file of a name that is almost never there.
bool finishedListedSegment(const RecordingFolder& folder, const QString& name, bool managed, bool sideIndexListed,
                           FolderEntry* found);
SegmentRemoval removeFinishedSegment(const RecordingFolder& folder, const QString& name, bool mediaChecked = false);

} // namespace LocalRecordingStorage
