// Local recording controls of the main window: the REC strip, the recording-start
// queue that starts tiles one at a time, the session switches Auto REC and REC on
// motion, stopping everything, the first-run FIFO offer and the storage check that
// runs the reclaim pass on the global thread pool.
#include "ui/main/onvifclient.h"

#include "archive/local_recording_reclaim.h"
#include "base/sys_log.h"
#include "ui/archive/local_archive_window.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/live_opener.h"
#include "ui/live/onvifclient_live_state.h"
#include "ui/main/onvifclient_recording_state.h"
#include "ui/kit/prompt.h"
#include "ui/main/recording_controls_timing.h"
#include "ui/main/recording_strip.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// Builds the REC strip with its compact menu and drives local recording of the wall's tiles from
// it. Record all and Auto REC fill one queue of jobs, and a single-shot timer spaces out the
// starts. Auto REC and REC on motion each switch the other off through cameraEventIntake_. With
// FIFO on, a storage check runs reclaim on a pool thread and posts the outcome back to the window,
// which updates the warning and may stop all recordings. The state lives in recording_, which
// initRecordingControls creates; until then most methods return at once or give defaults.
constexpr const char* kFifoKey = "localArchive/fifo";
// The offer appears only while this flag is true and kFifoKey has never been stored, so a stored
// "off" also counts as an answer.
constexpr const char* kFirstRunOfferKey = "localArchive/firstRunFifoOffer";

} // namespace

// Returns one mutable instance for the whole process. A window copies it in initRecordingControls,
// so values changed later do not reach a window that is already set up.
RecordingControlsTiming& recordingControlsTiming()
{
    static RecordingControlsTiming timing;
    return timing;
}

void OnvifClientRecordingDeleter::operator()(OnvifClientRecording* state) const
{
    delete state;
}

