// Saved views and camera groups on the wall: saving the wall as a view, duplicating
// one, opening a view or a group through the paced workspace job queue, the retry
// list of view channels that could not open with its notice bar, and the startup
// view opened by itself once its cameras are up.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "app/lan_playback_block.h"
#include "ui/live/live_opener.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QSet>

namespace {

// With question set, the box offers Yes and Cancel and preselects Cancel, so a stray Enter does
// not confirm. Callers compare with Yes and treat other answers as a refusal.
QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    bool question = false)
{
    PromptRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    if (question) {
        request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
        request.defaultButton = QMessageBox::Cancel;
    }
    return Prompt::message(parent, request);
}

// Views of more than 32 tiles play the sub stream everywhere.
StreamKind viewTileKind(const LiveWorkspace::View& view, const LiveWorkspace::ViewTile& tile)
{
    // The count includes empty tiles: a view of 32 keeps the saved kinds, one of 33 plays Sub
    // throughout.
    return view.tiles.size() > 32 ? StreamKind::Sub : tile.kind;
}

} // namespace

// Only the outer pointer is tested; the model itself may still be null, so callers check the
// result.
DeviceModel* OnvifClient::deviceModel() const
{
    return m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
}

// Looked up anew on each call by the channel's identity, so a saved channel is found again after
// its row has moved. Callers must expect null.
ONVIF_DEVICE_EX* OnvifClient::deviceForChannel(const LiveWorkspace::Channel& channel) const
{
    DeviceModel* model = deviceModel();
    if (model == nullptr)
        return nullptr;
    return model->getOrgData(model->indexForChannel(channel, false));
}

// An empty string means that nothing blocks playback; the callers use it as their test for a
// channel that can open now.
QString OnvifClient::viewChannelProblem(const LiveWorkspace::Channel& channel, StreamKind kind) const
{
    const LiveDiagnostics::PlaybackBlock block = lanPlaybackBlock(deviceForChannel(channel), channel.source, kind);
    if (block == LiveDiagnostics::BlockNone)
        return QString();
    return LiveDiagnostics::playbackHelp(block).title;
}

// Zones count from 0 and the text from 1, so zone 0 reads as tile 1.
QString OnvifClient::viewChannelProblemLine(int zone, const LiveWorkspace::Channel& channel,
    const QString& problem) const
{
    DeviceModel* model = deviceModel();
    QString name = model != nullptr ? model->channelName(channel) : QString();
    if (name.isEmpty())
        name = tr("Saved channel");
    return tr("Tile %1 \u2014 %2: %3").arg(zone + 1).arg(name, problem);
}

// Counts tiles and not distinct channels: one channel saved in two tiles counts twice.
// Availability is judged for the stream kind the view would really play.
int OnvifClient::availableViewChannels(const LiveWorkspace::View& view) const
{
    int available = 0;
    for (const LiveWorkspace::ViewTile& tile : view.tiles) {
        if (tile.channel.isValid() && viewChannelProblem(tile.channel, viewTileKind(view, tile)).isEmpty())
            ++available;
    }
    return available;
}

// A tile matches by its workspace channel key or by showing the same source of the device. With a
// null device the key alone decides.
bool OnvifClient::isWorkspaceChannelOpen(const ONVIF_DEVICE_EX* device, const LiveWorkspace::Channel& channel) const
{
    WidgetManager* wall = ui->widgetManager;
    const QString key = channel.key();
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile == nullptr)
            continue;
        if (tile->workspaceChannel().key() == key)
            return true;
        if (device != nullptr && tile->isShowingOnvifChannel(device, channel.source))
            return true;
    }
    return false;
}

// Covers the three sources of paced opens: Play all, the channel queue and the workspace jobs. The
// methods here ask it before they add work of their own.
bool OnvifClient::workspaceBusy() const
{
    return liveOpener_->playAllRunning() || liveOpener_->queuedChannelCount() > 0 || !live_->workspaceJobs.isEmpty();
}

