/*
 * Runs one tile's recording through its player and keeps what the player does not know: whether a
 * recording is wanted, who started it and why it failed. The record button, automatic recording
 * and motion all start local recordings through setLocal, which has startLocal check the disk and
 * then call the player; syncUi afterwards brings badge and button in line. m_requested outlives a
 * recorder that stops by itself, so resumeRequested can start it again. Motion recording adds one
 * single-shot timer, used first as the limit after the last motion and then as the time after
 * motion.
 */
#include "ui/tile/tile_recording.h"

#include "ui/tile/float_widget.h"

#include "app/app_settings.h"
#include "app/live_diagnostics.h"
#include "app/motion_recording_tail.h"
#include "archive/local_recording_storage.h"
#include "base/sys_log.h"
#include "media/player/video_player.h"

#include <QSettings>
#include <QUuid>

TileRecording::TileRecording(std::unique_ptr<Tile> tile, QObject* parent)
    : QObject(parent), m_tileView(std::move(tile)), m_tile(*m_tileView)
{
    // One timer serves both the cap and the tail, so starting it for one cancels the other. Qt's
    // default coarse timer may be 5% off, which on the 300000 ms cap would be 15 s.
    m_motionTimer.setSingleShot(true);
    m_motionTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_motionTimer, &QTimer::timeout, this, &TileRecording::finishMotion);
}

TileRecording::~TileRecording() = default;

// ---- questions the window and the live workspace ask ----

bool TileRecording::canStartNow() const
{
    // A pending request blocks a start as well as a running recorder, so one that waits for video
    // is not started twice.
    CVideoPlayer* player = m_tile.recordingPlayer();
    return m_tile.recordsLocally() && player && m_tile.liveVideo() && player->canStartRecording() && !m_requested
        && !player->isRecording();
}

bool TileRecording::isRecordingLocally() const
{
    // A recorder that has not written video yet, or whose live video has paused, does not count
    // here; syncUi shows it as pending instead.
    CVideoPlayer* player = m_tile.recordingPlayer();
    return m_tile.recordsLocally() && player && m_tile.liveVideo() && player->isRecording()
        && player->localRecordingHasVideo();
}

bool TileRecording::hasError() const
{
    // Covers a failure the player still reports as well as one already turned into text by syncUi
    // or playerLeaving.
    CVideoPlayer* player = m_tile.recordingPlayer();
    return !m_error.isEmpty() || (player && player->localRecordingFailed());
}

bool TileRecording::inProgress() const
{
    CVideoPlayer* player = m_tile.recordingPlayer();
    return m_requested || (player && player->isRecording());
}

QString TileRecording::status() const
{
    // The first match wins, so a recording with live video hides an older error, while an error
    // hides the waiting texts below it.
    CVideoPlayer* player = m_tile.recordingPlayer();
    if (isRecordingLocally())
        return m_motionRunning ? tr("Recording on motion") : tr("Recording");
    if (!m_error.isEmpty())
        return m_error;
    if (player && player->localRecordingFailed())
        return tr("Recording stopped: could not write to disk.");
    if (player && player->isRecording())
        return player->localRecordingHasVideo() ? tr("Waiting for live video to resume")
                                                : tr("Starting — waiting for first video write");
    if (m_requested)
        return tr("Waiting for video to resume");
    // Past the checks above, neither a request nor a running recording is left, so this is what
    // remains of canStartNow's conditions.
    if (!(m_tile.recordsLocally() && player && m_tile.liveVideo() && player->canStartRecording()))
        return tr("Live video not ready");
    return motionEnabled() ? tr("Ready — record on motion") : tr("Ready");
}

// ---- the record button and plain recording ----

