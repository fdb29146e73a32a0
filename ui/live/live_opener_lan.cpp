// The interactive open of a LAN camera or channel: waits for a running device
// check, asks for the camera login when the camera or its stream rejected the
// saved one, checks the entered login with a fresh device check, then puts the
// stream on a tile. Also the reconnect handler (a LAN stream came back: read the
// device again) and the login offer after a tile's stream was rejected.
// User interface thread only; device checks run on workers and end in
// finishManualCameraCheck, which the window calls after every device read.
#include "ui/live/live_opener.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/lan_playback_block.h"
#include "onvif/core/onvif_transport.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/setloginuser.h"
#include "ui/kit/tool_tip.h"
#include "ui/live/live_open_queue.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/wall/widget_manager.h"

#include <QCursor>
#include <QTimer>

namespace {

// The camera did not answer: no connection, or no complete reply in time (a reply
// that trickles past its deadline is no answer either).
bool isUnreachableError(int errCode)
{
    // Both callers use this to pick the advice: these errors point the operator to the network
    // connection, other failures to the ONVIF address.
    return errCode == ONVIF_ERR_CONNECT || errCode == ONVIF_ERR_RX_TIMEOUT || errCode == ONVIF_ERR_RX_DEADLINE;
}

// A null device and one without a valid workspace channel are both turned away, which keeps them
// out of the interactive open.
bool isLanDevice(const ONVIF_DEVICE_EX* device)
{
    return device != nullptr && LiveWorkspace::channelFor(device, QString()).isValid();
}

} // namespace

SetLoginUser* LiveOpener::manualLoginDialog() const
{
    return manualLoginDialog_.data();
}

// The device is looked up through the persistent index at each step instead of being kept as a
// pointer, because dialogs and device checks run between the steps and the list may change
// meanwhile.
ONVIF_DEVICE_EX* LiveOpener::manualLanOpenDevice() const
{
    if (!manualLanOpen_ || deviceModel() == nullptr)
        return nullptr;
    return deviceModel()->getOrgData(manualLanOpen_->index);
}

void LiveOpener::showDeviceTreeToolTip(const QString& text)
{
    ToolTip::show(QCursor::pos(), text, c_.tree);
}

// Records one pending open and then either asks for the login or tries to open at once. A later
// request replaces a pending one, except while the login dialog is up: then the dialog is brought
// forward and the new request is dropped.
void LiveOpener::requestManualLanOpen(const QModelIndex& index, VideoWidget* tile, bool useTileStream,
    bool tileRequired)
{
    if (!index.isValid() || deviceModel() == nullptr || index.model() != deviceModel())
        return;
    if (manualLoginDialog_) {
        manualLoginDialog_->raise();
        manualLoginDialog_->activateWindow();
        return;
    }
    DeviceModel* model = deviceModel();
    QString source = model->videoSourceToken(index);
    // A row with a source token is a channel, whose device is its parent. The pending open keeps
    // the device row in column 0 and carries the channel separately as its source.
    const QModelIndex deviceRow = source.isEmpty() ? index.siblingAtColumn(0) : index.parent().siblingAtColumn(0);
    StreamKind kind = preferredLiveStreamKind();
    // A retry of a rejected tile must repeat what that tile played, so its source and stream kind
    // replace those of the row.
    if (tile != nullptr && useTileStream) {
        source = tile->workspaceChannel().source;
        kind = tile->source().shown.kind;
    }
    ONVIF_DEVICE_EX* device = model->getOrgData(deviceRow);
    if (!isLanDevice(device))
        return;
    ManualLanOpen open;
    open.index = QPersistentModelIndex(deviceRow);
    open.source = source;
    open.tile = tile;
    open.tileGeneration = tile != nullptr ? tile->generation() : 0;
    open.kind = kind;
    open.tileRequired = tileRequired;
    manualLanOpen_ = open;
    if (useTileStream || device->login_required != 0)
        showManualCameraLogin(useTileStream);
    else
        advanceManualLanOpen();
}

