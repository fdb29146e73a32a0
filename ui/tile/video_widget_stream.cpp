// Tile stream opening on the tile's side: the source of a tile, one player per open
// attempt and the player's events, applied to the surface, the diagnosis and the
// timers (the candidates and what each event means are TileStream's, tile_stream.cpp),
// main/sub switching and the identity of the channel shown.
#include "ui/tile/video_widget.h"

#include "ui/tile/float_widget.h"
#include "ui/tile/progress_seek.h"
#include "ui/tile/tile_analytics.h"
#include "ui/tile/tile_audio.h"
#include "ui/tile/tile_remote_playback.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/text_field.h"
#include "base/sys_log.h"
#include "media/player/rtsp_player.h"

#include <QRandomGenerator>
#include <QUrl>

#include <cstdio>

namespace {

// Opens, watches and reopens a tile's stream. setMediaInfo takes a source, keeps an unchanged
// playing stream, or else closes it and adopts a plan of candidate addresses; makeCall opens the
// current candidate with a new player. Player events arrive in slotPlayerNotify, which updates the
// diagnosis and marks the tile playing, starts the reconnect timer or halts. slotReconn closes the
// player and calls makeCall again, while slotProgress polls for status, recording and deferred
// refreshes. These steps share m_source, m_open, m_openState and m_diag, so the order of their
// writes matters.
bool startsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

LiveWorkspace::Channel makeChannel(const QString& id, const QString& host, int port, const QString& source)
{
    LiveWorkspace::Channel channel;
    channel.id = id;
    channel.host = host;
    channel.port = port;
    channel.source = source;
    return channel;
}

QString schemeOf(const QString& url)
{
    return QUrl(url).scheme().toLower();
}

// The tile's tip for a player event; loginHint: a direct live tile, whose login is
// asked again by a double-click.
QString reactionTip(TileStream::Reaction::Tip tip, bool loginHint)
{
    switch (tip) {
    case TileStream::Reaction::ConnectFailed:
        return VideoWidget::tr("Connect failed");
    case TileStream::Reaction::NoData:
        return VideoWidget::tr("NO Data");
    case TileStream::Reaction::SrtpFailed:
        return VideoWidget::tr("SRTP could not be negotiated for this stream.");
    case TileStream::Reaction::Rejected:
        return VideoWidget::tr("The camera rejected playback. Check the stream address and transport settings.");
    case TileStream::Reaction::CertChanged:
        return VideoWidget::tr("The camera's certificate changed since it was first trusted");
    case TileStream::Reaction::Connecting:
        return VideoWidget::tr("Connecting");
    case TileStream::Reaction::NoSignal:
        return VideoWidget::tr("NO Signal");
    case TileStream::Reaction::AuthFailed:
        return loginHint ? VideoWidget::tr("The video stream rejected the login. Double-click the camera to try again.")
                         : VideoWidget::tr("Authenticate failed");
    case TileStream::Reaction::NoTip:
        break;
    }
    // NoTip ends here; an empty text passed to setTips clears whatever the tile was showing.
    return QString();
}

} // namespace

void VideoWidget::setStreamAddress(const QString& url)
{
    // Reopening the same address emits no signal, so listeners hear of real changes alone.
    if (url == m_source.address)
        return;
    m_source.address = url;
    emit streamAddressChanged();
}

bool VideoWidget::isRemoteStream() const
{
    return startsWithNoCase(m_source.address, "rtsp://p2p://") || startsWithNoCase(m_source.address, "p2prtp://");
}

// Builds the channel from whatever m_source holds, without checking that a stream is set;
// workspaceChannel adds that check.
LiveWorkspace::Channel VideoWidget::tileChannel() const
{
    return makeChannel(m_source.stream.endpointAddress, m_source.host, m_source.port, m_source.stream.videoSourceToken);
}

