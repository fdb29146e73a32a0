// The live workspace of the main window: its state, its timers and the wiring of the
// wall's requests (Local Playback, dropped channels, layout changes). Streams on
// tiles: onvifclient_live_open.cpp and onvifclient_live_queue.cpp; layouts and the
// tour: onvifclient_layouts.cpp and onvifclient_tour.cpp; recording controls:
// ui/main/onvifclient_recording.cpp.
#include "ui/main/onvifclient.h"

#include "base/sys_log.h"
#include "ui/archive/local_archive_window.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"

#include "ui_OnvifClient.h"

#include <QButtonGroup>
#include <QSettings>

void OnvifClientLiveDeleter::operator()(OnvifClientLive* state) const
{
    delete state;
}

void OnvifClient::initLiveWorkspace()
{
    live_.reset(new OnvifClientLive);
    connect(&live_->pacingTimer, &QTimer::timeout, this, &OnvifClient::playNextQueuedChannel);
    connect(&live_->playAllTimer, &QTimer::timeout, this, &OnvifClient::playAllNextBatch);
    WidgetManager* wall = ui->widgetManager;
    connect(wall, &WidgetManager::layoutChanged, this, &OnvifClient::syncLayoutButtonState);
    connect(wall, &WidgetManager::layoutChanged, this, &OnvifClient::cancelPlayAll);
    connect(wall, &WidgetManager::liveChannelDropped, this, &OnvifClient::slotLiveChannelDropped);
    connect(wall, &WidgetManager::localPlaybackRequested, this,
        [this](const QString& cameraKey) { openLocalArchiveTimeline(QStringList {cameraKey}); });
    initManualLanOpen();
    live_->history.load(QSettings().value(QStringLiteral("liveDiagnostics/v1/incidents")).toList());
    workspacePanel_->init();
    initMotionArming();
}

void OnvifClient::stopLiveTimers()
{
    if (!live_)
        return;
    live_->pacingTimer.stop();
    live_->playAllTimer.stop();
    live_->pollTimer.stop();
    workspacePanel_->stopTimers();
}

void OnvifClient::syncLayoutButtonState()
{
    if (m_layoutGroup == nullptr)
        return;
    if (QAbstractButton* button = m_layoutGroup->button(ui->widgetManager->currentPresetLayout()))
        button->setChecked(true);
}

void OnvifClient::closeLiveWindows()
{
    LocalArchiveWindow::close();
    if (!live_)
        return;
    for (QDialog* window : {live_->eventCenter.data(), live_->usageWindow.data()}) {
        if (window != nullptr)
            window->close();
    }
}
