// Putting one live stream on a tile: the double-click on a device-tree row, the
// drop of a row on a tile, the choice of main or sub stream and of a remote
// device's address, growing the layout when no tile is free, "Play stream URL…"
// and the device menu's profile choice. The opener's making and wiring.
#include "ui/live/live_opener.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "app/p2p_live_channels.h"
#include "app/play_stream_url.h"
#include "app/text_field.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_device_kind.h"
#include "ui/live/remote_stream_choice.h"
#include "ui/kit/prompt.h"
#include "ui/devices/setloginuser.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_open_queue.h"
#include "ui/wall/wall_layout_controls.h"

#include <QAction>
#include <QCursor>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// The tile's stream was rejected for authentication on the channel of device.
bool tileRejectedChannel(const VideoWidget* tile, const ONVIF_DEVICE_EX* device)
{
    if (tile == nullptr)
        return false;
    const LiveWorkspace::Channel shown = tile->workspaceChannel();
    // The device's key is built with the source the tile already shows, so the comparison asks
    // whether both name the same camera, whichever of its channels is on the tile.
    return shown.isValid() && shown.key() == LiveWorkspace::channelFor(device, shown.source).key()
        && tile->diagnosis().state == LiveDiagnostics::StateAuthenticationRejected;
}

} // namespace

// c_ is declared before queue_ in the class, so it already holds the moved collaborators when
// queue_ binds to *c_.queue. The queue pointer must therefore be set, and the queue must outlive
// the opener.
LiveOpener::LiveOpener(Collaborators collaborators, QObject* parent)
    : QObject(parent), c_(std::move(collaborators)), queue_(*c_.queue)
{
    // Precise: a coarse timer may fire up to 5 % early, and the spacing is a floor.
    playAllTimer_.setSingleShot(true);
    playAllTimer_.setTimerType(Qt::PreciseTimer);
    connect(&queue_, &LiveOpenQueue::channelRowDue, this, &LiveOpener::playNextQueuedChannel);
    connect(&queue_, &LiveOpenQueue::playAllCancelRequested, this, &LiveOpener::cancelPlayAll);
    connect(&playAllTimer_, &QTimer::timeout, this, &LiveOpener::playAllNextBatch);
    loadLiveDiagnosticHistory();
    WidgetManager* wall = c_.wall;
    // Play all walks the wall over several timer steps, so a layout change in between ends the
    // run.
    connect(wall, &WidgetManager::layoutChanged, this, &LiveOpener::cancelPlayAll);
    connect(wall, &WidgetManager::liveChannelDropped, this, &LiveOpener::liveChannelDropped);
    connect(wall, &WidgetManager::lanStreamReconnected, this, &LiveOpener::lanStreamReconnected);
    connect(wall, &WidgetManager::liveDiagnosticChanged, this, &LiveOpener::manualLoginOffer);
    connect(wall, &WidgetManager::checkPlaybackSource, this, &LiveOpener::inspectVmsSource);
}

LiveOpener::~LiveOpener() = default;

// The collaborator is the address of the store's pointer, not the model itself. Reading it on each
// call picks up a model that was set or replaced later, and callers must expect null.
DeviceModel* LiveOpener::deviceModel() const
{
    return c_.deviceModel != nullptr ? *c_.deviceModel : nullptr;
}

// Without a callback the mode is 0.
int LiveOpener::renderMode() const
{
    return c_.renderMode ? c_.renderMode() : 0;
}

void LiveOpener::stopTimers()
{
    queue_.stop();
    playAllTimer_.stop();
}

bool LiveOpener::playAllRunning() const
{
    return queue_.playAllRunning();
}

int LiveOpener::queuedChannelCount() const
{
    return queue_.queuedChannelCount();
}

QList<LivePacingStep> LiveOpener::livePacingSteps() const
{
    return queue_.steps();
}

StreamKind LiveOpener::preferredLiveStreamKind() const
{
    return queue_.preferredKind();
}

// Returns none instead of a default, so the caller can tell a kept choice from its own rule for
// main or sub. A running device read (info_thread set) also gives none, because the default source
// is derived from the data being read.
std::optional<StreamKind> LiveOpener::chosenLiveStreamKind(const ONVIF_DEVICE_EX* device,
    const QString& source) const
{
    if (device == nullptr || device->info_thread != 0 || streamChoices_.isEmpty())
        return std::nullopt;
    // A device row plays its default source, which is what the tile's channel names.
    const QString shown = source.isEmpty()
        ? selectOnvifLiveStream(DeviceFacts(device), source, preferredLiveStreamKind()).videoSourceToken
        : source;
    // The key has the same form as the one rememberLiveStreamChoices takes from the tile's
    // channel; if the two were built differently, a kept choice would not be found again.
    const auto chosen = streamChoices_.constFind(LiveWorkspace::channelFor(device, shown).key());
    if (chosen == streamChoices_.constEnd())
        return std::nullopt;
    return *chosen;
}

