// Playback of a camera behind a remote agent: the stream address
// "rtsp://p2p://<host>/<path>" names the camera, the agent session that advertises
// it sends the stream over a data channel into the tile's player. The tile retries
// while the agent's control link is not ready, watches for the first decoded frame,
// checks on every progress tick that the agent still carries the stream (also while
// recording) and asks for it again after a loss.
#include "ui/tile/video_widget.h"

#include "ui/tile/video_sub_widget.h"

#include "app/p2p_removed_cameras.h"
#include "app/p2p_rtsp_url.h"
#include "app/thread_hand_off.h"
#include "base/sys_log.h"
#include "media/player/rtsp_player.h"
#include "p2p/stream/p2p_open_trace.h"

#include <QPointer>

#include <atomic>
#include <memory>

namespace {

constexpr int kMaxAddressPolls = 19;
// Attempts while the control link is not ready before the tile gives up.
constexpr int kMaxControlRetries = 8;

bool hostNamesUuid(const QString& host)
{
    return host.startsWith(QLatin1String("p2p://"), Qt::CaseInsensitive) && host.size() > 6;
}

// The uuid of the camera a remote tile plays: its host "p2p://<uuid>", else the one
// the address names in the agents' lists; empty when neither does.
QString cameraUuidOf(const QString& host, const QString& address)
{
    if (hostNamesUuid(host))
        return host.mid(6);
    QString uuid;
    QString path;
    return parseP2pRtspUrl(address, &uuid, &path) ? uuid : QString();
}

} // namespace

void VideoWidget::stopAddressPoll()
{
    if (!m_addressPollTimer)
        return;
    m_addressPollTimer->stop();
    m_addressPollTimer->deleteLater();
    m_addressPollTimer = nullptr;
}

void VideoWidget::resolveP2PUrlAsync(const QString& address)
{
    stopAddressPoll();
    p2p_open_trace_mark(address.toStdString(), P2POpenStep::Requested);
    if (hostNamesUuid(m_source.host)) {
        onP2PUrlResolved(address, m_source.host.mid(6));
        return;
    }
    QString uuid;
    QString path;
    if (parseP2pRtspUrl(address, &uuid, &path)) {
        onP2PUrlResolved(address, uuid);
        return;
    }
    // The agent's list may not hold the camera yet: ask it again a few times.
    auto* timer = new QTimer(this);
    m_addressPollTimer = timer;
    auto ticks = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, ticks, address] {
        if (timer != m_addressPollTimer)
            return;
        QString found;
        QString segment;
        const bool parsed = parseP2pRtspUrl(address, &found, &segment);
        if (!parsed && ++*ticks < kMaxAddressPolls)
            return;
        stopAddressPoll();
        onP2PUrlResolved(address, parsed ? found : QString());
    });
    timer->start(m_timing.remoteAddressPollMs);
}

void VideoWidget::onP2PUrlResolved(const QString& address, const QString& uuid)
{
    if (address.isEmpty() || address != m_source.address || m_player)
        return;
    std::shared_ptr<P2PPeerLink> peer = uuid.isEmpty() ? nullptr : p2p_get_peer_for_uuid(uuid.toStdString());
    openP2PPlayback(peer);
}

std::shared_ptr<P2PPeerLink> VideoWidget::currentRemotePeer() const
{
    const QString uuid = cameraUuidOf(m_source.host, m_source.address);
    return uuid.isEmpty() ? nullptr : p2p_get_peer_for_uuid(uuid.toStdString());
}

