// Putting one live stream on a tile: the double-click on a device-tree row, the
// drop of a row on a tile, the choice of main or sub stream and of a remote
// device's address, and growing the layout when no tile is free.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "app/live_workspace.h"
#include "app/p2p_live_channels.h"
#include "app/text_field.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_device_kind.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/live/remote_stream_choice.h"
#include "ui/kit/prompt.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"

#include "ui_OnvifClient.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

namespace {

bool inUse(const VideoWidget* tile)
{
    return tile != nullptr && !tile->streamAddress().isEmpty();
}

// The tile's stream was rejected for authentication on the channel of device.
bool tileRejectedChannel(const VideoWidget* tile, const ONVIF_DEVICE_EX* device)
{
    if (tile == nullptr)
        return false;
    const LiveWorkspace::Channel shown = tile->workspaceChannel();
    return shown.isValid() && shown.key() == LiveWorkspace::channelFor(device, shown.source).key()
        && tile->diagnosticState() == LiveDiagnostics::StateAuthenticationRejected;
}

} // namespace

StreamKind OnvifClient::preferredLiveStreamKind() const
{
    return ui->widgetManager->getWidgetNums() > 4 ? StreamKind::Sub : StreamKind::Main;
}

std::optional<StreamKind> OnvifClient::chosenLiveStreamKind(const ONVIF_DEVICE_EX* device,
    const QString& source) const
{
    if (device == nullptr || device->info_thread != 0 || live_->streamChoices.isEmpty())
        return std::nullopt;
    // A device row plays its default source, which is what the tile's channel names.
    const QString shown = source.isEmpty()
        ? selectOnvifLiveStream(DeviceFacts(device), source, preferredLiveStreamKind()).videoSourceToken
        : source;
    const auto chosen = live_->streamChoices.constFind(LiveWorkspace::channelFor(device, shown).key());
    if (chosen == live_->streamChoices.constEnd())
        return std::nullopt;
    return *chosen;
}

void OnvifClient::rememberLiveStreamChoices()
{
    WidgetManager* wall = ui->widgetManager;
    QList<VideoWidget*> tiles = wall->parkedWidgets();
    for (int i = 0; i < wall->getWidgetNums(); ++i)
        tiles.append(wall->getWidget(i));
    for (const VideoWidget* tile : std::as_const(tiles)) {
        if (tile == nullptr || tile->streamAddress().isEmpty() || tile->isRemoteStream())
            continue;
        const QString key = tile->workspaceChannel().key();
        if (key.isEmpty())
            continue;
        if (tile->streamKindChosen())
            live_->streamChoices.insert(key, tile->streamKind());
        else
            live_->streamChoices.remove(key);
    }
}

VideoWidget* OnvifClient::findLiveChannelTile(const ONVIF_DEVICE_EX* device, const QString& source) const
{
    WidgetManager* wall = ui->widgetManager;
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile != nullptr && tile->isShowingOnvifChannel(device, source))
            return tile;
    }
    return nullptr;
}

// The tile showing what the device's own row opens (its first channel; any of its
// channels when singleChannel), or none.
static VideoWidget* findLiveDeviceTile(const OnvifClient& window, WidgetManager* wall, const ONVIF_DEVICE_EX* device,
    bool singleChannel)
{
    if (device == nullptr)
        return nullptr;
    // A device row plays its first channel; look for that one when it is known.
    if (device->is_p2p == 0 && device->info_thread == 0) {
        const QString source =
            selectOnvifLiveStream(DeviceFacts(device), QString(), window.preferredLiveStreamKind()).videoSourceToken;
        if (!source.isEmpty())
            return window.findLiveChannelTile(device, source);
    }
    if (!singleChannel)
        return nullptr;
    // One channel only: any tile of the device shows it.
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        const LiveWorkspace::Channel shown = tile != nullptr ? tile->displayChannel() : LiveWorkspace::Channel();
        if (shown.isValid() && shown.key() == LiveWorkspace::channelFor(device, shown.source).key())
            return tile;
    }
    return nullptr;
}

bool OnvifClient::playDeviceOnWidget(VideoWidget* tile, ONVIF_DEVICE_EX* device, const QString& source)
{
    if (tile == nullptr || device == nullptr || device->state != 1)
        return false;
    const int tiles = ui->widgetManager->getWidgetNums();
    if (!isRemoteLiveDevice(device)) {
        tile->setRenderMode(m_sysConfig.videoRenderMode);
        const std::optional<StreamKind> chosen = chosenLiveStreamKind(device, source);
        const StreamKind kind = chosen.value_or(tiles > 4 ? StreamKind::Sub : StreamKind::Main);
        if (!tile->setOnvifLiveChannel(device, source, kind))
            return false;
        if (chosen)
            tile->markStreamKindChosen();
        return true;
    }
    if (textField(device->rtsp).isEmpty())
        return false;
    const RemoteStreamChoice choice = chooseRemoteStream(p2pLiveChannels(device), source, tiles);
    if (choice.uri.isEmpty())
        return false;
    tile->setRenderMode(m_sysConfig.videoRenderMode);
    OnvifLiveStream record;
    record.endpointAddress = textField(device->onvif_device.binfo.EndpointReference);
    record.videoSourceToken =
        source.isEmpty() ? onvifSourceForStreamUri(DeviceFacts(&device->onvif_device), choice.uri) : source;
    tile->setMediaInfo(choice.uri, textField(device->onvif_device.username), textField(device->onvif_device.password),
        textField(device->onvif_device.binfo.XAddr.host), device->onvif_device.binfo.XAddr.port, 0, 0, 0, false, record,
        nullptr);
    return true;
}

