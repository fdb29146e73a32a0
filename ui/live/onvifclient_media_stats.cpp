// The window's one-second tick: the session recording modes (the recording strip's
// switches, hidden tiles giving up their streams) and the status bar's live media
// figures: received megabits and decoded frames per second over all players, from
// the growth of their process-wide totals, and how many tiles record locally.
#include "ui/main/onvifclient.h"

#include "app/media_rate.h"
#include "media/player/video_player.h"
#include "ui/live/live_recording_controls.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QLabel>
#include <QLocale>
#include <QToolButton>

void OnvifClient::updateMediaStats()
{
    if (m_btnMediaRx == nullptr || m_labelMediaStats == nullptr)
        return;
    const RecordingSwitches switches = recordingSwitches();
    if (switches.autoRec)
        recordingControls_->enqueueLocalRecordings(true);
    else if (switches.recOnMotion)
        refreshBulkMotionRecording();
    ui->widgetManager->suspendHiddenLocalStreams();
    recordingControls_->refreshRecordingControls();

    const uint64_t bytes = CVideoPlayer::s_payloadBytes.load();
    const uint64_t frames = CVideoPlayer::s_networkDecodedFrames.load();
    // Averaged over the time that really passed, so a late tick is no spike.
    const MediaRate rate =
        mediaRate(m_lastPayloadBytes, bytes, m_lastDecodedFrames, frames, m_mediaStatsClock.restart());
    m_lastPayloadBytes = bytes;
    m_lastDecodedFrames = frames;

    int recording = 0;
    int errors = 0;
    for (const VideoWidget* tile : ui->widgetManager->localRecordingTiles()) {
        recording += tile->isRecordingLocally() ? 1 : 0;
        errors += tile->localRecordingHasError() ? 1 : 0;
    }

    const QLocale locale;
    m_btnMediaRx->setText(tr("RX %1 Mb/s").arg(locale.toString(rate.rxMbps, 'f', 2)));
    QString stats = tr("%1 FPS dec. \u00B7 REC %2").arg(locale.toString(rate.fps, 'f', 1)).arg(recording);
    if (errors > 0)
        stats += tr(" \u00B7 REC errors: %1").arg(errors);
    if (!recordingControls_->storageWarning().isEmpty())
        stats += tr(" \u00B7 Check recording storage");
    m_labelMediaStats->setText(stats);
    recordingControls_->checkRecordingStorage(false);
}
