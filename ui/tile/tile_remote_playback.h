// TileRemotePlayback: one tile's playback of a camera behind a remote agent. The
// stream address "rtsp://p2p://<host>/<path>" names the camera; the agent session
// that advertises it sends the stream over a data channel into the tile's player.
// It resolves the address (polling the agents' lists), retries while the agent's
// control link is not ready, watches for the first decoded frame, checks on every
// progress tick that the agent still carries the stream and asks for it again
// after a loss. It reaches its tile through the Tile view the tile hands in. User
// interface thread only.
#pragma once

#include "app/p2p_advertised.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class CRtspPlayer;
class CVideoPlayer;
class QTimer;
class VideoSubWidget;
struct TileTiming;

class TileRemotePlayback : public QObject {
    Q_OBJECT

public:
    // What the remote playback asks of its tile.
    class Tile {
    public:
        virtual ~Tile() = default;
        // The tile's stream address and host, and whether it is a replay.
        virtual QString address() const = 0;
        virtual QString host() const = 0;
        virtual bool replay() const = 0;
        // The tile's player, or null; a new player made the tile's, and its closing.
        virtual CVideoPlayer* player() const = 0;
        virtual CRtspPlayer* makePlayer() = 0;
        virtual void closePlayer() = 0;
        virtual VideoSubWidget* surface() const = 0;
        // The opened player takes the tile's render mode and volume.
        virtual void preparePlayer(CRtspPlayer& player) = 0;
        // The stream was asked for: the tile plays and ticks.
        virtual void streamRequested() = 0;
        // The tile's reconnect timer runs for ms (slotReconn comes back here).
        virtual void scheduleReconnect(int ms) = 0;
        // The video protection badge after a tick.
        virtual void updateSecurityBadge() = 0;
        virtual const TileTiming& timing() const = 0;
        virtual int64_t steadyNowMs() const = 0;
    };

    TileRemotePlayback(std::unique_ptr<Tile> tile, QObject* parent = nullptr);
    ~TileRemotePlayback() override;

    // ---- opening ----
    void resolveP2PUrlAsync(const QString& address);
    void onP2PUrlResolved(const QString& address, const QString& uuid);
    // Creates the remote player and asks peer (may be null) for the stream.
    void openP2PPlayback(const std::shared_ptr<P2PPeerLink>& peer);
    void retryP2PControl();
    // The reconnect timer fired while a lost stream waits: it is asked for again
    // from the session that advertises the camera now. False when not waiting.
    bool reattach();
    // The session that advertises the tile's camera now, or none.
    std::shared_ptr<P2PPeerLink> currentRemotePeer() const;
    // The advertised streams of a remote tile's device; empty without an agent.
    P2PLiveProfiles remoteLiveProfiles() const;

    // ---- the running stream ----
    // One progress tick of an active remote stream.
    void tick();
    void releaseP2PLivePlayback();
    // The tile lets its player go.
    void playerClosing();
    // The tile's video closes: retries and the address poll end.
    void videoClosing();
    // The tile's stream closes: the agent lets it go.
    void streamClosing();

    // ---- state views ----
    bool active() const { return m_active; }
    bool retryControl() const { return m_retryControl; }
    int retryCount() const { return m_retryCount; }
    // Steady-clock deadline of the first remote frame; 0 met, -1 reported.
    int64_t firstFrameDeadlineMs() const { return m_firstFrameDeadlineMs; }
    bool addressPolling() const { return m_addressPollTimer != nullptr; }
    // Streams requested from an agent, and remote streams lost while recording.
    int attachRequests() const { return m_attachRequests; }
    int recordingLosses() const { return m_recordingLosses; }

private:
    void stopAddressPoll();

    std::unique_ptr<Tile> m_tileView;
    Tile& m_tile;
    bool m_active = false;
    bool m_retryControl = false;
    int m_retryCount = 0;
    std::weak_ptr<P2PPeerLink> m_peer;
    uint64_t m_controlToken = 0; // P2PPeerLink::controlToken at the attach
    int64_t m_firstFrameDeadlineMs = 0;
    QTimer* m_addressPollTimer = nullptr; // a child while polling
    int m_attachRequests = 0;
    int m_recordingLosses = 0;
};