bool OnvifClient::ensureFreeLiveTiles(int count, bool ask)
{
    if (count <= 0)
        return true;
    WidgetManager* wall = ui->widgetManager;
    auto tilesInUse = [wall] {
        int used = 0;
        for (int i = 0; i < wall->getWidgetNums(); ++i)
            used += inUse(wall->getWidget(i)) ? 1 : 0;
        return used;
    };
    int need = tilesInUse() + count;
    if (wall->getWidgetNums() >= need)
        return true;
    int layout = 64;
    for (int preset : {4, 6, 9, 16, 32}) {
        if (need <= preset) {
            layout = preset;
            break;
        }
    }
    if (need > layout) {
        PromptRequest limit;
        limit.title = tr("Not enough live tiles");
        limit.text = tr("A live layout can show up to 64 tiles. Open fewer channels at a time.");
        Prompt::message(this, limit);
        return false;
    }
    if (ask) {
        PromptRequest question;
        question.icon = QMessageBox::Question;
        question.title = tr("Open more live channels");
        question.text = tr("There are not enough free tiles. Switch to a %1-tile layout without closing the current "
                           "streams?")
                            .arg(layout);
        question.buttons = QMessageBox::Yes | QMessageBox::Cancel;
        question.defaultButton = QMessageBox::Yes;
        if (Prompt::message(this, question) != QMessageBox::Yes)
            return false;
    }
    // The question ran an event loop: streams may have opened or closed meanwhile.
    need = tilesInUse() + count;
    if (wall->getWidgetNums() >= need)
        return true;
    if (need > layout)
        return false;
    stopVideoPoll();
    wall->setLayoutMode(layout);
    syncLayoutButtonState();
    return true;
}

void OnvifClient::slotDevDoubleClicked(QModelIndex index)
{
    DeviceTree* tree = ui->devTree;
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (tree->isLocationFolder(index)) {
        tree->setExpanded(index, !tree->isExpanded(index));
        return;
    }
    const QModelIndex deviceIndex = tree->deviceIndex(index);
    if (!deviceIndex.isValid() || model == nullptr || deviceIndex.model() != model)
        return;
    const QString source = model->videoSourceToken(deviceIndex);
    ONVIF_DEVICE_EX* device = model->getOrgData(deviceIndex);
    WidgetManager* wall = ui->widgetManager;

    if (!source.isEmpty()) {
        workspacePanel_->stopStartupViewRetries();
        if (device == nullptr) {
            requestManualLanOpen(deviceIndex, wall->getIdleWidget(), false, false);
        } else if (isRemoteLiveDevice(device)) {
            if (VideoWidget* shown = findLiveChannelTile(device, source)) {
                wall->slotWidgetSelecting(shown);
            } else if (VideoWidget* idle = wall->getIdleWidget(); idle != nullptr
                       && playDeviceOnWidget(idle, device, source)) {
                wall->slotWidgetSelecting(idle);
            }
        } else if (device->info_thread != 0) {
            requestManualLanOpen(deviceIndex, wall->getIdleWidget(), false, false);
        } else if (VideoWidget* shown = findLiveChannelTile(device, source); shown == nullptr) {
            requestManualLanOpen(deviceIndex, wall->getIdleWidget(), false, false);
        } else if (device->login_required != 0
                   || shown->diagnosticState() == LiveDiagnostics::StateAuthenticationRejected) {
            requestManualLanOpen(deviceIndex, shown, shown->diagnosticState() == LiveDiagnostics::StateAuthenticationRejected,
                false);
        } else {
            wall->slotWidgetSelecting(shown);
        }
        return;
    }

    const QModelIndex row = deviceIndex.siblingAtColumn(0);
    const bool loginException = device != nullptr && !isRemoteLiveDevice(device) && isLanLiveDevice(device)
        && device->login_required != 0;
    if (model->rowCount(row) >= 1 && !loginException) {
        if (index.model() == tree->model())
            tree->setExpanded(index, !tree->isExpanded(index));
        return;
    }

    workspacePanel_->stopStartupViewRetries();
    // The camera already on a tile keeps that tile: a second copy would cost a stream
    // and replacing another camera would lose it. Else a free tile, else the selected one.
    if (VideoWidget* shown = findLiveDeviceTile(*this, wall, device, model->rowCount(row) == 0)) {
        const bool rejected = shown->diagnosticState() == LiveDiagnostics::StateAuthenticationRejected;
        if (!isRemoteLiveDevice(device) && (device->login_required != 0 || rejected))
            requestManualLanOpen(deviceIndex, shown, rejected, false);
        else
            wall->slotWidgetSelecting(shown);
        return;
    }
    VideoWidget* target = wall->getIdleWidget();
    if (target == nullptr)
        target = wall->getSelectedWidget();
    if (device == nullptr || !isRemoteLiveDevice(device)) {
        requestManualLanOpen(deviceIndex, target, device != nullptr && tileRejectedChannel(target, device), false);
        return;
    }
    if (target == nullptr)
        return;
    if (device->state != 1)
        target->showPlaybackMessage(tr("The device is offline or still loading."));
    else if (!playDeviceOnWidget(target, device, QString()))
        target->showPlaybackMessage(tr("This device has no available video stream."));
}

