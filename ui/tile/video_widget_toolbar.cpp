// The tile's hover toolbar: creating it on first need, wiring its signals, placing
// it over the bottom of the video surface, and the stream button's state.
#include "ui/tile/video_widget.h"

#include "ui/kit/tool_tip.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/progress_seek.h"
#include "ui/tile/tile_audio.h"
#include "ui/tile/tile_media_dialogs.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "media/player/video_player.h"

#include <QCursor>
#include <QPushButton>

// Creates the tile's hover toolbar on first need, ties its signals to the tile, fits it over the
// video surface and sets the stream button to match the source. Volume, microphone and pause state
// go into a new bar before its signals are connected, so it starts from what the tile already
// holds. The other two methods return at once while there is no bar. They work from the current
// source, open state and player, so they have to be called again when one of these changes.
void VideoWidget::ensureFloatWidget()
{
    // Repeated calls keep the first bar; going on would build a second one and connect it as well.
    if (m_floatWidget)
        return;
    m_floatWidget = new FloatWidget(m_source.host, m_source.port, surface(), m_source.stream.endpointAddress,
        m_source.stream.profileToken, m_source.stream.videoSourceToken);
    FloatWidget* bar = m_floatWidget;
    // The slider is set before its signal reaches the tile.
    bar->form()->sliderVolume->setValue(m_audio->volume());
    m_audio->updateVolumeControl();
    // Without a player the microphone shows as off. A flag above 0 counts as on, so a bar created
    // during talk-back starts in the right state.
    bar->setMicrophoneControl(m_player && m_player->getBCDataFlag() > 0);
    syncPauseControl();

    // Queued, so the slot runs from the event loop once the bar's emitting code has returned, not
    // inside it.
    connect(bar, &FloatWidget::switchStreamRequested, this, &VideoWidget::slotSwitchStream, Qt::QueuedConnection);
    connect(bar, &FloatWidget::pause, this, &VideoWidget::slotPause);
    connect(bar, &FloatWidget::stop, this, &VideoWidget::slotStop);
    connect(bar, &FloatWidget::micphone, this, &VideoWidget::slotMicphone);
    connect(bar, &FloatWidget::snapshot, this, &VideoWidget::slotSnapshot);
    connect(bar, &FloatWidget::record, this, &VideoWidget::slotRecord);
    connect(bar, &FloatWidget::volume, this, &VideoWidget::slotVolume);
    connect(bar, &FloatWidget::volumeChanged, this, &VideoWidget::slotVolumeChanged);
    connect(bar, &FloatWidget::widgetSelecting, this, &VideoWidget::slotWidgetSelecting);
    connect(bar, &FloatWidget::doubleClicked, this, &VideoWidget::slotFullscreen);
    connect(bar, &FloatWidget::contextMenu, this, &VideoWidget::slotContextMenu);
    connect(bar, &FloatWidget::progressChanged, this, &VideoWidget::slotProgressChanged);
    // A drag seeks where it is let go (slotProgressChanged paces it before).
    m_progressSeek = new ProgressSeek(bar->form()->sliderProgress, bar);
    // m_player is looked up at release time, not captured, because the player may be gone or
    // replaced by then.
    connect(m_progressSeek, &ProgressSeek::releasedAt, this, [this](int position) {
        if (m_player)
            m_player->seek(position);
    });
    connect(bar, &FloatWidget::cameraControlsRequested, this, &VideoWidget::toggleCameraControls);
    // The receiver here is m_dialogs, not the tile, so it has to exist before the bar is created.
    connect(bar, &FloatWidget::streamDetailsRequested, m_dialogs, &TileMediaDialogs::showStreamDetails);
    connect(bar, &FloatWidget::localPlaybackRequested, this, &VideoWidget::requestLocalPlayback);
    connect(bar, &FloatWidget::motionAlertRequested, this, &VideoWidget::requestMotionAlert);
    connect(bar, &FloatWidget::cameraControlsClosed, this, &VideoWidget::resetPTZUI);
    connect(bar, &FloatWidget::cameraControlsUnavailable, this, [this] {
        resetPTZUI();
        ToolTip::show(QCursor::pos(), FloatWidget::noControlsText(), this);
    });
    connect(bar, &FloatWidget::stopNotConfirmed, this, &VideoWidget::reportStopNotConfirmed);

    // Has an effect only because m_floatWidget is already assigned; it returns early on a null
    // bar.
    updateStreamSwitchButton();
    if (m_openState.liveOnWall())
        syncLocalRecordingUi();
}

void VideoWidget::positionFloatWidget()
{
    if (!m_floatWidget)
        return;
    const bool remote = m_source.address.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive);
    // Without a player the duration is 0, and fitToVideo() is then told there is none through
    // duration > 0.
    const qint64 duration = m_player ? m_player->getDuration() : 0;
    m_floatWidget->setDuration(duration);
    const bool alerts = canRequestMotionAlert();
    // Shown as on only if an alert can be requested at all; otherwise motionAlertEnabled() is not
    // even asked.
    m_floatWidget->setMotionAlertControl(alerts && motionAlertEnabled());
    const bool fits = m_floatWidget->fitToVideo(surface()->size(), remote, canOpenCameraControls(), duration > 0,
        m_openState.directLive, m_openState.liveOnWall(), alerts);
    if (fits) {
        m_floatWidget->show();
        // Raised each time, as sibling widgets could otherwise lie over it.
        m_floatWidget->raise();
    } else {
        m_floatWidget->hide();
    }
}

void VideoWidget::updateStreamSwitchButton()
{
    if (!m_floatWidget)
        return;
    const bool remote = isRemoteStream();
    // Remote main and sub addresses come with remote playback; until then a remote
    // stream offers no alternative.
    const bool noAlternative =
        remote || (m_openState.directLive && !m_source.stream.uri.isEmpty() && !m_source.stream.hasAlternative);
    // The order of the tests matters: a directly opened explicit address with no alternative gives
    // StreamUrl, not StreamSingle. A local stream that is not direct live skips both and shows
    // main or sub by the kind on display.
    int control = FloatWidget::StreamMain;
    if (m_openState.directLive && m_source.explicitAddress)
        control = FloatWidget::StreamUrl;
    else if (noAlternative)
        control = FloatWidget::StreamSingle;
    else if (m_source.shown.kind == StreamKind::Sub)
        control = FloatWidget::StreamSub;
    m_floatWidget->setStreamControl(control);

    // A recording blocks switching only while the tile is live on the wall.
    const bool recordingBlocks = m_openState.liveOnWall() && m_recording->inProgress();
    QPushButton* button = m_floatWidget->form()->btnStream;
    button->setEnabled(!m_source.explicitAddress && !noAlternative && !recordingBlocks);
    // The recording tip is given only when recording is the sole reason the button is disabled;
    // stopping it would not help in the other cases.
    if (recordingBlocks && !m_source.explicitAddress && !noAlternative) {
        const QString tip = tr("Stop local recording before switching stream quality.");
        button->setToolTip(tip);
        button->setAccessibleDescription(tip);
    } else {
        button->setAccessibleDescription(QString());
    }
}
