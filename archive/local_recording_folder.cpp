// A recording folder held open by its directory descriptor (openat, fstatat,
// unlinkat relative to it).
#include "archive/local_recording_folder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalRecordingStorage {

namespace {

// A name of an entry directly in the folder: not empty, no '/', not "." or "..".
bool plainName(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

qint64 modifiedMsOf(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
}

} // namespace

QDateTime FolderEntry::modified() const
{
    return QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC);
}

RecordingFolder::RecordingFolder(const QString& path) : path_(path)
{
    if (path.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    fd_ = fd;
    // The path is canonical, and still names the very directory opened: a folder
    // swapped between the check and the open is refused.
    if (QFileInfo(path).canonicalFilePath() != path || !stillAtItsPath()) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool RecordingFolder::stillAtItsPath() const
{
    struct stat opened {};
    struct stat named {};
    return fd_ >= 0 && ::fstat(fd_, &opened) == 0 && ::lstat(QFile::encodeName(path_).constData(), &named) == 0 &&
        S_ISDIR(named.st_mode) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

RecordingFolder::~RecordingFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderEntry RecordingFolder::entry(const QString& name) const
{
    FolderEntry result;
    const QByteArray native = QFile::encodeName(name);
    if (fd_ < 0 || !plainName(native))
        return result;
    struct stat st {};
    if (::fstatat(fd_, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Anything but "not there" (a name too long, no permission) counts as
        // something being there: a side file that cannot be looked at is not absent.
        result.exists = errno != ENOENT && errno != ENOTDIR;
        return result;
    }
    result.exists = true;
    result.regular = S_ISREG(st.st_mode);
    result.size = qint64(st.st_size);
    result.modifiedMs = modifiedMsOf(st);
    return result;
}

bool RecordingFolder::readable(const QString& name) const
{
    const QByteArray native = QFile::encodeName(name);
    return fd_ >= 0 && plainName(native) && ::faccessat(fd_, native.constData(), R_OK, 0) == 0;
}

QByteArray RecordingFolder::readSmallFile(const QString& name, qint64 max_bytes) const
{
    const QByteArray native = QFile::encodeName(name);
    if (fd_ < 0 || !plainName(native) || max_bytes < 0)
        return {};
    // O_NONBLOCK: a FIFO put in the file's place must not hold the reader.
    // O_NOATIME: reading a small file (an index about to be deleted, most often)
    // need not dirty its inode; only the owner may ask, so others read without it.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::openat(fd_, native.constData(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::openat(fd_, native.constData(), flags);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && qint64(st.st_size) <= max_bytes) {
        bytes.resize(max_bytes + 1);
        qint64 filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            filled += n;
            // Everything the file held when looked at is in (no read just to meet
            // its end); one that grew meanwhile shows it by filling more.
            if (filled >= qint64(st.st_size))
                break;
        }
        bytes.truncate(filled);
    }
    ::close(fd);
    return bytes;
}

bool RecordingFolder::remove(const QString& name) const
{
    const QByteArray native = QFile::encodeName(name);
    return fd_ >= 0 && plainName(native) && ::unlinkat(fd_, native.constData(), 0) == 0;
}

bool RecordingFolder::forEachName(const std::function<bool(const QString& name)>& visit) const
{
    if (fd_ < 0)
        return false;
    // The stream gets a descriptor of its own (closedir closes it); rewound, as a
    // duplicate shares the offset.
    const int listing = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (listing < 0)
        return false;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return false;
    }
    ::rewinddir(dir);
    while (const struct dirent* item = ::readdir(dir)) {
        const QByteArray native(item->d_name);
        if (!plainName(native))
            continue;
        if (!visit(QFile::decodeName(native)))
            break;
    }
    ::closedir(dir);
    return true;
}

} // namespace LocalRecordingStorage