void VideoWidget::setMediaInfo(const TileSource& given)
{
    const TileSource source = given; // the caller's record may be this tile's own
    // These references point into the local copy, so they keep the new values while m_source is
    // overwritten below.
    const QString& account = source.account;
    const QString& password = source.password;
    const QString& host = source.host;
    const int port = source.port;
    const int replay = source.replay;
    const bool explicitAddress = source.explicitAddress;
    const OnvifLiveStream& stream = source.stream;
    const ONVIF_DEVICE_EX* device = source.device;
    const QString url = normalizeLiveStreamUrl(source.address);
    resetPTZUI();
    // True just for the form that makeCall must first resolve; a p2prtp address is excluded
    // separately where directLive is set.
    const bool remote = startsWithNoCase(url, "rtsp://p2p://");

    // Same channel: by channel key when both sides name a channel, else by address.
    bool sameChannel = false;
    if (!m_source.address.isEmpty()) {
        const LiveWorkspace::Channel oldChannel =
            m_source.stream.uri.isEmpty() ? LiveWorkspace::Channel() : tileChannel();
        const LiveWorkspace::Channel newChannel = makeChannel(stream.endpointAddress, host, port, stream.videoSourceToken);
        // Switching between main and sub leaves endpoint, host, port and video source alike, so
        // the keys match although the addresses differ. When either side lacks a valid channel,
        // the addresses decide.
        if (oldChannel.isValid() && !stream.uri.isEmpty() && newChannel.isValid())
            sameChannel = oldChannel.key() == newChannel.key();
        else
            sameChannel = m_source.address == url;
    }

    // The plan is made before anything is closed so that it can be compared with the running one:
    // a changed transport setting gives a different plan and reopens the stream even at the same
    // address.
    const TileStream::Plan plan =
        TileStream::plan(url, source, remote, TileStreamSettings::current(), g_pDevData);

    // Nothing changed on a playing stream: keep it.
    const OnvifLiveStream& shown = m_source.stream;
    if (!remote && m_playing && url == m_source.address && account == m_source.account
        && password == m_source.password && host == m_source.host && port == m_source.port
        && explicitAddress == m_source.explicitAddress && stream.endpointAddress == shown.endpointAddress
        && stream.videoSourceToken == shown.videoSourceToken && stream.profileToken == shown.profileToken
        && plan == m_open.current()) {
        // The stream is kept, but the caller may have set shown.kind just before, and the device
        // may now offer another profile, so these two facts are still brought up to date.
        if (m_openState.directLive) {
            m_source.shown.main = m_source.shown.kind == StreamKind::Main;
            m_source.stream.hasAlternative = stream.hasAlternative;
        }
        updateStreamSwitchButton();
        return;
    }

    // The old stream is closed while m_source still describes it; the new source is written after
    // that.
    closeVideo();
    setStreamAddress(url);
    m_source.stream = stream;
    m_source.explicitAddress = explicitAddress;
    m_open.adopt(plan);
    m_source.account = account;
    m_source.password = password;
    m_source.host = host;
    m_source.port = port;
    // Direct live means a non-empty address of neither remote form and no replay. Diagnosis, local
    // recording and the dense-wall retry spread depend on this flag, so it must be set before
    // makeCall.
    m_openState.directLive = replay == 0 && !url.isEmpty() && !remote && !startsWithNoCase(url, "p2prtp://");

    // A main/sub switch on the same channel skips this and so keeps the tile's audio choices.
    if (!sameChannel) {
        m_audio->resetForChannel(m_openState.denseWall && m_openState.directLive);
    }

    const LiveWorkspace::Channel channel =
        (m_source.address.isEmpty() || m_source.stream.uri.isEmpty()) ? LiveWorkspace::Channel() : tileChannel();
    m_diag.cameraKey = LiveDiagnostics::cameraKey(channel.key());
    m_source.shown.main = m_source.shown.kind == StreamKind::Main;
    // The replay range has to be in m_source before makeCall, which hands m_source to
    // configurePlayer.
    m_source.replay = replay;
    m_source.replayStart = source.replayStart;
    m_source.replayEnd = source.replayEnd;
    m_audio->clearTalkback();

    if (!m_source.address.isEmpty())
        makeCall();
    updateStreamSwitchButton();
    if (remote)
        refreshLiveChannelName();
}

// Returns false and leaves the tile untouched when the device is null, remote or still being read
// by its info thread, or when it has no stream of the wanted kind.
bool VideoWidget::setOnvifLiveChannel(const ONVIF_DEVICE_EX* device, const QString& sourceToken, StreamKind kind)
{
    if (device == nullptr || device->is_p2p != 0 || device->info_thread != 0)
        return false;
    const OnvifLiveStream stream = selectOnvifLiveStream(DeviceFacts(device), sourceToken, kind);
    if (stream.uri.isEmpty())
        return false;
    // Written before setMediaInfo, which derives shown.main from it and refreshes the switch
    // button.
    m_source.shown.kind = kind;
    const ONVIF_DEVICE& d = device->onvif_device;
    setMediaInfo({.address = stream.uri, .account = textField(d.username), .password = textField(d.password),
        .host = textField(d.binfo.XAddr.host), .port = d.binfo.XAddr.port, .stream = stream, .device = device});
    // The name is looked up by profile token and cut to 120 characters; it stays empty when no
    // profile matches.
    m_source.shown.profileName.clear();
    for (const ONVIF_PROFILE* p = d.profiles; p != nullptr; p = p->next) {
        if (textField(p->token) == stream.profileToken) {
            m_source.shown.profileName = textField(p->Name).left(120);
            break;
        }
    }
    refreshLiveChannelName();
    return true;
}

