// Saved views and camera groups on the wall: saving the wall as a view, duplicating
// one, opening a view or a group through the paced workspace job queue, the retry
// list of view channels that could not open with its notice bar, and the startup
// view opened by itself once its cameras are up.
#include "ui/live/live_workspace_panel.h"

#include "app/device_model.h"
#include "app/lan_playback_block.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/wall/widget_manager.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>

namespace {

// With question set, the box offers Yes and Cancel with Cancel as the default, so a caller must
// compare the result with Yes before it goes on. Plain notices can ignore the result.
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
    // The limit is exclusive: a view of 32 tiles keeps the saved kinds, while in one of 33 a tile
    // saved as Main is both checked and opened as Sub. The saved view is not altered.
    return view.tiles.size() > 32 ? StreamKind::Sub : tile.kind;
}

} // namespace

DeviceModel* LiveWorkspacePanel::deviceModel() const
{
    // The hook must be set, since calling an empty std::function throws. Its result may be null,
    // and callers check for that.
    return hooks_.deviceModel();
}

// Jobs store the channel and not the device pointer, so the device is looked up here each time it
// is needed. Null when there is no model.
ONVIF_DEVICE_EX* LiveWorkspacePanel::deviceForChannel(const LiveWorkspace::Channel& channel) const
{
    DeviceModel* model = deviceModel();
    if (model == nullptr)
        return nullptr;
    return model->getOrgData(model->indexForChannel(channel, false));
}

// An empty result means nothing blocks playback, and callers use isEmpty() as the test for
// "ready". The answer depends on the stream kind, so pass the kind that will really be opened.
QString LiveWorkspacePanel::viewChannelProblem(const LiveWorkspace::Channel& channel, StreamKind kind) const
{
    const LiveDiagnostics::PlaybackBlock block = lanPlaybackBlock(deviceForChannel(channel), channel.source, kind);
    if (block == LiveDiagnostics::BlockNone)
        return QString();
    return LiveDiagnostics::playbackHelp(block).title;
}

QString LiveWorkspacePanel::viewChannelProblemLine(int zone, const LiveWorkspace::Channel& channel,
    const QString& problem) const
{
    DeviceModel* model = deviceModel();
    QString name = model != nullptr ? model->channelName(channel) : QString();
    if (name.isEmpty())
        name = tr("Saved channel");
    // Zones count from 0 but are shown from 1, so zone 0 reads "Tile 1". Name and problem go in
    // through one arg() call, so a camera name containing "%3" is not taken for a placeholder.
    return tr("Tile %1 \u2014 %2: %3").arg(zone + 1).arg(name, problem);
}

// Counts tiles, not distinct cameras: a channel saved in two tiles counts twice. Tiles without a
// valid channel are left out.
int LiveWorkspacePanel::availableViewChannels(const LiveWorkspace::View& view) const
{
    int available = 0;
    for (const LiveWorkspace::ViewTile& tile : view.tiles) {
        if (tile.channel.isValid() && viewChannelProblem(tile.channel, viewTileKind(view, tile)).isEmpty())
            ++available;
    }
    return available;
}

