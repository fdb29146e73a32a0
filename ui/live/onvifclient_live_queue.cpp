// Paced opens of many streams: "Open all channels" fills the channel queue, Play
// all closes the tiles in use and reopens every available camera in device-list
// order, Stop all ends both and closes every tile.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "app/live_workspace.h"
#include "app/p2p_live_channels.h"
#include "app/text_field.h"
#include "ui/live/live_device_kind.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/live/remote_stream_choice.h"
#include "ui/kit/prompt.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"

#include "ui_OnvifClient.h"

#include <QElapsedTimer>
#include <QSet>

namespace {

// Finds the tile by pointer in a linear scan. A tile that is not among the wall's numbered tiles
// gives -1, which then goes into the recorded step as it is.
int wallIndex(const WidgetManager* wall, const VideoWidget* tile)
{
    for (int i = 0; i < wall->getWidgetNums(); ++i)
        if (wall->getWidget(i) == tile)
            return i;
    return -1;
}

} // namespace

// Answers false while live_ does not exist yet, so it can be asked at that stage too.
bool OnvifClient::playAllRunning() const
{
    return live_ && live_->playAllRunning;
}

int OnvifClient::queuedChannelCount() const
{
    return live_ ? int(live_->channelQueue.size()) : 0;
}

QList<LivePacingStep> OnvifClient::livePacingSteps() const
{
    return live_ ? live_->steps : QList<LivePacingStep>();
}

// Works in two passes: it first collects the channels that could open, and fills channelQueue
// after the tiles are secured. An early return therefore leaves the queue as it was.
void OnvifClient::showAllDeviceChannels(const QPersistentModelIndex& deviceIndex)
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    // Asked on entry and again after ensureFreeLiveTiles, so a run that began in between is not
    // overwritten when the queue is filled.
    auto busy = [this] {
        return playAllRunning() || !live_->channelQueue.isEmpty() || workspacePanel_->workspaceJobsPending();
    };
    if (model == nullptr || busy() || !deviceIndex.isValid())
        return;
    // Channel rows are counted and fetched under column 0, so an index from another column is
    // moved there first.
    const QModelIndex row = QModelIndex(deviceIndex).siblingAtColumn(0);
    ONVIF_DEVICE_EX* device = model->getOrgData(row);
    PromptRequest info;
    info.title = tr("Live channels");
    if (device == nullptr || device->state != 1 || device->info_thread != 0) {
        info.text = tr("The device is offline or still loading.");
        Prompt::message(this, info);
        return;
    }
    const bool remote = isRemoteLiveDevice(device);
    WidgetManager* wall = ui->widgetManager;
    const int children = model->rowCount(row);
    int shown = 0;
    QList<QPersistentModelIndex> queued;
    QList<LiveWorkspace::Channel> queuedChannels;
    for (int i = 0; i < children; ++i) {
        const QModelIndex child = model->index(i, 0, row);
        const QString source = model->videoSourceToken(child);
        if (source.isEmpty())
            continue;
        // A channel already on a tile is counted but not queued; the count decides below which
        // message the user gets.
        if (findLiveChannelTile(device, source) != nullptr) {
            ++shown;
            continue;
        }
        // The address serves here as a test that the channel has a stream at all. The queue keeps
        // the row and not this address.
        const QString address = remote
            ? chooseRemoteStream(p2pLiveChannels(device), source, wall->getWidgetNums()).uri
            : selectOnvifLiveStream(DeviceFacts(device), source, preferredLiveStreamKind()).uri;
        if (address.isEmpty())
            continue;
        // Persistent, because the row waits in the queue while the device list may change; a
        // removed row turns invalid and is skipped when its turn comes. The two lists grow in
        // step, one entry per channel.
        queued.append(QPersistentModelIndex(child));
        queuedChannels.append(LiveWorkspace::channelFor(device, source));
    }
    if (queued.isEmpty()) {
        // With 4 children and 4 shown, everything is open. With 4 and 3, the fourth has no source
        // or no address, so the second text applies. A device without child rows gets the second
        // text as well.
        info.text = children >= 1 && shown == children ? tr("All channels are already open.")
                                                       : tr("No additional channels are currently available.");
        Prompt::message(this, info);
        return;
    }
    // Tiles needed beyond the queued channels, for parked streams that return with a larger
    // layout. With 6 queued, 2 idle and 3 parked streams, one of them a queued channel, extra
    // becomes 2 and 8 free tiles are requested.
    int extra = 0;
    const QList<VideoWidget*> parked = wall->parkedWidgets();
    if (!remote && !parked.isEmpty()) {
        int idle = 0;
        for (int i = 0; i < wall->getWidgetNums(); ++i)
            idle += (wall->getWidget(i) != nullptr && wall->getWidget(i)->streamAddress().isEmpty()) ? 1 : 0;
        // With enough idle tiles for the whole queue, extra stays 0 and the parked streams are not
        // counted.
        if (queued.size() > idle) {
            // A parked tile that holds one of the queued channels comes back with the
            // layout; each queued channel accounts for at most one parked tile.
            QSet<QString> pending;
            for (const LiveWorkspace::Channel& channel : queuedChannels)
                pending.insert(channel.key());
            for (VideoWidget* tile : parked) {
                if (tile == nullptr || tile->streamAddress().isEmpty())
                    continue;
                // remove() succeeds once per key, so a second parked tile with the same channel
                // does count as extra.
                const QString key = tile->workspaceChannel().key();
                if (!key.isEmpty() && pending.remove(key))
                    continue;
                ++extra;
            }
        }
    }
    // The device row and the busy state are tested after the call, because both may have changed
    // since the channels were collected.
    if (!ensureFreeLiveTiles(int(queued.size()) + extra, remote) || !deviceIndex.isValid() || busy())
        return;
    if (!remote)
        workspacePanel_->stopStartupViewRetries();
    live_->channelQueue.clear();
    for (const QPersistentModelIndex& index : queued)
        live_->channelQueue.enqueue(index);
    startLivePlaybackQueue();
}