// Can be called again for the same pending open: it stays pending while a login or a device read
// is awaited, and ends on every other path. finishManualCameraCheck calls it again when the read
// is over.
void LiveOpener::advanceManualLanOpen()
{
    if (!manualLanOpen_)
        return;
    WidgetManager* wall = c_.wall;
    // A copy, because manualLanOpen_ is reset below while its values are still needed.
    const ManualLanOpen open = *manualLanOpen_;
    VideoWidget* target = open.tile.data();
    if (target != nullptr) {
        bool onWall = false;
        for (int i = 0; i < wall->getWidgetNums() && !onWall; i++)
            onWall = wall->getWidget(i) == target;
        // A tile that was parked, given another stream or started recording since the request is
        // no longer a target. Unless the tile is required, the open goes on and looks for a free
        // one.
        if (!onWall || target->generation() != open.tileGeneration || target->recording().inProgress())
            target = nullptr;
    }
    if (target == nullptr && open.tileRequired) {
        manualLanOpen_.reset();
        return;
    }
    ONVIF_DEVICE_EX* device = manualLanOpenDevice();
    const LiveDiagnostics::PlaybackBlock block = lanPlaybackBlock(device, open.source, open.kind);
    if (block == LiveDiagnostics::BlockLoginRejected) {
        showManualCameraLogin(false);
        return;
    }
    // The pending open is kept on purpose: the end of the running read brings the control back
    // here.
    if (block == LiveDiagnostics::BlockReading) {
        showDeviceTreeToolTip(tr("Checking camera information…"));
        return;
    }
    // Nothing below waits any more, so the open is cleared before help, questions or other calls
    // can start a new one.
    manualLanOpen_.reset();
    DeviceModel* model = deviceModel();
    if (open.source.isEmpty() && model->rowCount(open.index) > 0) {
        // Any other block, such as an unreachable camera, falls through to the help below instead
        // of unfolding the channels.
        if (block == LiveDiagnostics::BlockNone || block == LiveDiagnostics::BlockNoStream) {
            // A device with channels: the operator picks one, unless a login was
            // just entered to open its video: then its channels open.
            c_.tree->setCurrentDeviceIndex(open.index);
            c_.tree->expand(c_.tree->currentIndex());
            if (open.loggedIn)
                showAllDeviceChannels(open.index);
            return;
        }
    }
    // Help is written on the target if that tile has no stream address. Otherwise null sends it to
    // a tool tip, so a playing picture is not covered.
    auto helpTile = [target]() { return target != nullptr && target->source().address.isEmpty() ? target : nullptr; };
    if (block != LiveDiagnostics::BlockNone) {
        showLanPlaybackHelp(helpTile(), open.index, block);
        return;
    }
    if (target == nullptr) {
        // Making room may ask the operator, and a refusal ends the open. The idle tile is fetched
        // afterwards, since the layout may have grown.
        if (!ensureFreeLiveTiles(1, true))
            return;
        target = wall->getIdleWidget();
        if (target == nullptr)
            return;
    }
    target->setRenderMode(renderMode());
    if (!target->setOnvifLiveChannel(device, open.source, open.kind)) {
        showLanPlaybackHelp(helpTile(), open.index, LiveDiagnostics::BlockNoStream);
        return;
    }
    // Marks a tile opened by hand that is not live yet. If the camera then rejects the stream,
    // manualLoginOffer takes this mark and offers the login; tiles without the mark do not bring
    // up a dialog.
    target->setManualCameraLoginRequest(target->diagnosis().state != LiveDiagnostics::StateLive);
    c_.layouts->stopTour();
    wall->slotWidgetSelecting(target);
}

