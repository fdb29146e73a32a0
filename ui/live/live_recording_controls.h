// Local recording controls of the console: the REC strip (Recordings, Record all,
// Stop REC, Auto REC, REC on motion), the start queue that starts tiles one at a
// time, recording on motion (one channel at a time from a tile, or in bulk while
// "REC on motion" is on), the FIFO storage policy with its first-run offer and its
// reclaim pass, the Local recordings dialog and the deletion of finished local
// recordings.
//
// Made by the main window with the wall, the store's model and the live-open queue
// (Play all holds recordings back); a child of the window. The camera event intake
// reads the strip's switches (switches()) and hands back the motion changes of the
// armed channels (applyMotionRecordingChanges).
#pragma once

#include "archive/local_recording_storage.h"
#include "ui/live/recording_controls_timing.h"
#include "ui/live/recording_switches.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <utility>

class DeviceModel;
class LiveOpenQueue;
class QAbstractButton;
class QCheckBox;
class QDialog;
class QPushButton;
class QWidget;
class VideoWidget;
class WidgetManager;
namespace VmsCommandBar {
class RecordingStrip;
}

class LiveRecordingControls : public QObject {
    Q_OBJECT

public:
    // window: the parent, and the parent of the prompts and the dialog; deviceModel:
    // the store's model pointer (may hold null); wall, the model pointer and queue
    // outlive the controls.
    LiveRecordingControls(QWidget* window, WidgetManager* wall, DeviceModel** deviceModel, LiveOpenQueue* queue);
    ~LiveRecordingControls() override;

    // Builds the REC strip as a child of parent (the window places it), takes its
    // toggles as the switches, and starts the first storage check or the first-run
    // FIFO offer.
    QWidget* buildStrip(QWidget* parent);
    QWidget* recordingStrip() const;
    WidgetManager* wall() const { return wall_; }

    // A tile waiting for its recording start; stale once the tile is gone, has
    // changed its stream (generation) or left the grid.
    struct RecordingJob {
        QPointer<VideoWidget> tile;
        qint64 generation = 0;
        bool automatic = false; // queued by Auto REC
    };
    void enqueueLocalRecordings(bool automatic);
    // Stops every recording (visible and parked tiles) and both session switches.
    void stopAllLocalRecordings();
    void startNextLocalRecording();
    void clearRecordingStartQueue();
    void offerFirstRunFifo();
    void checkRecordingStorage(bool force);
    void autoRecordingToggled(bool on);
    void recordingOnMotionToggled(bool on);
    // Auto REC or REC on motion on, jobs queued, motion arming, or a tile recording.
    bool recordingActivity() const;
    const QList<RecordingJob>& recordingStartQueue() const;
    // The storage policy as last read; the dialog's Apply sets it.
    LocalRecordingStorage::Policy storagePolicy() const;
    void setStoragePolicy(const LocalRecordingStorage::Policy& policy);
    // The dialog's Apply: cancels a running reclaim, clears the warning, stores the
    // policy (cached and in the settings) and forces a storage check.
    void applyStoragePolicy(const LocalRecordingStorage::Policy& policy);
    // Left by the last reclaim outcome; empty when nothing is to be reported.
    QString storageWarning() const;
    void clearStorageWarning();
    // Enables Record all and Stop REC from the tiles and the recording activity.
    void refreshRecordingControls();
    // The strip's commands; all null before the strip exists.
    struct RecordingStripButtons {
        QPushButton* recordAll = nullptr;
        QPushButton* stopAll = nullptr;
        QCheckBox* autoRec = nullptr;
        QCheckBox* recOnMotion = nullptr;
    };
    RecordingStripButtons recordingStripButtons() const;
    // The intervals and the volume seam the controls were built with.
    const RecordingControlsTiming& recordingTiming() const;