// Stops the video poll before the first open, so that the two do not change tiles at the same
// time. The timer is single-shot; playNextQueuedChannel arms it again while rows remain.
void OnvifClient::startLivePlaybackQueue()
{
    if (live_->channelQueue.isEmpty())
        return;
    stopVideoPoll();
    live_->pacingTimer.start(live_->pacing.queueStartMs);
}

// Starts at most one stream per call. Rows that cannot open are passed over at once in the same
// call, so they cost no spacing delay.
void OnvifClient::playNextQueuedChannel()
{
    // Workspace jobs share the pacing timer with this queue and take the turn first.
    if (workspacePanel_->workspaceJobsPending()) {
        workspacePanel_->playNextWorkspaceChannel();
        return;
    }
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    VideoWidget* idle = ui->widgetManager->getIdleWidget();
    // Without a free tile the remaining rows are dropped, not kept for later.
    if (idle == nullptr || model == nullptr) {
        live_->channelQueue.clear();
        return;
    }
    while (!live_->channelQueue.isEmpty()) {
        // Taken off before the checks, so a row that fails one is not tried again and the loop
        // must end.
        const QPersistentModelIndex index = live_->channelQueue.dequeue();
        if (!index.isValid())
            continue;
        ONVIF_DEVICE_EX* device = model->getOrgData(index);
        if (device == nullptr || device->state != 1)
            continue;
        const QString source = model->videoSourceToken(index);
        // A device row with channel rows below it has no source of its own and is skipped. A row
        // with neither source nor children is played as the device itself.
        if (source.isEmpty() && model->rowCount(QModelIndex(index).siblingAtColumn(0)) >= 1)
            continue;
        // The channel may have been opened by other means since it was queued.
        if (!source.isEmpty() && findLiveChannelTile(device, source) != nullptr)
            continue;
        if (playDeviceOnWidget(idle, device, source)) {
            // The timer starts after the open has returned, so the spacing is counted from the end
            // of this start.
            live_->noteStep(LivePacingStep::QueueOpen, wallIndex(ui->widgetManager, idle), idle->streamAddress());
            if (!live_->channelQueue.isEmpty())
                live_->pacingTimer.start(live_->pacing.startSpacingMs);
            return;
        }
    }
}