// A tile matches by its saved channel key or, when the device is known, by actually showing that
// device's source. An empty key would match a tile whose own key is empty, so openLiveGroup
// rejects empty keys first.
bool LiveWorkspacePanel::isWorkspaceChannelOpen(const ONVIF_DEVICE_EX* device,
    const LiveWorkspace::Channel& channel) const
{
    WidgetManager* wall = wall_;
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

bool LiveWorkspacePanel::workspaceBusy() const
{
    return queue_.busy();
}

// An empty name means a new view, whose name is asked for last; a given name overwrites that view.
// Cancelling any prompt leaves the stored views as they were.
void LiveWorkspacePanel::saveLiveView(const QString& name)
{
    WidgetManager* wall = wall_;
    LiveWorkspace::View view;
    QList<LayoutZone> zones;
    wall->getLayout(view.rows, view.cols, zones);
    int usable = 0;
    int excluded = 0;
    for (int i = 0; i < zones.size(); ++i) {
        LiveWorkspace::ViewTile viewTile;
        viewTile.zone = zones.at(i);
        if (VideoWidget* tile = wall->getWidget(i)) {
            viewTile.channel = tile->workspaceChannel();
            viewTile.kind = tile->source().shown.kind;
            // A tile that has an address but no valid workspace channel is playing something a
            // view cannot store. It is only counted, for the question below, and its zone is saved
            // without a channel.
            if (viewTile.channel.isValid())
                ++usable;
            else if (!tile->source().address.isEmpty())
                ++excluded;
        }
        // Tiles without a channel are appended too, because openLiveView uses a tile's position in
        // this list as its index on the wall.
        view.tiles.append(viewTile);
    }
    if (usable == 0 || !view.isValid()) {
        ask(form_.window, QMessageBox::Information, tr("Save view"),
            tr("Open at least one LAN camera or channel from the camera list first."));
        return;
    }
    // A new view with nothing left out is saved without this question.
    if (!name.isEmpty() || excluded >= 1) {
        const QString text = excluded >= 1
            ? tr("%n active stream(s) cannot be included in this LAN view. Save without them?", nullptr, excluded)
            : tr("Replace the saved layout with the current live grid?");
        if (ask(form_.window, QMessageBox::Question, tr("Save view"), text, true) != QMessageBox::Yes)
            return;
    }
    QString target = name;
    if (target.isEmpty()) {
        target = availableWorkspaceName(views_, tr("Save view"), QString());
        if (target.isEmpty())
            return;
    }
    QVariantMap entry = view.toMap();
    // The startup mark lives in the stored map, and the view built from the wall does not have it.
    // Without this, overwriting the startup view would lose its mark.
    if (!name.isEmpty() && LiveWorkspace::startupViewName(views_) == name)
        entry.insert(QStringLiteral("startup"), true);
    // The change is made on a copy, and the list is rebuilt only if saveWorkspaceItems reports
    // success.
    QVariantMap views = views_;
    views.insert(target, entry);
    if (saveWorkspaceItems(false, views))
        refreshWorkspaceList(target);
}

// The copy goes through View instead of taking the raw map, so it holds just what View reads and
// writes back.
void LiveWorkspacePanel::duplicateLiveView(const QString& name)
{
    const LiveWorkspace::View view = LiveWorkspace::View::fromMap(views_.value(name).toMap());
    if (!view.isValid()) {
        ask(form_.window, QMessageBox::Information, tr("Save view as"), tr("The saved layout is invalid."));
        return;
    }
    const QString newName = availableWorkspaceName(views_, tr("Save view as"), tr("%1 copy").arg(name));
    if (newName.isEmpty())
        return;
    QVariantMap views = views_;
    views.insert(newName, view.toMap());
    if (saveWorkspaceItems(false, views))
        refreshWorkspaceList(newName);
}

// An automatic open gives way silently when jobs, a tour or active video are present, or when no
// channel is available. An open by the user explains the last case with a line for each saved
// channel.
void LiveWorkspacePanel::openLiveView(const LiveWorkspace::View& view, bool automatic)
{
    WidgetManager* wall = wall_;
    if (automatic && (workspaceBusy() || layouts_.tourRunning() || wall->hasActiveVideo()))
        return;
    if (!view.isValid()) {
        ask(form_.window, QMessageBox::Warning, tr("Open view"), tr("The saved layout is invalid."));
        return;
    }
    if (wall->hasRemoteVideo()) {
        ask(form_.window, QMessageBox::Information, tr("Open view"),
            tr("Close the active P2P streams before replacing the live layout. They have not been changed."));
        return;
    }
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
        Prompt::message(form_.window, request);
        return;
    }
    // Every refusal has returned by now, so a rejected open leaves the tour, the play-all run and
    // the layout untouched.
    layouts_.stopTour();
    queue_.cancelPlayAll();
    QList<LayoutZone> zones;
    for (const LiveWorkspace::ViewTile& tile : view.tiles)
        zones.append(tile.zone);
    wall->setLayout(view.rows, view.cols, zones, true);
    layouts_.syncLayoutButtonState();
    QQueue<WorkspaceJob>& jobs = queue_.workspaceJobs();
    for (int j = 0; j < view.tiles.size(); ++j) {
        const LiveWorkspace::ViewTile& tile = view.tiles.at(j);
        if (!tile.channel.isValid())
            continue;
        // Jobs are built after setLayout so that the tile pointer belongs to the new layout.
        // Channels that are blocked now are queued as well; playNextWorkspaceChannel moves them to
        // the retry list.
        jobs.enqueue(
            {tile.channel, j, viewTileKind(view, tile), QPointer<VideoWidget>(wall->getWidget(j)), retryGeneration_});
    }
    if (!jobs.isEmpty())
        queue_.schedule(0);
}

