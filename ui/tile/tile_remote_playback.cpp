// One tile's playback of a camera behind a remote agent: resolving its address,
// attaching the tile's player to the agent's stream, the first-frame watch, the
// health check on every progress tick and asking again after a loss.
#include "ui/tile/tile_remote_playback.h"

#include "ui/tile/tile_timing.h"
#include "ui/tile/video_sub_widget.h"

#include "app/p2p_removed_cameras.h"
#include "app/p2p_rtsp_url.h"
#include "app/thread_hand_off.h"
#include "base/sys_log.h"
#include "media/player/rtsp_player.h"
#include "p2p/stream/p2p_open_trace.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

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

TileRemotePlayback::TileRemotePlayback(std::unique_ptr<Tile> tile, QObject* parent)
    : QObject(parent), m_tileView(std::move(tile)), m_tile(*m_tileView)
{
}

TileRemotePlayback::~TileRemotePlayback() = default;

void TileRemotePlayback::stopAddressPoll()
{
    if (!m_addressPollTimer)
        return;
    m_addressPollTimer->stop();
    m_addressPollTimer->deleteLater();
    m_addressPollTimer = nullptr;
}

void TileRemotePlayback::resolveP2PUrlAsync(const QString& address)
{
    stopAddressPoll();
    p2p_open_trace_mark(address.toStdString(), P2POpenStep::Requested);
    if (hostNamesUuid(m_tile.host())) {
        onP2PUrlResolved(address, m_tile.host().mid(6));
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
    timer->start(m_tile.timing().remoteAddressPollMs);
}

void TileRemotePlayback::onP2PUrlResolved(const QString& address, const QString& uuid)
{
    if (address.isEmpty() || address != m_tile.address() || m_tile.player())
        return;
    std::shared_ptr<P2PPeerLink> peer = uuid.isEmpty() ? nullptr : p2p_get_peer_for_uuid(uuid.toStdString());
    openP2PPlayback(peer);
}

std::shared_ptr<P2PPeerLink> TileRemotePlayback::currentRemotePeer() const
{
    const QString uuid = cameraUuidOf(m_tile.host(), m_tile.address());
    return uuid.isEmpty() ? nullptr : p2p_get_peer_for_uuid(uuid.toStdString());
}

void TileRemotePlayback::openP2PPlayback(const std::shared_ptr<P2PPeerLink>& peer)
{
    const uint64_t control = peer ? peer->controlToken() : 0;
    if (!peer || !peer->controlTokenOpen(control) || !peer->isConnected()) {
        retryP2PControl();
        return;
    }
    VideoSubWidget* s = m_tile.surface();
    CRtspPlayer* player = m_tile.makePlayer();
    QPointer<CVideoPlayer> guarded(player);

    // The first picture ends the wait at once (its tip would cover the picture until
    // the next progress tick); the open's trace marks it as the player hands it over
    // (on the player's thread: the tile outlives its player's threads) and again when
    // the tile paints it.
    const std::string traced = m_tile.address().toStdString();
    auto decoded = std::make_shared<std::atomic<bool>>(false);
    connect(player, &CVideoPlayer::macVideoFrameAvailable, player, [this, guarded, traced, decoded] {
        if (decoded->exchange(true))
            return;
        p2p_open_trace_mark(traced, P2POpenStep::FirstDecode);
        handOffTo(this, [this, guarded] {
            if (!guarded || guarded.data() != m_tile.player() || m_firstFrameDeadlineMs == 0)
                return;
            m_firstFrameDeadlineMs = 0;
            m_tile.surface()->setTips(QString());
        });
    }, Qt::DirectConnection);
    auto painted = std::make_shared<QMetaObject::Connection>();
    *painted = connect(s, &VideoSubWidget::videoSurfacePainted, this, [this, guarded, traced, decoded, painted] {
        if (!guarded || guarded.data() != m_tile.player()) {
            disconnect(*painted);
            return;
        }
        // A picture of this player's, not one left from an earlier stream.
        if (!decoded->load() || m_tile.surface()->frameImage().isNull())
            return;
        p2p_open_trace_mark(traced, P2POpenStep::FirstPaint);
        disconnect(*painted);
    });

    if (!player->open(m_tile.address(), 0)) {
        m_retryControl = false;
        m_tile.closePlayer();
        s->setTips(QStringLiteral("Renderer init failed"));
        return;
    }
    if (!m_tile.replay())
        player->setFrameTimeTracking(true);
    m_tile.preparePlayer(*player);

    ++m_attachRequests;
    const int r = peer->streamLink().attachPlayerToRtspToken(m_tile.address().toStdString(), player, control);
    if (r != 0) {
        m_tile.closePlayer();
        if (m_retryControl || r == 1)
            retryP2PControl();
        else if (r == 2)
            s->setTips(tr("This P2P stream is already open."));
        else
            s->setTips(tr("Could not request P2P video. Reopen the device to try again."));
        return;
    }
    m_retryCount = 0;
    m_retryControl = false;
    m_active = !m_tile.replay();
    s->setTips(tr("Waiting for P2P video..."));
    if (m_active) {
        m_peer = peer;
        m_controlToken = control;
        m_firstFrameDeadlineMs = m_tile.steadyNowMs() + m_tile.timing().remoteFirstFrameMs;
    }
    m_tile.streamRequested();
}

void TileRemotePlayback::retryP2PControl()
{
    VideoSubWidget* s = m_tile.surface();
    if (m_retryControl) {
        // The operator removed the camera's agent: the tile says so, and still comes
        // back when the agent is added again.
        const QString uuid = cameraUuidOf(m_tile.host(), m_tile.address());
        s->setTips(!uuid.isEmpty() && p2pCameraRemoved(uuid.toStdString())
                ? tr("The remote agent of this camera was removed in Vextora Connect.")
                : tr("Reconnecting to the remote device…"));
        m_tile.scheduleReconnect(m_tile.timing().remoteReattachMs);
        return;
    }
    const int taken = m_retryCount++;
    if (taken >= kMaxControlRetries) {
        s->setTips(tr("P2P connection not ready. Check Vextora Connect and reopen the device."));
        log_ios_print(LL_WARN, "[P2P-RTSP] Control channel not ready for remote playback.\r\n");
        return;
    }
    s->setTips(tr("Connecting to the remote device…"));
    m_tile.scheduleReconnect(m_tile.timing().remoteRetryMs);
}

void TileRemotePlayback::releaseP2PLivePlayback()
{
    std::shared_ptr<P2PPeerLink> peer = m_peer.lock();
    auto* rtsp = qobject_cast<CRtspPlayer*>(m_tile.player());
    if (!peer || !rtsp)
        return;
    peer->streamLink().releaseRtspPlayback(m_tile.address().toStdString(), rtsp->p2pDelivery(), m_controlToken);
}

void TileRemotePlayback::tick()
{
    auto* rtsp = qobject_cast<CRtspPlayer*>(m_tile.player());
    if (!rtsp)
        return;
    // Checked while recording too: a stream the agent dropped writes nothing, and
    // the recording must not look as if it ran on.
    std::shared_ptr<P2PPeerLink> peer = m_peer.lock();
    const bool healthy = peer && peer->isConnected() && peer->controlTokenOpen(m_controlToken)
        && peer->streamLink().hasRtspPlayback(m_tile.address().toStdString(), rtsp->p2pDelivery());
    if (!healthy) {
        const bool recording = rtsp->isRecording();
        releaseP2PLivePlayback();
        // Stops the recording too: its segment is closed and the badge goes off;
        // the record request stays, so the next stream records again.
        m_tile.closePlayer();
        if (recording) {
            ++m_recordingLosses;
            log_ios_print(LL_WARN, "[P2P-RTSP] Remote stream lost while recording.\r\n");
        }
        m_controlToken = 0;
        m_retryControl = true;
        retryP2PControl();
        return;
    }
    m_tile.surface()->setRecordingBadge(rtsp->isRecording());
    CVideoPlayer* player = m_tile.player();
    if (m_firstFrameDeadlineMs != 0 && player) {
        if (player->lastFrameTimeMs() > 0) {
            m_firstFrameDeadlineMs = 0;
            m_tile.surface()->setTips(QString());
        } else if (m_firstFrameDeadlineMs > 0 && m_tile.steadyNowMs() >= m_firstFrameDeadlineMs) {
            m_firstFrameDeadlineMs = -1;
            m_tile.surface()->setTips(tr("No P2P video received. Check that the selected stream is active on the remote device."));
            log_ios_print(LL_WARN, "[P2P-RTSP] No first video frame after the stream request.\r\n");
        }
    }
    m_tile.updateSecurityBadge();
}

bool TileRemotePlayback::reattach()
{
    if (!m_retryControl)
        return false;
    // A lost remote stream is asked for again from the session that advertises the
    // camera now: after the agent was stopped and started again (disabled and
    // enabled, removed and added) that is a new session. Until one is there the tile
    // keeps waiting.
    if (m_tile.address().isEmpty() || m_tile.player()) {
        m_retryControl = false;
        return true;
    }
    std::shared_ptr<P2PPeerLink> peer = currentRemotePeer();
    if (!peer)
        peer = m_peer.lock();
    if (!peer) {
        retryP2PControl();
        return true;
    }
    m_peer = peer;
    openP2PPlayback(peer);
    return true;
}

void TileRemotePlayback::playerClosing()
{
    m_active = false;
    m_firstFrameDeadlineMs = 0;
}

void TileRemotePlayback::videoClosing()
{
    m_retryCount = 0;
    stopAddressPoll();
}

void TileRemotePlayback::streamClosing()
{
    const QString address = m_tile.address();
    if (m_active) {
        releaseP2PLivePlayback();
    } else if (address.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive) && m_tile.player()) {
        QString uuid;
        QString path;
        if (!parseP2pRtspUrl(address, &uuid, &path)) {
            log_ios_print(LL_WARN, "[VideoWidget] Cannot parse P2P video address.\r\n");
        } else if (std::shared_ptr<P2PPeerLink> peer = p2p_get_peer_for_uuid(uuid.toStdString())) {
            peer->streamLink().requestCloseRtspStream(address.toStdString());
            peer->streamLink().stopRtspStream(address.toStdString());
        } else {
            log_ios_print(LL_WARN, "[VideoWidget] No peer found while closing P2P video.\r\n");
        }
    }
    m_peer.reset();
    m_controlToken = 0;
    m_retryControl = false;
}

P2PLiveProfiles TileRemotePlayback::remoteLiveProfiles() const
{
    const QString address = m_tile.address();
    if (!address.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive)
        && !address.startsWith(QLatin1String("p2prtp://"), Qt::CaseInsensitive))
        return {};
    // "rtsp://p2p://<uuid>/<path>": the agent's device uuid.
    const QString rest = address.mid(int(qstrlen("rtsp://p2p://")));
    const QString uuid = rest.section(QLatin1Char('/'), 0, 0);
    if (uuid.isEmpty())
        return {};
    const int count = p2p_list_devices(nullptr, 0);
    if (count <= 0)
        return {};
    std::vector<p2p_device_info> devices(static_cast<size_t>(count));
    const int listed = p2p_list_devices(devices.data(), count);
    for (int i = 0; i < listed; ++i) {
        if (QString::fromUtf8(devices[size_t(i)].uuid).compare(uuid, Qt::CaseInsensitive) == 0)
            return p2pLiveProfiles(devices[size_t(i)]);
    }
    return {};
}
