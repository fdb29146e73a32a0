// Live connection diagnosis of a LAN channel: its state and last problem as a tile
// reports them, the camera key they are filed under, and the help card texts.
#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <cstdint>

namespace LiveDiagnostics {

// Lower-case hexadecimal SHA-256 of the UTF-8 text; empty for an empty text.
QString cameraKey(const QString& channelKey);

enum State : int {
    StateNone = 0,
    StateConnecting = 1,
    StateWaitingForVideo = 2,
    StateLive = 3,
    StateReconnecting = 4,
    StateNoVideo = 5,
    StateAuthenticationRejected = 6,
    StateCouldNotPlay = 7,
    StatePaused = 8,
};

enum Issue : int {
    IssueNone = 0,
    IssueNoRecentVideo = 1,
    IssueConnectFailed = 2,
    IssueAuthenticationRejected = 3,
    IssueProtectionNotNegotiated = 4,
    IssuePlaybackRejected = 5,
    IssueStreamStopped = 6,
    IssueNoTransportAddress = 7,
    IssuePlayerFailed = 8,
};

// The user text of an issue; "None" for 0 and any unknown value.
QString issueText(Issue issue);

// One connection incident of a tile's camera stream.
struct Incident {
    enum Outcome : int {
        Ongoing = 0,
        VideoRestored = 1,
        MonitoringStopped = 2,
        PreviousSessionEnded = 3,
    };
    quint64 id = 0;   // 1, 2, 3 ... in this run; never stored
    QString camera;   // camera key: 64 lower-case hexadecimal digits
    bool main = false;
    Issue issue = IssueNone;
    int outcome = Ongoing;
    qint64 started = 0; // ms since the epoch, > 0
    qint64 ended = 0;   // 0 while ongoing
};

// The incidents the live event centre lists, newest first, at most 200.
struct History {
    static constexpr int kMaxIncidents = 200;

    QList<Incident> incidents;
    QHash<quint64, quint64> openByTile; // tile id -> id of its open incident
    quint64 lastId = 0;

    // Rebuilds from the stored list, skipping malformed entries; nothing stays open.
    void load(const QVariantList& stored);
    // Feeds one diagnostic report of a tile; true when the history changed.
    bool observe(quint64 tile, const QString& camera, bool main, State state, Issue issue, qint64 now);
    QVariantList toSettings() const;
};

// Why a LAN channel cannot be played.
enum PlaybackBlock : int {
    BlockNone = 0,
    BlockNotFound = 1,
    BlockReading = 2,
    BlockLoginRejected = 3,
    BlockOffline = 4,
    BlockNoStream = 5,
};

// Title and detail of a playback help card.
struct PlaybackHelp {
    QString title;
    QString detail;
};

// The translated help texts of a block; two empty strings for 0 and unknown values.
PlaybackHelp playbackHelp(PlaybackBlock block);

} // namespace LiveDiagnostics

Q_DECLARE_METATYPE(LiveDiagnostics::State)
Q_DECLARE_METATYPE(LiveDiagnostics::Issue)