// An empty name saves a new view and asks what to call it; a given name replaces that view after a
// confirmation.
void OnvifClient::saveLiveView(const QString& name)
{
    WidgetManager* wall = ui->widgetManager;
    LiveWorkspace::View view;
    QList<LayoutZone> zones;
    wall->getLayout(view.rows, view.cols, zones);
    int usable = 0;
    int excluded = 0;
    // Empty tiles are stored too, because openLiveView uses the position in the list as the tile
    // number.
    for (int i = 0; i < zones.size(); ++i) {
        LiveWorkspace::ViewTile viewTile;
        viewTile.zone = zones.at(i);
        if (VideoWidget* tile = wall->getWidget(i)) {
            viewTile.channel = tile->workspaceChannel();
            viewTile.kind = tile->streamKind();
            // A tile that plays something without a valid workspace channel counts as excluded; an
            // idle tile counts as neither.
            if (viewTile.channel.isValid())
                ++usable;
            else if (!tile->streamAddress().isEmpty())
                ++excluded;
        }
        view.tiles.append(viewTile);
    }
    if (usable == 0 || !view.isValid()) {
        ask(this, QMessageBox::Information, tr("Save view"),
            tr("Open at least one LAN camera or channel from the camera list first."));
        return;
    }
    // A new view with nothing excluded is saved without a question. One excluded stream is enough
    // to ask, even for a new name.
    if (!name.isEmpty() || excluded >= 1) {
        const QString text = excluded >= 1
            ? tr("%n active stream(s) cannot be included in this LAN view. Save without them?", nullptr, excluded)
            : tr("Replace the saved layout with the current live grid?");
        if (ask(this, QMessageBox::Question, tr("Save view"), text, true) != QMessageBox::Yes)
            return;
    }
    QString target = name;
    if (target.isEmpty()) {
        target = availableWorkspaceName(live_->views, tr("Save view"), QString());
        if (target.isEmpty())
            return;
    }
    QVariantMap entry = view.toMap();
    // The new entry replaces the old one whole, so the startup mark has to be set again when this
    // was the startup view.
    if (!name.isEmpty() && LiveWorkspace::startupViewName(live_->views) == name)
        entry.insert(QStringLiteral("startup"), true);
    // The change is made on a copy, and the list is refreshed only if saveWorkspaceItems reports
    // success.
    QVariantMap views = live_->views;
    views.insert(target, entry);
    if (saveWorkspaceItems(false, views))
        refreshWorkspaceList(target);
}

// The copy is written from the parsed view and not from the raw map, and unlike in saveLiveView no
// startup mark is added.
void OnvifClient::duplicateLiveView(const QString& name)
{
    const LiveWorkspace::View view = LiveWorkspace::View::fromMap(live_->views.value(name).toMap());
    if (!view.isValid()) {
        ask(this, QMessageBox::Information, tr("Save view as"), tr("The saved layout is invalid."));
        return;
    }
    const QString newName = availableWorkspaceName(live_->views, tr("Save view as"), tr("%1 copy").arg(name));
    if (newName.isEmpty())
        return;
    QVariantMap views = live_->views;
    views.insert(newName, view.toMap());
    if (saveWorkspaceItems(false, views))
        refreshWorkspaceList(newName);
}

