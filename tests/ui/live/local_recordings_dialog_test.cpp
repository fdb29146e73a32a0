// The Local recordings dialog: one dialog at a time, the volume line and folder on
// made-up volumes, the empty table, Apply's confirmation, a measurement made stale
// by a policy change, a result after the dialog closed, and Open folder.
#include "archive/local_recording_storage.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/live/local_recordings_dialog.h"
#include "ui/live/live_recording_controls.h"
#include "ui/live/recording_controls_timing.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using namespace vxtest;

// The 64-bit factors matter: products such as 2000 * GiB do not fit in a 32-bit int.
constexpr qint64 GiB = 1024ll * 1024ll * 1024ll;
// An upper bound only: the waits return as soon as their condition holds, so a passing run rarely
// spends it.
constexpr int kWaitMs = 20000;

// Searches the whole subtree by object name and type and gives nullptr when either differs. The
// tests use the result unchecked, so renaming a widget in the dialog crashes them instead of
// failing an expectation.
template <typename T> T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// Formats with the default locale, two decimals and IEC units, so the expected texts follow the
// machine's language instead of hard-coding a decimal separator.
QString size(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

// Resets the process-wide timing after each test.
struct TimingGuard {
    // Tests declare the guard before the window, so the window is destroyed first, while the
    // test's volume reader is still installed; only then do the defaults return.
    ~TimingGuard() { recordingControlsTiming() = RecordingControlsTiming(); }
};

// One made-up volume reading and the folders it was asked for.
struct MadeUpVolume {
    bool valid = true;
    bool writable = true;
    // With the default free space this makes 600 of 1000 GiB used, the 60% of the expected lines.
    qint64 totalBytes = 1000 * GiB;
    qint64 freeBytes = 400 * GiB;
    // Shared between copies: the reader holds its own copy of the struct, yet what it records must
    // be visible through the object the test kept.
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();

    // Builds the function that stands in for the real volume read. It notes the folder asked for,
    // then answers with the same figures whatever that folder is.
    LocalRecordingStorage::VolumeReader reader() const
    {
        // Copied by value, so the reader stays usable after this object is gone and keeps the
        // figures as they were when it was made.
        MadeUpVolume self = *this;
        return [self](const QString& folder) {
            {
                // The reader runs on a worker thread while the test thread may call folders(), so
                // both take the same mutex around the list.
                QMutexLocker lock(self.mutex.get());
                self.asked->append(folder);
            }
            LocalRecordingStartCheck::Volume v;
            v.folderExists = true;
            // One flag drives both fields: a volume that is not valid is not ready either.
            v.valid = v.ready = self.valid;
            v.writable = self.writable;
            v.totalBytes = self.totalBytes;
            v.freeBytes = self.freeBytes;
            return v;
        };
    }
    QStringList folders() const
    {
        // The copy is made under the lock, so the caller can walk it while later reads still
        // append.
        QMutexLocker lock(mutex.get());
        return *asked;
    }
};

// Asks for the dialog the way the menu does and returns what the controls then hold. The result is
// nullptr if there is no dialog or it has another type, so callers assert on it before use.
LocalRecordingsDialog* openDialog(OnvifClient& window)
{
    window.recordingControls()->showLocalRecordings();
    return qobject_cast<LocalRecordingsDialog*>(window.recordingControls()->localRecordingsDialog());
}

// Waits for the dialog's current disk-usage job to be shown.
bool waitShown(LocalRecordingsDialog* dialog)
{
    // Waiting runs the event loop, which lets the worker's result reach the dialog. False means
    // the job was still busy after kWaitMs.
    return QTest::qWaitFor([dialog] { return !dialog->diskUsageBusy(); }, kWaitMs);
}

// Opens the dialog twice by different roads and compares pointers, then changes check boxes on
// either side to see the other follow, and finally closes it and waits for the controls to forget
// it.
TEST(LocalRecordingsDialog, OneDialogAtATimeFromTheMenuAndTheStrip)
{
    WindowTestEnv env;
    TimingGuard guard;
    OnvifClient window;
    EXPECT_EQ(window.recordingControls()->localRecordingsDialog(), nullptr);
    LocalRecordingsDialog* dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Local recordings"));
    EXPECT_EQ(dialog->size(), QSize(750, 430));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(env.prompts.isEmpty()) << "no 'not available' box any more";
    // The strip's Recordings button raises the same dialog.
    for (QPushButton* b : window.recordingControls()->recordingStrip()->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Recordings"))
            b->click();
    }
    // The same pointer as before the click means the existing dialog was reused.
    EXPECT_EQ(window.recordingControls()->localRecordingsDialog(), dialog);
    ASSERT_TRUE(waitShown(dialog));
    // The check boxes carry the strip's texts and follow it both ways.
    const LiveRecordingControls::RecordingStripButtons strip = window.recordingControls()->recordingStripButtons();
    auto* autoRec = child<QCheckBox>(dialog, "checkAutoRec");
    auto* motion = child<QCheckBox>(dialog, "checkRecOnMotion");
    EXPECT_EQ(autoRec->text(), strip.autoRec->text());
    EXPECT_EQ(motion->toolTip(), strip.recOnMotion->toolTip());
    // Traced through: Auto REC set here turns on the strip's; REC on motion set on the strip turns
    // on the one here and clears Auto REC, so the two exclude each other.
    autoRec->setChecked(true);
    EXPECT_TRUE(strip.autoRec->isChecked());
    strip.recOnMotion->setChecked(true);
    EXPECT_TRUE(motion->isChecked());
    EXPECT_FALSE(autoRec->isChecked()) << "REC on motion unchecks Auto REC on the strip, and here";
    EXPECT_EQ(child<QPushButton>(dialog, "btnRecordAll")->toolTip(), strip.recordAll->toolTip());
    EXPECT_TRUE(child<QPushButton>(dialog, "btnRecordAll")->property("recordAction").toBool());

    dialog->close();
    // The deletion need not happen inside close(), so the test waits for the controls to report no
    // dialog. The local pointer must not be used from here on.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.recordingControls()->localRecordingsDialog() == nullptr; }, kWaitMs))
        << "closing deletes it";
}

// No camera is added and no policy is set, so this also pins the starting state: an empty table,
// disabled start buttons and the note for FIFO off.
TEST(LocalRecordingsDialog, WithoutTilesTheTableIsEmptyAndNothingCanStart)
{
    WindowTestEnv env;
    TimingGuard guard;
    OnvifClient window;
    LocalRecordingsDialog* dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    auto* table = child<QTableWidget>(dialog, "tableTiles");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("Recording status"));
    EXPECT_EQ(child<QLabel>(dialog, "labelSummary")->text(), QStringLiteral("Open a LAN camera in Live view to record it."));
    auto* selected = child<QPushButton>(dialog, "btnSelected");
    EXPECT_EQ(selected->text(), QStringLiteral("Start selected"));
    EXPECT_FALSE(selected->isEnabled());
    EXPECT_FALSE(child<QPushButton>(dialog, "btnRecordAll")->isEnabled());
    EXPECT_EQ(child<QLabel>(dialog, "labelFifoNote")->text(),
        QStringLiteral("FIFO is off. Existing files are not removed automatically."));
    // Lets the measurement finish before closing, so that no job is pending while the window and
    // its environment are torn down.
    ASSERT_TRUE(waitShown(dialog));
    dialog->close();
}