// Starts one open attempt with the current candidate. A failure here first drops talkback if that
// was on, then moves to the next candidate, and sets a final diagnosis and tip when none is left.
void VideoWidget::makeCall()
{
    if (m_openState.suspended)
        return;
    // A new call lifts an earlier halt and allows fallback again until this attempt reaches
    // PLAYING.
    m_open.setHalted(false);
    m_open.setNoFallback(false);
    VideoSubWidget* s = surface();
    if (startsWithNoCase(m_source.address, "rtsp://p2p://")) {
        s->setTips(tr("Resolving P2P URL..."));
        m_remote->resolveP2PUrlAsync(m_source.address);
        return;
    }
    // Nothing is opened yet; the flag merely remembers that an open was asked for while opening is
    // held back.
    if (m_openState.deferredOpen) {
        m_openState.deferredOpenRequested = true;
        s->setTips(tr("Preparing the video stream…"));
        return;
    }
    // This open already uses the newest encoder settings, so a refresh still waiting is fulfilled
    // by it.
    m_openState.refreshPending = false;
    if (m_openState.directLive)
        ++m_diag.openAttempts;
    if (m_open.candidates().isEmpty()) {
        setDiagnosticState(LiveDiagnostics::StateCouldNotPlay, LiveDiagnostics::IssueNoTransportAddress);
        if (m_source.stream.sharedUri)
            s->setTips(tr("The camera did not offer a distinct stream address for this channel and transport."));
        else if (m_open.srtpRequired())
            s->setTips(tr("SRTP requires an RTSPS or HTTPS stream address. Check the camera settings or use Play stream URL."));
        else
            s->setTips(tr("The camera did not offer the selected stream transport."));
        return;
    }
    if (m_audio->talkbackFlag())
        m_audio->startTalkbackWatchdog(m_timing.talkbackWatchdogMs);
    // An issue left by an earlier attempt makes this one show as reconnecting; with none recorded
    // it shows as connecting. The issue is cleared in the same call.
    setDiagnosticState(m_diag.issue != LiveDiagnostics::IssueNone ? LiveDiagnostics::StateReconnecting
                                                                 : LiveDiagnostics::StateConnecting,
        LiveDiagnostics::IssueNone);

    CRtspPlayer* player = makeTilePlayer();
    if (m_openState.directLive) {
        player->setPlayerStatistics(true);
        player->setFrameTimeTracking(true);
        if (m_openState.denseWall)
            player->setDeferredAudio(true);
    }

    // Just the scheme is logged, so a login inside the address does not reach the log. The
    // position counts from one: index 0 of 3 candidates reads 1/3.
    const QString scheme = schemeOf(m_open.candidates().value(m_open.index()));
    log_ios_print(LL_INFO, "[VideoWidget] Trying stream transport %s (%d/%d).\r\n", scheme.toUtf8().constData(),
        m_open.index() + 1, int(m_open.candidates().size()));
    if (!player->open(m_open.openAddress(), 0)) {
        // With talkback on, the failure is answered by recovering without it before the transport
        // itself is given up.
        if (m_audio->talkbackFlag()) {
            m_audio->recoverWithoutTalkback("could not open RTSP player");
            return;
        }
        closePlayer();
        log_ios_print(LL_ERROR, "[VideoWidget] RTSP open failed.\n");
        if (!tryNextLiveTransport()) {
            setDiagnosticState(LiveDiagnostics::StateCouldNotPlay, LiveDiagnostics::IssuePlayerFailed);
            s->setTips(tr("Invalid stream address."));
        }
        return;
    }
    // Configuration comes after open and before play. Without talkback the capture device is -1.
    m_open.configurePlayer(*player, m_source, TileStreamSettings::current(), m_renderMode, m_audio->talkbackFlag(),
        m_audio->talkbackFlag() ? TileAudio::talkbackCaptureDevice() : -1, m_timing.noDataSeconds);
    m_audio->applyPlayerVolume();
    // Success here just means the start was accepted; m_playing is set later, when the PLAYING
    // event arrives.
    if (player->play()) {
        m_progressTimer.start(m_timing.progressMs);
        return;
    }
    if (m_audio->talkbackFlag()) {
        m_audio->recoverWithoutTalkback("could not start RTSP player");
        return;
    }
    if (!tryNextLiveTransport()) {
        setDiagnosticState(LiveDiagnostics::StateCouldNotPlay, LiveDiagnostics::IssuePlayerFailed);
        s->setTips(tr("Could not start playback."));
    }
}

// Each attempt gets a fresh player. The first callback tells whether an event's sender is still
// m_player, so late events of a replaced player can be recognised.
CRtspPlayer* VideoWidget::makeTilePlayer()
{
    CRtspPlayer* player = TileStream::makePlayer(
        this, [this](CVideoPlayer* candidate) { return candidate == m_player; },
        [this](int code) { slotPlayerNotify(code); }, [this](AVFrame* frame) { slotSnapshoted(frame); });
    // Must be set before syncPauseControl, which reads the pause state from m_player.
    m_player = player;
    syncPauseControl();
    bindMacVideoSurface(player);
    m_analytics->rearmForNewPlayer(player);
    return player;
}


// True means another candidate remains, also when an advance was already requested, so the caller
// must not report a final failure then.
bool VideoWidget::tryNextLiveTransport()
{
    if (!m_open.hasNextCandidate())
        return false;
    // The zero delay lets the current call return to the event loop before the player is closed
    // and the next one made.
    if (m_open.requestAdvance())
        m_reconnectTimer.start(0);
    return true;
}