void OnvifClient::slotLiveChannelDropped(VideoWidget* tile, const QPersistentModelIndex& index)
{
    if (tile == nullptr)
        return;
    QPointer<VideoWidget> guarded(tile);
    const uint64_t generation = tile->generation();
    const QPoint position = QCursor::pos();
    QTimer::singleShot(0, this, [this, guarded, generation, position, index] {
        if (guarded.isNull() || !guarded->isVisible() || guarded->generation() != generation)
            return;
        playDroppedChannel(guarded.data(), index, position);
    });
}

void OnvifClient::playDroppedChannel(VideoWidget* tile, const QPersistentModelIndex& index, const QPoint& globalPos)
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (tile == nullptr || !index.isValid() || model == nullptr || index.model() != model)
        return;
    if (playAllRunning() || !live_->channelQueue.isEmpty() || workspacePanel_->workspaceJobsPending()) {
        tile->showPlaybackMessage(tr("The live view is changing. Wait a moment, then drop the camera again."));
        return;
    }
    if (tile->hasRecordingInProgress()) {
        tile->showPlaybackMessage(tr("This tile is recording. Drop the camera onto another tile."));
        return;
    }
    const QModelIndex row = index.sibling(index.row(), 0);
    const int children = model->rowCount(row);
    if (children >= 1) {
        QPointer<VideoWidget> guarded(tile);
        const uint64_t generation = tile->generation();
        QMenu menu(this);
        menu.addSection(tr("Choose a channel"));
        for (int i = 0; i < children; ++i) {
            const QModelIndex child = model->index(i, 0, row);
            if (model->videoSourceToken(child).isEmpty())
                continue;
            QString label = child.data(Qt::DisplayRole).toString();
            if (label.isEmpty())
                label = tr("Channel %1").arg(i + 1);
            QAction* action = menu.addAction(label.replace(QLatin1Char('&'), QLatin1String("&&")));
            action->setData(QVariant::fromValue(QPersistentModelIndex(child)));
        }
        if (menu.actions().size() <= 1) {
            tile->showPlaybackMessage(tr("No channels are available yet. Try again after the device loads."));
            return;
        }
        QAction* chosen = menu.exec(globalPos);
        if (chosen == nullptr)
            return;
        const QPersistentModelIndex channel = chosen->data().value<QPersistentModelIndex>();
        if (!channel.isValid() || channel.parent() != QModelIndex(index).siblingAtColumn(0) || guarded.isNull()
            || !guarded->isVisible() || guarded->generation() != generation)
            return;
        playDroppedChannel(guarded.data(), channel, globalPos);
        return;
    }
    const QString source = model->videoSourceToken(index);
    ONVIF_DEVICE_EX* device = model->getOrgData(index);
    if (device == nullptr)
        return;
    if (isRemoteLiveDevice(device)) {
        if (device->state != 1) {
            tile->showPlaybackMessage(tr("The remote device is offline or still connecting."));
        } else if (playDeviceOnWidget(tile, device, source)) {
            workspacePanel_->stopStartupViewRetries();
            stopVideoPoll();
            ui->widgetManager->slotWidgetSelecting(tile);
        } else {
            tile->showPlaybackMessage(tr("This channel has no available video stream."));
        }
        return;
    }
    if (!isLanLiveDevice(device))
        return;
    workspacePanel_->stopStartupViewRetries();
    const LiveWorkspace::Channel shown = tile->workspaceChannel();
    const bool rejected = shown.isValid() && shown.key() == LiveWorkspace::channelFor(device, source).key()
        && tile->diagnosticState() == LiveDiagnostics::StateAuthenticationRejected;
    requestManualLanOpen(index, tile, rejected, true);
}
