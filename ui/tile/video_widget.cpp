// Tile core: construction and wiring, selection and painting, render mode, binding
// a player's frames to the surface, playback messages, hover badges, and the
// teardown of a stream, of a player and of the tile.
#include "ui/tile/video_widget.h"

#include "ui/tile/float_widget.h"
#include "ui/tile/frame_paint_tick.h"
#include "ui/tile/tile_analytics.h"
#include "ui/tile/tile_audio.h"
#include "ui/tile/tile_remote_playback.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_VideoWidget.h"

#include "app/thread_hand_off.h"
#include "base/sys_log.h"
#include "media/player/player_hand_off.h"
#include "media/player/rtsp_player.h"
#include "media/player/video_player_taps.h"

#include <QAction>
#include <QMouseEvent>
#include <QDateTime>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <cmath>
#include <memory>

VideoWidget* g_ptzOwner = nullptr;

// The object is built on the first call and returned by reference, so a change through it reaches
// the tiles constructed afterwards. A tile that already exists holds its own copy in m_timing and
// needs setTiming.
VideoWidget::Timing& VideoWidget::defaultTiming()
{
    static Timing timing;
    return timing;
}

// The order matters: initVideoWidget connects the surface's signals to m_analytics, so both
// initAnalytics and setupUi, which creates the surface, have to run before it.
VideoWidget::VideoWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(new Ui::VideoWidget), m_timing(defaultTiming())
{
    qRegisterMetaType<LiveWorkspace::Channel>();
    qRegisterMetaType<LiveDiagnostics::State>();
    qRegisterMetaType<LiveDiagnostics::Issue>();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VideoWidget"));
    initRecording();
    initAnalytics();
    initAudio();
    initRemotePlayback();
    initMediaDialogs();
    ui->setupUi(this);
    initVideoWidget();
    initActions();

    // A child of the tile, kept apart from m_player, which this constructor does not assign.
    m_constructionPlayer = new CRtspPlayer(this);
    log_ios_print(LL_INFO, "[VideoWidget] Created CRtspPlayer instance\r\n");
    emit playerReady(m_constructionPlayer);
}

// ui goes last because closeVideo still works on the surface. The toolbar is deleted directly, and
// its pointer cleared, so that closeVideo finds none and leaves no deferred deletion behind. A
// player handed to the pool by closeVideo has no parent any more and outlives the tile; Qt drops
// its destroyed connection together with the tile.
VideoWidget::~VideoWidget()
{
    m_hover.stopChecks();
    resetPTZUI();
    delete m_floatWidget;
    m_floatWidget = nullptr;
    m_progressSeek = nullptr;
    closeVideo();
    delete ui;
}

void VideoWidget::setTiming(const Timing& timing)
{
    // The recording, analytics and audio helpers are given their own values, so changing m_timing
    // alone would not reach them.
    m_timing = timing;
    m_recording->setTiming({timing.motionCapMs, timing.motionTailUnitMs, timing.recordingVolume});
    m_analytics->setTiming({timing.faceSnapshotPollMs, timing.faceSnapshotDeadlineMs, timing.faceSnapshotJobStarted});
    m_audio->setWatchdogInterval(timing.talkbackWatchdogMs);
}

int64_t VideoWidget::steadyNowMs() const
{
    // An empty function means the player's steady clock, cut from microseconds to whole
    // milliseconds: 1999 us gives 1.
    return m_timing.steadyNowMs ? m_timing.steadyNowMs() : static_cast<int64_t>(player_steady_us() / 1000);
}

int64_t VideoWidget::wallNowMs() const
{
    return m_timing.wallNowMs ? m_timing.wallNowMs() : QDateTime::currentMSecsSinceEpoch();
}

VideoSubWidget* VideoWidget::surface() const
{
    return ui->widgetVideo;
}