void VideoWidget::slotReconn()
{
    // Remote playback looks after its own session; closing the player here would cut across it.
    if (m_remote->reattach() || m_remote->active())
        return;
    // takeAdvance runs first so that a requested step to the next candidate is consumed. Without
    // such a step this is a true reconnect, and the flag lets the next PLAYING event announce it.
    if (!m_open.takeAdvance() && !isRemoteStream() && channelValid())
        m_openState.lanReconnectPending = true;
    closePlayer();
    makeCall();
}

void VideoWidget::scheduleReconnect()
{
    // Talkback is dropped before the retry, so the stream comes back as ordinary video.
    m_audio->clearTalkback();
    if (m_player)
        m_player->setBCDataFlag(0);
    int delay = m_timing.reconnectMs;
    // On a dense wall the retries are spread so that tiles lost together do not all return at
    // once. The 32-bit random number scales to 0 up to denseSpreadMs - 1: with a spread of 2000, a
    // draw of 2147483648 adds 1000 ms. The 64-bit product keeps the multiplication from
    // overflowing.
    if (m_openState.denseWall && m_openState.directLive)
        delay += static_cast<int>(uint64_t(QRandomGenerator::global()->generate()) * uint64_t(m_timing.denseSpreadMs) >> 32);
    m_reconnectTimer.start(delay);
}

// A held stream sends nothing, so silence is no stall; a session that ends while
// held is opened again by Play. Either way the tile stays paused: no reconnect, no
// new diagnosis. Returns true when the event was taken here.
bool VideoWidget::handlePausedPlayerEvent(int code)
{
    if (!isPaused())
        return false;
    switch (code) {
    case PLAYER_EVE_NOSIGNAL:
    case PLAYER_EVE_NODATA:
        log_ios_print(LL_DEBUG, "[VideoWidget] No media while paused (event %d): kept paused.\r\n", code);
        return true;
    case PLAYER_EVE_STOPPED:
    case PLAYER_EVE_CONNFAIL:
        log_ios_print(LL_INFO, "[VideoWidget] Stream ended while paused (event %d): Play opens it again.\r\n", code);
        // slotPause reads this flag and builds a new session instead of resuming the dead one.
        m_openState.reopenOnPlay = true;
        m_diag.streamUp = false;
        m_diag.link = RtspVideoLink();
        // A reconnect already waiting would otherwise start the stream again behind the operator's
        // pause.
        m_reconnectTimer.stop();
        return true;
    // Events such as a rejected login or a changed certificate are handled as usual even while
    // held.
    default:
        return false;
    }
}

