// Paced opens of many streams: "Open all channels" fills the channel queue, Play
// all closes the tiles in use and reopens every available camera in device-list
// order, Stop all ends both and closes every tile.
#include "ui/live/live_opener.h"

#include "app/device_model.h"
#include "app/live_workspace.h"
#include "app/p2p_live_channels.h"
#include "app/text_field.h"
#include "ui/live/live_device_kind.h"
#include "ui/live/remote_stream_choice.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_open_queue.h"
#include "ui/live/live_recording_controls.h"
#include "ui/wall/wall_layout_controls.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSet>

namespace {

// Opens streams one step at a time: each step finds an idle tile, gives it the next candidate and
// sets a delay for the following step. The channel queue holds persistent model indexes and is
// paced through queue_.schedule(), while Play all walks the model with a device and child cursor
// on playAllTimer_. Devices and tiles can change between steps, so every step looks them up and
// checks them again. Both entry points return while queue_.busy(), which keeps a second request
// from starting on top of a running one.
int wallIndex(const WidgetManager* wall, const VideoWidget* tile)
{
    for (int i = 0; i < wall->getWidgetNums(); ++i)
        if (wall->getWidget(i) == tile)
            return i;
    // -1 stands for a tile that holds no position on the wall now; callers hand it on to
    // noteStep() unchanged.
    return -1;
}

} // namespace

void LiveOpener::showAllDeviceChannels(const QPersistentModelIndex& deviceIndex)
{
    DeviceModel* model = deviceModel();
    if (model == nullptr || queue_.busy() || !deviceIndex.isValid())
        return;
    // Channel rows are children of column 0, so an index from another column has to be moved there
    // first.
    const QModelIndex row = QModelIndex(deviceIndex).siblingAtColumn(0);
    ONVIF_DEVICE_EX* device = model->getOrgData(row);
    PromptRequest info;
    info.title = tr("Live channels");
    if (device == nullptr || device->state != 1 || device->info_thread != 0) {
        info.text = tr("The device is offline or still loading.");
        Prompt::message(c_.window, info);
        return;
    }
    const bool remote = isRemoteLiveDevice(device);
    WidgetManager* wall = c_.wall;
    const int children = model->rowCount(row);
    int shown = 0;
    QList<QPersistentModelIndex> queued;
    QList<LiveWorkspace::Channel> queuedChannels;
    for (int i = 0; i < children; ++i) {
        const QModelIndex child = model->index(i, 0, row);
        const QString source = model->videoSourceToken(child);
        if (source.isEmpty())
            continue;
        // Channels already on a tile are counted, not queued, so repeating the command opens only
        // the ones still lacking.
        if (findLiveChannelTile(device, source) != nullptr) {
            ++shown;
            continue;
        }
        const QString address = remote
            ? chooseRemoteStream(p2pLiveChannels(device), source, wall->getWidgetNums()).uri
            : selectOnvifLiveStream(DeviceFacts(device), source, preferredLiveStreamKind()).uri;
        if (address.isEmpty())
            continue;
        // A persistent index follows its row while it waits and turns invalid when the row is
        // removed, which playNextQueuedChannel() tests.
        queued.append(QPersistentModelIndex(child));
        queuedChannels.append(LiveWorkspace::channelFor(device, source));
    }
    if (queued.isEmpty()) {
        // The test for at least one child keeps a device without channel rows from matching as 0
        // == 0. With 4 channels, 4 shown gives the first text, while 3 shown and one without an
        // address gives the second.
        info.text = children >= 1 && shown == children ? tr("All channels are already open.")
                                                       : tr("No additional channels are currently available.");
        Prompt::message(c_.window, info);
        return;
    }
    int extra = 0;
    const QList<VideoWidget*> parked = wall->parkedWidgets();
    // Parked tiles that still hold a source need room besides the queued channels. With 6 channels
    // queued, 2 idle tiles and 3 such parked tiles, one of them showing a queued channel, extra
    // becomes 2 and 8 tiles are requested.
    if (!remote && !parked.isEmpty()) {
        int idle = 0;
        for (int i = 0; i < wall->getWidgetNums(); ++i)
            idle += (wall->getWidget(i) != nullptr && wall->getWidget(i)->source().address.isEmpty()) ? 1 : 0;
        if (queued.size() > idle) {
            // A parked tile that holds one of the queued channels comes back with the
            // layout; each queued channel accounts for at most one parked tile.
            QSet<QString> pending;
            for (const LiveWorkspace::Channel& channel : queuedChannels)
                pending.insert(channel.key());
            for (VideoWidget* tile : parked) {
                if (tile == nullptr || tile->source().address.isEmpty())
                    continue;
                const QString key = tile->workspaceChannel().key();
                if (!key.isEmpty() && pending.remove(key))
                    continue;
                ++extra;
            }
        }
    }
    // The index and the busy state were tested before this call and are tested again after it; if
    // either changed meanwhile, nothing is queued.
    if (!ensureFreeLiveTiles(int(queued.size()) + extra, remote) || !deviceIndex.isValid() || queue_.busy())
        return;
    if (!remote)
        queue_.preemptStartupView();
    QQueue<QPersistentModelIndex>& rows = queue_.channelRows();
    // A new request replaces whatever rows were left over instead of adding to them.
    rows.clear();
    for (const QPersistentModelIndex& index : queued)
        rows.enqueue(index);
    startLivePlaybackQueue();
}

