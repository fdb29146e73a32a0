// TileStream: the stream opening of one tile. It plans the ordered transport
// candidates of a source (from a settings snapshot and the device data it is
// handed), keeps the candidate index and the fall-back state, makes the player of
// each open attempt with its events guarded by identity, configures it, and
// decides what a player's event means for the open (fall back, reconnect, halt).
// The tile owns it and applies the decisions to its surface and timers.
// User interface thread only.
#pragma once

#include "app/app_settings.h"
#include "ui/tile/tile_source.h"

#include <QString>
#include <QStringList>

#include <functional>

class CRtspPlayer;
class CVideoPlayer;
class DeviceData;
class QObject;
struct AVFrame;

// The settings the stream opening reads, taken at once.
struct TileStreamSettings {
    LiveTransportMode transportMode = LiveTransportAutomatic;
    bool requireSrtp = false;
    int replayOverHttp = 0;       // replays tunnel RTSP over HTTP
    int rtspOverHttpPort = 80;
    int hwDecoding = 0;
    int rtpOverUdp = 0;
    int rtpMulticast = 0;
    int metadataChannel = 0;
    // The settings store's values now.
    static TileStreamSettings current();
};

class TileStream {
public:
    // The candidates of one source and how they are played.
    struct Plan {
        QStringList candidates;
        bool overHttp = false;
        bool srtpRequired = false;
        bool operator==(const Plan&) const = default;
    };
    // The candidates of source at url (its normalised address): the transports the
    // settings ask for, rewritten to the device's LAN addresses where devices knows
    // them (devices may be null), only protected ones when SRTP is required.
    static Plan plan(const QString& url, const TileSource& source, bool remote, const TileStreamSettings& settings,
        DeviceData* devices);

    // ---- the candidates of the current source ----
    void adopt(const Plan& plan);
    void clear();
    const Plan& current() const { return m_plan; }
    const QStringList& candidates() const { return m_plan.candidates; }
    int index() const { return m_index; }
    bool overHttp() const { return m_plan.overHttp; }
    bool srtpRequired() const { return m_plan.srtpRequired; }
    // The candidate to open now, marked to require SRTP where it must.
    QString openAddress() const;
    // A later candidate is left and fall-back was not ruled out.
    bool hasNextCandidate() const { return !m_noFallback && m_index + 1 < m_plan.candidates.size(); }
    // Marks a move to the next candidate; true when it is new (the tile then starts
    // its reconnect timer at once).
    bool requestAdvance();
    void cancelAdvance() { m_advancePending = false; }
    bool advancePending() const { return m_advancePending; }
    // At the reconnect: a requested move happens now; true when it did.
    bool takeAdvance();
    void restartCandidates() { m_index = 0; }
    // Once a candidate played, later failures reconnect to it.
    void setNoFallback(bool on) { m_noFallback = on; }
    bool noFallback() const { return m_noFallback; }
    // Halted: an event that needs the operator (no retry, no fall-back).
    void setHalted(bool on) { m_halted = on; }
    bool halted() const { return m_halted; }

    // ---- player life ----
    // A new player of owner; its events reach onNotify and onSnapshot queued, after
    // the player hand-off, and only while isCurrent(player) still holds.
    static CRtspPlayer* makePlayer(QObject* owner, std::function<bool(CVideoPlayer*)> isCurrent,
        std::function<void(int)> onNotify, std::function<void(AVFrame*)> onSnapshot);
    // Login, transport, decoding and replay of source on an opened player.
    void configurePlayer(CRtspPlayer& player, const TileSource& source, const TileStreamSettings& settings,
        int renderMode, int talkback, int audioDevice, int noDataSeconds) const;

    // ---- player events ----
    // The events after which a stream no longer plays.
    static bool endsPlayback(int code);
    // What an event that is neither playing nor resumed means for the open.
    struct Reaction {
        enum Retry { None, Advance, Reconnect, Halt } retry = None;
        bool setsTip = false;
        bool roundFailed = false; // every candidate of the round failed to connect
        enum Tip { NoTip, ConnectFailed, NoData, SrtpFailed, Rejected, CertChanged, Connecting, NoSignal, AuthFailed }
            tip = NoTip;
    };
    Reaction react(int code) const;

private:
    Plan m_plan;
    int m_index = 0;
    bool m_advancePending = false;
    bool m_noFallback = false;
    bool m_halted = false;
};