// The order of the stages matters: a held tile may swallow the event, then talkback may take the
// blame for an ended stream, and just what remains reaches the diagnosis, the retry decision and
// the tip.
void VideoWidget::slotPlayerNotify(int code)
{
    if (handlePausedPlayerEvent(code))
        return;
    VideoSubWidget* s = surface();
    // An ending while talkback is on is retried without it and leaves no diagnosis, since the
    // camera may play ordinary video well.
    if (m_audio->talkbackFlag() && TileStream::endsPlayback(code)) {
        log_ios_print(LL_WARN, "Talkback: player reported event %d.\r\n", code);
        m_audio->recoverWithoutTalkback("playback was rejected or interrupted");
        return;
    }
    auto* rtsp = qobject_cast<CRtspPlayer*>(m_player);
    if (m_openState.directLive) {
        switch (code) {
        case PLAYER_EVE_AUTHFAILED:
        case PLAYER_EVE_SRTP_FAILED:
        case PLAYER_EVE_REJECTED:
            m_diag.streamUp = false;
            m_diag.link = RtspVideoLink();
            if (code == PLAYER_EVE_AUTHFAILED)
                setDiagnosticState(LiveDiagnostics::StateAuthenticationRejected,
                                   LiveDiagnostics::IssueAuthenticationRejected);
            else if (code == PLAYER_EVE_SRTP_FAILED)
                setDiagnosticState(LiveDiagnostics::StateCouldNotPlay, LiveDiagnostics::IssueProtectionNotNegotiated);
            else
                setDiagnosticState(LiveDiagnostics::StateCouldNotPlay, LiveDiagnostics::IssuePlaybackRejected);
            break;
        case PLAYER_EVE_PLAYING:
        case PLAYER_EVE_RESUME:
            // A new session restarts the clock for missing video. A RESUME on a stream that is
            // already up does not, so it cannot hide how long frames have been absent.
            if (code == PLAYER_EVE_PLAYING || !m_diag.streamUp)
                m_diag.lastVideoMs = steadyNowMs();
            m_diag.streamUp = true;
            m_diag.connectRoundFailed = false;
            if (rtsp) {
                m_diag.link.transport = rtsp->negotiatedVideoTransport();
                m_diag.link.protection = rtsp->negotiatedVideoProtection();
                m_diag.link.cipher = rtsp->negotiatedVideoCipher();
            }
            updateDecodedVideoStatus();
            break;
        case PLAYER_EVE_NOSIGNAL:
        case PLAYER_EVE_NODATA:
            if (m_diag.state != LiveDiagnostics::StatePaused) {
                m_diag.lastVideoMs = steadyNowMs();
                m_diag.noVideoSinceMs = m_diag.lastVideoMs;
                setDiagnosticState(LiveDiagnostics::StateNoVideo, LiveDiagnostics::IssueNoRecentVideo);
            }
            break;
        case PLAYER_EVE_CERT_CHANGED:
            m_diag.streamUp = false;
            m_diag.link = RtspVideoLink();
            setDiagnosticState(LiveDiagnostics::StateCouldNotPlay, LiveDiagnostics::IssueConnectFailed);
            break;
        case PLAYER_EVE_STOPPED:
        case PLAYER_EVE_CONNFAIL:
            m_diag.streamUp = false;
            m_diag.link = RtspVideoLink();
            // After a halt the more exact diagnosis, for example a rejected login, must survive
            // the STOPPED event that can follow it.
            if (!m_open.halted())
                setDiagnosticState(LiveDiagnostics::StateReconnecting,
                    code == PLAYER_EVE_CONNFAIL ? LiveDiagnostics::IssueConnectFailed
                                                : LiveDiagnostics::IssueStreamStopped);
            break;
        default:
            break;
        }
    }

    // Each event that gets this far counts as not playing until the PLAYING or RESUME branch sets
    // the flag again.
    m_playing = 0;
    QString tip;
    bool setsTip = false;
    if (code == PLAYER_EVE_PLAYING) {
        // Read and cleared together, so one reconnect is announced at most once.
        const bool reconnected = m_openState.lanReconnectPending;
        m_openState.lanReconnectPending = false;
        // An address that has played is proven to work, so fallback to another candidate is
        // blocked until the next makeCall.
        m_open.setNoFallback(true);
        if (reconnected && channelValid() && !isRemoteStream())
            emit lanStreamReconnected(tileChannel());
        setsTip = true;
        m_playing = 1;
        m_audio->applyPlayerVolume();
        auto* rtsp = qobject_cast<CRtspPlayer*>(m_player);
        // Talkback was asked for but the return audio is not ready. A flag of 0 or more leads to
        // recovery without talkback; a negative one, such as -1, keeps this session and continues
        // with video alone.
        if (m_audio->talkbackFlag() && !(rtsp && rtsp->backChannelReady())) {
            if (m_player && m_player->getBCDataFlag() >= 0) {
                m_audio->recoverWithoutTalkback("return audio track or microphone not ready after PLAY");
                return;
            }
            // The wait for talkback is over, so its watchdog must not fire into a stream that
            // plays well.
            m_audio->stopTalkbackWatchdog();
            m_audio->clearTalkback();
            m_audio->setMicphone(0);
            log_ios_print(LL_DEBUG, "Talkback: continuing ordinary video; no return audio track.\r\n");
            showPlaybackMessage(tr("Camera talkback is unavailable on this stream. Video continues without the microphone."));
        }
        // Recordings on live tiles are taken up by slotProgress through resumeRequested, so just
        // the other tiles restart theirs here.
        if (m_recording->isRequested() && !m_openState.liveOnWall())
            startRecord();
    } else if (code == PLAYER_EVE_RESUME) {
        setsTip = true;
        m_playing = 1;
        // The stream came back by itself; a pending reconnect would close it again.
        m_reconnectTimer.stop();
    } else {
        resetPTZUI();
        s->setVideoEncryptionLabel(QString(), QString(), true);
        // TileStream decides what the event means, and this method carries the decision out with
        // the timer, the diagnosis and the tip.
        const TileStream::Reaction reaction = m_open.react(code);
        switch (reaction.retry) {
        case TileStream::Reaction::Advance:
            if (m_open.requestAdvance())
                m_reconnectTimer.start(0);
            break;
        case TileStream::Reaction::Reconnect:
            scheduleReconnect();
            break;
        // A halt ends automatic retries; makeCall lifts it when the stream is opened again.
        case TileStream::Reaction::Halt:
            m_open.setHalted(true);
            m_reconnectTimer.stop();
            break;
        case TileStream::Reaction::None:
            break;
        }
        if (reaction.roundFailed)
            m_diag.connectRoundFailed = true;
        setsTip = reaction.setsTip;
        tip = reactionTip(reaction.tip, m_openState.liveOnWall());
    }
    // Without a tip to set, the text on the surface stays as it is.
    if (!setsTip)
        return;
    if (m_playing) {
        if (m_openState.directLive) {
            updateVideoSecurityBadge();
        } else {
            QString description;
            // A replay, or a player that is not RTSP, gets an empty description and so no claim of
            // encryption. Protection 1 is described as TLS and 2 as SRTP.
            if (m_source.replay == 0 && rtsp) {
                if (rtsp->negotiatedVideoProtection() == 1)
                    description = tr("Video encrypted in transit with TLS. Camera identity is not indicated.");
                else if (rtsp->negotiatedVideoProtection() == 2)
                    description = tr("Video encrypted with SRTP. Camera identity is not indicated.");
            }
            s->setVideoEncryptionLabel(description, QString(), true);
        }
        m_hover.startChecks(m_timing.hoverMs);
    }
    // After PLAYING and RESUME the tip is empty, which removes texts such as "Connecting".
    s->setTips(tip);
}