// Creates recording_ and everything the other methods read from it. The intake must already exist,
// because the first refresh below asks it for the switch states.
void OnvifClient::initRecordingControls()
{
    recording_.reset(new OnvifClientRecording);
    OnvifClientRecording& rec = *recording_;
    rec.timing = recordingControlsTiming();
    rec.policy = LocalRecordingStorage::policy(QSettings());

    auto* strip = new VmsCommandBar::RecordingStrip(ui->mainWidget);
    rec.strip = strip;
    auto* recordings = new QPushButton(tr("Recordings"), strip);
    recordings->setToolTip(tr("Manage local recordings and view the recording folder and free disk space."));
    rec.recordAll = new QPushButton(tr("Record all"), strip);
    rec.recordAll->setProperty("recordAction", true);
    rec.recordAll->setToolTip(tr("Start local recording on every ready LAN stream in the current layout. Streams "
                                 "without live video are skipped."));
    rec.stopAll = new QPushButton(tr("Stop REC"), strip);
    rec.stopAll->setAccessibleName(tr("Stop all local recordings"));
    rec.stopAll->setToolTip(tr("Stop all local recordings, including hidden tiles, and turn off automatic "
                               "recording. Live video will stay open."));
    rec.autoRec = new QCheckBox(tr("Auto REC"), strip);
    rec.autoRec->setToolTip(tr("For this session, automatically record ready LAN streams in the current layout. "
                               "Unchecking prevents new automatic starts; use Stop REC to stop existing recordings. "
                               "A stream stopped manually stays stopped until you start it, reassign its tile, or "
                               "re-enable Auto REC."));
    rec.recOnMotion = new QCheckBox(tr("REC on motion"), strip);
    rec.recOnMotion->setToolTip(tr("For this session, record only on motion for ONVIF channels open in the live "
                                   "layout. This replaces Auto REC without stopping manual recordings. See Recordings "
                                   "for each channel's status."));
    auto* compact = new QPushButton(tr("REC"), strip);
    compact->setAccessibleName(tr("Local recording controls"));
    compact->setProperty("commandMenu", true);
    auto* menu = new QMenu(compact);
    QAction* openEntry = menu->addAction(tr("Recordings\u2026"));
    QAction* recordEntry = menu->addAction(rec.recordAll->text());
    QAction* stopEntry = menu->addAction(tr("Stop all recordings"));
    QAction* autoEntry = menu->addAction(rec.autoRec->text());
    autoEntry->setCheckable(true);
    QAction* motionEntry = menu->addAction(rec.recOnMotion->text());
    motionEntry->setCheckable(true);
    compact->setMenu(menu);
    strip->setCommands({recordings, rec.recordAll, rec.stopAll, rec.autoRec, rec.recOnMotion}, compact);
    // Places the strip directly after the custom layout button. If that button were not in this
    // layout, indexOf would give -1 and the strip would be inserted at position 0.
    ui->layoutLayout->insertWidget(ui->layoutLayout->indexOf(ui->btnLayoutCustom) + 1, strip);

    // Single shot, because startNextLocalRecording arms it again only while jobs remain.
    rec.queueTimer.setSingleShot(true);
    rec.queueTimer.setInterval(rec.timing.startQueueMs);
    connect(&rec.queueTimer, &QTimer::timeout, this, &OnvifClient::startNextLocalRecording);

    connect(recordings, &QPushButton::clicked, this, &OnvifClient::showLocalRecordings);
    connect(openEntry, &QAction::triggered, this, &OnvifClient::showLocalRecordings);
    connect(rec.recordAll, &QPushButton::clicked, this, [this] { enqueueLocalRecordings(false); });
    connect(recordEntry, &QAction::triggered, this, [this] { enqueueLocalRecordings(false); });
    connect(rec.stopAll, &QPushButton::clicked, this, &OnvifClient::stopAllLocalRecordings);
    connect(stopEntry, &QAction::triggered, this, &OnvifClient::stopAllLocalRecordings);
    // The menu entry only sets the checkbox, so a switch has one state and one path of reaction
    // whichever control was used.
    connect(autoEntry, &QAction::triggered, rec.autoRec, &QCheckBox::setChecked);
    connect(motionEntry, &QAction::triggered, rec.recOnMotion, &QCheckBox::setChecked);
    // The entries copy the state of the strip's buttons each time the menu opens. setChecked on an
    // action emits toggled but not triggered, so this copying does not feed back into the
    // checkboxes.
    connect(menu, &QMenu::aboutToShow, this, [this, recordEntry, stopEntry, autoEntry, motionEntry] {
        refreshRecordingControls();
        recordEntry->setEnabled(recording_->recordAll->isEnabled());
        stopEntry->setEnabled(recording_->stopAll->isEnabled());
        autoEntry->setChecked(recording_->autoRec->isChecked());
        motionEntry->setChecked(recording_->recOnMotion->isChecked());
    });
    // The other methods read and change the two switches through the intake, so it gets the
    // checkboxes before the first refresh.
    cameraEventIntake_->setRecordingStrip(rec.autoRec, rec.recOnMotion);

    // The Local Playback window stays closed while a deletion runs.
    const QPointer<OnvifClient> window(this);
    // The callback is held outside this window and may be called after the window is gone; the
    // QPointer then makes it answer false.
    LocalArchiveWindow::setCleanupRunning([window] { return !window.isNull() && window->localCleanupRunning(); });

    refreshRecordingControls();
    if (rec.policy.fifo) {
        // A zero timer defers the check until control is back in the event loop, after the current
        // setup code has returned.
        QTimer::singleShot(0, this, [this] { checkRecordingStorage(true); });
    } else {
        QSettings settings;
        if (!settings.contains(kFifoKey) && settings.value(kFirstRunOfferKey, false).toBool())
            QTimer::singleShot(0, this, &OnvifClient::offerFirstRunFifo);
    }
}

QWidget* OnvifClient::recordingStrip() const
{
    return recording_ ? recording_->strip : nullptr;
}