// The whole group is filtered before anything is queued, so the free-tile request covers just the
// channels that can be added. With 6 entries, one a duplicate and one already open, room is asked
// for 4.
void LiveWorkspacePanel::openLiveGroup(const QList<QVariant>& channels)
{
    QList<WorkspaceJob> jobs;
    QSet<QString> taken;
    for (const QVariant& entry : channels) {
        const LiveWorkspace::Channel channel = LiveWorkspace::Channel::fromMap(entry.toMap());
        const ONVIF_DEVICE_EX* device = deviceForChannel(channel);
        if (device == nullptr || device->state != 1 || device->info_thread != 0)
            continue;
        const QString key = channel.key();
        if (key.isEmpty() || taken.contains(key) || isWorkspaceChannelOpen(device, channel))
            continue;
        if (selectOnvifLiveStream(device, channel.source, StreamKind::Main).uri.isEmpty())
            continue;
        taken.insert(key);
        // Zone -1 marks a group job. For such a job playNextWorkspaceChannel picks an idle tile
        // and asks the queue for the stream kind, so the kind, tile and generation given here are
        // not read.
        jobs.append({channel, -1, StreamKind::Main, QPointer<VideoWidget>(), 0});
    }
    if (jobs.isEmpty()) {
        ask(form_.window, QMessageBox::Information, tr("Open group"),
            tr("No additional channels in this group are available."));
        return;
    }
    // The busy test comes after ensureFreeTiles, so it reflects the queue's state once that call
    // has returned.
    if (!queue_.ensureFreeTiles(int(jobs.size()), true) || workspaceBusy())
        return;
    layouts_.stopTour();
    QQueue<WorkspaceJob>& queued = queue_.workspaceJobs();
    queued.clear();
    for (const WorkspaceJob& job : jobs)
        queued.enqueue(job);
    queue_.schedule(0);
}

// Opens at most one channel per call, then schedules the next after the start spacing. Jobs that
// are skipped or fail cost no wait: if the first two of four are dropped, the third opens at once
// and the fourth follows after the spacing.
void LiveWorkspacePanel::playNextWorkspaceChannel()
{
    WidgetManager* wall = wall_;
    DeviceModel* model = deviceModel();
    QQueue<WorkspaceJob>& jobs = queue_.workspaceJobs();
    while (!jobs.isEmpty()) {
        WorkspaceJob job = jobs.dequeue();
        const bool viewJob = job.zone >= 0;
        VideoWidget* tile = viewJob ? wall->getWidget(job.zone) : wall->getIdleWidget();
        // An occupied tile is never overwritten; the job is dropped instead, as is a group job
        // when no idle tile is left.
        if (tile == nullptr || !tile->source().address.isEmpty())
            continue;
        // A view job counts only while the same tile object still stands at its zone and no
        // invalidateViewRetries call came after it was queued.
        if (viewJob && (job.tile.isNull() || job.tile.data() != tile || job.generation != retryGeneration_))
            continue;
        ONVIF_DEVICE_EX* device = deviceForChannel(job.channel);
        // Checked again here because the channel may have been opened since the group was queued.
        if (!viewJob && isWorkspaceChannelOpen(device, job.channel))
            continue;
        tile->setRenderMode(hooks_.renderMode());
        const StreamKind kind = viewJob ? job.kind : queue_.preferredKind();
        const LiveDiagnostics::PlaybackBlock block = lanPlaybackBlock(device, job.channel.source, kind);
        if (block == LiveDiagnostics::BlockNone && tile->setOnvifLiveChannel(device, job.channel.source, kind)) {
            // A group job has no zone, so the tile count is noted in its place: on a wall of 9
            // tiles it notes 9, while a view job for zone 3 notes 3.
            queue_.noteStep(LivePacingStep::QueueOpen, job.zone >= 0 ? job.zone : wall->getWidgetNums(),
                tile->source().address);
            if (!jobs.isEmpty())
                queue_.schedule(queue_.pacing().startSpacingMs);
            return;
        }
        // A group channel that fails is dropped; only view channels get the help text and a place
        // in the retry list.
        if (!viewJob)
            continue;
        const QPersistentModelIndex index(model != nullptr ? model->indexForChannel(job.channel, false) : QModelIndex());
        // BlockNone at this point means nothing blocked the channel but the tile could not start
        // it, so the help for a missing stream is shown.
        LiveOpenQueue::showPlaybackHelp(
            tile, index, block != LiveDiagnostics::BlockNone ? block : LiveDiagnostics::BlockNoStream);
        retryJobs_.append(job);
        refreshMissingViewChannels();
    }
}