bool TileRecording::toggle()
{
    CVideoPlayer* player = m_tile.recordingPlayer();
    if (!m_tile.recordsLocally()) {
        if (!player)
            return true;
        if (player->isRecording())
            stop();
        else
            startPlain();
        // The player is asked for again and the request mirrors what it really does, since
        // startPlain may have failed.
        player = m_tile.recordingPlayer();
        m_requested = player && player->isRecording();
        return true;
    }
    // A request still waiting for video counts as running, so a click on the pending button
    // cancels it instead of starting another.
    const bool start = !m_requested && !(player && player->isRecording());
    return setLocal(start, false);
}

bool TileRecording::startPlain()
{
    CVideoPlayer* player = m_tile.recordingPlayer();
    if (!player || player->isRecording())
        return player && player->isRecording();
    // Success is read from isRecording() afterwards, not from the call. A recording already
    // running counts as success above, a missing player as failure.
    player->record(m_tile.plainRecordingName());
    if (!player->isRecording())
        return false;
    m_tile.showRecordingControl(FloatWidget::RecordingOn, tr("Stop video record"));
    return true;
}

void TileRecording::stop()
{
    // The badge goes off before the player is looked at, so it also clears when there is none.
    // m_requested is not touched here: a caller ending a local recording clears it first, or
    // resumeRequested would start it again.
    m_tile.showRecordingBadge(false);
    CVideoPlayer* player = m_tile.recordingPlayer();
    if (!player || !player->isRecording())
        return;
    player->stopRecord();
    m_tile.showRecordingControl(FloatWidget::RecordingOff, tr("Video record"));
}

// ---- local recording ----

bool TileRecording::setLocal(bool start, bool automatic)
{
    if (!m_tile.recordsLocally())
        return false;
    if (!start) {
        m_motionTimer.stop();
        // Must come before m_motionRunning is cleared: in the time after motion m_motionActive is
        // already false and m_motionRunning alone sets the block. While blocked, ongoing motion
        // does not restart what was just stopped; the first report without motion lifts it.
        m_motionRestartBlocked = m_motionRestartBlocked || m_motionActive || m_motionRunning;
        m_motionRunning = false;
        m_motionTailArmed = false;
        m_automatic = false;
        m_requested = false;
        m_stoppedByUser = true;
        stop();
        syncUi();
        return true;
    }
    CVideoPlayer* player = m_tile.recordingPlayer();
    if (!player || !m_tile.liveVideo() || !player->canStartRecording() || m_requested || player->isRecording())
        return false;
    m_stoppedByUser = false;
    // Cleared before startLocal, which leaves the reason for a new refusal in m_error.
    m_error.clear();
    m_requested = startLocal();
    // A refused start must not leave the automatic mark behind, as stopAutomatic acts on it.
    m_automatic = automatic && m_requested;
    syncUi();
    return m_requested;
}

bool TileRecording::startLocal()
{
    using namespace LocalRecordingStartCheck;
    const LocalRecordingStorage::Policy policy = LocalRecordingStorage::policy(QSettings());
    const QString root = policy.fifo ? LocalRecordingStorage::recordingRoot() : getRecordPath();
    // The folder is prepared before its volume is read and checked, so the check sees it as the
    // recording will find it.
    LocalRecordingStorage::prepareDefaultRecordingFolder(root);
    const Volume volume = m_timing.recordingVolume ? m_timing.recordingVolume(root) : readVolume(root);
    // Each refusal puts its text in m_error, where status() picks it up, and the player is not
    // asked to record.
    switch (check(root, volume, policy)) {
    case Result::FolderUnavailable:
        m_error = tr("Recording folder unavailable. Check the folder in System settings.");
        return false;
    case Result::NotEnoughSpace:
        m_error = tr("Not enough disk space to start recording (minimum 512 MiB free).");
        return false;
    case Result::AboveArchiveLimit:
        m_error = tr("Disk usage is above the recording limit. Check FIFO and free space in Recordings.");
        return false;
    case Result::Ok:
        break;
    }
    CVideoPlayer* player = m_tile.recordingPlayer();
    if (!player)
        return false;
    const QString key = m_tile.recordingCameraKey();
    const QString caption = m_tile.recordingCaption();
    const QString name = !caption.isEmpty() ? caption : tr("Direct source %1").arg(key.left(8));
    // Id128 gives 32 hex digits without braces or dashes, and 16 are kept to tell recordings of
    // one camera apart. With a key of 8 or more characters the base name has 4 + 8 + 1 + 16 = 29.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QString base = QStringLiteral("cam-%1-%2").arg(key.left(8), unique);
    if (player->recordLocal(base, key, name) && player->isRecording())
        return true;
    m_error = tr("Could not start recording. Check the recording folder and video stream.");
    return false;
}