// Only prepares the run; the closes and opens happen in playAllNextBatch, driven by playAllTimer.
// It refuses to start while another paced run has work left.
void OnvifClient::slotPlayAll()
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (model == nullptr || playAllRunning() || !live_->channelQueue.isEmpty() ||
        workspacePanel_->workspaceJobsPending())
        return;
    workspacePanel_->stopStartupViewRetries();
    workspacePanel_->invalidateViewRetries();
    stopVideoPoll();
    WidgetManager* wall = ui->widgetManager;
    // Must come before the first close, so that the main or sub choices are taken from tiles that
    // still play.
    rememberLiveStreamChoices();
    live_->playAllResetQueue.clear();
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        // The generation is stored with the tile, so a tile that has moved on to another stream by
        // its turn is left alone.
        if (tile != nullptr && !tile->streamAddress().isEmpty())
            live_->playAllResetQueue.enqueue({QPointer<VideoWidget>(tile), tile->generation()});
    }
    clearRecordingStartQueue();
    // An invalid cursor makes the first opening batch look up playAllRow, here row 0.
    live_->playAllCursor = QPersistentModelIndex();
    live_->playAllRow = 0;
    live_->playAllChild = 0;
    live_->playAllRunning = true;
    live_->playAllResetPhase = true;
    ui->btnPlayAll->setEnabled(false);
    ui->btnPlayAll->setToolTip(tr("Refreshing live tiles. Use Stop all to cancel."));
    refreshRecordingControls();
    live_->playAllTimer.start(0);
}

