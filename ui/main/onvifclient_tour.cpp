// The video tour: every interval the wall shows the next page of stored devices,
// one device per tile, starting again from the first after the last.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/live_stream_record.h"
#include "app/text_field.h"
#include "ui/live/live_opener.h"
#include "ui/main/onvifclient_live_state.h"
#include "ui/kit/prompt.h"
#include "ui/main/video_poll_setting.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QAction>

namespace {

// What a tour step needs of one device, copied under the device-list lock so that
// tiles open after it is released (a tile's open may look devices up, and the lock
// is not recursive).
struct TourEntry {
    QString address;
    QString user;
    QString password;
    QString host;
    int port = 0;
    OnvifLiveStream stream; // names the tile's channel, so the tile can say which camera it shows
};

TourEntry tourEntry(const ONVIF_DEVICE_EX* device)
{
    TourEntry entry;
    if (device == nullptr)
        return entry;
    const QString explicitAddress = textField(device->rtsp);
    if (device->is_p2p != 0 || explicitAddress.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive))
        entry.address = explicitAddress;
    else if (device->onvif_device.curProfile != nullptr) {
        entry.address = textField(device->onvif_device.curProfile->StreamUri);
        entry.stream = onvifLiveStreamForProfile(DeviceFacts(device), device->onvif_device.curProfile);
    }
    entry.user = textField(device->onvif_device.username);
    entry.password = textField(device->onvif_device.password);
    entry.host = textField(device->onvif_device.binfo.XAddr.host);
    entry.port = device->onvif_device.binfo.XAddr.port;
    return entry;
}

// The tour's layout for a window count; counts no preset has tour 4 tiles.
int tourLayout(int windows)
{
    switch (windows) {
    case 1:
    case 4:
    case 6:
    case 8:
    case 9:
    case 16:
    case 32:
        return windows;
    default:
        return 4;
    }
}

} // namespace

void OnvifClient::initVideoPoll()
{
    live_->poll = PollConfig::fromSettings();
    connect(&live_->pollTimer, &QTimer::timeout, this, &OnvifClient::slotPollTimeout, Qt::UniqueConnection);
    if (live_->poll.autoStartPoll == 0)
        return;
    if (QAction* action = videoPollAction()) {
        const bool blocked = action->blockSignals(true);
        action->setChecked(true);
        action->blockSignals(blocked);
        action->setText(tr("Stop video poll"));
    }
    startVideoPoll();
}

void OnvifClient::startVideoPoll()
{
    liveOpener_->cancelPlayAll();
    live_->pollPage = 0;
    live_->pollTimer.start(live_->poll.pollInterval * 1000);
    doVideoPoll();
}

void OnvifClient::slotStartVideoPoll()
{
    QAction* action = videoPollAction();
    const bool start = action != nullptr ? action->isChecked() : !live_->pollTimer.isActive();
    if (start) {
        if (action != nullptr)
            action->setText(tr("Stop video poll"));
        startVideoPoll();
        return;
    }
    if (action != nullptr)
        action->setText(tr("Start video poll"));
    stopVideoPoll();
}

void OnvifClient::slotVideoPollSetting()
{
    VideoPollSetting dialog(live_->poll, this, Qt::WindowCloseButtonHint, 16);
    if (Prompt::exec(dialog) != QDialog::Accepted)
        return;
    live_->poll.numOfPollWindows = dialog.config().numOfPollWindows;
    live_->poll.pollInterval = std::clamp(dialog.config().pollInterval, 10, 10000);
    live_->poll.autoStartPoll = dialog.config().autoStartPoll;
}

void OnvifClient::slotPollTimeout()
{
    doVideoPoll();
}

void OnvifClient::stopVideoPoll()
{
    if (!live_)
        return;
    live_->pollTimer.stop();
    live_->pollPage = 0;
}

bool OnvifClient::videoPollRunning() const
{
    return live_ && live_->pollTimer.isActive();
}

int OnvifClient::videoPollIntervalMs() const
{
    return live_ ? live_->pollTimer.interval() : 0;
}

void OnvifClient::doVideoPoll()
{
    WidgetManager* wall = ui->widgetManager;
    const int layout = tourLayout(live_->poll.numOfPollWindows);
    wall->setLayoutMode(layout);
    // A count no preset has shows as many devices as its layout has tiles.
    const int windows = std::min(live_->poll.numOfPollWindows > 0 ? live_->poll.numOfPollWindows : layout, layout);
    QList<TourEntry> entries;
    int taken = 0;
    int devices = 0;
    if (g_pDevData != nullptr) {
        g_pDevData->lockDevicesUsedList();
        devices = g_pDevData->getDeviceNums();
        const int page = live_->pollPage;
        while (entries.size() < windows && page + taken < devices) {
            TourEntry entry = tourEntry(g_pDevData->getDeviceByUIIndex(page + taken));
            if (!entry.address.isEmpty())
                entries.append(entry);
            ++taken;
        }
        g_pDevData->unlockDevicesUsedList();
    }
    live_->pollPage = live_->pollPage + taken < devices ? live_->pollPage + taken : 0;
    for (int i = 0; i < entries.size(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile == nullptr)
            continue;
        const TourEntry& entry = entries.at(i);
        tile->setRenderMode(m_sysConfig.videoRenderMode);
        tile->setMediaInfo(entry.address, entry.user, entry.password, entry.host, entry.port, 0, 0, 0, false,
            entry.stream, nullptr);
        tile->refreshLiveChannelName();
    }
}