void TileRecording::syncUi()
{
    CVideoPlayer* player = m_tile.recordingPlayer();
    // Taken before the button state is worked out, because a failure withdraws the request and so
    // turns "pending" into "off".
    if (player && player->takeLocalRecordingFailed()) {
        m_error = tr("Recording stopped: could not write to disk.");
        m_requested = false;
        m_automatic = false;
        log_ios_print(LL_WARN, "[VideoWidget] Local recording stopped: could not write to disk.\r\n");
    }
    const bool badge = isRecordingLocally();
    m_tile.showRecordingBadge(badge);
    const bool running = m_requested || (player && player->isRecording());
    // Video being written gives On; a request or recorder without it gives Pending, for instance
    // while the stream reconnects; neither gives Off.
    const int state = badge ? FloatWidget::RecordingOn : running ? FloatWidget::RecordingPending : FloatWidget::RecordingOff;
    const QString tip = state == FloatWidget::RecordingOn ? tr("Stop local recording")
        : state == FloatWidget::RecordingPending          ? tr("Waiting for video. Click to stop local recording.")
                                                          : tr("Start local recording");
    // While something runs the button stays enabled so it can be stopped; otherwise it depends on
    // canStartNow.
    m_tile.showLocalRecordingControl(state, tip, running, running || canStartNow());
}

// m_requested takes the result of startLocal, so a refused restart, for example on a full disk,
// drops the request and is not tried again.
void TileRecording::resumeRequested()
{
    CVideoPlayer* player = m_tile.recordingPlayer();
    // A recording the disk stopped is not restarted: syncUi reports it.
    if (m_requested && player && !player->isRecording() && !player->localRecordingFailed()
        && player->canStartRecording() && m_tile.liveVideo())
        m_requested = startLocal();
}

void TileRecording::playerLeaving(CVideoPlayer* player)
{
    // The failure is held by the player and would go with it, so it is copied here. For a tile
    // that records locally, player must not be null.
    if (m_tile.recordsLocally() && player->takeLocalRecordingFailed()) {
        m_error = tr("Recording stopped: could not write to disk.");
        m_requested = false;
    }
}

void TileRecording::streamClosed()
{
    // m_requested is left as it is, so a recording still wanted can resume when video plays again.
    clearMotionState();
    m_error.clear();
}

// ---- hand-over of running recordings ----

void TileRecording::adopt(bool motion)
{
    if (!m_tile.recordsLocally() || !inProgress())
        return;
    // With motion true, just a running motion recording is taken over, and it becomes automatic.
    // With motion false, whatever is in progress is taken and loses that mark. The file runs on,
    // but the motion timer no longer ends it.
    if (motion && !m_motionRunning)
        return;
    m_motionTimer.stop();
    m_motionRunning = false;
    m_motionTailArmed = false;
    m_automatic = motion;
}

void TileRecording::keepMotion()
{
    // Like adopt the recording goes on without its timer, but m_automatic keeps its value.
    m_motionTimer.stop();
    m_motionRunning = false;
    m_motionTailArmed = false;
}

void TileRecording::stopAutomatic()
{
    if (m_automatic && m_tile.recordsLocally())
        setLocal(false, false);
}

void TileRecording::clearMarks()
{
    m_stoppedByUser = false;
    m_error.clear();
}

// ---- motion recording ----

