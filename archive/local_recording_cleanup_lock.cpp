// Cleanup lock of an archive folder.
#include "archive/local_recording_cleanup_lock.h"

#include <QDir>

namespace LocalRecordingStorage {

CleanupLock::CleanupLock(const QString& folder)
    : m_file(QDir(folder).filePath(QString::fromLatin1(cleanupLockName)))
{
    // Age alone never makes a lock stale: a long pass of a live process keeps it.
    m_file.setStaleLockTime(0);
    m_held = m_file.tryLock(0);
}

CleanupLock::~CleanupLock()
{
    if (m_held)
        m_file.unlock();
}

} // namespace LocalRecordingStorage