// Requests cancellation but keeps both pointers. As long as reclaimCancel stays set,
// checkRecordingStorage starts no further pass, and a cancelled pass has its outcome dropped.
void OnvifClient::setRecordingCancelFlags()
{
    if (!recording_)
        return;
    for (const auto& flag : {recording_->reclaimCancel, recording_->deletionCancel}) {
        if (flag)
            flag->store(true);
    }
}

// Counts intent as well as running recordings: a switch that is on or a waiting job is enough.
// This keeps Stop REC enabled when nothing records yet but something could start by itself.
bool OnvifClient::recordingActivity() const
{
    const CameraEventIntake::RecordingSwitches switches = cameraEventIntake_->recordingSwitches();
    if (switches.autoRec || switches.recOnMotion)
        return true;
    if (recording_ && !recording_->queue.isEmpty())
        return true;
    if (cameraEventIntake_->motionRecordingScopeInUse())
        return true;
    for (const VideoWidget* tile : ui->widgetManager->localRecordingTiles()) {
        if (tile->hasRecordingInProgress())
            return true;
    }
    return false;
}

void OnvifClient::refreshRecordingControls()
{
    if (!recording_ || recording_->recordAll == nullptr)
        return;
    bool startable = false;
    // Record all stays disabled during a play-all run, matching enqueueLocalRecordings, which
    // refuses to queue anything then.
    if (!liveOpener_->playAllRunning()) {
        WidgetManager* wall = ui->widgetManager;
        for (int i = 0; i < wall->getWidgetNums() && !startable; ++i) {
            const VideoWidget* tile = wall->getWidget(i);
            startable = tile != nullptr && tile->canStartLocalRecording();
        }
    }
    recording_->recordAll->setEnabled(startable);
    recording_->stopAll->setEnabled(recordingActivity());
}

void OnvifClient::clearRecordingStartQueue()
{
    if (!recording_)
        return;
    recording_->queueTimer.stop();
    recording_->queue.clear();
}

// Returns a reference to the live queue, so its content changes as jobs are taken. The static
// empty list gives the reference something to bind to before setup.
const QList<OnvifClient::RecordingJob>& OnvifClient::recordingStartQueue() const
{
    static const QList<RecordingJob> none;
    return recording_ ? recording_->queue : none;
}

// Walks the wall once and queues the tiles that can start. A manual request replaces whatever is
// waiting, while an automatic one gives way to a queue that still has jobs.
void OnvifClient::enqueueLocalRecordings(bool automatic)
{
    if (!recording_ || liveOpener_->playAllRunning())
        return;
    OnvifClientRecording& rec = *recording_;
    if (automatic) {
        if (!cameraEventIntake_->recordingSwitches().autoRec || !rec.queue.isEmpty())
            return;
    } else {
        rec.queue.clear();
    }
    WidgetManager* wall = ui->widgetManager;
    for (int i = 0; i < wall->getWidgetNums(); ++i) {
        VideoWidget* tile = wall->getWidget(i);
        if (tile == nullptr)
            continue;
        // A tile that already records is not queued; it is only told whether the manual or the
        // automatic request now claims the recording.
        if (tile->hasRecordingInProgress()) {
            tile->adoptLocalRecording(automatic);
            continue;
        }
        if (!tile->canStartLocalRecording())
            continue;
        // startNextLocalRecording skips tiles that the user stopped or that hold an error. A
        // manual request clears these marks first so that its job is not dropped there; an
        // automatic one respects them.
        if (!automatic)
            tile->clearLocalRecordingMarks();
        else if (tile->localRecordingStoppedByUser() || !tile->localRecordingError().isEmpty())
            continue;
        // The generation is stored with the job so that a tile which has changed by the time its
        // turn comes can be recognised and skipped.
        rec.queue.append({tile, qint64(tile->generation()), automatic});
    }
    // An active timer means a start was made recently; the new jobs then wait for its timeout,
    // which keeps the spacing between starts.
    if (!rec.queueTimer.isActive() && !rec.queue.isEmpty())
        startNextLocalRecording();
    refreshRecordingControls();
}

