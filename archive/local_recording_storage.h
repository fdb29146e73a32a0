// Where local recordings go: the recording root, the managed archive folder inside
// it, the names of segments while written and when finished, and the archive policy.
// Free functions without state; each may run on any thread and reports failure by
// its result only (no message, no log).
#pragma once

#include <QString>

class QSettings;

namespace LocalRecordingStorage {

// The shortest time limit of one segment file, in seconds.
inline constexpr int minimumSegmentDurationSeconds = 30;

// Name of the managed archive folder inside the recording root.
inline constexpr const char* managedFolderName = "Vextora-Live-Archive";

// The FIFO storage policy: automatic cleanup on, and the volume usage (50..99 %)
// at which it starts.
struct Policy {
    bool fifo = false;
    int maxUsedPercent = 95;
};

// The "record" folder beside the executable, or under the application data folder
// when none can be made there (applicationDataFolder); creates nothing.
QString defaultRecordingFolder();

// The "recordPath" setting when it is not empty, else defaultRecordingFolder().
QString recordingRoot();

// Makes the default recording folder (one level) when root is that folder and it is
// missing: it is made at the first recording, not at start-up. Other roots are the
// operator's and are left alone. False when the folder is still missing.
bool prepareDefaultRecordingFolder(const QString& root);

// The managed folder of root ("Vextora-Live-Archive" in root's canonical path),
// created first (one level) when create is true. Empty when root does not exist, or
// when the folder is not a real directory (a symbolic link is refused).
QString managedDirectory(const QString& root, bool create);

// Full path of a new segment in folder: "vxr-live-<UTC yyyyMMddHHmmsszzz>-<32 hex>.part".
// Creates no file.
QString newSegment(const QString& folder);

// Gives a finished ".part" segment the suffix ".avi". False when the path does not
// end with ".part", when its ".idx" side index still exists (not finished), or when
// the rename fails.
bool publishSegment(const QString& partPath);

// The policy read from settings ("localArchive/fifo", "localArchive/maxUsedPercent").
Policy policy(const QSettings& settings);

// Stores the policy in the default settings store (the percentage clamped to
// 50..99, then the flag); does not force a sync.
void savePolicy(Policy policy);

// Stores the first-run FIFO choice (95 % and enable), once: false when a choice
// exists already, when no first-run offer is pending, or when the store fails.
bool finishFifoSetup(QSettings& settings, bool enable);

// At start-up: on a fresh installation (no default recording folder, empty and
// readable settings store) sets "localArchive/firstRunFifoOffer" to true.
void prepareFifoSetup(QSettings& settings, bool existingInstallation);

} // namespace LocalRecordingStorage