    // ---- Recording on motion ----
    // The strip's switches and the armed channels, as the event intake reads them.
    const RecordingSwitches& switches() const { return switches_; }
    // Takes "Auto REC" and "REC on motion" toggles as the switches (null: none);
    // their toggles turn the session modes on and off.
    void setRecordingStrip(QAbstractButton* autoRec, QAbstractButton* recOnMotion);
    // Whether motion changes of the camera key start or end recordings.
    bool motionRecordingArmed(const QString& key) const;
    void toggleMotionRecording(VideoWidget* tile);
    void syncMotionRecordingTiles();
    void refreshBulkMotionRecording();
    // Motion began or ended on armed channels: starts the recording of each on
    // its first visible tile that can record, and tells the tiles.
    void applyMotionRecordingChanges(const QList<std::pair<QString, bool>>& changes);
    // Camera key -> status text of the last bulk motion recording refresh.
    QHash<QString, QString> motionRecordingStatus() const;
    // Forgets every armed channel and puts "REC on motion" back without its handler.
    void clearMotionRecordingScope();
    // The one-second tick: Auto REC queues new recordings, else REC on motion arms
    // the wall's channels; hidden local streams are parked and the controls refreshed.
    void recordingTick();
    // The Local recordings dialog: opens it,
    // or raises the open one; null while it is closed.
    void showLocalRecordings();
    QDialog* localRecordingsDialog() const;
    // Deletion of finished local recordings:
    // plans on the pool, asks once in a box over dialog, removes on the pool and
    // reports. deleteButton is disabled while it runs, refreshButton clicked after
    // the removal; all three may disappear meanwhile. Returns at once.
    void deleteLocalRecordings(QDialog* dialog, QPushButton* deleteButton, QPushButton* refreshButton);
    // A deletion runs (from the click until it ends or reports).
    bool localCleanupRunning() const;
    void applyReclaimOutcome(const std::shared_ptr<std::atomic_bool>& cancel, int outcome);
    // Asks a running reclaim pass and a running deletion to stop (closing).
    void setRecordingCancelFlags();

signals:
    // A reclaim outcome (LocalRecordingStorage::ReclaimStatus) was handled.
    void storageCheckFinished(int outcome);
    // The dialog's "Recording timeline…": the window opens Local Playback.
    void localArchiveTimelineRequested();

private:
    // The reclaim pass at start-up when FIFO is on, else the first-run offer when
    // it is due.
    void startFirstStorageCheck();
    // The steps of a deletion after its plan and after its removal, and its end.
    struct LocalCleanupStep;
    void confirmLocalCleanup(const std::shared_ptr<LocalCleanupStep>& step);
    void reportLocalCleanup(const std::shared_ptr<LocalCleanupStep>& step);
    void endLocalCleanup(const LocalCleanupStep& step);

    // Forgets the bulk, the failed subscriptions and the channels' motion status.
    void endBulkMotionRecording();
    DeviceModel* deviceModel() const;

    QWidget* window_;
    WidgetManager* wall_;
    DeviceModel** deviceModel_;
    LiveOpenQueue& openQueue_;
    // The strip's switches and the armed channels, devices whose quiet subscription
    // failed in a bulk refresh, and the refresh's status per channel.
    RecordingSwitches switches_;
    QSet<QString> subscribeFailed_;
    QHash<QString, QString> motionRecordingStatus_;
    // The running reclaim job's cancel flag; null when none runs.
    std::shared_ptr<std::atomic_bool> reclaimCancel_;
    // The cleanup flag: non-null while a deletion of local recordings runs; its
    // pointee is that deletion's cancel request.
    std::shared_ptr<std::atomic_bool> deletionCancel_;
    LocalRecordingStorage::Policy policy_;
    QString storageWarning_;
    QElapsedTimer reclaimThrottle_;
    QList<RecordingJob> queue_;
    QTimer queueTimer_;
    RecordingControlsTiming timing_;
    VmsCommandBar::RecordingStrip* strip_ = nullptr;
    QPushButton* recordAll_ = nullptr;
    QPushButton* stopAll_ = nullptr;
    QCheckBox* autoRec_ = nullptr;
    QCheckBox* recOnMotion_ = nullptr;
    // The Local recordings dialog while it is open.
    QPointer<QDialog> dialog_;
};
