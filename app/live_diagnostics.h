// Live connection diagnosis of a LAN channel: its state and last problem as a tile
// reports them, the camera key they are filed under, and the help card texts.
#pragma once

#include <QMetaType>
#include <QString>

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

// Title and explanation of a playback help card.
struct PlaybackHelp {
    QString title;
    QString explanation;
};

} // namespace LiveDiagnostics

Q_DECLARE_METATYPE(LiveDiagnostics::State)
Q_DECLARE_METATYPE(LiveDiagnostics::Issue)
