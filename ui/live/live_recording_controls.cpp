// Local recording controls: the REC strip, the recording-start queue that starts
// tiles one at a time, the session switches Auto REC and REC on motion, stopping
// everything, and the Local recordings dialog's opener. The storage policy and its
// reclaim pass are in live_recording_storage.cpp, the deletion of recordings in
// live_recording_cleanup.cpp.
#include "ui/live/live_recording_controls.h"

#include "ui/kit/raise_or_create.h"
#include "ui/archive/local_archive_window.h"
#include "ui/live/live_open_queue.h"
#include "ui/live/local_recordings_dialog.h"
#include "ui/live/recording_strip.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

// Starts local recordings one at a time from a list of jobs. enqueueLocalRecordings() collects the
// tiles that can start, and startNextLocalRecording() checks each job again, attempts one start
// and lets queueTimer_ bring the next. Auto REC and REC on motion exclude each other: the handler
// of each unchecks the other box. The buttons exist only after buildStrip(), and until then
// refreshRecordingControls() does nothing. Handlers that change the queue or the switches finish
// with that refresh, which derives the button states anew.
RecordingControlsTiming& recordingControlsTiming()
{
    static RecordingControlsTiming timing;
    return timing;
}

LiveRecordingControls::LiveRecordingControls(QWidget* window, WidgetManager* wall, DeviceModel** deviceModel,
    LiveOpenQueue* queue)
    : QObject(window), window_(window), wall_(wall), deviceModel_(deviceModel), openQueue_(*queue)
{
    // Copied at construction, so a later change to the shared timing reaches only controls created
    // after it.
    timing_ = recordingControlsTiming();
    policy_ = LocalRecordingStorage::policy(QSettings());
    connect(wall, &WidgetManager::motionRecordingRequested, this, &LiveRecordingControls::toggleMotionRecording);
}

LiveRecordingControls::~LiveRecordingControls() = default;

QWidget* LiveRecordingControls::buildStrip(QWidget* parent)
{
    auto* strip = new VmsCommandBar::RecordingStrip(parent);
    strip_ = strip;
    auto* recordings = new QPushButton(tr("Recordings"), strip);
    recordings->setToolTip(tr("Manage local recordings and view the recording folder and free disk space."));
    recordAll_ = new QPushButton(tr("Record all"), strip);
    recordAll_->setProperty("recordAction", true);
    recordAll_->setToolTip(tr("Start local recording on every ready LAN stream in the current layout. Streams "
                              "without live video are skipped."));
    stopAll_ = new QPushButton(tr("Stop REC"), strip);
    stopAll_->setAccessibleName(tr("Stop all local recordings"));
    stopAll_->setToolTip(tr("Stop all local recordings, including hidden tiles, and turn off automatic "
                            "recording. Live video will stay open."));
    autoRec_ = new QCheckBox(tr("Auto REC"), strip);
    autoRec_->setToolTip(tr("For this session, automatically record ready LAN streams in the current layout. "
                            "Unchecking prevents new automatic starts; use Stop REC to stop existing recordings. "
                            "A stream stopped manually stays stopped until you start it, reassign its tile, or "
                            "re-enable Auto REC."));
    recOnMotion_ = new QCheckBox(tr("REC on motion"), strip);
    recOnMotion_->setToolTip(tr("For this session, record only on motion for ONVIF channels open in the live "
                                "layout. This replaces Auto REC without stopping manual recordings. See Recordings "
                                "for each channel's status."));
    auto* compact = new QPushButton(tr("REC"), strip);
    compact->setAccessibleName(tr("Local recording controls"));
    compact->setProperty("commandMenu", true);
    auto* menu = new QMenu(compact);
    QAction* openEntry = menu->addAction(tr("Recordings\u2026"));
    QAction* recordEntry = menu->addAction(recordAll_->text());
    QAction* stopEntry = menu->addAction(tr("Stop all recordings"));
    QAction* autoEntry = menu->addAction(autoRec_->text());
    autoEntry->setCheckable(true);
    QAction* motionEntry = menu->addAction(recOnMotion_->text());
    motionEntry->setCheckable(true);
    compact->setMenu(menu);
    strip->setCommands({recordings, recordAll_, stopAll_, autoRec_, recOnMotion_}, compact);

    // Single shot: each timeout handles one start, and startNextLocalRecording() rearms the timer
    // only while jobs remain.
    queueTimer_.setSingleShot(true);
    queueTimer_.setInterval(timing_.startQueueMs);
    connect(&queueTimer_, &QTimer::timeout, this, &LiveRecordingControls::startNextLocalRecording);

    connect(recordings, &QPushButton::clicked, this, &LiveRecordingControls::showLocalRecordings);
    connect(openEntry, &QAction::triggered, this, &LiveRecordingControls::showLocalRecordings);
    connect(recordAll_, &QPushButton::clicked, this, [this] { enqueueLocalRecordings(false); });
    connect(recordEntry, &QAction::triggered, this, [this] { enqueueLocalRecordings(false); });
    connect(stopAll_, &QPushButton::clicked, this, &LiveRecordingControls::stopAllLocalRecordings);
    connect(stopEntry, &QAction::triggered, this, &LiveRecordingControls::stopAllLocalRecordings);
    // The menu entries set the check boxes, so both forms of the strip go through the same toggle
    // handling. QAction::triggered is not emitted by setChecked(), so copying the state back into
    // the menu causes no loop.
    connect(autoEntry, &QAction::triggered, autoRec_, &QCheckBox::setChecked);
    connect(motionEntry, &QAction::triggered, recOnMotion_, &QCheckBox::setChecked);
    // The entries are not kept in step while the menu is closed; their states are copied from the
    // buttons just before it shows.
    connect(menu, &QMenu::aboutToShow, this, [this, recordEntry, stopEntry, autoEntry, motionEntry] {
        refreshRecordingControls();
        recordEntry->setEnabled(recordAll_->isEnabled());
        stopEntry->setEnabled(stopAll_->isEnabled());
        autoEntry->setChecked(autoRec_->isChecked());
        motionEntry->setChecked(recOnMotion_->isChecked());
    });
    setRecordingStrip(autoRec_, recOnMotion_);

    // The Local Playback window stays closed while a deletion runs.
    const QPointer<LiveRecordingControls> controls(this);
    // The callback can outlive these controls. The guarded pointer then makes it answer false
    // instead of reaching a deleted object.
    LocalArchiveWindow::setCleanupRunning([controls] { return !controls.isNull() && controls->localCleanupRunning(); });

    refreshRecordingControls();
    startFirstStorageCheck();
    return strip;
}