// Needs a pending open and allows one dialog at a time. The flag picks the text: the stream was
// rejected, the saved login was rejected, or no user name is saved yet.
void LiveOpener::showManualCameraLogin(bool streamRejected)
{
    if (manualLoginDialog_ || !manualLanOpen_)
        return;
    ONVIF_DEVICE_EX* device = manualLanOpenDevice();
    if (device == nullptr || device->is_p2p != 0)
        return;
    const QString savedUser = QString::fromUtf8(device->onvif_device.username);
    auto* dialog = new SetLoginUser(savedUser, QString(), QString(),
        static_cast<signed char>(device->onvif_device.wsSecurity), c_.window, Qt::WindowCloseButtonHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QString text;
    if (streamRejected)
        text = tr("The video stream rejected the login. Check the username, password and camera permissions.");
    else if (!savedUser.isEmpty())
        text = tr("The camera rejected the saved login. Check the username and password.");
    else
        text = tr("Enter the camera login to open its video.");
    dialog->enablePlaybackLogin(deviceModel()->deviceRowName(manualLanOpen_->index), text);
    manualLoginDialog_ = dialog;
    // Closing the dialog ends the pending open. Code that closes it for another reason clears
    // manualLoginDialog_ first, so the comparison fails and this handler changes nothing.
    connect(dialog, &QDialog::finished, this, [this, dialog](int) {
        if (manualLoginDialog_ != dialog)
            return;
        manualLoginDialog_.clear();
        manualLanOpen_.reset();
        manualLoginChecking_ = false;
    });
    connect(dialog, &SetLoginUser::playbackLoginRequested, this, [this, dialog]() { connectManualCameraLogin(dialog); });
    // open() returns at once; the answer arrives through the signals connected above.
    dialog->open();
}

void LiveOpener::connectManualCameraLogin(SetLoginUser* dialog)
{
    if (manualLoginDialog_ != dialog || !manualLanOpen_ || manualLoginChecking_)
        return;
    ONVIF_DEVICE_EX* device = manualLanOpenDevice();
    if (!dialog->applyLoginTo(device))
        return;
    c_.deviceList->saveChangedDeviceList(); // the password goes to the vault now, not at exit
    device->refresh_pending = 1;
    // Cleared before the check, so a value found set afterwards comes from the login just entered
    // and not from the earlier rejection.
    device->login_required = 0;
    // Set before the read starts, so that its end is recognised as the answer to this dialog, and
    // a second press is ignored while the check runs.
    manualLoginChecking_ = true;
    dialog->setPlaybackFeedback(tr("Checking camera login…"), true, false);
    c_.deviceList->updateDevice(device);
    // No read is running after the call, so none was started and no result would come. The flag is
    // taken back to let the operator try again.
    if (device->info_thread == 0) {
        manualLoginChecking_ = false;
        dialog->setPlaybackFeedback(tr("Could not start the camera check. Try again."), false, false);
    }
}

// Runs after every device read, so it first drops results of other devices and reads still in
// progress. With a dialog open the result goes to the dialog; without one the open goes on or ends
// with a hint.
void LiveOpener::finishManualCameraCheck(ONVIF_DEVICE_EX* device, bool ok)
{
    if (!manualLanOpen_ || device == nullptr || device->info_thread != 0 || device != manualLanOpenDevice())
        return;
    if (manualLoginDialog_) {
        const bool checking = manualLoginChecking_;
        manualLoginChecking_ = false;
        // This read was not started from the dialog, so its result says nothing about the login
        // being typed.
        if (!checking)
            return;
        // A rejected login is tested before ok, so it is reported as such whatever ok says. The
        // dialog and the pending open stay for another try.
        if (device->login_required != 0) {
            manualLoginDialog_->setPlaybackFeedback(
                tr("The camera rejected the login. Check the username, password and camera permissions."), false, true);
        } else if (ok) {
            SetLoginUser* dialog = manualLoginDialog_;
            manualLoginDialog_.clear(); // forgotten first: the open survives the accept
            manualLanOpen_->loggedIn = true;
            dialog->accept();
            advanceManualLanOpen();
        } else {
            manualLoginDialog_->setPlaybackFeedback(isUnreachableError(device->onvif_device.errCode)
                    ? tr("The camera did not respond. Check its network connection and try again.")
                    : tr("Could not read camera information. Check the ONVIF address and try again."),
                false, false);
        }
        return;
    }
    // A read that ended with a rejected login goes on too, because advanceManualLanOpen is where
    // the login dialog is opened.
    if (ok || device->login_required != 0) {
        advanceManualLanOpen();
        return;
    }
    // The index is copied first, as the reset destroys the pending open that holds it.
    const QPersistentModelIndex index = manualLanOpen_->index;
    manualLanOpen_.reset();
    if (isUnreachableError(device->onvif_device.errCode))
        showLanPlaybackHelp(nullptr, index, LiveDiagnostics::BlockOffline);
    else
        showDeviceTreeToolTip(tr("Could not read camera information. Check the camera's ONVIF address."));
}

void LiveOpener::cancelManualLanOpen()
{
    manualLanOpen_.reset();
    manualLoginChecking_ = false;
    if (manualLoginDialog_) {
        // The pointer is cleared before reject(), so the finished handler finds another value and
        // returns. That is why the pending open and the checking flag are reset here.
        SetLoginUser* dialog = manualLoginDialog_;
        manualLoginDialog_.clear();
        dialog->reject();
    }
}

void LiveOpener::showLanPlaybackHelp(VideoWidget* tile, const QPersistentModelIndex& index,
    LiveDiagnostics::PlaybackBlock block)
{
    if (tile != nullptr) {
        LiveOpenQueue::showPlaybackHelp(tile, index, block);
        return;
    }
    const LiveDiagnostics::PlaybackHelp help = LiveDiagnostics::playbackHelp(block);
    showDeviceTreeToolTip(help.title + QLatin1Char('\n') + help.detail);
}

void LiveOpener::lanStreamReconnected(const LiveWorkspace::Channel& channel)
{
    if (g_pDevData == nullptr)
        return;
    // The endpoint reference is preferred, and host and port serve when the channel has none. An
    // address can change, while the reference names the device itself.
    ONVIF_DEVICE_EX* device = !channel.id.isEmpty() ? g_pDevData->findLanDeviceByEndpointReference(channel.id)
                                                    : g_pDevData->findDevice(channel.host, channel.port);
    if (device == nullptr || device->is_p2p != 0 || device->info_thread != 0)
        return;
    device->refresh_pending = 0;
    c_.deviceList->startDeviceRead(device); // marks an offline device offline again when it cannot start
}

void LiveOpener::manualLoginOffer(VideoWidget* tile, const QString&, bool, LiveDiagnostics::State state,
    LiveDiagnostics::Issue)
{
    // The mark is taken last, after the state test, so other state changes do not use it up. Once
    // taken, it offers the login a single time per open.
    if (tile == nullptr || state != LiveDiagnostics::StateAuthenticationRejected || !tile->takeManualCameraLoginRequest())
        return;
    const QPointer<VideoWidget> guarded(tile);
    const uint64_t generation = tile->generation();
    // Waits until the tile has finished reporting its change, then checks tile, generation and
    // state again, since a reconnect or another stream may have come first.
    QTimer::singleShot(0, this, [this, guarded, generation]() {
        VideoWidget* tile = guarded.data();
        if (tile == nullptr || tile->generation() != generation
            || tile->diagnosis().state != LiveDiagnostics::StateAuthenticationRejected || manualLoginDialog_)
            return;
        DeviceModel* model = deviceModel();
        LiveWorkspace::Channel channel = tile->workspaceChannel();
        QModelIndex index = model->indexForChannel(channel, true);
        if (!index.isValid()) {
            // If the channel's own row is not found, the device row is searched with an empty
            // source. The channel is not lost: the request below takes source and stream kind from
            // the tile.
            channel.source.clear();
            index = model->indexForChannel(channel, true);
        }
        requestManualLanOpen(index, tile, true, false);
    });
}