// Parked tiles are listed first and the wall's tiles after them, so for a channel present in both
// the wall's tile decides. For example, a parked tile with a chosen sub stream inserts the key,
// and a wall tile of the same channel without a choice then removes it.
void LiveOpener::rememberLiveStreamChoices()
{
    WidgetManager* wall = c_.wall;
    QList<VideoWidget*> tiles = wall->parkedWidgets();
    for (int i = 0; i < wall->getWidgetNums(); ++i)
        tiles.append(wall->getWidget(i));
    for (const VideoWidget* tile : std::as_const(tiles)) {
        // Empty tiles and remote streams leave the kept choices untouched. Without this check they
        // would reach the branch below that removes a choice.
        if (tile == nullptr || tile->source().address.isEmpty() || tile->isRemoteStream())
            continue;
        const QString key = tile->workspaceChannel().key();
        if (key.isEmpty())
            continue;
        if (tile->openState().streamKindChosen)
            streamChoices_.insert(key, tile->source().shown.kind);
        else
            streamChoices_.remove(key);
    }
}

// Looks through the wall's current widgets and returns the first match. Parked tiles are not
// searched, so a channel that plays on a parked tile counts as not shown.
VideoWidget* LiveOpener::findLiveChannelTile(const ONVIF_DEVICE_EX* device, const QString& source) const
{
    WidgetManager* wall = c_.wall;
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile != nullptr && tile->isShowingOnvifChannel(device, source))
            return tile;
    }
    return nullptr;
}

// The tile showing what the device's own row opens (its first channel; any of its
// channels when singleChannel), or none.
static VideoWidget* findLiveDeviceTile(const LiveOpener& opener, WidgetManager* wall, const ONVIF_DEVICE_EX* device,
    bool singleChannel)
{
    if (device == nullptr)
        return nullptr;
    // A device row plays its first channel; look for that one when it is known.
    if (device->is_p2p == 0 && device->info_thread == 0) {
        const QString source =
            selectOnvifLiveStream(DeviceFacts(device), QString(), opener.preferredLiveStreamKind()).videoSourceToken;
        // This result is final even when it is null. If the first channel is known and just the
        // second is on the wall, the answer is none, and the row then opens its first channel.
        if (!source.isEmpty())
            return opener.findLiveChannelTile(device, source);
    }
    if (!singleChannel)
        return nullptr;
    // One channel only: any tile of the device shows it.
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        const LiveWorkspace::Channel shown = tile != nullptr ? tile->displayChannel() : LiveWorkspace::Channel();
        // The tile's own source goes into the device's key, so any channel of the device matches
        // here.
        if (shown.isValid() && shown.key() == LiveWorkspace::channelFor(device, shown.source).key())
            return tile;
    }
    return nullptr;
}

// Refuses a device whose state is not 1. LAN devices go through the tile's ONVIF channel, remote
// ones through a stream address chosen from their P2P channels. True means that the tile took the
// stream, not that a picture has arrived.
bool LiveOpener::playDeviceOnWidget(VideoWidget* tile, ONVIF_DEVICE_EX* device, const QString& source)
{
    if (tile == nullptr || device == nullptr || device->state != 1)
        return false;
    const int tiles = c_.wall->getWidgetNums();
    if (!isRemoteLiveDevice(device)) {
        tile->setRenderMode(renderMode());
        const std::optional<StreamKind> chosen = chosenLiveStreamKind(device, source);
        // A choice kept for the channel wins over the size of the wall. Without one, a wall of 4
        // tiles opens the main stream and a wall of 6 opens the sub stream.
        const StreamKind kind = chosen.value_or(tiles > 4 ? StreamKind::Sub : StreamKind::Main);
        if (!tile->setOnvifLiveChannel(device, source, kind))
            return false;
        // Marked once the channel is set on the tile, so that the next rememberLiveStreamChoices
        // finds the mark and keeps the choice instead of removing it.
        if (chosen)
            tile->markStreamKindChosen();
        return true;
    }
    if (textField(device->rtsp).isEmpty())
        return false;
    const RemoteStreamChoice choice = chooseRemoteStream(p2pLiveChannels(device), source, tiles);
    if (choice.uri.isEmpty())
        return false;
    tile->setRenderMode(renderMode());
    OnvifLiveStream record;
    record.endpointAddress = textField(device->onvif_device.binfo.EndpointReference);
    // A device row carries no source token, so the token is derived from the address that was
    // chosen. The tile's record can then name the channel and not just the device.
    record.videoSourceToken =
        source.isEmpty() ? onvifSourceForStreamUri(DeviceFacts(&device->onvif_device), choice.uri) : source;
    tile->setMediaInfo({.address = choice.uri, .account = textField(device->onvif_device.username),
        .password = textField(device->onvif_device.password), .host = textField(device->onvif_device.binfo.XAddr.host),
        .port = device->onvif_device.binfo.XAddr.port, .stream = record});
    return true;
}