// The volume line, the folder, Open folder and the bar for each kind of folder and
// volume; the made-up volume also tells which folder was measured.
TEST(LocalRecordingsDialog, VolumeLinesOnMadeUpVolumes)
{
    // Exists has the recording folder and the managed folder in it, Missing configures a path that
    // is not there, and RootOnly has the recording folder without the managed one.
    enum FolderSetup { Exists, Missing, RootOnly };
    struct Case {
        const char* label;
        bool fifo;
        FolderSetup setup;
        MadeUpVolume volume;
        QString expectedLine;
        // Expected value of the usage bar's "warning" property; checked only when figures are
        // shown.
        bool warning;
        // Whether Open folder is enabled and has a path to open.
        bool resolved;
        const char* measured; // "managed", "root", "default" or "" for none
    };
    MadeUpVolume roomy;
    MadeUpVolume full;
    // 960 of 1000 GiB used is 96%, one point over the 95% limit of every case.
    full.freeBytes = 40 * GiB;
    MadeUpVolume atTarget;
    atTarget.freeBytes = 50 * GiB; // 95 %: exactly the free space FIFO keeps
    // Copied from the full volume, so the 96% stays; the expected line shows that the read-only
    // text takes the place of the FIFO threshold text.
    MadeUpVolume readOnly = full;
    readOnly.writable = false;
    MadeUpVolume broken;
    broken.valid = false;
    MadeUpVolume inconsistent;
    // More free than total would give a negative usage, so the dialog has to treat the reading as
    // unavailable.
    inconsistent.freeBytes = 2000 * GiB;
    const QString figures = QStringLiteral("Disk used: 60% \u00B7 Free: %1 of %2").arg(size(400 * GiB), size(1000 * GiB));
    const QString fullFigures = QStringLiteral("Disk used: 96% \u00B7 Free: %1 of %2").arg(size(40 * GiB), size(1000 * GiB));
    const QString unavailable = QStringLiteral("Disk usage is unavailable. Check the recording folder in System settings.");
    // The headroom is the free space less the 5% that a 95% limit keeps: 400 - 50 = 350 GiB, and
    // 50 - 50 = 0, which is still headroom and no warning. A missing folder falls back to the
    // default volume only with FIFO off; with FIFO on the line is unavailable.
    const Case cases[] = {
        {"fifo off", false, Exists, roomy, figures, false, true, "root"},
        {"fifo on with headroom", true, Exists, roomy,
         figures + QStringLiteral(" \u00B7 %1 available before FIFO").arg(size(350 * GiB)), false, true, "managed"},
        {"fifo threshold reached", true, Exists, full, fullFigures + QStringLiteral(" \u00B7 FIFO threshold reached"),
         true, true, "managed"},
        {"free space equal to the target", true, Exists, atTarget,
         QStringLiteral("Disk used: 95% \u00B7 Free: %1 of %2 \u00B7 %3 available before FIFO")
             .arg(size(50 * GiB), size(1000 * GiB), size(0)),
         false, true, "managed"},
        {"read-only volume", true, Exists, readOnly, fullFigures + QStringLiteral(" \u00B7 Read-only volume"), true,
         true, "managed"},
        {"volume not valid", false, Exists, broken, unavailable, false, true, "root"},
        {"free above total", false, Exists, inconsistent, unavailable, false, true, "root"},
        {"fifo off, configured folder missing", false, Missing, roomy,
         figures + QStringLiteral(" \u00B7 Configured folder unavailable; showing the default recording volume"), true,
         true, "default"},
        {"fifo on, configured folder missing", true, Missing, roomy, unavailable, false, false, ""},
        {"fifo on, managed folder not made yet", true, RootOnly, roomy,
         figures + QStringLiteral(" \u00B7 %1 available before FIFO").arg(size(350 * GiB)), false, false, "root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WindowTestEnv env;
        TimingGuard guard;
        // Installed before the window is built, because the window's own storage check reads
        // through it too.
        recordingControlsTiming().volume = c.volume.reader();
        // Resolved to its canonical form so that the label and path comparisons below do not fail
        // on a symbolic link in the temporary path.
        const QString root = QFileInfo(env.app.folder(QStringLiteral("recordings"))).canonicalFilePath();
        const QString defaultFolder = LocalRecordingStorage::defaultRecordingFolder();
        // Has to exist: canonicalFilePath() of a missing folder is empty, which would spoil the
        // comparison of measured folders.
        ASSERT_TRUE(QDir().mkpath(defaultFolder));
        QString managed;
        if (c.setup == Exists)
            managed = LocalRecordingStorage::managedDirectory(root, true);
        const QString configured = c.setup == Missing ? root + QStringLiteral("/gone") : root;
        QSettings().setValue("recordPath", configured);
        // The policy goes both to the settings and, below, to the window, so the saved and the
        // live one agree before the dialog opens.
        LocalRecordingStorage::savePolicy({c.fifo, 95});
        OnvifClient window;
        window.recordingControls()->setStoragePolicy({c.fifo, 95});
        LocalRecordingsDialog* dialog = openDialog(window);
        ASSERT_NE(dialog, nullptr);
        // Read before any waiting, while the measurement is still under way.
        EXPECT_EQ(child<QLabel>(dialog, "labelVolume")->text(), QStringLiteral("Checking recording volume\u2026"));
        ASSERT_TRUE(waitShown(dialog));

        EXPECT_EQ(child<QLabel>(dialog, "labelVolume")->text(), c.expectedLine);
        auto* bar = child<QProgressBar>(dialog, "barVolumeUsage");
        const bool figuresShown = c.expectedLine != unavailable;
        // isVisibleTo() asks about the bar's own state relative to the dialog, not about whether
        // it is on screen.
        EXPECT_EQ(bar->isVisibleTo(dialog), figuresShown);
        if (figuresShown) {
            EXPECT_EQ(bar->property("warning").toBool(), c.warning);
            EXPECT_EQ(bar->accessibleName(), QStringLiteral("Recording volume usage"));
        }
        // With FIFO on the label names the managed folder even when it does not exist, as a path
        // below the configured one; with FIFO off it names the folder actually used, the default
        // one if the configured is gone.
        QString shownFolder;
        if (c.fifo)
            shownFolder = c.setup == Exists ? managed : configured + QStringLiteral("/Vextora-Live-Archive");
        else
            shownFolder = c.setup == Missing ? defaultFolder : root;
        EXPECT_EQ(child<QLabel>(dialog, "labelFolder")->text(),
            QStringLiteral("Folder: %1").arg(QDir::toNativeSeparators(shownFolder)));
        EXPECT_EQ(dialog->openFolderButton()->isEnabled(), c.resolved);
        EXPECT_EQ(dialog->openFolderPath(), c.resolved ? shownFolder : QString());
        const QString measured = QString::fromLatin1(c.measured);
        const QStringList asked = c.volume.folders();
        if (measured.isEmpty()) {
            // Nothing measured for the dialog; with FIFO on, the window's own storage
            // check still reads its volume.
            if (!c.fifo) {
                EXPECT_TRUE(asked.isEmpty());
            }
        } else {
            // With FIFO on the window's own storage check reads the volume as well,
            // of its own folder: the dialog's read is among them.
            const QString expected = measured == "managed" ? managed : measured == "default" ? defaultFolder : root;
            // Canonical paths are compared, since the same folder may have been asked for under
            // another spelling.
            QStringList canonical;
            for (const QString& folder : asked)
                canonical << QFileInfo(folder).canonicalFilePath();
            EXPECT_TRUE(canonical.contains(QFileInfo(expected).canonicalFilePath()))
                << canonical.join(' ').toStdString();
        }
        dialog->close();
    }
}

// Apply asks before FIFO starts deleting more than before, and nothing changes
// when the operator declines.
TEST(LocalRecordingsDialog, ApplyAsksOnlyWhenFifoWouldDeleteMore)
{
    // The cached pair is the policy before Apply and the next pair is what the operator chooses;
    // stored tells whether the choice should become the policy.
    struct Case {
        const char* label;
        bool cachedFifo;
        int cachedPercent;
        bool fifo;
        int percent;
        bool asks;
        QMessageBox::StandardButton answer;
        bool stored;
    };
    // Going from 95 to 80 raises the space FIFO keeps free from 5% to 20%, so files could go that
    // were kept before, and it asks. Going from 80 to 90 deletes less, and turning FIFO off
    // deletes nothing, so neither asks.
    const Case cases[] = {
        {"turning fifo on", false, 95, true, 95, true, QMessageBox::Yes, true},
        {"turning fifo on, declined", false, 95, true, 95, true, QMessageBox::Cancel, false},
        {"a lower limit", true, 95, true, 80, true, QMessageBox::Yes, true},
        {"a higher limit", true, 80, true, 90, false, QMessageBox::Yes, true},
        {"turning fifo off", true, 95, false, 95, false, QMessageBox::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WindowTestEnv env;
        TimingGuard guard;
        MadeUpVolume roomy;
        recordingControlsTiming().volume = roomy.reader();
        QSettings().setValue("recordPath", env.app.folder(QStringLiteral("recordings")));
        LocalRecordingStorage::savePolicy({c.cachedFifo, c.cachedPercent});
        OnvifClient window;
        window.recordingControls()->setStoragePolicy({c.cachedFifo, c.cachedPercent});
        LocalRecordingsDialog* dialog = openDialog(window);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitShown(dialog));
        EXPECT_EQ(child<QCheckBox>(dialog, "checkFifo")->isChecked(), c.cachedFifo);
        EXPECT_EQ(child<QSpinBox>(dialog, "spinMaxUsage")->value(), c.cachedPercent);
        QList<PromptRequest> asked;
        // Captures the local list and the case by reference, so it must be removed before this
        // round of the loop ends.
        Prompt::setHandler([&](const PromptRequest& r) {
            asked.append(r);
            return c.answer;
        });
        child<QCheckBox>(dialog, "checkFifo")->setChecked(c.fifo);
        child<QSpinBox>(dialog, "spinMaxUsage")->setValue(c.percent);
        child<QPushButton>(dialog, "btnApplyStorage")->click();
        // A fatal check, because asked[0] is read below.
        ASSERT_EQ(asked.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(asked[0].title, QStringLiteral("Enable FIFO cleanup"));
            EXPECT_EQ(asked[0].defaultButton, QMessageBox::Cancel);
            EXPECT_EQ(asked[0].buttons, QMessageBox::Yes | QMessageBox::Cancel);
        }
        // A declined question must leave the earlier policy in all places: the window's live
        // policy and the saved settings are both compared with this.
        const LocalRecordingStorage::Policy expected
            = c.stored ? LocalRecordingStorage::Policy {c.fifo, c.percent}
                       : LocalRecordingStorage::Policy {c.cachedFifo, c.cachedPercent};
        EXPECT_EQ(window.recordingControls()->storagePolicy().fifo, expected.fifo);
        EXPECT_EQ(window.recordingControls()->storagePolicy().maxUsedPercent, expected.maxUsedPercent);
        const LocalRecordingStorage::Policy saved = LocalRecordingStorage::policy(QSettings());
        EXPECT_EQ(saved.fifo, expected.fifo);
        EXPECT_EQ(saved.maxUsedPercent, expected.maxUsedPercent);
        EXPECT_EQ(child<QCheckBox>(dialog, "checkFifo")->isChecked(), c.fifo) << "the controls keep the choice";
        // Waits for any measurement that Apply set off before reading the note and closing.
        ASSERT_TRUE(waitShown(dialog));
        const QString note = child<QLabel>(dialog, "labelFifoNote")->text();
        // The note follows the policy in force, not the check box: after a declined question the
        // box is checked while the note still says FIFO is off.
        EXPECT_EQ(note.startsWith(QStringLiteral("FIFO applies only")), expected.fifo) << note.toStdString();
        Prompt::setHandler(nullptr);
        dialog->close();
    }
}

// A measurement that a policy change overtook is dropped and made again; one that
// arrives after the dialog closed touches nothing.
TEST(LocalRecordingsDialog, StaleAndLateMeasurementsAreDropped)
{
    WindowTestEnv env;
    TimingGuard guard;
    // Starts without permits, so each read blocks until the test releases one. Both objects are
    // shared with the reader, which keeps them alive for a job that is still running.
    auto gate = std::make_shared<QSemaphore>(0);
    auto calls = std::make_shared<std::atomic<int>>(0);
    recordingControlsTiming().volume = [gate, calls](const QString& folder) {
        // Counted before blocking, so the test can tell that a job has started and is held at the
        // gate.
        calls->fetch_add(1);
        gate->acquire();
        // The figures are overwritten so that the outcome does not depend on the disk of the
        // machine running the test.
        LocalRecordingStartCheck::Volume v = LocalRecordingStartCheck::readVolume(folder);
        v.valid = v.ready = v.writable = true;
        v.totalBytes = 1000 * GiB;
        v.freeBytes = 400 * GiB;
        return v;
    };
    const QString root = env.app.folder(QStringLiteral("recordings"));
    QSettings().setValue("recordPath", root);
    // Made beforehand, because the second measurement runs with FIFO on and would otherwise not
    // find the managed folder.
    ASSERT_FALSE(LocalRecordingStorage::managedDirectory(root, true).isEmpty());
    OnvifClient window;
    window.recordingControls()->setStoragePolicy({false, 95});
    LocalRecordingsDialog* dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls->load() == 1; }, kWaitMs));
    // While it measures, the policy changes (as the first-run offer does it).
    window.recordingControls()->setStoragePolicy({true, 95});
    dialog->refreshDiskUsage();
    EXPECT_EQ(calls->load(), 1) << "one job per dialog at a time";
    // One permit lets just the first read return. Its result belongs to the FIFO-off policy, so
    // the dialog starts a second read, which blocks in turn and leaves the label at its checking
    // text.
    gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls->load() == 2; }, kWaitMs)) << "measured again";
    EXPECT_EQ(child<QLabel>(dialog, "labelVolume")->text(), QStringLiteral("Checking recording volume\u2026"))
        << "the stale result was not shown";
    gate->release();
    ASSERT_TRUE(waitShown(dialog));
    // The headroom part appears only with FIFO on, which proves that the shown result was measured
    // for the new policy: 400 - 50 = 350 GiB.
    EXPECT_TRUE(child<QLabel>(dialog, "labelVolume")->text().endsWith(
        QStringLiteral(" \u00B7 %1 available before FIFO").arg(size(350 * GiB))));

    // A job still running when the dialog closes: its result finds nothing.
    dialog->refreshDiskUsage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls->load() == 3; }, kWaitMs));
    dialog->close();
    // The dialog must be gone while the third job is still held; only then does its release test a
    // late result.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.recordingControls()->localRecordingsDialog() == nullptr; }, kWaitMs));
    gate->release();
    // The order matters: release the gate, or this would wait forever; let the worker finish; then
    // process events, so that a queued result is delivered to whatever is left.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(window.recordingControls()->localRecordingsDialog(), nullptr);
    EXPECT_EQ(calls->load(), 3) << "no new measurement for a closed dialog";
}

