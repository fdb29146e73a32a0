// A recording folder held open while its files are checked and removed: every
// look-up and every deletion goes through the directory descriptor, never through
// the folder's path again, so a folder renamed or swapped for a symbolic link
// while a batch runs cannot send a deletion anywhere else.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace LocalRecordingStorage {

// What a look-up found under a name of the folder (the entry itself, no link
// followed).
struct FolderEntry {
    bool exists = false;  // something (of any kind) is there
    bool regular = false; // a regular file, not a symbolic link
    qint64 size = 0;
    qint64 modifiedMs = 0; // last modification, milliseconds since the epoch

    QDateTime modified() const;
};

class RecordingFolder {
public:
    // Opens path when it is a directory, not a symbolic link, whose canonical path
    // equals path, and the directory opened is the one checked (same device and
    // inode). Not open otherwise.
    explicit RecordingFolder(const QString& path);
    ~RecordingFolder();
    RecordingFolder(const RecordingFolder&) = delete;
    RecordingFolder& operator=(const RecordingFolder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    // The path still names the directory held open (nothing moved or swapped in
    // its place since).
    bool stillAtItsPath() const;

    // The entry named name directly in the folder. A name holding '/' or naming
    // the folder itself or its parent finds nothing.
    FolderEntry entry(const QString& name) const;
    // The process may read the regular file name.
    bool readable(const QString& name) const;
    // Up to max_bytes + 1 bytes of the regular file name (no link followed), or
    // nothing when it is not one or cannot be read.
    QByteArray readSmallFile(const QString& name, qint64 max_bytes) const;
    // Unlinks the file name; true when it is gone by this call.
    bool remove(const QString& name) const;

    // Calls visit with the name of each of the folder's entries, in the order the
    // file system returns them, without "." and ".."; false from visit stops the
    // walk. False when the folder cannot be listed.
    bool forEachName(const std::function<bool(const QString& name)>& visit) const;

private:
    QString path_;
    int fd_ = -1;
};

} // namespace LocalRecordingStorage