bool LiveOpener::ensureFreeLiveTiles(int count, bool ask)
{
    return queue_.ensureFreeTiles(count, ask);
}

// Handles three kinds of row: a folder is folded or unfolded, a channel row (it has a source
// token) opens that channel, and a device row opens its stream or, when it has children, folds or
// unfolds. A stream already on the wall is selected instead of opened twice.
void LiveOpener::openTreeRow(const QModelIndex& index)
{
    DeviceTree* tree = c_.tree;
    DeviceModel* model = deviceModel();
    if (tree->isLocationFolder(index)) {
        tree->setExpanded(index, !tree->isExpanded(index));
        return;
    }
    // The clicked index may belong to another model than the device model, so it is mapped first.
    // The model check guards the calls below, which need an index of their own model.
    const QModelIndex deviceIndex = tree->deviceIndex(index);
    if (!deviceIndex.isValid() || model == nullptr || deviceIndex.model() != model)
        return;
    const QString source = model->videoSourceToken(deviceIndex);
    ONVIF_DEVICE_EX* device = model->getOrgData(deviceIndex);
    WidgetManager* wall = c_.wall;

    if (!source.isEmpty()) {
        queue_.preemptStartupView();
        if (device == nullptr) {
            requestManualLanOpen(deviceIndex, wall->getIdleWidget(), false, false);
        } else if (isRemoteLiveDevice(device)) {
            // A remote channel goes to the tile that shows it or to a free one. With no free tile
            // nothing happens, and no running stream is replaced.
            if (VideoWidget* shown = findLiveChannelTile(device, source)) {
                wall->slotWidgetSelecting(shown);
            } else if (VideoWidget* idle = wall->getIdleWidget(); idle != nullptr
                       && playDeviceOnWidget(idle, device, source)) {
                wall->slotWidgetSelecting(idle);
            }
        } else if (device->info_thread != 0) {
            // During a device read the wall is not searched. The request stays pending and goes on
            // when finishManualCameraCheck reports the end of the read. A null idle tile is
            // allowed, because the open looks for room later.
            requestManualLanOpen(deviceIndex, wall->getIdleWidget(), false, false);
        } else if (VideoWidget* shown = findLiveChannelTile(device, source); shown == nullptr) {
            requestManualLanOpen(deviceIndex, wall->getIdleWidget(), false, false);
        } else if (device->login_required != 0
                   || shown->diagnosis().state == LiveDiagnostics::StateAuthenticationRejected) {
            // With the third argument true, the login dialog opens at once for the source and
            // stream kind of the tile. When just the device asks for a login, the row's source and
            // the preferred kind are used.
            requestManualLanOpen(deviceIndex, shown,
                shown->diagnosis().state == LiveDiagnostics::StateAuthenticationRejected, false);
        } else {
            wall->slotWidgetSelecting(shown);
        }
        return;
    }

    // Children hang on column 0, so the row count must be asked there, whichever column was
    // clicked.
    const QModelIndex row = deviceIndex.siblingAtColumn(0);
    // A LAN device that needs a login is not folded or unfolded like other devices with channels.
    // It goes on to the open below, which asks for the login.
    const bool loginException = device != nullptr && !isRemoteLiveDevice(device) && isLanLiveDevice(device)
        && device->login_required != 0;
    if (model->rowCount(row) >= 1 && !loginException) {
        // setExpanded needs an index of the view's own model; an index of another model is left
        // alone.
        if (index.model() == tree->model())
            tree->setExpanded(index, !tree->isExpanded(index));
        return;
    }

    queue_.preemptStartupView();
    // The camera already on a tile keeps that tile: a second copy would cost a stream
    // and replacing another camera would lose it. Else a free tile, else the selected one.
    if (VideoWidget* shown = findLiveDeviceTile(*this, wall, device, model->rowCount(row) == 0)) {
        const bool rejected = shown->diagnosis().state == LiveDiagnostics::StateAuthenticationRejected;
        // device is not null here, because findLiveDeviceTile finds no tile for a null device.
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
        // target may be null for a LAN camera, since advanceManualLanOpen can make room itself.
        // The remote path below needs a tile and gives up without one.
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

// The handler returns before anything is opened, so a menu or dialog does not run inside the drop.
// The generation taken here tells later whether the tile has been given something else in the
// meantime.
void LiveOpener::liveChannelDropped(VideoWidget* tile, const QPersistentModelIndex& index)
{
    if (tile == nullptr)
        return;
    QPointer<VideoWidget> guarded(tile);
    const uint64_t generation = tile->generation();
    // Taken now because the pointer may have moved by the time the timer runs; a channel menu
    // should open where the row was dropped.
    const QPoint position = QCursor::pos();
    QTimer::singleShot(0, this, [this, guarded, generation, position, index] {
        if (guarded.isNull() || !guarded->isVisible() || guarded->generation() != generation)
            return;
        playDroppedChannel(guarded.data(), index, position);
    });
}

// A dropped device row with children asks for a channel and then calls itself with that channel's
// row. A row without children opens directly on this tile. A busy queue or a running recording
// refuses the drop with a message on the tile.
void LiveOpener::playDroppedChannel(VideoWidget* tile, const QPersistentModelIndex& index, const QPoint& globalPos)
{
    DeviceModel* model = deviceModel();
    if (tile == nullptr || !index.isValid() || model == nullptr || index.model() != model)
        return;
    if (queue_.busy()) {
        tile->showPlaybackMessage(tr("The live view is changing. Wait a moment, then drop the camera again."));
        return;
    }
    if (tile->recording().inProgress()) {
        tile->showPlaybackMessage(tr("This tile is recording. Drop the camera onto another tile."));
        return;
    }
    const QModelIndex row = index.sibling(index.row(), 0);
    const int children = model->rowCount(row);
    if (children >= 1) {
        // The menu runs its own event loop, in which the tile can be deleted or reused and the
        // model can change. The tile's guard and generation and the persistent indexes let the
        // code check all of that afterwards.
        QPointer<VideoWidget> guarded(tile);
        const uint64_t generation = tile->generation();
        QMenu menu(c_.window);
        menu.addSection(tr("Choose a channel"));
        for (int i = 0; i < children; ++i) {
            const QModelIndex child = model->index(i, 0, row);
            if (model->videoSourceToken(child).isEmpty())
                continue;
            QString label = child.data(Qt::DisplayRole).toString();
            if (label.isEmpty())
                label = tr("Channel %1").arg(i + 1);
            // Menus read a single ampersand as a shortcut mark, so it is doubled: "Gate A&B"
            // becomes "Gate A&&B" and shows as written.
            QAction* action = menu.addAction(label.replace(QLatin1Char('&'), QLatin1String("&&")));
            action->setData(QVariant::fromValue(QPersistentModelIndex(child)));
        }
        // The section title counts as an action too, so a count of 1 means that no channel was
        // added.
        if (menu.actions().size() <= 1) {
            tile->showPlaybackMessage(tr("No channels are available yet. Try again after the device loads."));
            return;
        }
        QAction* chosen = menu.exec(globalPos);
        if (chosen == nullptr)
            return;
        const QPersistentModelIndex channel = chosen->data().value<QPersistentModelIndex>();
        // The chosen channel must still be a child of the dropped device's row, and the tile must
        // be visible and unchanged; otherwise the choice is dropped silently.
        if (!channel.isValid() || channel.parent() != QModelIndex(index).siblingAtColumn(0) || guarded.isNull()
            || !guarded->isVisible() || guarded->generation() != generation)
            return;
        // Going through the whole method again repeats the busy and recording checks, whose
        // answers may have changed while the menu was open.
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
            // The startup view and the tour are ended after the stream was accepted, so a failed
            // drop of a remote channel leaves both running.
            queue_.preemptStartupView();
            c_.layouts->stopTour();
            c_.wall->slotWidgetSelecting(tile);
        } else {
            tile->showPlaybackMessage(tr("This channel has no available video stream."));
        }
        return;
    }
    if (!isLanLiveDevice(device))
        return;
    queue_.preemptStartupView();
    const LiveWorkspace::Channel shown = tile->workspaceChannel();
    // Unlike the check for a tree row, this compares the exact channel that was dropped. A
    // rejected stream of another channel on this tile does not lead straight to the login dialog.
    const bool rejected = shown.isValid() && shown.key() == LiveWorkspace::channelFor(device, source).key()
        && tile->diagnosis().state == LiveDiagnostics::StateAuthenticationRejected;
    // The last argument ties the open to this tile: if it is gone, changed or recording when the
    // open goes on, the open ends instead of moving to another tile.
    requestManualLanOpen(index, tile, rejected, true);
}

void LiveOpener::playStreamUrl(const QPersistentModelIndex& row)
{
    DeviceModel* model = deviceModel();
    if (model == nullptr || g_pDevData == nullptr)
        return;
    const ONVIF_DEVICE_EX* known = row.isValid() ? model->getOrgData(row) : nullptr;

    QInputDialog dialog(c_.window);
    dialog.setWindowTitle(tr("Play stream URL"));
    dialog.setLabelText(tr("Camera stream URL (RTSP, RTSPS or HTTP(S) tunnel):"));
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(PlayStreamUrl::defaultText(known, g_pDevData->lanAddresses(known)));
    // The row can vanish while the dialog runs, so an accepted answer counts just as long as the
    // persistent index is still valid.
    if (Prompt::exec(dialog) != QDialog::Accepted || !row.isValid())
        return;
    const QString answer = dialog.textValue().trimmed();

    const std::optional<QUrl> url = PlayStreamUrl::parse(answer);
    if (!url) {
        PromptRequest warning;
        warning.icon = QMessageBox::Warning;
        warning.title = tr("Play stream URL");
        warning.text = tr("Enter a valid camera stream URL without credentials. The player uses the camera login.");
        Prompt::message(c_.window, warning);
        return;
    }
    // The dialog ran an event loop: the device is looked up again.
    const ONVIF_DEVICE_EX* device = model->getOrgData(row);
    if (device == nullptr || device->is_p2p != 0)
        return;
    // The selected tile comes first here, even if it is playing, and a free tile is the fallback.
    // A tree row looks for them in the opposite order.
    WidgetManager* wall = c_.wall;
    VideoWidget* tile = wall->getSelectedWidget();
    if (tile == nullptr)
        tile = wall->getIdleWidget();
    if (tile == nullptr)
        return;

    const ONVIF_DEVICE& onvif = device->onvif_device;
    // The saved login goes along if the address points to a host that belongs to this device. For
    // any other host both user and password stay empty, so the camera's credentials are not sent
    // elsewhere.
    const bool login = PlayStreamUrl::getsLogin(*url, PlayStreamUrl::loginHosts(device, g_pDevData->lanAddresses(device)));
    // The fields are fixed-size arrays, so the length is bounded by the array in case the text
    // fills it without a terminating zero.
    const QString user = login ? QString::fromUtf8(onvif.username, int(strnlen(onvif.username, sizeof(onvif.username))))
                               : QString();
    const QString password =
        login ? QString::fromUtf8(onvif.password, int(strnlen(onvif.password, sizeof(onvif.password)))) : QString();
    const QString host = QString::fromUtf8(onvif.binfo.XAddr.host, int(strnlen(onvif.binfo.XAddr.host,
        sizeof(onvif.binfo.XAddr.host))));
    tile->setRenderMode(renderMode());
    // host and port are the device's own ONVIF address, even when the entered URL names another
    // host. explicitAddress marks the address as entered by the operator, not taken from a
    // profile.
    tile->setMediaInfo({.address = url->toString(QUrl::FullyEncoded), .account = user, .password = password,
        .host = host, .port = onvif.binfo.XAddr.port, .explicitAddress = true});
}

void LiveOpener::selectChannel(QAction* action)
{
    if (action == nullptr || deviceModel() == nullptr)
        return;
    ONVIF_DEVICE_EX* device = deviceModel()->getOrgData(c_.tree->currentDeviceIndex());
    // The profile list is left alone while a device read runs, since curProfile must point into a
    // list that stays in place.
    if (device == nullptr || device->info_thread != 0)
        return;
    const QByteArray token = action->data().toString().toUtf8();
    ONVIF_PROFILE* chosen = nullptr;
    // The loop ends at the first profile whose token matches. The token is compared by bytes,
    // again with its length bounded by the array.
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr && chosen == nullptr; p = p->next)
        if (QByteArray(p->token, int(strnlen(p->token, sizeof(p->token)))) == token)
            chosen = p;
    if (chosen == nullptr)
        return;
    // Only the profile the configuration dialogs work on changes; the tiles play on.
    device->onvif_device.curProfile = chosen;
    printf("\n------------------------------\n");
    printf("[CH-SELECT] Action text : %s\n", action->text().toUtf8().constData());
    printf("[CH-SELECT] Is P2P      : %s\n", "NO");
    printf("------------------------------\n");
    printf("[CH-SELECT] LAN device \u2013 no stream remap\n");
    // Standard output may be buffered when it goes to a file or pipe; flushing makes the lines
    // appear at once.
    fflush(stdout);
}