// The periodic tick of an open tile: it renews the status, lets remote playback work, takes up
// requested recordings and a refresh that had to wait, then moves the progress display.
void VideoWidget::slotProgress()
{
    updateDecodedVideoStatus();
    if (m_remote->active()) {
        m_remote->tick();
        // The remote tick can close the player, so it is tested again before going on.
        if (!m_player)
            return;
    }
    if (m_openState.liveOnWall()) {
        // A recording the disk stopped is not restarted: syncLocalRecordingUi reports it.
        m_recording->resumeRequested();
        syncLocalRecordingUi();
        // A refresh closes the player, so it waits until a recording is neither requested nor
        // still being written.
        if (m_openState.refreshPending && !m_recording->isRequested() && (!m_player || !m_player->isRecording()))
            refreshLiveStream();
    }
    // A replay shows where it stands in its range also while paused.
    if (m_player && (m_player->isPlaying() || (m_source.replay != 0 && m_player->isPaused())) && m_floatWidget) {
        long long elapsed = m_player->getElapse();
        // The slider shows percent: 30 of 120 gives 25. A duration of 0 or less puts it at 0,
        // which also avoids dividing by zero.
        const long long duration = m_player->getDuration();
        // Replay positions are held within the range, so with a duration of 120 an elapsed 130
        // becomes 120 and -5 becomes 0. The inner qMax keeps the upper bound from falling below
        // the lower one.
        if (m_source.replay != 0)
            elapsed = qBound(0LL, elapsed, qMax(0LL, duration));
        // A slider the operator holds shows where it is dragged to, not the play.
        if (!m_progressSeek || !m_progressSeek->held())
            m_floatWidget->form()->sliderProgress->setValue(duration <= 0 ? 0 : static_cast<int>(elapsed * 100 / duration));
        m_floatWidget->setElapse(elapsed);
    }
}

// ---- parking and refreshing ----

void VideoWidget::suspendHiddenLocalStream()
{
    // Parking closes the player, so remote tiles and tiles with a recording requested or running
    // are left alone while hidden.
    if (m_openState.suspended || m_source.address.isEmpty() || !m_openState.liveOnWall() || isRemoteStream()
        || m_recording->isRequested() || (m_player && m_player->isRecording()))
        return;
    m_openState.suspended = true;
    m_audio->clearTalkback();
    ++m_generation;
    // A remembered open request is dropped, because resumeHiddenLocalStream makes its own call.
    m_openState.deferredOpenRequested = false;
    closePlayer();
    m_hover.stopChecks();
    setDiagnosticState(LiveDiagnostics::StateNone, LiveDiagnostics::IssueNone);
}

void VideoWidget::resumeHiddenLocalStream()
{
    const bool was = m_openState.suspended;
    // Cleared before makeCall, which returns at once on a suspended tile.
    m_openState.suspended = false;
    if (was && !m_source.address.isEmpty())
        makeCall();
}

bool VideoWidget::canRefreshLiveStream() const
{
    return m_openState.liveOnWall() && !isRemoteStream() && !m_openState.suspended && !m_source.address.isEmpty()
        && !m_open.candidates().isEmpty();
}

// Reopens the same source so that changed encoder settings take effect. During a recording or a
// pause it just leaves a flag, which slotProgress or slotPause acts on later.
void VideoWidget::refreshLiveStream()
{
    if (!canRefreshLiveStream())
        return;
    if (m_recording->isRequested() || (m_player && m_player->isRecording())) {
        m_openState.refreshPending = true;
        return;
    }
    if (isPaused()) {
        // A held tile stays held: the new encoder settings are played at Play.
        m_openState.reopenOnPlay = true;
        return;
    }
    m_openState.refreshPending = false;
    // A playing tile keeps the candidate that works; one that is not playing starts again from the
    // first.
    if (!m_playing)
        m_open.restartCandidates();
    // A leftover advance would make a later slotReconn pass for a step to the next candidate.
    m_open.cancelAdvance();
    // With the issue cleared, makeCall reports this reopening as connecting, not as a reconnect
    // after a fault.
    m_diag.issue = LiveDiagnostics::IssueNone;
    m_diag.lastFrameSeenMs = 0;
    m_diag.lastFrameWallMs = 0;
    closePlayer();
    makeCall();
}

