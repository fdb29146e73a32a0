// The live workspace of the main window: layouts, streams on tiles, saved views,
// the video tour and motion handling. Not built yet: the operator's commands say
// so, internal calls log once, and a stored tile layout is left as it is.
#include "ui/main/onvifclient.h"

#include "ui_OnvifClient.h"

struct OnvifClientLive {
};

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
VX_UNAVAILABLE_LAYOUT(slotStopAll, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Stop all live streams"))
VX_UNAVAILABLE_LAYOUT(slotPlayAll, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Play all"))
VX_UNAVAILABLE_LAYOUT(slotEventSubscribe, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Event subscribe"))
VX_UNAVAILABLE_LAYOUT(slotEventPoll, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Event poll"))
VX_UNAVAILABLE_LAYOUT(slotEventViewer, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Event viewer"))
VX_UNAVAILABLE_LAYOUT(slotEventActionSetting, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Event action settings"))
VX_UNAVAILABLE_LAYOUT(slotVideoPollSetting, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Video poll settings"))
VX_UNAVAILABLE_LAYOUT(slotStartVideoPoll, nullptr, QT_TRANSLATE_NOOP("OnvifClient", "Start video poll"))
#undef VX_UNAVAILABLE_LAYOUT

void OnvifClient::slotDevDoubleClicked(QModelIndex)
{
    reportNotAvailable(tr("Live video"));
}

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
    logNotAvailableOnce("initLiveWorkspace");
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

void OnvifClient::cancelManualLanOpen() {}

void OnvifClient::cancelPlayAll() {}

void OnvifClient::stopLiveTimers() {}

void OnvifClient::closeLiveWindows() {}

void OnvifClient::clearMotionRecordingScope() {}

void OnvifClient::updateMediaStats()
{
    logNotAvailableOnce("updateMediaStats");
}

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