// Takes jobs until one start has been attempted, then arms the timer if any remain. Skipped jobs
// cost no interval: with three jobs of which the first two are stale, the third is tried in the
// same call and the timer is not armed.
void OnvifClient::startNextLocalRecording()
{
    if (!recording_)
        return;
    OnvifClientRecording& rec = *recording_;
    WidgetManager* wall = ui->widgetManager;
    auto onGrid = [wall](const VideoWidget* tile) {
        for (int i = 0; i < wall->getWidgetNums(); ++i) {
            if (wall->getWidget(i) == tile)
                return true;
        }
        return false;
    };
    while (!rec.queue.isEmpty()) {
        const RecordingJob job = rec.queue.takeFirst();
        VideoWidget* tile = job.tile.data();
        // Conditions may have changed while the job waited, so they are checked again. The null
        // test must come first because the tile may have been destroyed, and onGrid rejects tiles
        // no longer in the current layout.
        if (tile == nullptr || qint64(tile->generation()) != job.generation
            || (job.automatic && !cameraEventIntake_->recordingSwitches().autoRec) || !onGrid(tile))
            continue;
        if (tile->hasRecordingInProgress()) {
            tile->adoptLocalRecording(job.automatic);
            continue;
        }
        if (!tile->canStartLocalRecording() || tile->localRecordingStoppedByUser()
            || !tile->localRecordingError().isEmpty())
            continue;
        // The start is attempted for both kinds of job, but only a failed manual one opens the
        // recordings window; an automatic failure stays quiet.
        if (!tile->setLocalRecording(true, job.automatic) && !job.automatic)
            showLocalRecordings();
        // A failed attempt also ends the loop, so the next tile still waits for the interval.
        break;
    }
    if (!rec.queue.isEmpty())
        rec.queueTimer.start(rec.timing.startQueueMs);
    refreshRecordingControls();
}

// Switching on clears the marks of earlier stops and errors, so those tiles become eligible again.
// Switching off only prevents further automatic starts; running recordings continue.
void OnvifClient::autoRecordingToggled(bool on)
{
    if (!recording_)
        return;
    OnvifClientRecording& rec = *recording_;
    if (on) {
        for (VideoWidget* tile : ui->widgetManager->localRecordingTiles())
            tile->clearLocalRecordingMarks();
        enqueueLocalRecordings(true);
        cameraEventIntake_->setRecOnMotionChecked(false);
    } else {
        // Manual jobs survive switching Auto REC off. enqueueLocalRecordings never mixes the two
        // kinds, so in practice this keeps the whole queue or empties it.
        QList<RecordingJob> manual;
        for (const RecordingJob& job : rec.queue) {
            if (!job.automatic)
                manual.append(job);
        }
        rec.queue = manual;
        if (rec.queue.isEmpty())
            rec.queueTimer.stop();
    }
    cameraEventIntake_->syncMotionRecordingTiles();
    refreshRecordingControls();
}

// Switching on turns Auto REC off and asks each tile to stop its automatic recording, so that
// motion decides from here on. Manual recordings are meant to continue.
void OnvifClient::recordingOnMotionToggled(bool on)
{
    if (on) {
        cameraEventIntake_->setAutoRecChecked(false);
        for (VideoWidget* tile : ui->widgetManager->localRecordingTiles())
            tile->stopAutoLocalRecording();
    } else {
        cameraEventIntake_->endBulkMotionRecording();
    }
    cameraEventIntake_->syncMotionRecordingTiles();
    refreshRecordingControls();
}

