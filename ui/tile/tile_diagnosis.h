// TileDiagnosis: what a direct live tile knows of its stream's health: the
// diagnosis it shows and reports, whether data arrived, when video was last
// decoded, the negotiated link and the open attempts.
#pragma once

#include "app/live_diagnostics.h"
#include "app/live_transport.h"

#include <QString>

#include <cstdint>

struct TileDiagnosis {
    LiveDiagnostics::State state = LiveDiagnostics::StateNone;
    LiveDiagnostics::Issue issue = LiveDiagnostics::IssueNone;
    bool streamUp = false;       // the player reported data since the live stream was opened
    int64_t lastVideoMs = 0;     // steady clock of the last sign of video
    int64_t noVideoSinceMs = 0;  // frames decoded before this steady time do not count
    int64_t lastFrameSeenMs = 0; // the player's last frame time seen by the status check
    int64_t lastFrameWallMs = 0; // the same frame on the wall clock
    RtspVideoLink link;          // transport and encryption of the live session
    QString cameraKey;
    uint64_t openAttempts = 0;
    // Every transport candidate of the last round failed to connect and no video
    // arrived since. The tile retries; a one-shot probe can stop here.
    bool connectRoundFailed = false;
};