bool TileRecording::motionEnabled() const
{
    // Compares with the channel shown now, so armed for A while the tile shows B counts as off,
    // with no call needed to disarm.
    const QString channel = m_tile.motionChannelKey();
    return !channel.isEmpty() && !m_motionKey.isEmpty() && m_motionKey == channel;
}

// Ends a motion recording at once: timer, flags, request, file.
void TileRecording::endMotion()
{
    m_motionTimer.stop();
    m_motionRunning = false;
    m_motionTailArmed = false;
    // Withdrawn before stop(), so nothing resumes the recording. Unlike setLocal(false), this sets
    // neither the restart block nor the manual-stop mark, so the next motion can record again.
    m_requested = false;
    stop();
    syncUi();
}

void TileRecording::clearMotionState()
{
    // Resets the flags and disarms motion but does not stop the recorder; endMotion does that.
    m_motionTimer.stop();
    m_motionActive = false;
    m_motionRunning = false;
    m_motionTailArmed = false;
    m_motionRestartBlocked = false;
    m_motionKey.clear();
    m_stoppedByUser = false;
    m_automatic = false;
}

void TileRecording::setMotionEnabled(bool on)
{
    const QString key = on ? m_tile.motionChannelKey() : QString();
    if (key == m_motionKey)
        return;
    // The running file belongs to the channel armed before, so it ends before the key changes.
    if (m_motionRunning)
        endMotion();
    m_motionActive = false;
    m_motionRunning = false;
    m_motionTailArmed = false;
    m_motionRestartBlocked = false;
    m_motionKey = key;
    // observeMotion does not start while an error is kept, so arming begins without one.
    if (!key.isEmpty())
        m_error.clear();
}

void TileRecording::observeMotion(bool motion, bool allowStart)
{
    if (!motionEnabled())
        return;
    CVideoPlayer* player = m_tile.recordingPlayer();
    if (m_motionRunning && !m_requested && !(player && player->isRecording())) {
        // The recording ended elsewhere (stopped, failed, stream closed).
        m_motionTimer.stop();
        m_motionRunning = false;
        m_motionTailArmed = false;
    }
    // The order matters: canStartNow is false without a player, which keeps the last term from
    // dereferencing null.
    const bool canStart = allowStart && canStartNow() && m_error.isEmpty() && !player->localRecordingFailed();
    m_motionActive = motion;
    if (motion) {
        if (m_motionRunning) {
            // New motion cancels the tail: 4 s into a 10 s tail the timer restarts at the full
            // cap. Each further motion report pushes the cap back again.
            m_motionTailArmed = false;
            m_motionTimer.start(m_timing.motionCapMs);
        } else if (!m_motionRestartBlocked && canStart && setLocal(true, false)) {
            m_motionRunning = true;
            m_motionTailArmed = false;
            m_motionTimer.start(m_timing.motionCapMs);
        }
        return;
    }
    m_motionRestartBlocked = false;
    // Armed by the first report without motion; later ones leave the timer alone, or frequent
    // reports would keep postponing the end.
    if (m_motionRunning && !m_motionTailArmed)
        armMotionTail();
}

void TileRecording::armMotionTail()
{
    m_motionTailArmed = true;
    const int seconds = LiveCameraEvents::readMotionRecordingTail(QSettings(), LiveDiagnostics::cameraKey(m_motionKey));
    // A stored value outside 0 to the maximum falls back to the default. A setting of 10 gives 10
    // * 1000 = 10000 ms, and 0 ends the recording at once without the timer.
    const int ms = seconds >= 0 && seconds <= LiveCameraEvents::maximumMotionRecordingTailSeconds
        ? seconds * m_timing.motionTailUnitMs
        : LiveCameraEvents::defaultMotionRecordingTailSeconds * m_timing.motionTailUnitMs;
    if (ms > 0)
        m_motionTimer.start(ms);
    else
        endMotion();
}

void TileRecording::finishMotion()
{
    // Without a motion recording this does nothing, so a recording started by hand or already
    // handed over is not stopped.
    if (m_motionRunning)
        endMotion();
}
