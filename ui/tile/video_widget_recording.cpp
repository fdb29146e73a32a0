// The tile's recording: the record button, plain recording of replay and remote
// streams, local recording of direct live streams into the archive (started by
// hand, by the window's automatic recording or by motion), its status and REC
// badge, the hand-over of running recordings, and motion recording with its time
// after motion.
#include "ui/tile/video_widget.h"

#include "ui/main/prompt.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/motion_recording_tail.h"
#include "archive/local_recording_storage.h"
#include "base/sys_log.h"
#include "media/player/video_player.h"

#include <QInputDialog>
#include <QSettings>
#include <QUrl>
#include <QUuid>

// ---- questions the window and the live workspace ask ----

bool VideoWidget::canStartLocalRecordingNow() const
{
    return m_directLive && !m_inspectionPreview && m_player && m_diagState == LiveDiagnostics::StateLive
        && m_player->canStartRecording() && !m_recordRequested && !m_player->isRecording();
}

bool VideoWidget::recordingBadgeOn() const
{
    return m_directLive && !m_inspectionPreview && m_player && m_diagState == LiveDiagnostics::StateLive
        && m_player->isRecording() && m_player->localRecordingHasVideo();
}

bool VideoWidget::isRecordingLocally() const
{
    return recordingBadgeOn();
}

bool VideoWidget::canStartLocalRecording() const
{
    return canStartLocalRecordingNow();
}

bool VideoWidget::localRecordingHasError() const
{
    return !m_localRecordingError.isEmpty() || (m_player && m_player->localRecordingFailed());
}

QString VideoWidget::localRecordingCameraKey() const
{
    if (!m_cameraKey.isEmpty())
        return m_cameraKey;
    QUrl address(m_url);
    const QString bare = address.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    return LiveDiagnostics::cameraKey(bare);
}

QString VideoWidget::localRecordingStatus() const
{
    if (recordingBadgeOn())
        return m_motionRecordingRunning ? tr("Recording on motion") : tr("Recording");
    if (!m_localRecordingError.isEmpty())
        return m_localRecordingError;
    if (m_player && m_player->localRecordingFailed())
        return tr("Recording stopped: could not write to disk.");
    if (m_player && m_player->isRecording())
        return m_player->localRecordingHasVideo() ? tr("Waiting for live video to resume")
                                                  : tr("Starting — waiting for first video write");
    if (m_recordRequested)
        return tr("Waiting for video to resume");
    if (!(m_directLive && !m_inspectionPreview && m_player && m_diagState == LiveDiagnostics::StateLive
            && m_player->canStartRecording()))
        return tr("Live video not ready");
    return motionRecordingEnabled() ? tr("Ready — record on motion") : tr("Ready");
}

// ---- the record button and plain recording ----

void VideoWidget::slotRecord()
{
    if (!m_directLive || m_inspectionPreview) {
        if (!m_player)
            return;
        if (m_player->isRecording())
            stopRecord();
        else
            startRecord();
        m_recordRequested = m_player && m_player->isRecording();
        return;
    }
    const bool start = !m_recordRequested && !(m_player && m_player->isRecording());
    if (setLocalRecording(start, false))
        return;
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Local recordings");
    request.text = localRecordingStatus();
    Prompt::message(this, request);
}

bool VideoWidget::startRecord()
{
    if (!m_player || m_player->isRecording())
        return m_player && m_player->isRecording();
    m_player->record(m_host);
    if (!m_player->isRecording())
        return false;
    if (m_floatWidget)
        m_floatWidget->setRecordingControl(FloatWidget::RecordingOn, tr("Stop video record"));
    return true;
}

void VideoWidget::stopRecord()
{
    surface()->setRecordingBadge(false);
    if (!m_player || !m_player->isRecording())
        return;
    m_player->stopRecord();
    if (m_floatWidget)
        m_floatWidget->setRecordingControl(FloatWidget::RecordingOff, tr("Video record"));
}

// ---- local recording ----

bool VideoWidget::setLocalRecording(bool start, bool automatic)
{
    if (!m_directLive || m_inspectionPreview)
        return false;
    if (!start) {
        m_motionTimer.stop();
        m_motionRestartBlocked = m_motionRestartBlocked || m_motionActive || m_motionRecordingRunning;
        m_motionRecordingRunning = false;
        m_motionTailArmed = false;
        m_recordAutomatic = false;
        m_recordRequested = false;
        m_recordStoppedByUser = true;
        stopRecord();
        syncLocalRecordingUi();
        return true;
    }
    if (!m_player || m_diagState != LiveDiagnostics::StateLive || !m_player->canStartRecording() || m_recordRequested
        || m_player->isRecording())
        return false;
    m_recordStoppedByUser = false;
    m_localRecordingError.clear();
    m_recordRequested = startLocalRecording();
    m_recordAutomatic = automatic && m_recordRequested;
    syncLocalRecordingUi();
    return m_recordRequested;
}