void VideoWidget::openP2PPlayback(const std::shared_ptr<P2PPeerLink>& peer)
{
    const uint64_t control = peer ? peer->controlToken() : 0;
    if (!peer || !peer->controlTokenOpen(control) || !peer->isConnected()) {
        retryP2PControl();
        return;
    }
    VideoSubWidget* s = surface();
    CRtspPlayer* player = makeTilePlayer();
    QPointer<CVideoPlayer> guarded(player);

    // The first picture ends the wait at once (its tip would cover the picture until
    // the next progress tick); the open's trace marks it as the player hands it over
    // (on the player's thread: the tile outlives its player's threads) and again when
    // the tile paints it.
    const std::string traced = m_source.address.toStdString();
    auto decoded = std::make_shared<std::atomic<bool>>(false);
    connect(player, &CVideoPlayer::macVideoFrameAvailable, player, [this, guarded, traced, decoded] {
        if (decoded->exchange(true))
            return;
        p2p_open_trace_mark(traced, P2POpenStep::FirstDecode);
        handOffTo(this, [this, guarded] {
            if (!guarded || guarded.data() != m_player || m_firstFrameDeadlineMs == 0)
                return;
            m_firstFrameDeadlineMs = 0;
            surface()->setTips(QString());
        });
    }, Qt::DirectConnection);
    auto painted = std::make_shared<QMetaObject::Connection>();
    *painted = connect(s, &VideoSubWidget::videoSurfacePainted, this, [this, guarded, traced, decoded, painted] {
        if (!guarded || guarded.data() != m_player) {
            disconnect(*painted);
            return;
        }
        // A picture of this player's, not one left from an earlier stream.
        if (!decoded->load() || surface()->frameImage().isNull())
            return;
        p2p_open_trace_mark(traced, P2POpenStep::FirstPaint);
        disconnect(*painted);
    });

    if (!player->open(m_source.address, 0)) {
        m_retryControl = false;
        closePlayer();
        s->setTips(QStringLiteral("Renderer init failed"));
        return;
    }
    if (m_source.replay == 0)
        player->setFrameTimeTracking(true);
    player->setRenderMode(m_renderMode);
    applyPlayerVolume();

    ++m_remoteAttachRequests;
    const int r = peer->streamLink().attachPlayerToRtspToken(m_source.address.toStdString(), player, control);
    if (r != 0) {
        closePlayer();
        if (m_retryControl || r == 1)
            retryP2PControl();
        else if (r == 2)
            s->setTips(tr("This P2P stream is already open."));
        else
            s->setTips(tr("Could not request P2P video. Reopen the device to try again."));
        return;
    }
    m_remoteRetryCount = 0;
    m_retryControl = false;
    m_remotePlaybackActive = m_source.replay == 0;
    s->setTips(tr("Waiting for P2P video..."));
    m_playing = 1;
    if (m_remotePlaybackActive) {
        m_remotePeer = peer;
        m_remoteControlToken = control;
        m_firstFrameDeadlineMs = steadyNowMs() + m_timing.remoteFirstFrameMs;
    }
    // A recording the operator asked for goes on in the new stream: the player
    // starts writing once the stream's codec configuration has come.
    if (m_recording->isRequested())
        startRecord();
    m_progressTimer.start(m_timing.progressMs);
}

void VideoWidget::retryP2PControl()
{
    VideoSubWidget* s = surface();
    if (m_retryControl) {
        // The operator removed the camera's agent: the tile says so, and still comes
        // back when the agent is added again.
        const QString uuid = cameraUuidOf(m_source.host, m_source.address);
        s->setTips(!uuid.isEmpty() && p2pCameraRemoved(uuid.toStdString())
                ? tr("The remote agent of this camera was removed in Vextora Connect.")
                : tr("Reconnecting to the remote device…"));
        m_reconnectTimer.start(m_timing.remoteReattachMs);
        return;
    }
    const int taken = m_remoteRetryCount++;
    if (taken >= kMaxControlRetries) {
        s->setTips(tr("P2P connection not ready. Check Vextora Connect and reopen the device."));
        log_ios_print(LL_WARN, "[P2P-RTSP] Control channel not ready for remote playback.\r\n");
        return;
    }
    s->setTips(tr("Connecting to the remote device…"));
    m_reconnectTimer.start(m_timing.remoteRetryMs);
}

void VideoWidget::releaseP2PLivePlayback()
{
    std::shared_ptr<P2PPeerLink> peer = m_remotePeer.lock();
    auto* rtsp = qobject_cast<CRtspPlayer*>(m_player);
    if (!peer || !rtsp)
        return;
    peer->streamLink().releaseRtspPlayback(m_source.address.toStdString(), rtsp->p2pDelivery(), m_remoteControlToken);
}

// One progress tick of an active remote stream.
void VideoWidget::remotePlaybackTick()
{
    auto* rtsp = qobject_cast<CRtspPlayer*>(m_player);
    if (!rtsp)
        return;
    // Checked while recording too: a stream the agent dropped writes nothing, and
    // the recording must not look as if it ran on.
    std::shared_ptr<P2PPeerLink> peer = m_remotePeer.lock();
    const bool healthy = peer && peer->isConnected() && peer->controlTokenOpen(m_remoteControlToken)
        && peer->streamLink().hasRtspPlayback(m_source.address.toStdString(), rtsp->p2pDelivery());
    if (!healthy) {
        const bool recording = rtsp->isRecording();
        releaseP2PLivePlayback();
        // Stops the recording too: its segment is closed and the badge goes off;
        // the record request stays, so the next stream records again.
        closePlayer();
        if (recording) {
            ++m_remoteRecordingLosses;
            log_ios_print(LL_WARN, "[P2P-RTSP] Remote stream lost while recording.\r\n");
        }
        m_remoteControlToken = 0;
        m_retryControl = true;
        retryP2PControl();
        return;
    }
    surface()->setRecordingBadge(rtsp->isRecording());
    if (m_firstFrameDeadlineMs != 0 && m_player) {
        if (m_player->lastFrameTimeMs() > 0) {
            m_firstFrameDeadlineMs = 0;
            surface()->setTips(QString());
        } else if (m_firstFrameDeadlineMs > 0 && steadyNowMs() >= m_firstFrameDeadlineMs) {
            m_firstFrameDeadlineMs = -1;
            surface()->setTips(tr("No P2P video received. Check that the selected stream is active on the remote device."));
            log_ios_print(LL_WARN, "[P2P-RTSP] No first video frame after the stream request.\r\n");
        }
    }
    updateVideoSecurityBadge();
}
