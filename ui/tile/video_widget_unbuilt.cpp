// Tile members whose concerns are not built yet: local recording, talk-back, keyboard
// PTZ and camera controls, full screen and the context menu, the media dialogs,
// remote playback and counting analytics. Each one fails cleanly: it does nothing the
// caller could mistake for success and says so in the log; the toolbar's buttons of
// these features also tell the user, with a playback message on the tile.
#include "ui/tile/video_widget.h"

#include "ui/tile/video_sub_widget.h"

#include "base/sys_log.h"
#include "media/player/video_player.h"

#include <QKeyEvent>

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

// ---- input, camera controls, full screen, context menu, dialogs ----

void VideoWidget::resetPTZUI()
{
    m_ptzKeys = false;
    if (g_ptzOwner == this)
        g_ptzOwner = nullptr;
}

void VideoWidget::stopKeyboardPTZ() {}

void VideoWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && surface()->cancelCountingLineSelection(true))
        return;
    QWidget::keyPressEvent(event);
}

void VideoWidget::keyReleaseEvent(QKeyEvent* event)
{
    QWidget::keyReleaseEvent(event);
}

void VideoWidget::fullScreen() { notAvailable("Full screen"); }
void VideoWidget::resumeWidget() { notAvailable("Full screen"); }
void VideoWidget::slotFullscreen() { notAvailable("Full screen"); }
void VideoWidget::slotResumeNormal() { notAvailable("Full screen"); }
void VideoWidget::slotContextMenu(QPoint) { notAvailable("The context menu"); }
void VideoWidget::slotMediaInfo() { notAvailable("Media information"); }
void VideoWidget::showStreamDetails() { showNotAvailableYet(tr("Stream details are not available yet.")); }
void VideoWidget::toggleCameraControls() { showNotAvailableYet(tr("Camera controls (PTZ / Focus) are not available yet.")); }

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