bool VideoWidget::startLocalRecording()
{
    using namespace LocalRecordingStartCheck;
    const LocalRecordingStorage::Policy policy = LocalRecordingStorage::policy(QSettings());
    const QString root = policy.fifo ? LocalRecordingStorage::recordingRoot() : getRecordPath();
    LocalRecordingStorage::prepareDefaultRecordingFolder(root);
    const Volume volume = m_timing.recordingVolume ? m_timing.recordingVolume(root) : readVolume(root);
    switch (check(root, volume, policy)) {
    case Result::FolderUnavailable:
        m_localRecordingError = tr("Recording folder unavailable. Check the folder in System settings.");
        return false;
    case Result::NotEnoughSpace:
        m_localRecordingError = tr("Not enough disk space to start recording (minimum 512 MiB free).");
        return false;
    case Result::AboveArchiveLimit:
        m_localRecordingError =
            tr("Disk usage is above the recording limit. Check FIFO and free space in Recordings.");
        return false;
    case Result::Ok:
        break;
    }
    if (!m_player)
        return false;
    const QString key = localRecordingCameraKey();
    const QString name = !m_channelCaption.isEmpty() ? m_channelCaption : tr("Direct source %1").arg(key.left(8));
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QString base = QStringLiteral("cam-%1-%2").arg(key.left(8), unique);
    if (m_player->recordLocal(base, key, name) && m_player->isRecording())
        return true;
    m_localRecordingError = tr("Could not start recording. Check the recording folder and video stream.");
    return false;
}

void VideoWidget::syncLocalRecordingUi()
{
    if (m_player && m_player->takeLocalRecordingFailed()) {
        m_localRecordingError = tr("Recording stopped: could not write to disk.");
        m_recordRequested = false;
        m_recordAutomatic = false;
        log_ios_print(LL_WARN, "[VideoWidget] Local recording stopped: could not write to disk.\r\n");
    }
    const bool badge = recordingBadgeOn();
    surface()->setRecordingBadge(badge);
    if (!m_floatWidget)
        return;
    QPushButton* button = m_floatWidget->form()->btnRecord;
    const bool running = m_recordRequested || (m_player && m_player->isRecording());
    const int state = badge ? FloatWidget::RecordingOn : running ? FloatWidget::RecordingPending : FloatWidget::RecordingOff;
    const QVariant stored = button->property("recordingControlState");
    if (!stored.isValid() || stored.toInt() != state) {
        button->setProperty("recordingControlState", state);
        const QString tip = state == FloatWidget::RecordingOn ? tr("Stop local recording")
            : state == FloatWidget::RecordingPending          ? tr("Waiting for video. Click to stop local recording.")
                                                              : tr("Start local recording");
        m_floatWidget->setRecordingControl(state, tip);
    }
    const QVariant wasRunning = button->property("localRecordingRunning");
    if (!wasRunning.isValid() || wasRunning.toBool() != running) {
        button->setProperty("localRecordingRunning", running);
        updateStreamSwitchButton();
    }
    button->setEnabled(running || canStartLocalRecordingNow());
}

// ---- hand-over of running recordings ----

void VideoWidget::adoptLocalRecording(bool motion)
{
    if (!m_directLive || m_inspectionPreview || !hasRecordingInProgress())
        return;
    if (motion && !m_motionRecordingRunning)
        return;
    m_motionTimer.stop();
    m_motionRecordingRunning = false;
    m_motionTailArmed = false;
    m_recordAutomatic = motion;
}

void VideoWidget::keepMotionRecording()
{
    m_motionTimer.stop();
    m_motionRecordingRunning = false;
    m_motionTailArmed = false;
}

void VideoWidget::stopAutoLocalRecording()
{
    if (m_recordAutomatic && m_directLive && !m_inspectionPreview)
        setLocalRecording(false);
}

void VideoWidget::clearLocalRecordingMarks()
{
    m_recordStoppedByUser = false;
    m_localRecordingError.clear();
}