// The same click is tried with a handler that accepts the address and with one that refuses it. No
// policy is saved, so the folder to open is the recording folder itself and not the managed one in
// it.
TEST(LocalRecordingsDialog, OpenFolderOpensTheFolderOrSaysItCannot)
{
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opened" : "refused");
        WindowTestEnv env;
        TimingGuard guard;
        MadeUpVolume roomy;
        recordingControlsTiming().volume = roomy.reader();
        const QString root = QFileInfo(env.app.folder(QStringLiteral("recordings"))).canonicalFilePath();
        QSettings().setValue("recordPath", root);
        QList<QUrl> urls;
        Prompt::setUrlHandler([&](const QUrl& url) {
            urls.append(url);
            return opens;
        });
        OnvifClient window;
        LocalRecordingsDialog* dialog = openDialog(window);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitShown(dialog));
        ASSERT_TRUE(dialog->openFolderButton()->isEnabled());
        // Drops anything recorded while the window and dialog opened, so that only the click's
        // prompts are counted.
        env.prompts.clear();
        dialog->openFolderButton()->click();
        // One request for the folder in both rounds: a refusal is not retried.
        EXPECT_EQ(urls, QList<QUrl>({QUrl::fromLocalFile(root)}));
        if (opens) {
            EXPECT_TRUE(env.prompts.isEmpty());
        } else {
            ASSERT_EQ(env.prompts.size(), 1);
            EXPECT_EQ(env.prompts[0].title, QStringLiteral("Local recordings"));
            EXPECT_EQ(env.prompts[0].text, QStringLiteral("Could not open the recording folder."));
        }
        // The handler refers to locals of this round, so it goes before they do.
        Prompt::setUrlHandler(nullptr);
        dialog->close();
    }
}

} // namespace
