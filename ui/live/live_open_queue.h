// The live-open queue: the paced opens of many streams that the opener (channel
// rows, Play all) and the workspace panel (view and group channels) share. One
// pacing and one timer serve both: when it fires, the panel's view and group
// channels go first, then the opener's channel rows. Also room on the wall for
// the opens, the help on a tile whose open could not play, and the notices that
// one side's opens give the other (an operator open ends the startup view's wait,
// Play all and Stop all void the view's retries, opening a view ends Play all).
//
// Made once by the window and handed to the opener and the panel. User interface
// thread only.
#pragma once

#include "app/live_diagnostics.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "ui/live/live_open_pacing.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QQueue>
#include <QTimer>

#include <cstdint>

class QWidget;
class VideoWidget;
class WallLayoutControls;
class WidgetManager;

class LiveOpenQueue : public QObject {
    Q_OBJECT

public:
    // A pending open of one view or group channel.
    struct WorkspaceJob {
        LiveWorkspace::Channel channel;
        int zone = -1; // view tile's zone; -1 for a group channel (any idle tile)
        StreamKind kind = StreamKind::Main;
        QPointer<VideoWidget> tile; // the zone's tile when the view opened; none for a group
        uint64_t generation = 0;    // retry generation at the time; 0 for a group
    };

    // window: parent of the prompts; wall and layouts outlive the queue.
    LiveOpenQueue(QWidget* window, WidgetManager* wall, WallLayoutControls* layouts, QObject* parent);
    ~LiveOpenQueue() override;

    // ---- Pacing ----
    const LiveOpenPacing& pacing() const { return pacing_; }
    // The next open is due in ms (a running wait starts again).
    void schedule(int ms);
    // Stops the wait; the queued opens stay.
    void stop();
    // Stamps a step before the wait for the next one starts (LiveOpenPacing::recordSteps).
    void noteStep(LivePacingStep::Kind kind, int tile, const QString& address);
    QList<LivePacingStep> steps() const { return steps_; }

    // ---- What waits ----
    // Channel (or device) rows of the opener, opened one after the other.
    QQueue<QPersistentModelIndex>& channelRows() { return channelRows_; }
    int queuedChannelCount() const { return int(channelRows_.size()); }
    // View and group channels of the panel; served first.
    QQueue<WorkspaceJob>& workspaceJobs() { return workspaceJobs_; }
    bool workspaceJobsPending() const { return !workspaceJobs_.isEmpty(); }
    // Play all runs (the opener says so).
    bool playAllRunning() const { return playAllRunning_; }
    void setPlayAllRunning(bool running) { playAllRunning_ = running; }
    // Play all runs, or channel rows or view and group channels wait.
    bool busy() const;

    // ---- The wall ----
    // Sub stream above four tiles, else main.
    StreamKind preferredKind() const;
    // Makes room for count more streams: a larger preset layout when the tiles in
    // use and count do not fit, asked first when ask; false when none fits or the
    // operator declined.
    bool ensureFreeTiles(int count, bool ask);
    // The help of a playback block on the tile.
    static void showPlaybackHelp(VideoWidget* tile, const QPersistentModelIndex& index,
        LiveDiagnostics::PlaybackBlock block);

    // ---- Notices between the two sides ----
    // An operator's open takes the wall: the startup view stops waiting.
    void preemptStartupView() { emit startupViewPreempted(); }
    // Play all or Stop all replaces the wall: the view's retries are void.
    void voidViewRetries() { emit viewRetriesVoided(); }
    // Opening a view ends Play all.
    void cancelPlayAll() { emit playAllCancelRequested(); }

signals:
    // The wait ended: the next view or group channel, or else the next channel row.
    void workspaceJobDue();
    void channelRowDue();
    void startupViewPreempted();
    void viewRetriesVoided();
    void playAllCancelRequested();

private:
    void due();

    QWidget* window_;
    WidgetManager* wall_;
    WallLayoutControls* layouts_;
    LiveOpenPacing pacing_ = LiveOpenPacing::defaults();
    QTimer timer_;
    QElapsedTimer clock_;
    QList<LivePacingStep> steps_;
    QQueue<QPersistentModelIndex> channelRows_;
    QQueue<WorkspaceJob> workspaceJobs_;
    bool playAllRunning_ = false;
};