QWidget* LiveRecordingControls::recordingStrip() const
{
    return strip_;
}

// Only requests the stop and does not wait for the jobs. A null flag means there is no such job to
// cancel.
void LiveRecordingControls::setRecordingCancelFlags()
{
    for (const auto& flag : {reclaimCancel_, deletionCancel_}) {
        if (flag)
            flag->store(true);
    }
}

// Decides whether Stop REC has anything to end. A checked switch, a waiting job or a motion scope
// is enough, even when no tile is recording yet.
bool LiveRecordingControls::recordingActivity() const
{
    if (switches_.autoRec() || switches_.recOnMotion())
        return true;
    if (!queue_.isEmpty())
        return true;
    const LiveCameraEvents::MotionRecordingScope& scope = switches_.scope();
    if (!scope.channels.isEmpty() || !scope.bulk.isEmpty())
        return true;
    for (const VideoWidget* tile : wall_->localRecordingTiles()) {
        if (tile->recording().inProgress())
            return true;
    }
    return false;
}

void LiveRecordingControls::refreshRecordingControls()
{
    if (recordAll_ == nullptr)
        return;
    bool startable = false;
    // Record all stays disabled during a Play all run, matching enqueueLocalRecordings(), which
    // returns in that state. Otherwise one startable tile is enough and the search ends there.
    if (!openQueue_.playAllRunning()) {
        WidgetManager* wall = wall_;
        for (int i = 0; i < wall->getWidgetNums() && !startable; ++i) {
            const VideoWidget* tile = wall->getWidget(i);
            startable = tile != nullptr && tile->recording().canStartNow();
        }
    }
    recordAll_->setEnabled(startable);
    stopAll_->setEnabled(recordingActivity());
}

void LiveRecordingControls::clearRecordingStartQueue()
{
    queueTimer_.stop();
    queue_.clear();
}

const QList<LiveRecordingControls::RecordingJob>& LiveRecordingControls::recordingStartQueue() const
{
    return queue_;
}

// A manual request replaces the queue; an automatic one needs Auto REC on and an empty queue, so
// it never displaces waiting jobs.
void LiveRecordingControls::enqueueLocalRecordings(bool automatic)
{
    if (openQueue_.playAllRunning())
        return;
    if (automatic) {
        if (!switches_.autoRec() || !queue_.isEmpty())
            return;
    } else {
        queue_.clear();
    }
    WidgetManager* wall = wall_;
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile == nullptr)
            continue;
        // A running recording is not started twice; it is only told whether the manual or the
        // automatic request now claims it.
        if (tile->recording().inProgress()) {
            tile->recording().adopt(automatic);
            continue;
        }
        if (!tile->recording().canStartNow())
            continue;
        // A manual request overrides an earlier stop or error, so the marks are cleared first;
        // startNextLocalRecording() would drop the job otherwise. An automatic request respects
        // them and passes the tile over.
        if (!automatic)
            tile->recording().clearMarks();
        else if (tile->recording().stoppedByUser() || !tile->recording().error().isEmpty())
            continue;
        // The generation ties the job to what the tile holds now; a tile reassigned before its
        // turn no longer matches.
        queue_.append({tile, qint64(tile->generation()), automatic});
    }
    // An active timer already has the next start due, and starting here would break the spacing.
    // With 4 ready tiles and an idle timer, one starts now and the other three follow startQueueMs
    // apart.
    if (!queueTimer_.isActive() && !queue_.isEmpty())
        startNextLocalRecording();
    refreshRecordingControls();
}

