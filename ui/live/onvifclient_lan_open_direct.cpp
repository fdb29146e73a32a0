// The direct open of a LAN camera or channel on a tile, until the interactive open
// with its camera-login dialog replaces it: it waits for a running device read,
// opens the stream when nothing blocks it, and otherwise shows why on the tile (a
// rejected login says to use "Set login user"; no dialog asks for one here).
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "app/lan_playback_block.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_device_kind.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QCursor>
#include <QToolTip>

namespace {

void showHelp(VideoWidget* tile, QWidget* tree, const QPersistentModelIndex& index, LiveDiagnostics::PlaybackBlock block)
{
    const LiveDiagnostics::PlaybackHelp help = LiveDiagnostics::playbackHelp(block);
    const QString name = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    if (tile != nullptr)
        tile->showPlaybackHelp(index, name, help);
    else
        QToolTip::showText(QCursor::pos(), help.title + QLatin1Char('\n') + help.detail, tree);
}

} // namespace

void OnvifClient::requestManualLanOpen(const QModelIndex& index, VideoWidget* tile, bool useTileStream, bool tileRequired)
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (!index.isValid() || model == nullptr || index.model() != model)
        return;
    QString source = model->videoSourceToken(index);
    const QModelIndex deviceRow = source.isEmpty() ? index.siblingAtColumn(0) : index.parent().siblingAtColumn(0);
    StreamKind kind = preferredLiveStreamKind();
    if (tile != nullptr && useTileStream) {
        source = tile->workspaceChannel().source;
        kind = tile->streamKind();
    }
    ONVIF_DEVICE_EX* device = model->getOrgData(deviceRow);
    if (device == nullptr || isRemoteLiveDevice(device) || !isLanLiveDevice(device))
        return;
    live_->directOpen = OnvifClientLive::DirectOpen {QPersistentModelIndex(deviceRow), source, QPointer<VideoWidget>(tile),
        tile != nullptr ? tile->generation() : 0, kind, tileRequired};
    advanceDirectLanOpen();
}

void OnvifClient::advanceDirectLanOpen()
{
    if (!live_->directOpen)
        return;
    const OnvifClientLive::DirectOpen open = *live_->directOpen;
    WidgetManager* wall = ui->widgetManager;
    VideoWidget* target = nullptr;
    if (!open.tile.isNull() && open.tile->generation() == open.generation && !open.tile->hasRecordingInProgress()) {
        for (int i = 0; i < wall->getWidgetNums(); ++i) {
            if (wall->getWidget(i) == open.tile.data())
                target = open.tile.data();
        }
    }
    if (target == nullptr && open.tileRequired) {
        live_->directOpen.reset();
        return;
    }
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    ONVIF_DEVICE_EX* device = model != nullptr && open.deviceRow.isValid() ? model->getOrgData(open.deviceRow) : nullptr;
    const LiveDiagnostics::PlaybackBlock block = lanPlaybackBlock(device, open.source, open.kind);
    if (block == LiveDiagnostics::BlockReading)
        return; // the end of the running read comes back here
    live_->directOpen.reset();
    VideoWidget* helpTile = target != nullptr && target->streamAddress().isEmpty() ? target : nullptr;
    if (open.source.isEmpty() && model != nullptr && model->rowCount(open.deviceRow) >= 1
        && (block == LiveDiagnostics::BlockNone || block == LiveDiagnostics::BlockNoStream)) {
        ui->devTree->setCurrentDeviceIndex(open.deviceRow);
        ui->devTree->expand(ui->devTree->currentIndex());
        return;
    }
    if (block != LiveDiagnostics::BlockNone) {
        showHelp(helpTile, ui->devTree, open.deviceRow, block);
        return;
    }
    if (target == nullptr) {
        if (!ensureFreeLiveTiles(1, true))
            return;
        target = wall->getIdleWidget();
        if (target == nullptr)
            return;
    }
    target->setRenderMode(m_sysConfig.videoRenderMode);
    if (!target->setOnvifLiveChannel(device, open.source, open.kind)) {
        showHelp(target->streamAddress().isEmpty() ? target : nullptr, ui->devTree, open.deviceRow,
            LiveDiagnostics::BlockNoStream);
        return;
    }
    target->setManualCameraLoginRequest(target->diagnosticState() != LiveDiagnostics::StateLive);
    stopVideoPoll();
    wall->slotWidgetSelecting(target);
}

void OnvifClient::resumeDirectLanOpen(const ONVIF_DEVICE_EX* device)
{
    if (!live_ || !live_->directOpen || device == nullptr || device->info_thread != 0)
        return;
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    const QPersistentModelIndex& row = live_->directOpen->deviceRow;
    if (model != nullptr && row.isValid() && model->getOrgData(row) == device)
        advanceDirectLanOpen();
}

void OnvifClient::cancelManualLanOpen()
{
    if (live_)
        live_->directOpen.reset();
}
