// Tile members whose concerns are not built yet: local recording, talk-back, the
// media dialogs, remote playback and counting analytics. Each one fails cleanly: it does nothing the
// caller could mistake for success and says so in the log; the toolbar's buttons of
// these features also tell the user, with a playback message on the tile.
#include "ui/tile/video_widget.h"

#include "ui/tile/video_sub_widget.h"

#include "base/sys_log.h"
#include "media/player/video_player.h"


namespace {

void notAvailable(const char* what)
{
    log_ios_print(LL_INFO, "[VideoWidget] %s is not available.\r\n", what);
}

} // namespace

// ---- media controls and recording ----

bool VideoWidget::startLocalRecording()
{
    log_ios_print(LL_INFO, "[VideoWidget] Local recording is not available.\r\n");
    return false;
}

bool VideoWidget::startRecord()
{
    log_ios_print(LL_INFO, "[VideoWidget] Recording is not available.\r\n");
    return false;
}

void VideoWidget::stopRecord()
{
    if (m_player && m_player->isRecording())
        m_player->stopRecord();
}

void VideoWidget::syncLocalRecordingUi() {}

void VideoWidget::setMicphone(int on)
{
    // Talk-back never switches on: the microphone stays off.
    if (on)
        notAvailable("Talk-back");
}

void VideoWidget::showNotAvailableYet(const QString& message)
{
    log_ios_print(LL_INFO, "[VideoWidget] %s\r\n", message.toUtf8().constData());
    showPlaybackMessage(message);
}

void VideoWidget::slotMicphone() { showNotAvailableYet(tr("Camera talkback is not available yet.")); }
void VideoWidget::slotRecord() { showNotAvailableYet(tr("Local recording is not available yet.")); }
// Arming motion alerts comes with the camera events; no channel is armed yet.
bool VideoWidget::motionAlertEnabled() const { return false; }
void VideoWidget::requestLocalPlayback() { showNotAvailableYet(tr("Local playback is not available yet.")); }
void VideoWidget::requestMotionAlert() { showNotAvailableYet(tr("Motion notifications are not available yet.")); }
void VideoWidget::finishMotionRecording() {}
// Recording on motion comes with local recording: no channel records on motion yet.
bool VideoWidget::motionRecordingEnabled() const { return false; }
void VideoWidget::configureMotionRecordingTail() { showNotAvailableYet(tr("Recording after motion is not available yet.")); }

// ---- dialogs ----

void VideoWidget::slotMediaInfo() { notAvailable("Media information"); }
void VideoWidget::showStreamDetails() { showNotAvailableYet(tr("Stream details are not available yet.")); }

// ---- remote playback ----

void VideoWidget::resolveP2PUrlAsync(const QString&)
{
    // No player is created for a remote stream until remote playback exists.
    notAvailable("P2P playback");
    surface()->setTips(tr("P2P playback is not available."));
}

void VideoWidget::releaseP2PLivePlayback()
{
    m_remotePlaybackActive = false;
}

// ---- counting analytics ----

void VideoWidget::stopCountingPreviewAt(unsigned long long)
{
    m_countingTimer.stop();
}

void VideoWidget::stopCountingPreview()
{
    m_countingTimer.stop();
}

void VideoWidget::updateCountingPreview()
{
    m_countingTimer.stop();
}

void VideoWidget::startCountingPreview(bool)
{
    log_ios_print(LL_INFO, "[VideoWidget] Counting is not available yet.\r\n");
}

void VideoWidget::startAiAfterCountingArea()
{
    if (!m_startAfterPick)
        return;
    m_startAfterPick = false;
    log_ios_print(LL_INFO, "[VideoWidget] Counting is not available yet.\r\n");
}