// Refreshes the tile just when it shows one of the changed profiles of this very device; a tile
// opened by an explicit address is not tied to the device's profiles.
void VideoWidget::refreshOnvifEncoder(const ONVIF_DEVICE_EX* device, const QStringList& changedProfileTokens)
{
    if (device == nullptr || device->is_p2p != 0 || m_source.explicitAddress
        || !changedProfileTokens.contains(m_source.stream.profileToken))
        return;
    const ONVIF_DEVICE& d = device->onvif_device;
    // The endpoint reference decides when the tile has one, so a camera is still recognised after
    // its network address changes. Host and port are compared otherwise.
    if (!m_source.stream.endpointAddress.isEmpty()) {
        if (m_source.stream.endpointAddress != textField(d.binfo.EndpointReference))
            return;
    } else if (m_source.host != textField(d.binfo.XAddr.host) || m_source.port != d.binfo.XAddr.port) {
        return;
    }
    refreshLiveStream();
}

// ---- identity ----

LiveWorkspace::Channel VideoWidget::workspaceChannel() const
{
    // A source opened by plain address has no ONVIF stream and so no workspace channel, even while
    // it plays.
    if (m_source.address.isEmpty() || m_source.stream.uri.isEmpty())
        return LiveWorkspace::Channel();
    return tileChannel();
}

LiveWorkspace::Channel VideoWidget::displayChannel() const
{
    if (m_source.address.isEmpty())
        return LiveWorkspace::Channel();
    // Remote tiles use the host text as the channel's id too. The size test demands something
    // after the six characters of the prefix, so the bare prefix names no channel.
    if (isRemoteStream() && !m_source.stream.videoSourceToken.isEmpty()
        && m_source.host.startsWith(QLatin1String("p2p://")) && m_source.host.size() > 6)
        return makeChannel(m_source.host, m_source.host, m_source.port, m_source.stream.videoSourceToken);
    return workspaceChannel();
}

bool VideoWidget::isShowingOnvifChannel(const ONVIF_DEVICE_EX* device, const QString& sourceToken) const
{
    if (device == nullptr || sourceToken.isEmpty() || m_source.address.isEmpty() || m_source.explicitAddress)
        return false;
    const ONVIF_DEVICE& d = device->onvif_device;
    if (device->is_p2p != 0) {
        // Remote channels are looked up once remote playback exists.
        if (!isRemoteStream() || m_source.host != textField(d.binfo.XAddr.host))
            return false;
        return !m_source.stream.videoSourceToken.isEmpty() && m_source.stream.videoSourceToken == sourceToken;
    }
    // A replay of the channel does not count as showing it live.
    if (isRemoteStream() || m_source.replay != 0)
        return false;
    if (!m_source.stream.endpointAddress.isEmpty()) {
        if (m_source.stream.endpointAddress != textField(d.binfo.EndpointReference))
            return false;
    } else if (m_source.host != textField(d.binfo.XAddr.host) || m_source.port != d.binfo.XAddr.port) {
        return false;
    }
    // A known source token settles the question. Without one the source is worked out from the
    // stream address, which needs the device's finished profile data and so waits for its info
    // thread.
    if (!m_source.stream.videoSourceToken.isEmpty())
        return m_source.stream.videoSourceToken == sourceToken;
    if (device->info_thread != 0)
        return false;
    return sourceToken == onvifSourceForStreamUri(DeviceFacts(device), m_source.address);
}

// Names the profile just while its video is really live on this device; a connecting, stalled or
// foreign tile gives an empty string.
QString VideoWidget::liveOnvifProfileToken(const ONVIF_DEVICE_EX* device) const
{
    if (device == nullptr || device->is_p2p != 0 || !m_openState.liveOnWall() || isRemoteStream()
        || m_source.explicitAddress || !m_diag.streamUp || m_diag.state != LiveDiagnostics::StateLive)
        return QString();
    const ONVIF_DEVICE& d = device->onvif_device;
    const bool mine = !m_source.stream.endpointAddress.isEmpty()
        ? m_source.stream.endpointAddress == textField(d.binfo.EndpointReference)
        : (m_source.host == textField(d.binfo.XAddr.host) && m_source.port == d.binfo.XAddr.port);
    return mine ? m_source.stream.profileToken : QString();
}

bool VideoWidget::takeManualCameraLoginRequest()
{
    const bool was = m_openState.manualLoginRequest;
    // The request is cleared even when the answer is false, so a click made on an unsuitable tile
    // cannot prompt for a login later.
    m_openState.manualLoginRequest = false;
    return was && m_openState.liveOnWall() && !isRemoteStream() && !m_source.explicitAddress
        && !m_source.stream.profileToken.isEmpty();
}