// Makes at most one start attempt per call. Jobs that no longer apply are dropped in the same
// pass, so they cost no delay.
void LiveRecordingControls::startNextLocalRecording()
{
    WidgetManager* wall = wall_;
    // A queued tile may have left the current layout while it waited; such a tile is not started.
    auto onGrid = [wall](const VideoWidget* tile) {
        for (int i = 0; i < wall->getWidgetNums(); ++i) {
            if (wall->getWidget(i) == tile)
                return true;
        }
        return false;
    };
    while (!queue_.isEmpty()) {
        const RecordingJob job = queue_.takeFirst();
        VideoWidget* tile = job.tile.data();
        if (tile == nullptr || qint64(tile->generation()) != job.generation
            || (job.automatic && !switches_.autoRec()) || !onGrid(tile))
            continue;
        if (tile->recording().inProgress()) {
            tile->recording().adopt(job.automatic);
            continue;
        }
        if (!tile->recording().canStartNow() || tile->recording().stoppedByUser()
            || !tile->recording().error().isEmpty())
            continue;
        // A failed manual start opens the recordings dialog, while a failed automatic one raises
        // no window. Either way the loop ends, and the next job waits for the timer.
        if (!tile->recording().setLocal(true, job.automatic) && !job.automatic)
            showLocalRecordings();
        break;
    }
    if (!queue_.isEmpty())
        queueTimer_.start(timing_.startQueueMs);
    refreshRecordingControls();
}

// Turning it on clears the marks, so tiles stopped by hand or failed earlier are considered again.
// Unchecking REC on motion runs recordingOnMotionToggled(false) in turn; that branch leaves this
// switch alone, so the calls do not circle.
void LiveRecordingControls::autoRecordingToggled(bool on)
{
    if (on) {
        for (VideoWidget* tile : wall_->localRecordingTiles())
            tile->recording().clearMarks();
        enqueueLocalRecordings(true);
        if (QAbstractButton* recOnMotion = switches_.recOnMotionButton())
            recOnMotion->setChecked(false);
    } else {
        // Only automatic jobs are withdrawn. From 2 manual and 3 automatic jobs the 2 manual ones
        // stay, and the timer keeps running for them. Recordings in progress are not stopped.
        QList<RecordingJob> manual;
        for (const RecordingJob& job : queue_) {
            if (!job.automatic)
                manual.append(job);
        }
        queue_ = manual;
        if (queue_.isEmpty())
            queueTimer_.stop();
    }
    syncMotionRecordingTiles();
    refreshRecordingControls();
}

void LiveRecordingControls::recordingOnMotionToggled(bool on)
{
    if (on) {
        // Unchecking Auto REC first lets its handler remove the automatic jobs; the automatic
        // recordings already running are stopped after that, and manual ones continue.
        if (QAbstractButton* autoRec = switches_.autoRecButton())
            autoRec->setChecked(false);
        for (VideoWidget* tile : wall_->localRecordingTiles())
            tile->recording().stopAutomatic();
    } else {
        endBulkMotionRecording();
    }
    syncMotionRecordingTiles();
    refreshRecordingControls();
}

// The order matters: the motion scope, both switches and the start queue are cleared before any
// tile is stopped, so no waiting or automatic start is left to begin a recording again.
void LiveRecordingControls::stopAllLocalRecordings()
{
    switches_.scope().channels.clear();
    switches_.scope().clearBulk();
    if (QAbstractButton* recOnMotion = switches_.recOnMotionButton())
        recOnMotion->setChecked(false);
    clearRecordingStartQueue();
    if (QAbstractButton* autoRec = switches_.autoRecButton())
        autoRec->setChecked(false);
    for (VideoWidget* tile : wall_->localRecordingTiles()) {
        if (tile->recording().inProgress())
            tile->recording().setLocal(false, false);
    }
    // Motion recording is also switched off on each live media tile, whether or not it was
    // recording.
    for (const auto& [number, tile] : wall_->liveMediaTiles())
        tile->recording().setMotionEnabled(false);
    refreshRecordingControls();
}

LiveRecordingControls::RecordingStripButtons LiveRecordingControls::recordingStripButtons() const
{
    return {recordAll_, stopAll_, autoRec_, recOnMotion_};
}

const RecordingControlsTiming& LiveRecordingControls::recordingTiming() const
{
    return timing_;
}

// Used by the Recordings button and menu entry, and by startNextLocalRecording() after a failed
// manual start.
void LiveRecordingControls::showLocalRecordings()
{
    raiseOrCreate(dialog_, [this] { return new LocalRecordingsDialog(this, window_); });
}

QDialog* LiveRecordingControls::localRecordingsDialog() const
{
    return dialog_.data();
}
