// The live workspace of the main window: its state and wiring, and the parts not
// built yet (layouts, saved views, the video tour and motion handling): the
// operator's commands say so, internal calls log once, and a stored tile layout is
// left as it is. Streams on tiles: onvifclient_live_open.cpp and
// onvifclient_live_queue.cpp.
#include "ui/main/onvifclient.h"

#include "base/sys_log.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QButtonGroup>

void OnvifClientLiveDeleter::operator()(OnvifClientLive* state) const
{
    delete state;
}

#define VX_UNAVAILABLE_LAYOUT(slot, button, feature)                                               \
    void OnvifClient::slot()                                                                       \
    {                                                                                              \
        reportNotAvailable(tr(feature), button);                                                   \
    }
VX_UNAVAILABLE_LAYOUT(slotLayoutOne, ui->btnLayoutOne, QT_TRANSLATE_NOOP("OnvifClient", "Single camera layout"))
VX_UNAVAILABLE_LAYOUT(slotLayoutFour, ui->btnLayoutFour, QT_TRANSLATE_NOOP("OnvifClient", "Four camera layout"))
VX_UNAVAILABLE_LAYOUT(slotLayoutSix, ui->btnLayoutSix, QT_TRANSLATE_NOOP("OnvifClient", "Six camera layout"))
VX_UNAVAILABLE_LAYOUT(slotLayoutNine, ui->btnLayoutNine, QT_TRANSLATE_NOOP("OnvifClient", "Nine camera layout"))
VX_UNAVAILABLE_LAYOUT(slotLayoutSixteen, ui->btnLayoutSixteen,
    QT_TRANSLATE_NOOP("OnvifClient", "Sixteen camera layout"))
VX_UNAVAILABLE_LAYOUT(slotLayout32, ui->btnLayout32, QT_TRANSLATE_NOOP("OnvifClient", "Thirty-two camera layout"))
VX_UNAVAILABLE_LAYOUT(slotLayout64, m_btnLayout64, QT_TRANSLATE_NOOP("OnvifClient", "Sixty-four camera layout"))
VX_UNAVAILABLE_LAYOUT(slotLayoutCustom, ui->btnLayoutCustom, QT_TRANSLATE_NOOP("OnvifClient", "Custom camera layout"))
VX_UNAVAILABLE_LAYOUT(slotFullScreen, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Full screen"))
VX_UNAVAILABLE_LAYOUT(slotEventSubscribe, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Event subscribe"))
VX_UNAVAILABLE_LAYOUT(slotEventPoll, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Event poll"))
VX_UNAVAILABLE_LAYOUT(slotEventViewer, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Event viewer"))
VX_UNAVAILABLE_LAYOUT(slotEventActionSetting, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Event action settings"))
VX_UNAVAILABLE_LAYOUT(slotVideoPollSetting, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Video poll settings"))
VX_UNAVAILABLE_LAYOUT(slotStartVideoPoll, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Start video poll"))
#undef VX_UNAVAILABLE_LAYOUT

void OnvifClient::slotPollTimeout()
{
    logNotAvailableOnce("slotPollTimeout");
}

void OnvifClient::slotEventNotifyEx(ONVIF_DEVICE_EX*, int)
{
    logNotAvailableOnce("slotEventNotifyEx");
}

void OnvifClient::slotSaveLayoutToFile(QString)
{
    emit saveLayoutResult(0, tr("Saving layouts is not available yet."));
}

void OnvifClient::slotLoadLayoutFromFile(QString)
{
    emit loadLayoutResult(0, tr("Loading layouts is not available yet."));
}

void OnvifClient::initVideoPoll()
{
    logNotAvailableOnce("initVideoPoll");
}

void OnvifClient::initLiveWorkspace()
{
    live_.reset(new OnvifClientLive);
    connect(&live_->pacingTimer, &QTimer::timeout, this, &OnvifClient::playNextQueuedChannel);
    connect(&live_->playAllTimer, &QTimer::timeout, this, &OnvifClient::playAllNextBatch);
    WidgetManager* wall = ui->widgetManager;
    connect(wall, &WidgetManager::layoutChanged, this, &OnvifClient::cancelPlayAll);
    connect(wall, &WidgetManager::liveChannelDropped, this, &OnvifClient::slotLiveChannelDropped);
    connect(wall, &WidgetManager::localPlaybackRequested, this,
        [this](const QString& cameraKey) { openLocalArchiveTimeline(QStringList {cameraKey}); });
    initManualLanOpen();
}

void OnvifClient::loadVideoWindowLayout()
{
    logNotAvailableOnce("loadVideoWindowLayout");
}

// Writes nothing: the wall has no tiles, and a stored layout must survive.
void OnvifClient::saveVideoWindowLayout()
{
    logNotAvailableOnce("saveVideoWindowLayout");
}

void OnvifClient::stopLiveTimers()
{
    if (!live_)
        return;
    live_->pacingTimer.stop();
    live_->playAllTimer.stop();
}

void OnvifClient::syncLayoutButtonState()
{
    if (m_layoutGroup == nullptr)
        return;
    if (QAbstractButton* button = m_layoutGroup->button(ui->widgetManager->currentPresetLayout()))
        button->setChecked(true);
}

// No video tour runs yet, so there is none to stop.
void OnvifClient::stopVideoPoll() {}

// No saved view retries its start yet.
void OnvifClient::stopStartupViewRetries() {}

void OnvifClient::invalidateViewRetries() {}

// Saved views queue no channel jobs yet.
bool OnvifClient::workspaceJobsPending() const
{
    return false;
}

void OnvifClient::clearWorkspaceJobs() {}

void OnvifClient::playNextWorkspaceChannel()
{
    logNotAvailableOnce("playNextWorkspaceChannel");
}

// Local recordings are not started from a queue yet.
void OnvifClient::clearRecordingStartQueue() {}

void OnvifClient::refreshRecordingControls()
{
    logNotAvailableOnce("refreshRecordingControls");
}

void OnvifClient::openLocalArchiveTimeline(const QStringList& cameraKeys)
{
    log_ios_print(LL_INFO, "[LIVE] local archive timeline asked for %d camera(s)\n", int(cameraKeys.size()));
    reportNotAvailable(tr("Local recording timeline"));
}

void OnvifClient::closeLiveWindows() {}

void OnvifClient::clearMotionRecordingScope() {}

void OnvifClient::showLiveMediaUsage()
{
    reportNotAvailable(tr("Live stream usage"));
}

void OnvifClient::showLiveEventCenter()
{
    reportNotAvailable(tr("Live event center"));
}

void OnvifClient::refreshWorkspaceList(const QString&)
{
    logNotAvailableOnce("refreshWorkspaceList");
}