void VideoWidget::initVideoWidget()
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // One start gives one timeout, so a further reconnect has to be started again; the progress
    // timer next to it repeats.
    m_reconnectTimer.setSingleShot(true);

    VideoSubWidget* s = ui->widgetVideo;
    connect(&m_reconnectTimer, &QTimer::timeout, this, &VideoWidget::slotReconn);
    connect(&m_progressTimer, &QTimer::timeout, this, &VideoWidget::slotProgress);
    connect(s, &VideoSubWidget::widgetSelecting, this, &VideoWidget::slotWidgetSelecting);
    connect(s, &VideoSubWidget::doubleClicked, this, &VideoWidget::slotFullscreen);
    connect(s, &VideoSubWidget::checkPlaybackSource, this, [this] {
        // The persistent index turns invalid when its row leaves the model, and a tile that has an
        // address is no longer showing help for an empty one, so either case drops the click.
        if (m_helpIndex.isValid() && m_source.address.isEmpty())
            emit checkPlaybackSource(m_helpIndex);
    });
    connect(s, &VideoSubWidget::contextMenu, this, &VideoWidget::slotContextMenu);
    connect(s, &VideoSubWidget::countingAreaCancelled, m_analytics, &TileAnalytics::onPickCancelled);
    // While a line or zone is picked the toolbar steps aside: the picture's clicks,
    // down to its bottom edge, are the pick's.
    connect(s, &VideoSubWidget::countingPickChanged, this, [this](bool active) {
        // showFloatWidget refuses while pickModeActive() is true, so the toolbar can only come
        // back here if the surface has left pick mode before it emits false. The pointer's current
        // place decides whether it does.
        if (active && m_floatWidget)
            m_floatWidget->hide();
        else if (!active)
            showFloatWidget(m_hover.pointerInside());
    });
    connect(s, &VideoSubWidget::countingLineSelected, m_analytics, &TileAnalytics::onLineSelected);
    connect(s, &VideoSubWidget::countingZoneSelected, m_analytics, &TileAnalytics::onZoneSelected);
    connect(s, &VideoSubWidget::sizeChanged, this, &VideoWidget::slotSizeChanged);
}

void VideoWidget::initActions()
{
    // Each action is a child of the tile and lives as long as it does, so menus can borrow these
    // entries without owning them.
    auto make = [this](const QString& text, const QString& tip, void (VideoWidget::*slot)()) {
        auto* action = new QAction(text, this);
        action->setStatusTip(tip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_actions.closeVideo = make(tr("Close Video"), tr("Close Video"), &VideoWidget::slotCloseVideo);
    m_actions.fullScreen = make(tr("Full Screen"), tr("Full Screen"), &VideoWidget::slotFullscreen);
    m_actions.exitFullScreen = make(tr("Exit Full Screen"), tr("Exit Full Screen"), &VideoWidget::slotResumeNormal);
    m_actions.fill = make(tr("Fill the whole window"), tr("Fill the whole window"), &VideoWidget::slotFillWhole);
    m_actions.keepAspect = make(tr("Keep the original aspect ratio"), tr("Keep the original aspect ratio"),
        &VideoWidget::slotKeepAspectRatio);
    m_actions.mediaInfo = make(tr("Media information ..."), tr("Media information"), &VideoWidget::slotMediaInfo);
}

// ---- selection and painting ----

void VideoWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_selected)
        emit widgetSelecting(this);
    QWidget::mousePressEvent(event);
}

void VideoWidget::slotWidgetSelecting()
{
    if (!m_selected)
        emit widgetSelecting(this);
}

void VideoWidget::setSelected(bool selected)
{
    // Runs on every deselection, even of a tile that was not selected, so camera control does not
    // stay with a tile the operator has left.
    if (!selected)
        resetPTZUI();
    m_selected = selected;
    update();
}

void VideoWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // In full screen the selection colour is left out, though m_selected keeps its value and the
    // colour returns afterwards.
    const bool selectedLook = m_selected && !m_input.fullScreen;
    p.fillRect(0, 0, width(), height(), selectedLook ? QColor(170, 85, 255) : QColor(20, 20, 20));
    // The 1-pixel outline covers exactly the band the selection colour fills, so a
    // selected tile keeps its colour and only other tiles get the outline.
    if (!selectedLook) {
        p.setPen(QPen(QColor(62, 68, 74), 1, Qt::SolidLine));
        // A one-pixel outline reaches one pixel past the rectangle's size, hence the minus one: a
        // tile 320 wide passes 319 and colours columns 0 to 319.
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
}

void VideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A hidden toolbar is skipped because showFloatWidget positions it when it is next wanted.
    if (m_floatWidget && !m_floatWidget->isHidden())
        positionFloatWidget();
}

void VideoWidget::setInspectionPreview()
{
    m_openState.inspectionPreview = true;
}

void VideoWidget::setRenderMode(int mode)
{
    // Mode 0 keeps the proportions and any other value stretches. This stores the mode and sets
    // the surface; the two menu slots below also pass it to an open player.
    m_renderMode = mode;
    ui->widgetVideo->setMacVideoKeepAspect(mode == 0);
}

void VideoWidget::slotFillWhole()
{
    m_renderMode = 1;
    ui->widgetVideo->setMacVideoKeepAspect(false);
    if (m_player)
        m_player->setRenderMode(1);
}

void VideoWidget::slotKeepAspectRatio()
{
    m_renderMode = 0;
    ui->widgetVideo->setMacVideoKeepAspect(true);
    if (m_player)
        m_player->setRenderMode(0);
}

void VideoWidget::updatePresets()
{
    if (m_floatWidget)
        m_floatWidget->updatePresets();
}

void VideoWidget::showPlaybackMessage(const QString& text)
{
    // With a stream address the text appears as a tool tip at the tile's centre and the surface's
    // own tip text stays untouched. Without one, the help card is cleared first and the text is
    // drawn on the surface.
    if (!m_source.address.isEmpty()) {
        const QPoint centre((width() - 1) / 2, (height() - 1) / 2);
        QToolTip::showText(mapToGlobal(centre), text, this, QRect());
        return;
    }
    clearPlaybackHelp();
    ui->widgetVideo->setTips(text);
}

// ---- binding a player to the surface ----

QSize VideoWidget::surfaceDevicePixels() const
{
    // Rounds instead of truncating: 333 logical pixels at a ratio of 1.5 are 499.5 and become 500,
    // not 499.
    const double ratio = ui->widgetVideo->devicePixelRatio();
    return QSize(static_cast<int>(std::lround(ui->widgetVideo->width() * ratio)),
        static_cast<int>(std::lround(ui->widgetVideo->height() * ratio)));
}

void VideoWidget::bindMacVideoSurface(CVideoPlayer* player)
{
    ui->widgetVideo->setMacVideoKeepAspect(m_renderMode == 0);
    player->setWindowSize(surfaceDevicePixels());
    // The announcement may be served after the player or the tile has been deleted, so the
    // callback holds both through guarded pointers and not as raw ones.
    QPointer<CVideoPlayer> guarded(player);
    QPointer<VideoWidget> self(this);
    // The player's thread only announces the picture; the paint tick takes it on
    // this thread together with the other tiles' pictures. The tick is made here, on
    // this thread, before any announcement needs it.
    FramePaintTick::instance();
    auto arrival = std::make_shared<PictureArrival>([self, guarded] {
        // A player that is no longer m_player is ignored. closePlayer clears the surface and then
        // lets go of the player, so without this test a late announcement could put an old picture
        // back.
        if (!self || !guarded || guarded.data() != self->m_player)
            return;
        player_hand_off_acquire();
        QImage image = guarded->presentation().take();
        // A null image would clear the surface, so an announcement that finds no picture to take
        // leaves the current one standing.
        if (!image.isNull())
            self->ui->widgetVideo->setMacVideoFrame(std::move(image));
    });
    // The direct connection runs the lambda on the emitting thread, which is why it touches
    // nothing but the shared arrival. The surface is the receiver, so closePlayer must disconnect
    // the player from the surface as well as from the tile.
    connect(player, &CVideoPlayer::macVideoFrameAvailable, ui->widgetVideo,
        [arrival] { PictureArrivals::instance().announce(arrival); }, Qt::DirectConnection);
}

void VideoWidget::slotSizeChanged(QSize)
{
    // The player works in device pixels, so the logical size carried by the signal is not used.
    if (m_player)
        m_player->setWindowSize(surfaceDevicePixels());
    if (m_floatWidget && !m_floatWidget->isHidden())
        positionFloatWidget();
}

