// Deletion of finished local recordings in two steps: a plan listing what may go
// (taken without a lock), then the removal of what the plan lists where each file
// is still exactly as planned, under each folder's cleanup lock.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace LocalRecordingStorage {

struct DeleteTarget {
    QString fileName;   // file name without folder
    qint64 size = 0;    // bytes when planned
    QDateTime modified; // last modification when planned
};

struct DeleteBatch {
    QString directory; // canonical folder path
    bool managed = false;
    QList<DeleteTarget> targets; // in the order found
};

struct DeletePlan {
    QList<DeleteBatch> batches; // non-empty ones, in the order found
    qint64 files = 0;
    qint64 bytes = 0; // saturates at the largest qint64
};

struct DeleteResult {
    qint64 removed = 0;       // recordings deleted
    qint64 skipped = 0;       // planned but changed, gone, locked or not removable
    qint64 indexFailures = 0; // deleted, but their index file stayed
};

// The finished recordings under roots: each root's managed folder, then the root
// itself, each folder once. Empty when cancel is set at any point.
DeletePlan planFinishedDeletion(const QStringList& roots, const std::atomic<bool>& cancel);

// Removes the plan's recordings that are unchanged since planning. Targets left
// because of cancellation are counted nowhere.
DeleteResult removePlannedRecordings(const DeletePlan& plan, const std::atomic<bool>& cancel);

// Test seam: called by removePlannedRecordings before each target of a batch whose
// folder it holds open and locked, with the target's position in the batch. Null
// (the default) calls nothing; set it only while no removal runs.
using RemovalStepHook = std::function<void(const DeleteBatch& batch, int target)>;
void setRemovalStepHook(RemovalStepHook hook);

} // namespace LocalRecordingStorage