void VideoWidget::requestLocalPlayback()
{
    if (!m_directLive || m_inspectionPreview)
        return;
    const QString key = localRecordingCameraKey();
    if (key.isEmpty())
        return;
    if (m_fullScreen)
        resumeWidget();
    emit localPlaybackRequested(key);
}

// ---- motion recording ----

bool VideoWidget::motionRecordingEnabled() const
{
    return canRequestMotionAlert() && !m_motionRecordingKey.isEmpty() && m_motionRecordingKey == tileChannel().key();
}

// Ends a motion recording at once: timer, flags, request, file.
void VideoWidget::endMotionRecording()
{
    m_motionTimer.stop();
    m_motionRecordingRunning = false;
    m_motionTailArmed = false;
    m_recordRequested = false;
    stopRecord();
    syncLocalRecordingUi();
}

void VideoWidget::clearMotionRecordingState()
{
    m_motionTimer.stop();
    m_motionActive = false;
    m_motionRecordingRunning = false;
    m_motionTailArmed = false;
    m_motionRestartBlocked = false;
    m_motionRecordingKey.clear();
    m_recordStoppedByUser = false;
    m_recordAutomatic = false;
}

void VideoWidget::setMotionRecordingEnabled(bool on)
{
    const QString key = on && canRequestMotionAlert() ? tileChannel().key() : QString();
    if (key == m_motionRecordingKey)
        return;
    if (m_motionRecordingRunning)
        endMotionRecording();
    m_motionActive = false;
    m_motionRecordingRunning = false;
    m_motionTailArmed = false;
    m_motionRestartBlocked = false;
    m_motionRecordingKey = key;
    if (!key.isEmpty())
        m_localRecordingError.clear();
}

void VideoWidget::observeMotionRecording(bool motion, bool allowStart)
{
    if (!motionRecordingEnabled())
        return;
    if (m_motionRecordingRunning && !m_recordRequested && !(m_player && m_player->isRecording())) {
        // The recording ended elsewhere (stopped, failed, stream closed).
        m_motionTimer.stop();
        m_motionRecordingRunning = false;
        m_motionTailArmed = false;
    }
    const bool canStart = allowStart && canStartLocalRecordingNow() && m_localRecordingError.isEmpty()
        && !m_player->localRecordingFailed();
    m_motionActive = motion;
    if (motion) {
        if (m_motionRecordingRunning) {
            m_motionTailArmed = false;
            m_motionTimer.start(m_timing.motionCapMs);
        } else if (!m_motionRestartBlocked && canStart && setLocalRecording(true, false)) {
            m_motionRecordingRunning = true;
            m_motionTailArmed = false;
            m_motionTimer.start(m_timing.motionCapMs);
        }
        return;
    }
    m_motionRestartBlocked = false;
    if (m_motionRecordingRunning && !m_motionTailArmed)
        armMotionTail();
}

void VideoWidget::armMotionTail()
{
    m_motionTailArmed = true;
    const int seconds =
        LiveCameraEvents::readMotionRecordingTail(QSettings(), LiveDiagnostics::cameraKey(m_motionRecordingKey));
    const int ms = seconds >= 0 && seconds <= LiveCameraEvents::maximumMotionRecordingTailSeconds
        ? seconds * m_timing.motionTailUnitMs
        : LiveCameraEvents::defaultMotionRecordingTailSeconds * m_timing.motionTailUnitMs;
    if (ms > 0)
        m_motionTimer.start(ms);
    else
        endMotionRecording();
}

void VideoWidget::finishMotionRecording()
{
    if (m_motionRecordingRunning)
        endMotionRecording();
}

void VideoWidget::configureMotionRecordingTail()
{
    if (!canRequestMotionAlert())
        return;
    const QString key = LiveDiagnostics::cameraKey(tileChannel().key());
    if (m_fullScreen)
        resumeWidget();
    QSettings settings;
    QInputDialog dialog(window());
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setWindowTitle(tr("Time after motion"));
    dialog.setLabelText(tr("Keep recording after motion ends (seconds):\nApplies the next time motion ends."));
    dialog.setIntRange(0, LiveCameraEvents::maximumMotionRecordingTailSeconds);
    dialog.setIntStep(1);
    dialog.setIntValue(LiveCameraEvents::readMotionRecordingTail(settings, key));
    if (Prompt::exec(dialog) != QDialog::Accepted)
        return;
    LiveCameraEvents::saveMotionRecordingTail(settings, key, dialog.intValue());
}