// The automatic path, used for the startup view, gives way to playback or work in progress and
// returns without a message when no channel is available. The refusals come before the first
// change, so a refused view leaves the wall as it was.
void OnvifClient::openLiveView(const LiveWorkspace::View& view, bool automatic)
{
    WidgetManager* wall = ui->widgetManager;
    if (automatic && (workspaceBusy() || videoPollRunning() || wall->hasActiveVideo()))
        return;
    if (!view.isValid()) {
        ask(this, QMessageBox::Warning, tr("Open view"), tr("The saved layout is invalid."));
        return;
    }
    if (wall->hasRemoteVideo()) {
        ask(this, QMessageBox::Information, tr("Open view"),
            tr("Close the active P2P streams before replacing the live layout. They have not been changed."));
        return;
    }
    // With none available, each tile that has a valid channel also has a problem to list, so no
    // line lacks its reason.
    if (availableViewChannels(view) == 0) {
        if (automatic)
            return;
        QStringList lines;
        for (int j = 0; j < view.tiles.size(); ++j) {
            const LiveWorkspace::ViewTile& tile = view.tiles.at(j);
            if (tile.channel.isValid())
                lines << viewChannelProblemLine(j, tile.channel, viewChannelProblem(tile.channel, viewTileKind(view, tile)));
        }
        PromptRequest request;
        request.icon = QMessageBox::Information;
        request.title = tr("Open view");
        request.text = tr("No channels in this view are currently available. The live grid was not changed.");
        request.detailedText = lines.join(QLatin1Char('\n'));
        Prompt::message(this, request);
        return;
    }
    // Other sources of opens are stopped before the layout changes, so they do not fill the new
    // tiles.
    stopVideoPoll();
    liveOpener_->cancelPlayAll();
    QList<LayoutZone> zones;
    for (const LiveWorkspace::ViewTile& tile : view.tiles)
        zones.append(tile.zone);
    wall->setLayout(view.rows, view.cols, zones, true);
    syncLayoutButtonState();
    for (int j = 0; j < view.tiles.size(); ++j) {
        const LiveWorkspace::ViewTile& tile = view.tiles.at(j);
        if (!tile.channel.isValid())
            continue;
        // Must follow setLayout, since the job remembers the tile of the new layout. Blocked
        // channels are queued as well: playNextWorkspaceChannel shows the reason on their tile and
        // puts them on the retry list.
        live_->workspaceJobs.enqueue(
            {tile.channel, j, viewTileKind(view, tile), QPointer<VideoWidget>(wall->getWidget(j)), live_->retryGeneration});
    }
    if (!live_->workspaceJobs.isEmpty())
        liveOpener_->pacingTimer().start(0);
}

// Adds channels to the wall without replacing the layout. Entries that are offline, still loading,
// already open or without a stream are left out quietly; a message appears only if none remain.
void OnvifClient::openLiveGroup(const QList<QVariant>& channels)
{
    QList<OnvifClientLive::WorkspaceJob> jobs;
    QSet<QString> taken;
    for (const QVariant& entry : channels) {
        const LiveWorkspace::Channel channel = LiveWorkspace::Channel::fromMap(entry.toMap());
        const ONVIF_DEVICE_EX* device = deviceForChannel(channel);
        if (device == nullptr || device->state != 1 || device->info_thread != 0)
            continue;
        const QString key = channel.key();
        // taken removes repeats within the group itself: entries A, A, B give two jobs. The empty
        // key is ruled out before the wall is searched.
        if (key.isEmpty() || taken.contains(key) || isWorkspaceChannelOpen(device, channel))
            continue;
        if (selectOnvifLiveStream(device, channel.source, StreamKind::Main).uri.isEmpty())
            continue;
        taken.insert(key);
        // Zone -1 marks a group job, which takes whichever tile is idle at its turn.
        // playNextWorkspaceChannel then asks for the preferred stream kind and does not use the
        // kind, tile or generation set here.
        jobs.append({channel, -1, StreamKind::Main, QPointer<VideoWidget>(), 0});
    }
    if (jobs.isEmpty()) {
        ask(this, QMessageBox::Information, tr("Open group"), tr("No additional channels in this group are available."));
        return;
    }
    // The busy test is made after the tiles were freed, so work queued in the meantime is not
    // cleared below.
    if (!liveOpener_->ensureFreeLiveTiles(int(jobs.size()), true) || workspaceBusy())
        return;
    stopVideoPoll();
    live_->workspaceJobs.clear();
    for (const OnvifClientLive::WorkspaceJob& job : jobs)
        live_->workspaceJobs.enqueue(job);
    liveOpener_->pacingTimer().start(0);
}

// While this is true, playNextQueuedChannel passes its turn to playNextWorkspaceChannel.
bool OnvifClient::workspaceJobsPending() const
{
    return live_ && !live_->workspaceJobs.isEmpty();
}

// Empties the queue but leaves the pacing timer alone; slotStopAll stops that itself.
void OnvifClient::clearWorkspaceJobs()
{
    if (live_)
        live_->workspaceJobs.clear();
}