// Drops retries that no longer apply, then brings the notice bar into line with the rest. The
// pruning happens even when there is no bar.
void LiveWorkspacePanel::refreshMissingViewChannels()
{
    WidgetManager* wall = wall_;
    int ready = 0;
    for (auto it = retryJobs_.begin(); it != retryJobs_.end();) {
        VideoWidget* tile = wall->getWidget(it->zone);
        // A retry is kept only while its own tile is still in place and empty and its generation
        // is current. Opening something else in that tile therefore removes it from the notice.
        const bool keep = tile != nullptr && it->tile.data() == tile && tile->source().address.isEmpty() &&
            it->generation == retryGeneration_;
        if (!keep) {
            it = retryJobs_.erase(it);
            continue;
        }
        if (viewChannelProblem(it->channel, it->kind).isEmpty())
            ++ready;
        ++it;
    }
    if (noticeBar_.isNull())
        return;
    if (retryJobs_.isEmpty()) {
        noticeBar_->hide();
        noticeTimer_.stop();
        return;
    }
    QString text = tr("Saved view \u00B7 %n channel(s) not opened", nullptr, int(retryJobs_.size()));
    if (ready >= 1)
        text += tr(" \u00B7 %n ready to retry", nullptr, ready);
    noticeLabel_->setText(text);
    // Retry needs at least one ready channel, and the same idle conditions that
    // retryMissingViewChannels checks.
    noticeRetry_->setEnabled(ready >= 1 && !workspaceBusy() && !layouts_.tourRunning());
    noticeBar_->show();
    // Starting a running timer would restart its interval, so frequent calls here could keep
    // putting off the next tick.
    if (!noticeTimer_.isActive())
        noticeTimer_.start(queue_.pacing().noticeRefreshMs);
}

void LiveWorkspacePanel::showMissingViewChannels()
{
    QStringList lines;
    for (const WorkspaceJob& job : retryJobs_) {
        // The problem is worked out again now, so a channel that has recovered since it failed is
        // listed as ready.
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
    Prompt::message(form_.window, request);
}

// Moves the ready channels back to the queue and leaves the others: with 5 missing and 2 ready, 2
// are queued and 3 stay in the notice. The first refresh removes stale entries so they are not
// queued; the last updates the bar. A channel that fails again returns to the list through
// playNextWorkspaceChannel.
void LiveWorkspacePanel::retryMissingViewChannels()
{
    if (workspaceBusy() || layouts_.tourRunning())
        return;
    refreshMissingViewChannels();
    QQueue<WorkspaceJob>& jobs = queue_.workspaceJobs();
    for (auto it = retryJobs_.begin(); it != retryJobs_.end();) {
        if (viewChannelProblem(it->channel, it->kind).isEmpty()) {
            jobs.enqueue(*it);
            it = retryJobs_.erase(it);
        } else {
            ++it;
        }
    }
    if (!jobs.isEmpty())
        queue_.schedule(0);
    refreshMissingViewChannels();
}

void LiveWorkspacePanel::invalidateViewRetries()
{
    // Raising the number also cancels view jobs still in the queue: one queued under 1 is skipped
    // once the number is 2. Group jobs ignore it.
    ++retryGeneration_;
    retryJobs_.clear();
    noticeTimer_.stop();
    if (!noticeBar_.isNull())
        noticeBar_->hide();
}

// Does nothing during a tour or without a startup view. Each call that gets through restarts the
// clock, and so the full waiting limit.
void LiveWorkspacePanel::startStartupViewRetries()
{
    if (layouts_.tourRunning() || LiveWorkspace::startupViewName(views_).isEmpty())
        return;
    startupClock_.start();
    startupTimer_.start(queue_.pacing().startupRetryMs);
}

void LiveWorkspacePanel::stopStartupViewRetries()
{
    startupTimer_.stop();
}

void LiveWorkspacePanel::stopTimers()
{
    startupTimer_.stop();
    noticeTimer_.stop();
}

bool LiveWorkspacePanel::startupViewRetrying() const
{
    // The timer itself is the state, so stopping it anywhere also ends the "retrying" answer.
    return startupTimer_.isActive();
}

void LiveWorkspacePanel::tryOpenStartupView()
{
    // Anything already using the wall ends the attempts altogether rather than delaying them.
    if (workspaceBusy() || layouts_.tourRunning() || wall_->hasActiveVideo()) {
        stopStartupViewRetries();
        return;
    }
    const LiveWorkspace::View view =
        LiveWorkspace::View::fromMap(views_.value(LiveWorkspace::startupViewName(views_)).toMap());
    if (!view.isValid()) {
        stopStartupViewRetries();
        return;
    }
    int total = 0;
    for (const LiveWorkspace::ViewTile& tile : view.tiles)
        total += tile.channel.isValid() ? 1 : 0;
    const int available = availableViewChannels(view);
    // Returning with the timer still running leaves room for another try. With 3 of 4 channels
    // available it waits until the limit, then opens the view with those 3; with all 4 it opens at
    // once. The clock must have been started by startStartupViewRetries.
    if (total >= 1 && available < total && startupClock_.elapsed() < queue_.pacing().startupLimitMs)
        return;
    // Retries end here even if nothing can be opened, as when the limit has passed with no channel
    // available or the view holds no channels.
    stopStartupViewRetries();
    if (total >= 1 && available >= 1)
        openLiveView(view, true);
}
