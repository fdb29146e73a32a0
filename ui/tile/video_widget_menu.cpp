// The tile's context menu: view, analytics, stream, recording, audio and camera
// controls entries, filled by buildContextMenu so tests read it without exec().
#include "ui/tile/video_widget.h"

#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"

#include "media/player/video_player.h"

#include <QAction>
#include <QMenu>

namespace {

QAction* addNamed(QMenu& menu, const QString& text, const char* objectName)
{
    QAction* action = menu.addAction(text);
    action->setObjectName(QLatin1String(objectName));
    return action;
}

} // namespace

QSize VideoWidget::playerVideoSize() const
{
    return m_player ? QSize(m_player->getVideoWidth(), m_player->getVideoHeight()) : QSize();
}

void VideoWidget::slotContextMenu(QPoint globalPos)
{
    QMenu* menu = buildContextMenu();
    if (menu == nullptr)
        return;
    menu->exec(globalPos);
    delete menu;
}

QMenu* VideoWidget::buildContextMenu()
{
    if (m_inspectionPreview)
        return nullptr;
    if (m_source.address.isEmpty()) {
        // Closing the video keeps the last counting run for its export, so the idle
        // tile still offers "Export CSV…" until another start replaces the run.
        const bool helpCard = !surface()->accessibleDescription().isEmpty();
        if (!helpCard && !m_countingPreview)
            return nullptr;
        auto* menu = new QMenu;
        if (helpCard) {
            if (m_helpIndex.isValid()) {
                QAction* check = menu->addAction(tr("Check source…"));
                connect(check, &QAction::triggered, this, [this] {
                    if (m_helpIndex.isValid() && m_source.address.isEmpty())
                        emit checkPlaybackSource(m_helpIndex);
                });
            }
            connect(menu->addAction(tr("Dismiss message")), &QAction::triggered, this,
                &VideoWidget::clearPlaybackHelp);
        }
        if (m_countingPreview)
            addAnalyticsMenu(*menu);
        return menu;
    }

    auto* menu = new QMenu;
    menu->addAction(m_actCloseVideo);
    menu->addAction(m_renderMode == 0 ? m_actFill : m_actKeepAspect);
    if (m_fullScreen)
        menu->addAction(m_actExitFullScreen);
    else if (canMaximized())
        menu->addAction(m_actFullScreen);
    menu->addAction(m_actMediaInfo);
    if (m_countingPreview || (m_player && (m_directLive || m_remotePlaybackActive)))
        addAnalyticsMenu(*menu);
    if (m_remotePlaybackActive)
        connect(menu->addAction(tr("Stream details…")), &QAction::triggered, this, &VideoWidget::showStreamDetails);
    if (m_directLive) {
        connect(menu->addAction(tr("Stream details…")), &QAction::triggered, this, &VideoWidget::showStreamDetails);
        const bool recording = hasRecordingInProgress();
        QAction* record = menu->addAction(recording ? tr("Stop local recording") : tr("Start local recording"));
        record->setEnabled(recording
            || (m_player && m_diagState == LiveDiagnostics::StateLive && m_player->canStartRecording()));
        connect(record, &QAction::triggered, this, &VideoWidget::slotRecord);
        connect(menu->addAction(tr("Local Playback…")), &QAction::triggered, this, &VideoWidget::requestLocalPlayback);
        if (canRequestMotionAlert()) {
            QAction* alert = menu->addAction(
                motionAlertEnabled() ? tr("Disable motion notifications") : tr("Enable motion notifications"));
            connect(alert, &QAction::triggered, this, &VideoWidget::requestMotionAlert);
            QAction* onMotion = menu->addAction(tr("Record on motion"));
            onMotion->setCheckable(true);
            onMotion->setChecked(motionRecordingEnabled());
            onMotion->setToolTip(tr("Record this channel locally when the camera reports motion."));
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
    if (m_playing && channelKnown && m_source.stream.hasAlternative && !hasRecordingInProgress()) {
        QAction* sw = menu->addAction(
            m_streamKind == StreamKind::Main ? tr("Switch to Sub stream") : tr("Switch to Main stream"));
        connect(sw, &QAction::triggered, this, &VideoWidget::slotSwitchStream);
    }
    if (!isRemoteStream())
        addCameraAudioAction(*menu);
    if (!isRemoteStream() && m_directLive) {
        QAction* talk = menu->addAction(m_talkback ? tr("Stop talking to camera") : tr("Talk to camera"));
        bool enabled = true;
        if (!m_talkback) {
            if (!m_playing || !m_player)
                enabled = false;
            else if (hasRecordingInProgress())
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

void VideoWidget::addAnalyticsMenu(QMenu& menu)
{
    QMenu* sub = menu.addMenu(tr("AI Analytics"));
    sub->setObjectName(QStringLiteral("countingPreviewMenu"));
    const QSize size = playerVideoSize();
    const bool usable = size.width() >= 1 && size.height() >= 1;
    if (m_player && usable) {
        QAction* face = addNamed(*sub, tr("Face-masked snapshot…"), "faceMaskedSnapshot");
        face->setEnabled(!m_faceSnapshotBusy);
        connect(face, &QAction::triggered, this, &VideoWidget::requestFaceSnapshot);
        sub->addSeparator();
    }
    if (m_countingTimer.isActive()) {
        connect(addNamed(*sub, tr("Stop counting"), "countingPreviewStop"), &QAction::triggered, this,
            &VideoWidget::stopCountingPreview);
        if (m_aiCounting)
            connect(addNamed(*sub, tr("Save CSV and stop…"), "countingAiSaveAndStop"), &QAction::triggered, this,
                [this] { exportCountingPreview(true); });
        QAction* boxes = addNamed(*sub, tr("Show detection boxes"), "countingPreviewBoxes");
        boxes->setCheckable(true);
        boxes->setChecked(m_showBoxes);
        connect(boxes, &QAction::toggled, this, [this](bool on) {
            m_showBoxes = on;
            updateCountingPreview();
        });
        addCountingExport(*sub);
        return;
    }
    if (!m_player) {
        addCountingExport(*sub);
        return;
    }
    QAction* start = addNamed(*sub, tr("Start counting"), "countingAiStart");
    start->setEnabled(usable);
    connect(start, &QAction::triggered, this, [this] { startCountingPreview(true); });
    QAction* options = addNamed(*sub, tr("Counting options…"), "countingAiOptions");
    options->setEnabled(usable);
    connect(options, &QAction::triggered, this, &VideoWidget::configureAiCounting);
    sub->addSeparator();
    QAction* line = addNamed(*sub, tr("Draw counting line…"), "countingPreviewDrawLine");
    line->setEnabled(usable);
    connect(line, &QAction::triggered, this, [this] { beginCountingPick(false); });
    QAction* zone = addNamed(*sub, tr("Draw counting zone…"), "countingPreviewDrawZone");
    zone->setEnabled(usable);
    connect(zone, &QAction::triggered, this, [this] { beginCountingPick(true); });
    // QPointF compares with Qt's fuzzy comparison of doubles.
    const bool lineSet = m_countingLine.p1() != m_countingLine.p2();
    if (usable && lineSet) {
        connect(addNamed(*sub, tr("Reverse line direction"), "countingAiReverseLine"), &QAction::triggered, this,
            [this] {
                if (!m_player || m_countingTimer.isActive())
                    return;
                m_countingLine = QLineF(m_countingLine.p2(), m_countingLine.p1());
                surface()->setCountingOverlay(QString(), m_countingLine, playerVideoSize(), m_renderMode == 0, {},
                    QRectF(), false);
            });
    }
    if (lineSet || (m_countingZone.width() > 0 && m_countingZone.height() > 0)) {
        connect(addNamed(*sub, tr("Clear counting area"), "countingPreviewClearArea"), &QAction::triggered, this,
            [this] {
                m_analyticsOptions[2] = 0;
                m_countingLine = QLineF(0, 0, 0, 0);
                m_countingZone = QRectF(0, 0, 0, 0);
                surface()->setCountingOverlay(QString(), QLineF(0, 0, 0, 0), QSize(-1, -1), true, {},
                    QRectF(0, 0, 0, 0), false);
            });
    }
    sub->addSeparator();
    connect(addNamed(*sub, tr("Choose AI model…"), "countingAiModel"), &QAction::triggered, this,
        &VideoWidget::chooseCountingModel);
    connect(addNamed(*sub, tr("Start contrast preview…"), "countingPreviewStart"), &QAction::triggered, this,
        [this] { startCountingPreview(false); });
    addCountingExport(*sub);
}

void VideoWidget::addCountingExport(QMenu& sub)
{
    if (m_countingPreview)
        connect(sub.addAction(tr("Export CSV…")), &QAction::triggered, this, [this] { exportCountingPreview(false); });
}

void VideoWidget::beginCountingPick(bool zone)
{
    const QSize size = playerVideoSize();
    if (!m_player || m_countingTimer.isActive() || size.width() < 1 || size.height() < 1)
        return;
    m_startAfterPick = false;
    setFocus(Qt::OtherFocusReason);
    surface()->beginCountingLineSelection(size, m_renderMode == 0, zone);
}
