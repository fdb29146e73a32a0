// Deletion of finished local recordings from the Local recordings dialog: a check
// on the user-interface thread, the plan as a pool job, one confirmation, the
// removal as a pool job and a short report. At most one runs in the process; the
// controls' cleanup flag is set from the click until it ends.
#include "ui/live/live_recording_controls.h"

#include "app/thread_hand_off.h"
#include "archive/local_recording_deletion.h"
#include "archive/local_recording_roots.h"
#include "base/sys_log.h"
#include "ui/archive/local_archive_window.h"
#include "ui/kit/prompt.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QPushButton>

// What each step hands the next: the widgets (any may be gone by then), the
// deletion's cancel request, and the plan and the result as they come.
struct LiveRecordingControls::LocalCleanupStep {
    QPointer<LiveRecordingControls> controls;
    QPointer<QDialog> dialog;
    QPointer<QPushButton> deleteButton;
    QPointer<QPushButton> refreshButton;
    // Shared between the controls, which may set it, and the pool jobs, which read it. Shared
    // ownership keeps it alive for a job that outlasts the controls.
    std::shared_ptr<std::atomic_bool> cancel;
    LocalRecordingStorage::DeletePlan plan;
    LocalRecordingStorage::DeleteResult result;

    // To be asked on the user-interface thread before each use of controls, since a QPointer gives
    // no protection against deletion on another thread.
    bool abandoned() const { return controls.isNull() || cancel->load(std::memory_order_acquire); }
};

namespace {

void cleanupInformation(QWidget* parent, const QString& text)
{
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.title = LiveRecordingControls::tr("Delete local recordings");
    request.text = text;
    request.textFormat = Qt::PlainText;
    Prompt::message(parent, request);
}

} // namespace

// The existence of the flag marks a cleanup as running; its value only says whether that cleanup
// should stop.
bool LiveRecordingControls::localCleanupRunning() const
{
    return deletionCancel_ != nullptr;
}

// Starts a chain of four stages: planning in the pool, confirmLocalCleanup(), removal in the pool,
// reportLocalCleanup(). Each lambda holds a copy of the shared step, which therefore lives until
// the last stage is done. The chain is refused while another runs or while Local Playback is open.
void LiveRecordingControls::deleteLocalRecordings(QDialog* dialog, QPushButton* deleteButton,
    QPushButton* refreshButton)
{
    if (deletionCancel_) {
        cleanupInformation(dialog, tr("Local recording cleanup is already in progress."));
        return;
    }
    if (LocalArchiveWindow::isOpen()) {
        cleanupInformation(dialog, tr("Close Local Playback before deleting recordings."));
        return;
    }
    auto step = std::make_shared<LocalCleanupStep>();
    step->controls = this;
    step->dialog = dialog;
    step->deleteButton = deleteButton;
    step->refreshButton = refreshButton;
    step->cancel = std::make_shared<std::atomic_bool>(false);
    // Set before the job is handed off, so a second click during planning already meets the check
    // at the top.
    deletionCancel_ = step->cancel;
    if (deleteButton != nullptr)
        deleteButton->setEnabled(false);
    // The pool job touches only the plan and the cancel flag; the widgets are left to the callback
    // on the application's thread.
    handOffToPool([step] {
        step->plan = LocalRecordingStorage::planFinishedDeletion(LocalRecordingStorage::recordingRootsForPlayback(),
            *step->cancel);
        // The application object receives the callback, so it arrives even if the controls are
        // gone; abandoned() then stops the chain before they are used.
        handOffTo(qApp, [step] {
            if (!step->abandoned())
                step->controls->confirmLocalCleanup(step);
        });
    });
}

