// The tile's context menu: view, analytics, stream, recording, audio and camera
// controls entries, filled by buildContextMenu so tests read it without exec().
#include "ui/tile/video_widget.h"

#include "ui/tile/float_widget.h"
#include "ui/tile/tile_analytics.h"
#include "ui/tile/tile_audio.h"
#include "ui/tile/tile_media_dialogs.h"
#include "ui/tile/tile_remote_playback.h"
#include "ui/tile/video_sub_widget.h"

#include "media/player/video_player.h"

#include <QAction>
#include <QMenu>

// Builds the tile's right-click menu and runs it. slotContextMenu shows the menu that
// buildContextMenu returns, blocks in exec until it closes and then deletes it; a null menu means
// nothing is shown. buildContextMenu takes one of two paths: a tile without an address gets help
// and counting entries alone, while a tile with one gets the view, stream, recording, audio and
// camera entries its present state allows. Labels and enabled states are a snapshot taken while
// building, so some handlers test their conditions again when clicked.
void VideoWidget::slotContextMenu(QPoint globalPos)
{
    QMenu* menu = buildContextMenu();
    if (menu == nullptr)
        return;
    menu->exec(globalPos);
    delete menu;
}

// The returned menu has no parent, so the caller must delete it. Null stands for nothing to offer,
// never for an empty menu.
QMenu* VideoWidget::buildContextMenu()
{
    if (m_openState.inspectionPreview)
        return nullptr;
    if (m_source.address.isEmpty()) {
        // Closing the video keeps the last counting run for its export, so the idle
        // tile still offers "Export CSV…" until another start replaces the run.
        const bool helpCard = !surface()->accessibleDescription().isEmpty();
        if (!helpCard && !m_analytics->countingPreview())
            return nullptr;
        auto* menu = new QMenu;
        if (helpCard) {
            // Help can be shown without a device row, and a persistent index turns invalid once
            // its row is removed; the card can then be dismissed but has no source to check.
            if (m_helpIndex.isValid()) {
                QAction* check = menu->addAction(tr("Check source…"));
                connect(check, &QAction::triggered, this, [this] {
                    // The row may vanish or the tile may receive a source while the menu is open,
                    // so both conditions are tested again at the click.
                    if (m_helpIndex.isValid() && m_source.address.isEmpty())
                        emit checkPlaybackSource(m_helpIndex);
                });
            }
            connect(menu->addAction(tr("Dismiss message")), &QAction::triggered, this,
                &VideoWidget::clearPlaybackHelp);
        }
        if (m_analytics->countingPreview())
            m_analytics->addMenu(*menu);
        return menu;
    }

    auto* menu = new QMenu;
    // The m_actions entries are merely shown by the menu and outlive it, whereas actions created
    // by addAction with a text belong to the menu and go with it.
    menu->addAction(m_actions.closeVideo);
    menu->addAction(m_renderMode == 0 ? m_actions.fill : m_actions.keepAspect);
    // Leaving full screen is offered without asking canMaximized, so a full-screen tile keeps its
    // way back even where that answer would be no.
    if (m_input.fullScreen)
        menu->addAction(m_actions.exitFullScreen);
    else if (canMaximized())
        menu->addAction(m_actions.fullScreen);
    menu->addAction(m_actions.mediaInfo);
    if (m_analytics->countingPreview() || (m_player && (m_openState.directLive || m_remote->active())))
        m_analytics->addMenu(*menu);
    if (m_remote->active())
        connect(menu->addAction(tr("Stream details…")), &QAction::triggered, m_dialogs,
            &TileMediaDialogs::showStreamDetails);
    if (m_openState.directLive) {
        connect(menu->addAction(tr("Stream details…")), &QAction::triggered, m_dialogs,
            &TileMediaDialogs::showStreamDetails);
        const bool recording = m_recording->inProgress();
        QAction* record = menu->addAction(recording ? tr("Stop local recording") : tr("Start local recording"));
        // Stop stays enabled whatever the stream does, while Start needs live video and the
        // player's consent. During a reconnect, for example, a running recording can be stopped
        // but a new one cannot be started.
        record->setEnabled(recording
            || (m_player && m_diag.state == LiveDiagnostics::StateLive && m_player->canStartRecording()));
        connect(record, &QAction::triggered, this, &VideoWidget::slotRecord);
        connect(menu->addAction(tr("Local Playback…")), &QAction::triggered, this, &VideoWidget::requestLocalPlayback);
        if (canRequestMotionAlert()) {
            QAction* alert = menu->addAction(
                motionAlertEnabled() ? tr("Disable motion notifications") : tr("Enable motion notifications"));
            connect(alert, &QAction::triggered, this, &VideoWidget::requestMotionAlert);
            QAction* onMotion = menu->addAction(tr("Record on motion"));
            onMotion->setCheckable(true);
            onMotion->setChecked(m_recording->motionEnabled());
            onMotion->setToolTip(tr("Record this channel locally when the camera reports motion."));
            // The click just asks for the change; the check mark is read anew from m_recording the
            // next time the menu is built.
            connect(onMotion, &QAction::triggered, this, [this] {
                if (canRequestMotionAlert())
                    emit motionRecordingRequested(this);
            });
            connect(menu->addAction(tr("Time after motion…")), &QAction::triggered, this,
                &VideoWidget::configureMotionRecordingTail);
        }
    }
    const LiveWorkspace::Channel channel = tileChannel();
    const bool channelKnown = channel.isValid();
    if (m_playing && channelKnown && m_source.stream.hasAlternative && !m_recording->inProgress()) {
        QAction* sw = menu->addAction(
            m_source.shown.kind == StreamKind::Main ? tr("Switch to Sub stream") : tr("Switch to Main stream"));
        connect(sw, &QAction::triggered, this, &VideoWidget::slotSwitchStream);
    }
    if (!isRemoteStream())
        m_audio->addCameraAudioAction(*menu);
    if (!isRemoteStream() && m_openState.directLive) {
        QAction* talk = menu->addAction(m_audio->talkbackFlag() ? tr("Stop talking to camera") : tr("Talk to camera"));
        // Stopping talkback is enabled in any state. Starting needs a playing stream, and during a
        // recording also a back channel flag that is not negative: 0 leaves the entry enabled, -1
        // greys it.
        bool enabled = true;
        if (!m_audio->talkbackFlag()) {
            if (!m_playing || !m_player)
                enabled = false;
            else if (m_recording->inProgress())
                enabled = m_player->getBCDataFlag() >= 0;
        }
        talk->setEnabled(enabled);
        connect(talk, &QAction::triggered, this, &VideoWidget::slotMicphone);
    }
    if (canOpenCameraControls()) {
        const bool open = m_floatWidget && m_floatWidget->cameraControlsOpen();
        QAction* controls =
            menu->addAction(open ? tr("Close camera controls") : tr("Camera controls (PTZ / Focus)…"));
        connect(controls, &QAction::triggered, this, &VideoWidget::toggleCameraControls);
    }
    return menu;
}
