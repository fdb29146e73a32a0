// The local recording controls' storage side: the FIFO policy as the Local
// recordings dialog applies it, the first-run FIFO offer, and the storage check
// that runs the reclaim pass on the global thread pool and reports its outcome.
#include "ui/live/live_recording_controls.h"

#include "app/thread_hand_off.h"
#include "archive/local_recording_reclaim.h"
#include "base/sys_log.h"
#include "ui/kit/prompt.h"

#include <QSettings>
#include <QTimer>

namespace {

// The presence of this key, not its value, marks that a FIFO choice exists; once it is stored the
// first-run offer is no longer made.
constexpr const char* kFifoKey = "localArchive/fifo";
constexpr const char* kFirstRunOfferKey = "localArchive/firstRunFifoOffer";

} // namespace

// Both paths are queued with a zero timer, so they run from the event loop after the caller has
// returned. With this as the context, they are dropped if the controls are destroyed first.
void LiveRecordingControls::startFirstStorageCheck()
{
    if (policy_.fifo) {
        QTimer::singleShot(0, this, [this] { checkRecordingStorage(true); });
    } else {
        QSettings settings;
        if (!settings.contains(kFifoKey) && settings.value(kFirstRunOfferKey, false).toBool())
            QTimer::singleShot(0, this, &LiveRecordingControls::offerFirstRunFifo);
    }
}

LocalRecordingStorage::Policy LiveRecordingControls::storagePolicy() const
{
    return policy_;
}

// Changes the cached copy only: nothing is saved and no check starts, unlike applyStoragePolicy.
void LiveRecordingControls::setStoragePolicy(const LocalRecordingStorage::Policy& policy)
{
    policy_ = policy;
}

void LiveRecordingControls::applyStoragePolicy(const LocalRecordingStorage::Policy& policy)
{
    // The flag asks the running pass to stop, and the reset makes room for the new one: with the
    // pointer still set, the forced check below would return at once.
    if (reclaimCancel_) {
        reclaimCancel_->store(true, std::memory_order_release);
        reclaimCancel_.reset();
    }
    storageWarning_.clear();
    policy_ = policy;
    LocalRecordingStorage::savePolicy(policy);
    checkRecordingStorage(true);
}

QString LiveRecordingControls::storageWarning() const
{
    return storageWarning_;
}

void LiveRecordingControls::clearStorageWarning()
{
    storageWarning_.clear();
}

void LiveRecordingControls::offerFirstRunFifo()
{
    {
        // The inner scope closes these settings before the prompt opens. The same condition is
        // tested again after the answer, as a choice may have been stored while the prompt was
        // open.
        QSettings settings;
        if (settings.contains(kFifoKey) || !settings.value(kFirstRunOfferKey, false).toBool())
            return;
    }
    PromptRequest request;
    request.icon = QMessageBox::Question;
    request.title = tr("Local recording storage");
    // arg replaces %1 and leaves the percent sign after it, so the text reads "At 95% disk usage".
    request.text = tr("Enable automatic cleanup for local recordings (recommended)?\n\nAt %1% disk usage, Vextora can "
                      "permanently delete its oldest finished recordings from its managed archive. Active recordings, "
                      "exported clips and other files are not removed.\n\nYou can change this anytime in Recordings.")
                       .arg(95);
    request.customButtons = {
        {tr("Enable FIFO"), QMessageBox::AcceptRole, QMessageBox::Yes, false, false},
        {tr("Keep off"), QMessageBox::RejectRole, QMessageBox::No, true, true},
    };
    // Any answer other than Yes counts as keeping FIFO off.
    const bool enable = Prompt::message(window_, request) == QMessageBox::Yes;
    QSettings settings;
    if (settings.contains(kFifoKey) || !settings.value(kFirstRunOfferKey, false).toBool())
        return;
    if (LocalRecordingStorage::finishFifoSetup(settings, enable)) {
        policy_ = LocalRecordingStorage::policy(settings);
        return;
    }
    PromptRequest failed;
    failed.icon = QMessageBox::Warning;
    failed.title = tr("Local recording storage");
    failed.text = tr("Could not save the cleanup preference. You can set it later in Recordings.");
    Prompt::message(window_, failed);
}

// Runs at most one reclaim pass at a time. force skips the throttle and the idle test, but neither
// a policy with FIFO off nor a pass that is still running.
void LiveRecordingControls::checkRecordingStorage(bool force)
{
    if (!policy_.fifo || reclaimCancel_)
        return;
    if (!force) {
        // An invalid timer means no pass has started yet or the last one asked for a quick repeat;
        // in both cases there is no wait.
        if (reclaimThrottle_.isValid() && reclaimThrottle_.elapsed() < timing_.storageThrottleMs)
            return;
        // A standing warning keeps the checks going even when nothing records, so that a later
        // successful pass can clear it.
        if (storageWarning_.isEmpty() && !recordingActivity())
            return;
    }
    reclaimThrottle_.start();
    // Shared with the job, so the flag outlives a reset of reclaimCancel_. The pointer also
    // identifies the pass when its outcome comes back.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    reclaimCancel_ = cancel;
    // The job works on copies of the policy and the volume reader instead of reading the members
    // from the pool thread.
    const LocalRecordingStorage::Policy policy {true, policy_.maxUsedPercent};
    const LocalRecordingStorage::VolumeReader volume = timing_.volume;
    QPointer<LiveRecordingControls> controls(this);
    handOffToPool([controls, cancel, policy, volume] {
        const QString root = LocalRecordingStorage::recordingRoot();
        const LocalRecordingStorage::ReclaimStatus status = volume
            ? LocalRecordingStorage::reclaim(root, policy, *cancel, volume)
            : LocalRecordingStorage::reclaim(root, policy, *cancel);
        // A cancelled pass hands back no outcome, so storageCheckFinished is not emitted for it.
        if (cancel->load() || controls.isNull())
            return;
        handOffTo(controls, [controls, cancel, status] {
            if (!controls.isNull())
                controls->applyReclaimOutcome(cancel, int(status));
        });
    });
}

void LiveRecordingControls::applyReclaimOutcome(const std::shared_ptr<std::atomic_bool>& cancel, int outcome)
{
    // Drops the outcome of a superseded pass. If Apply cancelled pass A and started pass B, a late
    // result of A must not clear B's flag or change the warning.
    if (cancel->load() || reclaimCancel_ != cancel)
        return;
    reclaimCancel_.reset();
    using LocalRecordingStorage::ReclaimStatus;
    log_ios_print(LL_INFO, "[RECORD] reclaim outcome %d\n", outcome);
    switch (static_cast<ReclaimStatus>(outcome)) {
    case ReclaimStatus::Done:
        storageWarning_.clear();
        break;
    // No pass took place, so an earlier warning is left as it is.
    case ReclaimStatus::LockBusy:
        break;
    case ReclaimStatus::VolumeUnavailable:
        storageWarning_ = tr("Recording volume unavailable. Check the folder in System settings.");
        stopAllLocalRecordings();
        break;
    case ReclaimStatus::StillLow:
        storageWarning_ = tr("FIFO is freeing disk space.");
        // Lets the next unforced check run without waiting for the throttle; the warning set above
        // gets it past the idle test.
        reclaimThrottle_.invalidate();
        break;
    case ReclaimStatus::NothingRemovable:
        storageWarning_ = tr("Disk limit reached. No finished managed recordings can be removed.");
        stopAllLocalRecordings();
        break;
    }
    emit storageCheckFinished(outcome);
}