// Starts at most one stream per call and passes over jobs that cannot run. View jobs have a fixed
// tile and may be retried; group jobs take an idle tile and get one chance.
void OnvifClient::playNextWorkspaceChannel()
{
    WidgetManager* wall = ui->widgetManager;
    DeviceModel* model = deviceModel();
    while (!live_->workspaceJobs.isEmpty()) {
        OnvifClientLive::WorkspaceJob job = live_->workspaceJobs.dequeue();
        const bool viewJob = job.zone >= 0;
        VideoWidget* tile = viewJob ? wall->getWidget(job.zone) : wall->getIdleWidget();
        // A view tile that has been given another stream since is not overwritten, and its job is
        // dropped.
        if (tile == nullptr || !tile->streamAddress().isEmpty())
            continue;
        // Voids a view job whose tile was destroyed or replaced by another layout, or that was
        // queued before the last invalidateViewRetries.
        if (viewJob && (job.tile.isNull() || job.tile.data() != tile || job.generation != live_->retryGeneration))
            continue;
        ONVIF_DEVICE_EX* device = deviceForChannel(job.channel);
        // Checked for group jobs only, so a view may show the same channel in two of its tiles.
        if (!viewJob && isWorkspaceChannelOpen(device, job.channel))
            continue;
        tile->setRenderMode(m_sysConfig.videoRenderMode);
        const StreamKind kind = viewJob ? job.kind : liveOpener_->preferredLiveStreamKind();
        const LiveDiagnostics::PlaybackBlock block = lanPlaybackBlock(device, job.channel.source, kind);
        if (block == LiveDiagnostics::BlockNone && tile->setOnvifLiveChannel(device, job.channel.source, kind)) {
            // A group job is noted with the number of tiles, one past the last index: 4 on a wall
            // of four.
            liveOpener_->noteStep(LivePacingStep::QueueOpen, job.zone >= 0 ? job.zone : wall->getWidgetNums(),
                tile->streamAddress());
            if (!live_->workspaceJobs.isEmpty())
                liveOpener_->pacingTimer().start(liveOpener_->pacing().startSpacingMs);
            return;
        }
        // A group channel that fails is dropped, and the next job is tried in the same call.
        if (!viewJob)
            continue;
        // If nothing blocked the channel but the tile still refused it, the help shown is the one
        // for a missing stream.
        const QPersistentModelIndex index(model != nullptr ? model->indexForChannel(job.channel, false) : QModelIndex());
        liveOpener_->showLanPlaybackHelp(tile, index,
            block != LiveDiagnostics::BlockNone ? block : LiveDiagnostics::BlockNoStream);
        // Added before the refresh, so that the notice already counts this channel.
        live_->retryJobs.append(job);
        refreshMissingViewChannels();
    }
}

// Prunes the retry list first and then brings the notice in line with it. The pruning happens even
// without a notice bar, because retryMissingViewChannels relies on it.
void OnvifClient::refreshMissingViewChannels()
{
    WidgetManager* wall = ui->widgetManager;
    int ready = 0;
    for (auto it = live_->retryJobs.begin(); it != live_->retryJobs.end();) {
        VideoWidget* tile = wall->getWidget(it->zone);
        // An entry lasts while its zone still holds the same tile, that tile is empty and the
        // generation is current. Playing something else there drops the entry.
        const bool keep = tile != nullptr && it->tile.data() == tile && tile->streamAddress().isEmpty() &&
            it->generation == live_->retryGeneration;
        if (!keep) {
            // erase() returns the following entry, so the iterator is advanced only for those
            // kept.
            it = live_->retryJobs.erase(it);
            continue;
        }
        if (viewChannelProblem(it->channel, it->kind).isEmpty())
            ++ready;
        ++it;
    }
    if (live_->noticeBar.isNull())
        return;
    if (live_->retryJobs.isEmpty()) {
        live_->noticeBar->hide();
        live_->noticeTimer.stop();
        return;
    }
    QString text = tr("Saved view \u00B7 %n channel(s) not opened", nullptr, int(live_->retryJobs.size()));
    if (ready >= 1)
        text += tr(" \u00B7 %n ready to retry", nullptr, ready);
    live_->noticeLabel->setText(text);
    // Disabled under the same conditions in which retryMissingViewChannels would return without
    // doing anything.
    live_->noticeRetry->setEnabled(ready >= 1 && !workspaceBusy() && !videoPollRunning());
    live_->noticeBar->show();
    // Not restarted while active, or frequent calls would keep pushing the next tick back.
    if (!live_->noticeTimer.isActive())
        live_->noticeTimer.start(liveOpener_->pacing().noticeRefreshMs);
}

