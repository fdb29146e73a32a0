// TileRecording: one tile's recording. Plain recording of replay and remote
// streams, local recording of direct live streams into the archive (started by
// hand, by the window's automatic recording or by motion), its status, the
// hand-over of running recordings, and motion recording with its time after
// motion. It drives the player's recorder and tells its tile what to show
// through the Tile view the tile hands in. User interface thread only.
#pragma once

#include "archive/local_recording_start_check.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CVideoPlayer;

class TileRecording : public QObject {
    Q_OBJECT

public:
    // What the recording asks of its tile.
    class Tile {
    public:
        virtual ~Tile() = default;
        // The tile's player, or null.
        virtual CVideoPlayer* recordingPlayer() const = 0;
        // A direct live tile, not an inspection preview: it records into the archive.
        virtual bool recordsLocally() const = 0;
        // Its live video plays.
        virtual bool liveVideo() const = 0;
        // The camera key and display name of a local recording, the base name of a plain one.
        virtual QString recordingCameraKey() const = 0;
        virtual QString recordingCaption() const = 0;
        virtual QString plainRecordingName() const = 0;
        // The channel key motion recording arms for; empty when the tile offers none.
        virtual QString motionChannelKey() const = 0;
        virtual void showRecordingBadge(bool on) = 0;
        // The record button of the hover toolbar (FloatWidget's recording states).
        virtual void showRecordingControl(int state, const QString& tip) = 0;
        // The same for a local recording, with whether one runs and whether the
        // button can act.
        virtual void showLocalRecordingControl(int state, const QString& tip, bool running, bool enabled) = 0;
    };

    struct Timing {
        int motionCapMs = 300000;    // a motion recording ends this long after the last motion
        int motionTailUnitMs = 1000; // one second of the time after motion
        // The volume of the recording folder (null: QStorageInfo).
        std::function<LocalRecordingStartCheck::Volume(const QString& folder)> recordingVolume;
    };

    TileRecording(std::unique_ptr<Tile> tile, QObject* parent = nullptr);
    ~TileRecording() override;

    void setTiming(const Timing& timing) { m_timing = timing; }

    // ---- questions the window and the live workspace ask ----
    // A local recording could start now.
    bool canStartNow() const;
    // A local recording runs and has video (the tile shows its badge).
    bool isRecordingLocally() const;
    QString status() const;
    bool hasError() const;
    // A recording was asked for or the player records.
    bool inProgress() const;
    // The camera key local recordings of this tile are filed under.
    QString cameraKey() const { return m_tile.recordingCameraKey(); }

    // ---- the record button and plain recording ----
    // The record button; false when it was refused (status() says why).
    bool toggle();
    bool startPlain();
    void stop();

    // ---- local recording ----
    // Starts or stops a local recording of a direct live tile; false when refused.
    bool setLocal(bool start, bool automatic = false);
    bool startLocal();
    void syncUi();
    // A recording asked for that is not running restarts while the video plays.
    void resumeRequested();
    // The tile lets its player go: a failure of its recording is kept as the error.
    void playerLeaving(CVideoPlayer* player);
    // The tile's stream closed.
    void streamClosed();

    // ---- hand-over of running recordings ----
    void adopt(bool motion);
    void keepMotion();
    void stopAutomatic();
    // Forgets the manual-stop mark and the error text (Record all, Auto REC on).
    void clearMarks();

    // ---- motion recording ----
    bool motionEnabled() const;
    void setMotionEnabled(bool on);
    void observeMotion(bool motion, bool allowStart);
    void finishMotion();
    void clearMotionState();

    bool stoppedByUser() const { return m_stoppedByUser; }
    bool isAutomatic() const { return m_automatic; }
    QString error() const { return m_error; }
    bool isRequested() const { return m_requested; }
    void setRequested(bool requested) { m_requested = requested; }
    bool motionRunning() const { return m_motionRunning; }
    bool motionTailArmed() const { return m_motionTailArmed; }
    bool motionRestartBlocked() const { return m_motionRestartBlocked; }
    // The channel key motion recording is armed for.
    QString motionKey() const { return m_motionKey; }
    // The motion timer's remaining run (-1 when stopped), for the owner's views.
    int motionTimerRemainingMs() const { return m_motionTimer.isActive() ? m_motionTimer.remainingTime() : -1; }
    int motionTimerIntervalMs() const { return m_motionTimer.isActive() ? m_motionTimer.interval() : -1; }

private:
    void endMotion();
    void armMotionTail();

    std::unique_ptr<Tile> m_tileView;
    Tile& m_tile;
    Timing m_timing;
    bool m_requested = false;
    QString m_error;
    bool m_stoppedByUser = false;
    bool m_automatic = false;
    QString m_motionKey;
    bool m_motionActive = false;
    bool m_motionRunning = false;
    bool m_motionTailArmed = false;
    bool m_motionRestartBlocked = false;
    QTimer m_motionTimer;
};
