// The per-folder cleanup lock that reclaim and deletion share: a QLockFile tried
// once without waiting. A lock left by a process that no longer runs is stale and
// taken over; a live holder's lock is never stale, however old.
#pragma once

#include <QLockFile>
#include <QString>

namespace LocalRecordingStorage {

// The cleanup lock's file name, in the folder being cleaned.
inline constexpr const char* cleanupLockName = ".vextora-fifo.lock";

class CleanupLock {
public:
    explicit CleanupLock(const QString& folder);
    ~CleanupLock();
    CleanupLock(const CleanupLock&) = delete;
    CleanupLock& operator=(const CleanupLock&) = delete;

    bool held() const { return m_held; }

private:
    QLockFile m_file;
    bool m_held = false;
};

} // namespace LocalRecordingStorage
