// Live diagnosis of a direct LAN stream (state, issue, last decoded frame) shown as
// the surface's status line and reported to the live workspace, and the encryption
// badge of a playing tile.
#include "ui/tile/video_widget.h"

#include "ui/tile/tile_audio.h"
#include "ui/tile/tile_remote_playback.h"
#include "ui/tile/video_sub_widget.h"

#include "app/remote_video_recency.h"
#include "base/sys_log.h"
#include "media/player/rtsp_player.h"

#include <QCoreApplication>

namespace {

// Turns a direct stream's playback progress into one diagnostic state and passes each change to
// the surface, the encryption badge and a signal. The status update looks at the pause flag, the
// stream flag and the time of the last decoded frame, picks a state, and hands it to the setter,
// which drops repeats. The badge is worked out again on each change, because for a direct stream
// it depends on the state just stored in m_diag. The remaining methods are read-only queries on
// the same diagnostic record, the player and the stream source.
QString stateText(LiveDiagnostics::State state)
{
    switch (state) {
    case LiveDiagnostics::StateNone:
    case LiveDiagnostics::StateLive: return QString();
    case LiveDiagnostics::StateConnecting: return QCoreApplication::translate("QObject", "Connecting");
    case LiveDiagnostics::StateWaitingForVideo: return QCoreApplication::translate("QObject", "Waiting for video");
    case LiveDiagnostics::StateReconnecting: return QCoreApplication::translate("QObject", "Reconnecting");
    case LiveDiagnostics::StateNoVideo: return QCoreApplication::translate("QObject", "No video");
    case LiveDiagnostics::StateAuthenticationRejected:
        return QCoreApplication::translate("QObject", "Authentication rejected");
    case LiveDiagnostics::StateCouldNotPlay: return QCoreApplication::translate("QObject", "Could not play");
    case LiveDiagnostics::StatePaused: return QCoreApplication::translate("QObject", "Paused");
    }
    return QCoreApplication::translate("QObject", "Stopped");
}

} // namespace

void VideoWidget::setDiagnosticState(LiveDiagnostics::State state, LiveDiagnostics::Issue issue)
{
    if (!m_openState.directLive)
        return;
    // Runs before the repeat check below, so reaching live video clears the manual login request
    // even when the state was already live.
    if (state == LiveDiagnostics::StateLive)
        m_openState.manualLoginRequest = false;
    // IssueNone means "nothing new", not "clear": the last known issue stays recorded. The signal
    // at the end still carries the issue as it was passed in.
    const LiveDiagnostics::Issue recorded = issue == LiveDiagnostics::IssueNone ? m_diag.issue : issue;
    if (state == m_diag.state && recorded == m_diag.issue)
        return;
    m_diag.issue = recorded;
    // Must be stored before updateVideoSecurityBadge() is called, as the badge reads m_diag.state
    // to decide whether a direct stream may show one.
    m_diag.state = state;
    const bool severe = state == LiveDiagnostics::StateNoVideo || state == LiveDiagnostics::StateAuthenticationRejected
        || state == LiveDiagnostics::StateCouldNotPlay;
    surface()->setLiveStatus(stateText(state), severe ? QColor(255, 161, 161) : QColor(255, 208, 128));
    updateVideoSecurityBadge();
    emit liveDiagnosticChanged(m_diag.cameraKey, m_source.shown.main, state, issue);
}