// Switches off the sources of new starts (motion scope, both switches and the queue) before
// stopping the tiles, so that a stopped tile is not started again. Also called when a reclaim pass
// finds no volume or nothing left to remove.
void OnvifClient::stopAllLocalRecordings()
{
    cameraEventIntake_->clearMotionScope();
    cameraEventIntake_->setRecOnMotionChecked(false);
    clearRecordingStartQueue();
    cameraEventIntake_->setAutoRecChecked(false);
    for (VideoWidget* tile : ui->widgetManager->localRecordingTiles()) {
        if (tile->hasRecordingInProgress())
            tile->setLocalRecording(false, false);
    }
    for (const auto& [number, tile] : ui->widgetManager->liveMediaTiles())
        tile->setMotionRecordingEnabled(false);
    refreshRecordingControls();
}

LocalRecordingStorage::Policy OnvifClient::storagePolicy() const
{
    return recording_ ? recording_->policy : LocalRecordingStorage::Policy();
}

// Changes only the policy in memory. applyStoragePolicy is the one that also saves it and starts a
// check.
void OnvifClient::setStoragePolicy(const LocalRecordingStorage::Policy& policy)
{
    if (recording_)
        recording_->policy = policy;
}

void OnvifClient::applyStoragePolicy(const LocalRecordingStorage::Policy& policy)
{
    if (!recording_)
        return;
    OnvifClientRecording& rec = *recording_;
    // A running pass works with a copy of the old policy, so it is cancelled. Dropping the pointer
    // lets the check below start a new pass, and applyReclaimOutcome ignores the old one because
    // its flag no longer matches.
    if (rec.reclaimCancel) {
        rec.reclaimCancel->store(true, std::memory_order_release);
        rec.reclaimCancel.reset();
    }
    rec.storageWarning.clear();
    rec.policy = policy;
    LocalRecordingStorage::savePolicy(policy);
    // Forced, so that the new limit takes effect without waiting for the throttle. It does nothing
    // if the new policy has FIFO off.
    checkRecordingStorage(true);
}

QString OnvifClient::storageWarning() const
{
    return recording_ ? recording_->storageWarning : QString();
}

void OnvifClient::clearStorageWarning()
{
    if (recording_)
        recording_->storageWarning.clear();
}

void OnvifClient::offerFirstRunFifo()
{
    {
        QSettings settings;
        if (settings.contains(kFifoKey) || !settings.value(kFirstRunOfferKey, false).toBool())
            return;
    }
    PromptRequest request;
    request.icon = QMessageBox::Question;
    request.title = tr("Local recording storage");
    request.text = tr("Enable automatic cleanup for local recordings (recommended)?\n\nAt %1% disk usage, Vextora can "
                      "permanently delete its oldest finished recordings from its managed archive. Active recordings, "
                      "exported clips and other files are not removed.\n\nYou can change this anytime in Recordings.")
                       .arg(95);
    request.customButtons = {
        {tr("Enable FIFO"), QMessageBox::AcceptRole, QMessageBox::Yes, false, false},
        {tr("Keep off"), QMessageBox::RejectRole, QMessageBox::No, true, true},
    };
    const bool enable = Prompt::message(this, request) == QMessageBox::Yes;
    // The preference may have been stored while the modal prompt was open, so both keys are read
    // again and an existing choice is not overwritten.
    QSettings settings;
    if (settings.contains(kFifoKey) || !settings.value(kFirstRunOfferKey, false).toBool())
        return;
    if (LocalRecordingStorage::finishFifoSetup(settings, enable)) {
        recording_->policy = LocalRecordingStorage::policy(settings);
        return;
    }
    PromptRequest failed;
    failed.icon = QMessageBox::Warning;
    failed.title = tr("Local recording storage");
    failed.text = tr("Could not save the cleanup preference. You can set it later in Recordings.");
    Prompt::message(this, failed);
}