void LiveOpener::startLivePlaybackQueue()
{
    if (queue_.channelRows().isEmpty())
        return;
    c_.layouts->stopTour();
    queue_.schedule(queue_.pacing().queueStartMs);
}

// Opens at most one channel per call. Rows that are invalid, offline, already shown or fail to
// open are dropped without a pause, and the first success ends the call, with another step
// scheduled after startSpacingMs if rows remain.
void LiveOpener::playNextQueuedChannel()
{
    DeviceModel* model = deviceModel();
    VideoWidget* idle = c_.wall->getIdleWidget();
    QQueue<QPersistentModelIndex>& rows = queue_.channelRows();
    // Without a free tile the remaining rows are discarded, not kept until a tile becomes idle.
    if (idle == nullptr || model == nullptr) {
        rows.clear();
        return;
    }
    while (!rows.isEmpty()) {
        const QPersistentModelIndex index = rows.dequeue();
        if (!index.isValid())
            continue;
        ONVIF_DEVICE_EX* device = model->getOrgData(index);
        if (device == nullptr || device->state != 1)
            continue;
        const QString source = model->videoSourceToken(index);
        // An empty token on a device that has channel rows means the row is only their parent. A
        // device without channel rows passes and is opened with an empty source.
        if (source.isEmpty() && model->rowCount(QModelIndex(index).siblingAtColumn(0)) >= 1)
            continue;
        // The channel may have been opened another way since it was queued, so the duplicate check
        // is repeated here.
        if (!source.isEmpty() && findLiveChannelTile(device, source) != nullptr)
            continue;
        if (playDeviceOnWidget(idle, device, source)) {
            queue_.noteStep(LivePacingStep::QueueOpen, wallIndex(c_.wall, idle), idle->source().address);
            if (!rows.isEmpty())
                queue_.schedule(queue_.pacing().startSpacingMs);
            return;
        }
    }
}

// Only prepares the run: it lists the tiles to close, resets the cursor and starts the timer. The
// closing and opening happen in playAllNextBatch().
void LiveOpener::playAll()
{
    DeviceModel* model = deviceModel();
    if (model == nullptr || queue_.busy())
        return;
    queue_.preemptStartupView();
    queue_.voidViewRetries();
    c_.layouts->stopTour();
    WidgetManager* wall = c_.wall;
    // Called while the tiles still have their sources, before the reset phase closes them.
    rememberLiveStreamChoices();
    playAllResetQueue_.clear();
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile != nullptr && !tile->source().address.isEmpty())
            playAllResetQueue_.enqueue({QPointer<VideoWidget>(tile), tile->generation()});
    }
    // Waiting recording starts belong to streams about to close. enqueueLocalRecordings() adds no
    // new ones while the play-all flag is set.
    c_.recordings->clearRecordingStartQueue();
    playAllCursor_ = QPersistentModelIndex();
    playAllRow_ = 0;
    playAllChild_ = 0;
    queue_.setPlayAllRunning(true);
    playAllResetPhase_ = true;
    c_.playAllButton->setEnabled(false);
    c_.playAllButton->setToolTip(tr("Refreshing live tiles. Use Stop all to cancel."));
    // Has to follow setPlayAllRunning(true), because the refresh reads that flag to disable Record
    // all.
    c_.recordings->refreshRecordingControls();
    playAllTimer_.start(0);
}