void VideoWidget::refreshLiveChannelName()
{
    const LiveWorkspace::Channel channel = displayChannel();
    QString name;
    DeviceModel* model = g_pDevData ? g_pDevData->deviceModel : nullptr;
    if (channel.isValid() && model)
        name = model->channelName(channel);
    // The plain channel name stands unless the device's name can be added below.
    m_source.shown.channelCaption = name;
    if (isRemoteStream() && model) {
        // Named as the tree names the camera, and the channel where it has rows of
        // its own.
        const QString deviceName = model->deviceRowName(model->indexForRemoteHost(m_source.host));
        // A device "Gate" with a channel "Channel 2" gives "Gate / Channel 2"; when the channel
        // has no name or the same one, just "Gate" is shown.
        if (!deviceName.isEmpty())
            m_source.shown.channelCaption =
                name.isEmpty() || name == deviceName ? deviceName : tr("%1 / %2").arg(deviceName, name);
    } else if (!name.isEmpty() && !channel.source.isEmpty() && model) {
        const QModelIndex row = model->indexForChannel(channel, false);
        const QString deviceName = row.isValid() ? model->deviceRowName(row.parent()) : QString();
        // Equal names are not joined, which avoids captions like "Gate / Gate".
        if (!deviceName.isEmpty() && deviceName != name)
            m_source.shown.channelCaption = tr("%1 / %2").arg(deviceName, name);
    }
    // The badge names the camera too: "Channel 1" alone does not say which camera.
    surface()->setLiveChannelName(m_source.shown.channelCaption);
    if (m_floatWidget)
        m_floatWidget->setCameraControlsSource(name.isEmpty() ? m_source.host : name);
}

// ---- main and sub stream ----

void VideoWidget::slotSwitchStream()
{
    if (m_source.address.isEmpty())
        return;
    // A switch reopens the stream and would cut a live recording, so it is refused without a
    // message.
    if (m_openState.liveOnWall() && (m_recording->isRequested() || (m_player && m_player->isRecording())))
        return;
    resetPTZUI();
    // A stored kind above 1 names neither stream and is set to Main before the target is chosen.
    if (static_cast<int>(m_source.shown.kind) > 1) {
        m_source.shown.kind = StreamKind::Main;
        std::printf("[StreamSwitch] Init stream kind → MAIN\n");
    }
    if (isRemoteStream()) {
        // Remote profiles come with remote playback; none is advertised yet.
        showPlaybackMessage(tr("This remote device did not advertise that stream profile."));
        return;
    }
    ONVIF_DEVICE_EX* device = g_pDevData ? g_pDevData->findDevice(m_source.host, m_source.port) : nullptr;
    // The endpoint must match as well as host and port, otherwise the profiles of another camera
    // now at that address could be used.
    if (device == nullptr || device->info_thread != 0 || m_source.explicitAddress
        || m_source.stream.endpointAddress != textField(device->onvif_device.binfo.EndpointReference))
        return;
    QString source = m_source.stream.videoSourceToken;
    if (source.isEmpty())
        source = onvifSourceForStreamUri(DeviceFacts(device), m_source.address);
    // With several video sources and no token the channel is ambiguous, so the operator has to
    // pick it; with a single source the empty token goes on.
    if (source.isEmpty() && onvifVideoSourceTokens(DeviceFacts(device)).size() > 1) {
        showPlaybackMessage(tr("Select a channel in the device list before switching stream quality."));
        return;
    }
    const OnvifLiveStream main = selectOnvifLiveStream(DeviceFacts(device), source, StreamKind::Main);
    const OnvifLiveStream sub = selectOnvifLiveStream(DeviceFacts(device), source, StreamKind::Sub);
    if (main.hasAlternative && !main.uri.isEmpty() && !sub.uri.isEmpty()) {
        // The toggle of shown.kind is just a starting guess; the profile token in use overrides
        // it. If the kind says Main but the sub profile is playing, the target becomes Main, not
        // Sub.
        StreamKind target = m_source.shown.kind == StreamKind::Main ? StreamKind::Sub : StreamKind::Main;
        if (m_source.stream.profileToken == main.profileToken)
            target = StreamKind::Sub;
        else if (m_source.stream.profileToken == sub.profileToken)
            target = StreamKind::Main;
        // The choice is marked after the channel was accepted, so a failed switch does not count
        // as the operator's choice.
        if (setOnvifLiveChannel(device, source, target))
            markStreamKindChosen();
        else
            showPlaybackMessage(tr("This channel has no available stream."));
        return;
    }
    showPlaybackMessage(tr("This channel has no other available stream profile."));
}

// ---- playback help ----

void VideoWidget::showPlaybackHelp(const QPersistentModelIndex& index, const QString& caption,
    const LiveDiagnostics::PlaybackHelp& help)
{
    // A tile with a source keeps its picture and gets a short message; the help card is for idle
    // tiles.
    if (!m_source.address.isEmpty()) {
        showPlaybackMessage(help.title + QLatin1Char('\n') + help.detail);
        return;
    }
    surface()->setTips(QString());
    // The row is kept for the context menu's "Check source…" entry, and an invalid index also
    // tells the card that it has no source to check.
    m_helpIndex = index;
    surface()->setPlaybackHelp(caption, help.title, help.detail, index.isValid());
}

void VideoWidget::clearPlaybackHelp()
{
    // The row is forgotten with the card, so a menu still open cannot ask to check a source
    // already dismissed.
    m_helpIndex = QPersistentModelIndex();
    surface()->setPlaybackHelp(QString(), QString(), QString(), false);
}