void VideoWidget::updateDecodedVideoStatus()
{
    if (!m_openState.directLive || !m_player)
        return;
    // Pause is tested before the frame age; otherwise a paused picture would soon age into "No
    // video".
    if (m_player->isPaused()) {
        setDiagnosticState(LiveDiagnostics::StatePaused, LiveDiagnostics::IssueNone);
        return;
    }
    if (!m_diag.streamUp)
        return;
    const int64_t now = steadyNowMs();
    int64_t last = m_player->lastFrameTimeMs();
    // A frame older than the start of the current no-video period belongs to earlier playback and
    // counts as no frame at all.
    if (last < m_diag.noVideoSinceMs)
        last = 0;
    if (last > m_diag.lastFrameSeenMs) {
        // Converts the steady-clock frame time to wall time by its age: with now at 50000 and last
        // at 49800, the result is wall time minus 200 ms. Since now is read first, a frame decoded
        // in between can be later than now; qMax keeps that from giving a time in the future.
        m_diag.lastFrameWallMs = wallNowMs() - qMax<int64_t>(0, now - last);
        m_diag.lastFrameSeenMs = last;
    }
    if (last >= 1 && now - last < m_timing.noVideoMs) {
        auto* rtsp = qobject_cast<CRtspPlayer*>(m_player);
        // The microphone waits for decoded video as well as a ready back channel, and the watchdog
        // is stopped before transmission is switched on.
        if (m_audio->talkbackFlag() && m_audio->talkbackWatchdogActive() && rtsp && rtsp->backChannelReady()) {
            m_audio->stopTalkbackWatchdog();
            log_ios_print(LL_DEBUG, "Talkback: video decoded; microphone transmission enabled.\r\n");
            m_audio->setMicphone(1);
        }
        setDiagnosticState(LiveDiagnostics::StateLive, LiveDiagnostics::IssueNone);
        return;
    }
    // Without a usable frame the wait is measured from lastVideoMs. If the limit were 5000 ms and
    // lastVideoMs 10000, the tile would be waiting at 13000 and report no video at 15000. When
    // last is set, the test above has already found it too old, so the result is StateNoVideo.
    // Once there, the tile doesn't fall back to waiting; a fresh frame leads to live.
    const int64_t reference = last >= 1 ? last : m_diag.lastVideoMs;
    if (now - reference >= m_timing.noVideoMs)
        setDiagnosticState(LiveDiagnostics::StateNoVideo, LiveDiagnostics::IssueNoRecentVideo);
    else if (m_diag.state != LiveDiagnostics::StateNoVideo)
        setDiagnosticState(LiveDiagnostics::StateWaitingForVideo, LiveDiagnostics::IssueNone);
}

void VideoWidget::updateVideoSecurityBadge()
{
    LiveVideoSecurity::Presentation p;
    // A remote stream is judged by the age of its last frame, since m_diag.state is kept up for
    // direct streams alone.
    if (m_remote->active()) {
        const int64_t last = m_player ? m_player->lastFrameTimeMs() : 0;
        p = LiveVideoSecurity::describeP2P(last > 0 && steadyNowMs() - last < m_timing.noVideoMs);
    } else if (!(m_diag.streamUp && m_diag.state == LiveDiagnostics::StateLive)) {
        // An empty label takes the place of any earlier badge, so a stalled stream doesn't go on
        // showing an encryption claim.
        surface()->setVideoEncryptionLabel(QString(), QString(), true);
        return;
    } else {
        p = LiveVideoSecurity::describe(m_diag.link);
    }
    if (p.badgeLabel.isEmpty()) {
        surface()->setVideoEncryptionLabel(QString(), QString(), true);
        return;
    }
    surface()->setVideoEncryptionLabel(QStringLiteral("%1 — %2").arg(p.headline, p.detail), p.badgeLabel, p.encrypted);
}

QString VideoWidget::diagnosticTransportText() const
{
    const LiveVideoSecurity::Presentation p = LiveVideoSecurity::describe(m_diag.link);
    // Without a known transport the media text stands alone, avoiding a dangling separator.
    if (m_diag.link.transport != 0)
        return QStringLiteral("%1 · %2").arg(p.transportText, p.mediaText);
    return p.mediaText;
}

bool VideoWidget::hasRecentP2PVideo() const
{
    if (!m_remote->active() || !m_player)
        return false;
    return LiveDiagnostics::remoteVideoRecent(m_player->lastFrameTimeMs(), steadyNowMs(), m_timing.noVideoMs);
}

std::optional<LiveMediaSample> VideoWidget::liveMediaSample() const
{
    if (!m_openState.liveOnWall())
        return std::nullopt;
    LiveMediaSample sample;
    sample.openAttempts = m_diag.openAttempts;
    // The counters and playerPresent are filled together, so a sample taken while the tile has no
    // player carries just the open attempts.
    if (m_player) {
        sample.payloadBytes = static_cast<int64_t>(m_player->payloadBytes());
        sample.decodedFrames = static_cast<int64_t>(m_player->decodedFrames());
        sample.playerPresent = true;
    }
    return sample;
}

bool VideoWidget::diagnosticHasAudioTrack() const
{
    return m_openState.directLive && m_diag.streamUp && m_player && m_player->getAudioCodec() != 0;
}

QString VideoWidget::liveMediaProfile() const
{
    if (m_source.stream.uri.isEmpty())
        return QCoreApplication::translate("VideoWidget", "Unknown");
    // Main and Sub are told apart only when the camera offers an alternative stream; otherwise the
    // shown.main flag says nothing useful.
    if (m_source.stream.hasAlternative)
        return m_source.shown.main ? QCoreApplication::translate("VideoWidget", "Main")
                            : QCoreApplication::translate("VideoWidget", "Sub");
    return QCoreApplication::translate("VideoWidget", "Single profile");
}