// ---- hover toolbar and info badges ----

bool VideoWidget::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        // Once focus is gone the key release may go to another widget, so a movement started by a
        // held key has to be stopped here.
        stopKeyboardPTZ();
        break;
    case QEvent::Enter:
        showFloatWidget(true);
        break;
    case QEvent::Leave:
        // Leaving onto the tile's own toolbar keeps the toolbar.
        if (!(m_floatWidget && !m_floatWidget->isHidden() && m_hover.pointerInside()))
            showFloatWidget(false);
        break;
    case QEvent::Hide:
        resetPTZUI();
        showFloatWidget(false);
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

// The badges follow the pointer even when no toolbar may appear, so they are handled first. An
// inspection preview then stops. A show request that is refused, because nothing plays or a pick
// is active, falls through and hides the toolbar.
void VideoWidget::showFloatWidget(bool show)
{
    if (m_openState.infoBadgesOnHover)
        ui->widgetVideo->setInfoBadgesVisible(show);
    if (m_openState.inspectionPreview)
        return;
    if (show && m_playing && !ui->widgetVideo->pickModeActive()) {
        ensureFloatWidget();
        // A toolbar already in view is left as it is; refresh and placement happen only when it
        // comes back from hidden.
        if (m_floatWidget->isHidden()) {
            if (m_remote->active())
                updateStreamSwitchButton();
            positionFloatWidget();
        }
        return;
    }
    if (m_floatWidget)
        m_floatWidget->hide();
}

void VideoWidget::slotFloatWidget()
{
    // Called by m_hover. With the pointer inside and the toolbar in view there is nothing to
    // change, otherwise the toolbar is brought in line with the pointer.
    const bool inside = m_hover.pointerInside();
    if (inside && m_floatWidget && !m_floatWidget->isHidden())
        return;
    showFloatWidget(inside);
}

void VideoWidget::setInfoBadgesOnHover(bool on)
{
    m_openState.infoBadgesOnHover = on;
    // Applied at once, without waiting for the next Enter or Leave: switching off shows the badges
    // for good, switching on shows them only if the pointer is inside now.
    ui->widgetVideo->setInfoBadgesVisible(!on || m_hover.pointerInside());
}

// ---- teardown ----

void VideoWidget::closePlayer()
{
    // Everything up to the m_player test also runs for a tile without a player, so surface, timers
    // and helpers are reset either way. After that the player ends in one of two ways: a local
    // stream with an address is closed on a pool thread, anything else is closed and deleted right
    // here.
    VideoSubWidget* s = ui->widgetVideo;
    s->setMacVideoFrame(QImage());
    m_analytics->playerClosing();
    m_audio->stopTalkbackWatchdog();
    m_remote->playerClosing();
    m_openState.reopenOnPlay = false;
    if (m_openState.directLive) {
        m_diag.streamUp = false;
        m_diag.noVideoSinceMs = 0;
        m_diag.link = RtspVideoLink();
    }
    resetPTZUI();
    if (m_floatWidget)
        m_floatWidget->hide();
    m_playing = 0;
    s->setVideoEncryptionLabel(QString(), QString(), true);
    m_reconnectTimer.stop();
    m_progressTimer.stop();
    if (!m_player)
        return;
    m_player->setBCDataFlag(0);
    if (m_floatWidget)
        m_floatWidget->setMicrophoneControl(m_player->getBCDataFlag() > 0);

    CVideoPlayer* player = m_player;
    // The choice depends on the stream address, so callers must clear the address only after this
    // method, as closeVideo does.
    if (!isRemoteStream() && !m_source.address.isEmpty()) {
        // Cleared first, so that code reached from the steps below, and any late picture, already
        // finds the tile without this player.
        m_player = nullptr;
        m_recording->playerLeaving(player);
        s->setRecordingBadge(false);
        player->setClosing();
        // Raised before the pool job is queued, so the flag already stands when close() starts
        // there.
        if (auto* rtsp = qobject_cast<CRtspPlayer*>(player))
            rtsp->rtspClient().m_abort.store(1, std::memory_order_release);
        // Must come before the destroyed connection below, which this call would otherwise remove
        // as well.
        disconnect(player, nullptr, this, nullptr);
        disconnect(player, nullptr, s, nullptr);
        // Without this, deleting the tile would delete its child player while the pool thread is
        // still closing it.
        player->setParent(nullptr);
        // Stays set until the player is really gone; onPlayerDestroyed clears it and performs an
        // open that was requested meanwhile.
        m_openState.deferredOpen = true;
        connect(player, &QObject::destroyed, this, &VideoWidget::onPlayerDestroyed);
        // Closed on a pool thread, deleted on this one: both hand-offs order the
        // two threads' work on the player.
        handOffToPool([player] {
            player->stopRecord();
            player->close();
            handOffTo(player, [player] { player->deleteLater(); });
        });
        return;
    }
    if (isRemoteStream())
        if (auto* rtsp = qobject_cast<CRtspPlayer*>(player))
            rtsp->retireP2PDelivery();
    // Recording is stopped while m_player still points to the player, before the recording helper
    // is told that it leaves.
    stopRecord();
    m_recording->playerLeaving(player);
    delete player;
    m_player = nullptr;
}