void LiveRecordingControls::confirmLocalCleanup(const std::shared_ptr<LocalCleanupStep>& step)
{
    // If the dialog was closed or hidden during planning, nothing is asked and nothing is deleted.
    if (step->dialog.isNull() || !step->dialog->isVisible()) {
        endLocalCleanup(*step);
        return;
    }
    const LocalRecordingStorage::DeletePlan& plan = step->plan;
    if (plan.files == 0) {
        // Ended before the message, whose event loop would otherwise run with the delete button
        // disabled and the cleanup still marked as running.
        endLocalCleanup(*step);
        cleanupInformation(step->dialog,
            tr("No finished Vextora recordings found in the current or default recording folders."));
        return;
    }
    QStringList folders;
    for (const LocalRecordingStorage::DeleteBatch& batch : plan.batches)
        folders << QDir::toNativeSeparators(batch.directory);
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Delete local recordings");
    request.text = tr("Permanently delete %1 finished Vextora recording(s), totaling %2?\n\nOnly recordings found in "
                      "the folders below are affected. Active recordings, exported clips and unrelated files are not "
                      "removed. This cannot be undone.\n\n%3")
                       .arg(plan.files)
                       .arg(QLocale().formattedDataSize(plan.bytes, 2, QLocale::DataSizeIecFormat),
                           folders.join(QLatin1Char('\n')));
    // Folder names are inserted into the text; as plain text, a name containing markup characters
    // is shown literally.
    request.textFormat = Qt::PlainText;
    request.customButtons = {
        {tr("Delete permanently"), QMessageBox::DestructiveRole, QMessageBox::Yes, false, false},
        {QString(), QMessageBox::RejectRole, QMessageBox::Cancel, true, true},
    };
    const QMessageBox::StandardButton answer = Prompt::message(step->dialog, request);
    // The box ran an event loop: these controls may be gone.
    if (step->abandoned())
        return;
    if (answer != QMessageBox::Yes) {
        // Any answer but Yes, including closing the box, ends the cleanup with no file touched.
        step->controls->endLocalCleanup(*step);
        return;
    }
    log_ios_print(LL_INFO, "[RECORD] deleting %lld local recording(s)\n", static_cast<long long>(plan.files));
    handOffToPool([step] {
        // Works from the plan the user confirmed, without a new scan, so recordings finished since
        // then are not included.
        step->result = LocalRecordingStorage::removePlannedRecordings(step->plan, *step->cancel);
        handOffTo(qApp, [step] {
            if (!step->abandoned())
                step->controls->reportLocalCleanup(step);
        });
    });
}

void LiveRecordingControls::reportLocalCleanup(const std::shared_ptr<LocalCleanupStep>& step)
{
    // Must come before the refresh click and the report, so that both run with the cleanup flag
    // already cleared.
    endLocalCleanup(*step);
    if (!step->refreshButton.isNull())
        step->refreshButton->click();
    const LocalRecordingStorage::DeleteResult& result = step->result;
    log_ios_print(LL_INFO, "[RECORD] deleted %lld, skipped %lld, index failures %lld\n",
        static_cast<long long>(result.removed), static_cast<long long>(result.skipped),
        static_cast<long long>(result.indexFailures));
    QString text = tr("Deleted %1 recording(s).").arg(result.removed);
    if (result.skipped > 0)
        text += QLatin1Char('\n')
            + tr("Skipped %1 recording(s) that changed, were already removed or could not be deleted.")
                  .arg(result.skipped);
    if (result.indexFailures > 0)
        text += QLatin1Char('\n') + tr("Could not remove %1 associated index file(s).").arg(result.indexFailures);
    // The dialog may have been closed during the removal; the result is then shown over the main
    // window instead.
    QWidget* parent = step->dialog.data();
    if (parent == nullptr)
        parent = window_;
    cleanupInformation(parent, text);
}

void LiveRecordingControls::endLocalCleanup(const LocalCleanupStep& step)
{
    // Only the step that owns the current flag may clear it; a late step from an earlier cleanup
    // leaves a newer one marked as running.
    if (deletionCancel_ == step.cancel)
        deletionCancel_.reset();
    if (!step.deleteButton.isNull())
        step.deleteButton->setEnabled(true);
}