// One timer tick of the run. In the reset phase it closes one tile and returns; afterwards it
// walks the device list until one stream starts or the batch limits are reached.
void OnvifClient::playAllNextBatch()
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (model == nullptr) {
        cancelPlayAll();
        return;
    }
    WidgetManager* wall = ui->widgetManager;
    OnvifClientLive& live = *live_;
    if (live.playAllResetPhase) {
        while (!live.playAllResetQueue.isEmpty()) {
            const OnvifClientLive::PlayAllResetJob job = live.playAllResetQueue.dequeue();
            if (job.tile.isNull() || job.tile->streamAddress().isEmpty() || job.tile->generation() != job.generation)
                continue;
            // Noted before the close, while the tile still has its address.
            live.noteStep(LivePacingStep::PlayAllClose, wallIndex(wall, job.tile), job.tile->streamAddress());
            job.tile->slotCloseVideo();
            // Closing may have ended the run; the timer is armed only if it is still on.
            if (live.playAllRunning)
                live.playAllTimer.start(live.pacing.resetCloseMs);
            return;
        }
        // With no tile left to close, the same call goes straight on to the first opens.
        live.playAllResetPhase = false;
    } else if (wall->getIdleWidget() == nullptr) {
        cancelPlayAll();
        return;
    }

    QElapsedTimer stopwatch;
    stopwatch.start();
    // Two limits keep a long list of offline cameras from holding up the window: a number of tries
    // and a time budget. What is left waits for the next tick.
    for (int tried = 0; tried < live.pacing.batchCandidates && stopwatch.elapsed() < live.pacing.batchBudgetMs;
         ++tried) {
        // True at the start and after the current device row was removed. If row 3 vanished, the
        // row now numbered 3 is taken from its first child; if there is none, the run ends.
        if (!live.playAllCursor.isValid()) {
            live.playAllCursor = QPersistentModelIndex(model->index(live.playAllRow, 0));
            live.playAllChild = 0;
            if (!live.playAllCursor.isValid()) {
                cancelPlayAll();
                return;
            }
        }
        const QModelIndex deviceRow = live.playAllCursor;
        const int children = model->rowCount(deviceRow);
        QModelIndex candidate;
        // A device without channel rows is its own candidate; otherwise its children are taken one
        // per try.
        if (children == 0 && live.playAllChild == 0) {
            candidate = deviceRow;
        } else if (live.playAllChild < children) {
            candidate = model->index(live.playAllChild, 0, deviceRow);
            ++live.playAllChild;
        }
        // Moves on before the candidate is opened. With 2 children, the first try leaves
        // playAllChild at 1; the second makes it 2, so the cursor goes to the next device. After
        // the last device playAllRunning turns false, yet the candidate in hand is still tried.
        if (live.playAllChild >= children) {
            live.playAllRow = deviceRow.row() + 1;
            live.playAllCursor = QPersistentModelIndex(model->index(live.playAllRow, 0));
            live.playAllChild = 0;
            live.playAllRunning = live.playAllCursor.isValid();
        }
        VideoWidget* idle = wall->getIdleWidget();
        bool started = false;
        if (candidate.isValid() && idle != nullptr) {
            ONVIF_DEVICE_EX* device = model->getOrgData(candidate);
            if (device != nullptr && device->state == 1) {
                const QString source = model->videoSourceToken(candidate);
                const bool deviceRowWithChildren = source.isEmpty() && model->rowCount(candidate) >= 1;
                if (!deviceRowWithChildren && (source.isEmpty() || findLiveChannelTile(device, source) == nullptr))
                    started = playDeviceOnWidget(idle, device, source);
            }
        }
        if (started) {
            live.noteStep(LivePacingStep::PlayAllOpen, wallIndex(wall, idle), idle->streamAddress());
            // The run goes on only with devices left and a free tile; otherwise cancelPlayAll also
            // serves as its normal end.
            if (live.playAllRunning && wall->getIdleWidget() != nullptr)
                live.playAllTimer.start(live.pacing.startSpacingMs);
            else
                cancelPlayAll();
            return;
        }
        if (!live.playAllRunning)
            break;
    }
    // Nothing started in this batch, so the next one follows after idleBatchMs instead of the
    // spacing between starts.
    if (live.playAllRunning && wall->getIdleWidget() != nullptr)
        live.playAllTimer.start(live.pacing.idleBatchMs);
    else
        cancelPlayAll();
}

// Used for both the abort and the normal end, and harmless when no run is on. Tiles still waiting
// in the reset queue stay open.
void OnvifClient::cancelPlayAll()
{
    if (!live_)
        return;
    live_->playAllTimer.stop();
    live_->playAllRunning = false;
    live_->playAllResetPhase = false;
    live_->playAllCursor = QPersistentModelIndex();
    live_->playAllRow = 0;
    live_->playAllChild = 0;
    live_->playAllResetQueue.clear();
    ui->btnPlayAll->setEnabled(true);
    ui->btnPlayAll->setToolTip(tr("Refresh the live tiles and reopen available cameras in order."));
    refreshRecordingControls();
}

// Everything that could open a stream is stopped before closeAll, or a pending timer or retry
// could fill a tile again. The stream choices are saved while the tiles still play.
void OnvifClient::slotStopAll()
{
    cancelPlayAll();
    cancelManualLanOpen();
    workspacePanel_->stopStartupViewRetries();
    workspacePanel_->invalidateViewRetries();
    live_->pacingTimer.stop();
    live_->channelQueue.clear();
    workspacePanel_->clearWorkspaceJobs();
    rememberLiveStreamChoices();
    ui->widgetManager->closeAll();
    updateOperationalStatus();
}
