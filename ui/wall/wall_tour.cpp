// The video tour: every interval the wall shows the next page of stored devices,
// one device per tile, starting again from the first after the last.
#include "ui/wall/wall_layout_controls.h"

#include "app/device_data.h"
#include "app/live_stream_record.h"
#include "app/text_field.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAction>

#include <algorithm>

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

void WallLayoutControls::initTour()
{
    tour_ = PollConfig::fromSettings();
    connect(&tourTimer_, &QTimer::timeout, this, &WallLayoutControls::showTourStep, Qt::UniqueConnection);
    if (tour_.autoStartPoll == 0)
        return;
    if (QAction* action = hooks_.tourAction ? hooks_.tourAction() : nullptr) {
        const bool blocked = action->blockSignals(true);
        action->setChecked(true);
        action->blockSignals(blocked);
        action->setText(tr("Stop video poll"));
    }
    startTour();
}

void WallLayoutControls::startTour()
{
    if (hooks_.cancelPlayAll)
        hooks_.cancelPlayAll();
    tourPage_ = 0;
    tourTimer_.start(tour_.pollInterval * 1000);
    showTourStep();
}

void WallLayoutControls::toggleTour()
{
    QAction* action = hooks_.tourAction ? hooks_.tourAction() : nullptr;
    const bool start = action != nullptr ? action->isChecked() : !tourTimer_.isActive();
    if (start) {
        if (action != nullptr)
            action->setText(tr("Stop video poll"));
        startTour();
        return;
    }
    if (action != nullptr)
        action->setText(tr("Start video poll"));
    stopTour();
}

void WallLayoutControls::setTourConfig(const PollConfig& config)
{
    tour_.numOfPollWindows = config.numOfPollWindows;
    tour_.pollInterval = std::clamp(config.pollInterval, 10, 10000);
    tour_.autoStartPoll = config.autoStartPoll;
}

void WallLayoutControls::stopTour()
{
    tourTimer_.stop();
    tourPage_ = 0;
}

void WallLayoutControls::showTourStep()
{
    WidgetManager* wall = form_.wall;
    const int layout = tourLayout(tour_.numOfPollWindows);
    wall->setLayoutMode(layout);
    // A count no preset has shows as many devices as its layout has tiles.
    const int windows = std::min(tour_.numOfPollWindows > 0 ? tour_.numOfPollWindows : layout, layout);
    QList<TourEntry> entries;
    int taken = 0;
    int devices = 0;
    if (g_pDevData != nullptr) {
        g_pDevData->lockDevicesUsedList();
        devices = g_pDevData->getDeviceNums();
        const int page = tourPage_;
        while (entries.size() < windows && page + taken < devices) {
            TourEntry entry = tourEntry(g_pDevData->getDeviceByUIIndex(page + taken));
            if (!entry.address.isEmpty())
                entries.append(entry);
            ++taken;
        }
        g_pDevData->unlockDevicesUsedList();
    }
    tourPage_ = tourPage_ + taken < devices ? tourPage_ + taken : 0;
    const int renderMode = hooks_.renderMode ? hooks_.renderMode() : 0;
    for (int i = 0; i < entries.size(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile == nullptr)
            continue;
        const TourEntry& entry = entries.at(i);
        tile->setRenderMode(renderMode);
        tile->setMediaInfo({.address = entry.address, .account = entry.user, .password = entry.password,
            .host = entry.host, .port = entry.port, .stream = entry.stream});
        tile->refreshLiveChannelName();
    }
}