// Starts at most one reclaim pass at a time for this window; a non-null reclaimCancel marks it as
// running. The force argument skips the throttle and the idle test, but not the FIFO setting or a
// running pass.
void OnvifClient::checkRecordingStorage(bool force)
{
    if (!recording_ || !recording_->policy.fifo || recording_->reclaimCancel)
        return;
    OnvifClientRecording& rec = *recording_;
    if (!force) {
        // An invalid timer means no limit applies: either no check has run yet or the last outcome
        // was StillLow.
        if (rec.reclaimThrottle.isValid() && rec.reclaimThrottle.elapsed() < rec.timing.storageThrottleMs)
            return;
        // An idle window needs no check unless a warning is shown; then checks go on so that a
        // later Done can clear it.
        if (rec.storageWarning.isEmpty() && !recordingActivity())
            return;
    }
    rec.reclaimThrottle.start();
    auto cancel = std::make_shared<std::atomic_bool>(false);
    rec.reclaimCancel = cancel;
    // The worker gets copies of the policy and the volume reader, so it does not read recording_,
    // which the window's thread may change meanwhile.
    const LocalRecordingStorage::Policy policy {true, rec.policy.maxUsedPercent};
    const LocalRecordingStorage::VolumeReader volume = rec.timing.volume;
    QPointer<OnvifClient> window(this);
    QThreadPool::globalInstance()->start([window, cancel, policy, volume] {
        const QString root = LocalRecordingStorage::recordingRoot();
        const LocalRecordingStorage::ReclaimStatus status = volume
            ? LocalRecordingStorage::reclaim(root, policy, *cancel, volume)
            : LocalRecordingStorage::reclaim(root, policy, *cancel);
        if (cancel->load() || window.isNull())
            return;
        // The queued call moves the outcome to the window's thread, where the recording state is
        // read and changed.
        QMetaObject::invokeMethod(window, [window, cancel, status] {
            if (!window.isNull())
                window->applyReclaimOutcome(cancel, int(status));
        }, Qt::QueuedConnection);
    });
}

void OnvifClient::applyReclaimOutcome(const std::shared_ptr<std::atomic_bool>& cancel, int outcome)
{
    // Drops an outcome that was cancelled or belongs to a pass replaced by a newer one; comparing
    // the pointers tells the two passes apart.
    if (!recording_ || cancel->load() || recording_->reclaimCancel != cancel)
        return;
    OnvifClientRecording& rec = *recording_;
    rec.reclaimCancel.reset();
    using LocalRecordingStorage::ReclaimStatus;
    log_ios_print(LL_INFO, "[RECORD] reclaim outcome %d\n", outcome);
    switch (static_cast<ReclaimStatus>(outcome)) {
    case ReclaimStatus::Done:
        rec.storageWarning.clear();
        break;
    // No pass was made, so the existing warning is left as it was.
    case ReclaimStatus::LockBusy:
        break;
    // The warning remains after recording stops, which lets unforced checks continue and notice
    // when the volume is back.
    case ReclaimStatus::VolumeUnavailable:
        rec.storageWarning = tr("Recording volume unavailable. Check the folder in System settings.");
        stopAllLocalRecordings();
        break;
    case ReclaimStatus::StillLow:
        rec.storageWarning = tr("FIFO is freeing disk space.");
        // More space is still needed, so the next unforced check may run at once instead of
        // waiting for the throttle.
        rec.reclaimThrottle.invalidate();
        break;
    case ReclaimStatus::NothingRemovable:
        rec.storageWarning = tr("Disk limit reached. No finished managed recordings can be removed.");
        stopAllLocalRecordings();
        break;
    }
    // Emitted last, so that receivers see the updated warning and the recordings already told to
    // stop.
    emit storageCheckFinished(outcome);
}

OnvifClient::RecordingStripButtons OnvifClient::recordingStripButtons() const
{
    if (!recording_)
        return {};
    return {recording_->recordAll, recording_->stopAll, recording_->autoRec, recording_->recOnMotion};
}

const RecordingControlsTiming& OnvifClient::recordingTiming() const
{
    static const RecordingControlsTiming none;
    return recording_ ? recording_->timing : none;
}