void VideoWidget::onPlayerDestroyed()
{
    // The request is read before both flags are cleared, and they are cleared before makeCall so
    // that it does not see the finished close as still pending. closeVideo drops the request, so a
    // tile closed in the meantime stays closed.
    const bool requested = m_openState.deferredOpenRequested;
    m_openState.deferredOpen = false;
    m_openState.deferredOpenRequested = false;
    if (requested && !m_source.address.isEmpty() && !m_player)
        makeCall();
}

void VideoWidget::closeVideo()
{
    VideoSubWidget* s = ui->widgetVideo;
    m_analytics->videoClosed();
    m_remote->videoClosing();

    m_audio->clearTalkback();
    m_openState.suspended = false;
    m_openState.streamKindChosen = false;
    m_openState.refreshPending = false;
    m_openState.manualLoginRequest = false;
    m_openState.deferredOpenRequested = false;
    // Work begun for the earlier video can compare the number it remembered with generation() and
    // find that it is out of date.
    ++m_generation;

    m_recording->streamClosed();
    s->setRecordingBadge(false);

    clearPlaybackHelp();
    setDiagnosticState(LiveDiagnostics::StateNone, LiveDiagnostics::IssueNone);
    // Being false from here on, this makes closePlayer skip its own reset of the live diagnosis,
    // so the fields are reset here by hand.
    m_openState.directLive = false;
    m_diag.streamUp = false;
    m_diag.connectRoundFailed = false;
    m_diag.issue = LiveDiagnostics::IssueNone;
    m_diag.link = RtspVideoLink();
    m_diag.lastVideoMs = 0;
    m_diag.noVideoSinceMs = 0;
    m_diag.lastFrameSeenMs = 0;
    m_diag.lastFrameWallMs = 0;
    m_diag.cameraKey.clear();
    m_source.shown.profileName.clear();

    m_remote->streamClosing();

    closePlayer();

    // Comes after closePlayer, which needs the address to decide how the player is closed.
    setStreamAddress(QString());
    m_source.stream = OnvifLiveStream();
    m_source.shown.channelCaption.clear();
    s->setLiveChannelName(QString());
    m_source.explicitAddress = false;
    m_open.clear();
    m_openState.lanReconnectPending = false;
    m_source.account.clear();
    m_source.password.clear();
    m_source.host.clear();
    m_source.port = 0;
    m_recording->setRequested(false);
    s->setTips(QString());
    m_hover.stopChecks();
    if (m_floatWidget) {
        // Deletion waits for the event loop, so a close started from one of the toolbar's own
        // controls can still return into it. m_progressSeek is its child and is dropped with it.
        m_floatWidget->deleteLater();
        m_floatWidget = nullptr;
        m_progressSeek = nullptr;
    }
}

void VideoWidget::stopVideoStream()
{
    closeVideo();
}

void VideoWidget::slotCloseVideo()
{
    closeVideo();
}