// The problems are worked out afresh, so a channel whose camera has come up since is listed as
// ready to retry.
void OnvifClient::showMissingViewChannels()
{
    QStringList lines;
    for (const OnvifClientLive::WorkspaceJob& job : live_->retryJobs) {
        QString problem = viewChannelProblem(job.channel, job.kind);
        if (problem.isEmpty())
            problem = tr("Ready to retry");
        lines << viewChannelProblemLine(job.zone, job.channel, problem);
    }
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.title = tr("Saved view channels");
    request.text = tr("These channels were not opened in the saved view.");
    request.detailedText = lines.join(QLatin1Char('\n'));
    Prompt::message(this, request);
}

// Moves the channels that can open now back to the job queue and leaves the others on the list.
// The first refresh removes outdated entries before they could be queued.
void OnvifClient::retryMissingViewChannels()
{
    if (workspaceBusy() || videoPollRunning())
        return;
    refreshMissingViewChannels();
    for (auto it = live_->retryJobs.begin(); it != live_->retryJobs.end();) {
        if (viewChannelProblem(it->channel, it->kind).isEmpty()) {
            // Copied to the queue before the erase, which invalidates the iterator. The job keeps
            // its tile and generation, so it is checked again when its turn comes.
            live_->workspaceJobs.enqueue(*it);
            it = live_->retryJobs.erase(it);
        } else {
            ++it;
        }
    }
    if (!live_->workspaceJobs.isEmpty())
        liveOpener_->pacingTimer().start(0);
    // Updates the count and, with jobs now pending, disables the retry button.
    refreshMissingViewChannels();
}

// Raising the generation also voids view jobs still waiting in workspaceJobs: after a step from 4
// to 5, playNextWorkspaceChannel skips those that carry 4.
void OnvifClient::invalidateViewRetries()
{
    if (!live_)
        return;
    ++live_->retryGeneration;
    live_->retryJobs.clear();
    live_->noticeTimer.stop();
    if (!live_->noticeBar.isNull())
        live_->noticeBar->hide();
}

// startupClock measures the whole wait against startupLimitMs, while startupTimer sets the
// interval between tries.
void OnvifClient::startStartupViewRetries()
{
    if (videoPollRunning() || LiveWorkspace::startupViewName(live_->views).isEmpty())
        return;
    live_->startupClock.start();
    live_->startupTimer.start(liveOpener_->pacing().startupRetryMs);
}

void OnvifClient::stopStartupViewRetries()
{
    if (live_)
        live_->startupTimer.stop();
}

bool OnvifClient::startupViewRetrying() const
{
    return live_ && live_->startupTimer.isActive();
}

// Gives up for good once something else plays or is queued, so the startup view does not replace
// what the user has begun. Otherwise it waits for the cameras until they are complete or the time
// is up.
void OnvifClient::tryOpenStartupView()
{
    if (workspaceBusy() || videoPollRunning() || ui->widgetManager->hasActiveVideo()) {
        stopStartupViewRetries();
        return;
    }
    const LiveWorkspace::View view =
        LiveWorkspace::View::fromMap(live_->views.value(LiveWorkspace::startupViewName(live_->views)).toMap());
    if (!view.isValid()) {
        stopStartupViewRetries();
        return;
    }
    int total = 0;
    for (const LiveWorkspace::ViewTile& tile : view.tiles)
        total += tile.channel.isValid() ? 1 : 0;
    const int available = availableViewChannels(view);
    // With 3 of 4 channels available it waits until startupLimitMs has passed and then opens the
    // view anyway; the fourth goes to the retry list if it is still blocked.
    if (total >= 1 && available < total && live_->startupClock.elapsed() < liveOpener_->pacing().startupLimitMs)
        return;
    // Stopped before the view opens, so no further try follows. A view without a valid channel, or
    // with none available by the limit, ends here unopened.
    stopStartupViewRetries();
    if (total >= 1 && available >= 1)
        openLiveView(view, true);
}