// Runs one timer step. In the reset phase it closes one tile and returns; when none is left, the
// same call goes on to opening. There it tries candidates until one opens, a batch limit is
// reached or the devices run out, then restarts the timer or ends the run through cancelPlayAll().
void LiveOpener::playAllNextBatch()
{
    DeviceModel* model = deviceModel();
    if (model == nullptr) {
        cancelPlayAll();
        return;
    }
    WidgetManager* wall = c_.wall;
    if (playAllResetPhase_) {
        while (!playAllResetQueue_.isEmpty()) {
            const PlayAllResetJob job = playAllResetQueue_.dequeue();
            // A tile that was deleted, emptied or moved to another generation since playAll()
            // listed it is passed over, so a stream opened in the meantime stays.
            if (job.tile.isNull() || job.tile->source().address.isEmpty() || job.tile->generation() != job.generation)
                continue;
            queue_.noteStep(LivePacingStep::PlayAllClose, wallIndex(wall, job.tile), job.tile->source().address);
            job.tile->slotCloseVideo();
            if (queue_.playAllRunning())
                playAllTimer_.start(queue_.pacing().resetCloseMs);
            return;
        }
        playAllResetPhase_ = false;
    } else if (wall->getIdleWidget() == nullptr) {
        cancelPlayAll();
        return;
    }

    const LiveOpenPacing& pacing = queue_.pacing();
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Two limits bound the batch, a count and a time. The clock is read only between candidates,
    // so a single slow one can still run past the budget.
    for (int tried = 0; tried < pacing.batchCandidates && stopwatch.elapsed() < pacing.batchBudgetMs; ++tried) {
        // The cursor is invalid at the start and when its device row was removed during a wait. If
        // that device was in row 3, the walk goes on with the device now in row 3; past the last
        // row the run ends.
        if (!playAllCursor_.isValid()) {
            playAllCursor_ = QPersistentModelIndex(model->index(playAllRow_, 0));
            playAllChild_ = 0;
            if (!playAllCursor_.isValid()) {
                cancelPlayAll();
                return;
            }
        }
        const QModelIndex deviceRow = playAllCursor_;
        const int children = model->rowCount(deviceRow);
        QModelIndex candidate;
        // A device without channel rows is its own candidate; otherwise the children are taken one
        // by one.
        if (children == 0 && playAllChild_ == 0) {
            candidate = deviceRow;
        } else if (playAllChild_ < children) {
            candidate = model->index(playAllChild_, 0, deviceRow);
            ++playAllChild_;
        }
        // The cursor moves on before the candidate is opened. For a device in row 2 with 3
        // channels, playAllChild_ goes 1, 2, 3, and at 3 the cursor passes to row 3. After the
        // last device the running flag is cleared here, yet the candidate already taken is still
        // tried below.
        if (playAllChild_ >= children) {
            playAllRow_ = deviceRow.row() + 1;
            playAllCursor_ = QPersistentModelIndex(model->index(playAllRow_, 0));
            playAllChild_ = 0;
            queue_.setPlayAllRunning(playAllCursor_.isValid());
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
            queue_.noteStep(LivePacingStep::PlayAllOpen, wallIndex(wall, idle), idle->source().address);
            if (queue_.playAllRunning() && wall->getIdleWidget() != nullptr)
                playAllTimer_.start(pacing.startSpacingMs);
            else
                cancelPlayAll();
            return;
        }
        if (!queue_.playAllRunning())
            break;
    }
    // Reached when this batch opened nothing; the walk continues from the saved cursor after
    // idleBatchMs.
    if (queue_.playAllRunning() && wall->getIdleWidget() != nullptr)
        playAllTimer_.start(pacing.idleBatchMs);
    else
        cancelPlayAll();
}

// The common end of a run, whether it finished, ran out of tiles or was stopped. The flag is
// cleared before the recording controls are refreshed, so that Record all can be enabled again.
void LiveOpener::cancelPlayAll()
{
    playAllTimer_.stop();
    queue_.setPlayAllRunning(false);
    playAllResetPhase_ = false;
    playAllCursor_ = QPersistentModelIndex();
    playAllRow_ = 0;
    playAllChild_ = 0;
    playAllResetQueue_.clear();
    c_.playAllButton->setEnabled(true);
    c_.playAllButton->setToolTip(tr("Refresh the live tiles and reopen available cameras in order."));
    c_.recordings->refreshRecordingControls();
}

// Pending opens are cancelled before closeAll(); a step still waiting could otherwise fill a tile
// that was just closed. The stream choices are noted while the tiles still have their sources.
void LiveOpener::stopAll()
{
    cancelPlayAll();
    cancelManualLanOpen();
    queue_.preemptStartupView();
    queue_.voidViewRetries();
    queue_.stop();
    queue_.channelRows().clear();
    queue_.workspaceJobs().clear();
    rememberLiveStreamChoices();
    c_.wall->closeAll();
    c_.updateOperationalStatus();
}
