// Talk-back from the tile's microphone button: switching the microphone on an
// existing back channel, or reopening the live stream with (or without) the
// camera's back channel, and choosing the capture device of the settings.
#include "ui/tile/video_widget.h"

#include "ui/kit/tool_tip.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"

#include "app/app_settings.h"
#include "app/audio_device_name.h"
#include "base/sys_log.h"
#include "media/audio/audio_capture.h"
#include "media/player/rtsp_player.h"

#include <QCursor>

int VideoWidget::talkbackCaptureDevice()
{
    const QString name = effectiveAudioDeviceName(getAudioDevice());
    if (name.isEmpty())
        return CMAudioCapture::getDeviceNums() > 0 ? 0 : -1;
    return CMAudioCapture::getDeviceIndex(name.toUtf8().constData());
}

void VideoWidget::setMicphone(int on)
{
    if (!m_player)
        return;
    m_player->setBCDataFlag(on);
    if (m_floatWidget)
        m_floatWidget->setMicrophoneControl(m_player->getBCDataFlag() > 0);
}

void VideoWidget::slotMicphone()
{
    if (!m_openState.liveOnWall() || isRemoteStream() || !m_player)
        return;
    if (m_talkback) {
        m_talkback = 0;
        m_talkbackWatchdog.stop();
        m_player->setBCDataFlag(0);
        if (m_floatWidget)
            m_floatWidget->setMicrophoneControl(m_player->getBCDataFlag() > 0);
        // A recording keeps the session, back channel and all.
        if (m_recording->inProgress())
            return;
        m_open.cancelAdvance();
        closePlayer();
        surface()->setTips(QString());
        makeCall();
        return;
    }
    if (!m_playing)
        return;
    auto* rtsp = qobject_cast<CRtspPlayer*>(m_player);
    if (rtsp && rtsp->backChannelReady()) {
        m_talkback = 1;
        log_ios_print(LL_DEBUG, "Talkback: microphone transmission enabled on the existing session.\r\n");
        setMicphone(1);
        return;
    }
    if (m_recording->inProgress()) {
        ToolTip::show(QCursor::pos(), tr("Stop recording before opening camera talkback."), this);
        return;
    }
    log_ios_print(LL_DEBUG, "Talkback: microphone requested; reopening the live stream.\r\n");
    m_open.cancelAdvance();
    closePlayer();
    surface()->setTips(QString());
    m_talkback = 1;
    makeCall();
}
