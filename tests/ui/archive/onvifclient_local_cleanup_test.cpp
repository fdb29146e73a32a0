// Deletion of local recordings from the Local recordings dialog over a temporary
// recording folder: the confirmation and its answers, the report, one deletion at a
// time, the Local Playback window on either side, and the dialog or the main window
// going away on the way.
#include "archive/local_recording_storage.h"
#include "tests/archive/archive_files_helper.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/archive/local_archive_window.h"
#include "ui/live/local_recordings_dialog.h"
#include "ui/live/live_recording_controls.h"
#include "ui/live/recording_controls_timing.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vxtest;

constexpr int kWaitMs = 20000;
const QString kTitle = QStringLiteral("Delete local recordings");

// A window over a recording folder with three finished managed recordings (and
// one still being written), its dialog open, and the boxes answered by answer.
struct CleanupFixture {
    WindowTestEnv env;
    QString root;
    QString managed;
    std::unique_ptr<OnvifClient> window;
    QPointer<LocalRecordingsDialog> dialog;
    QList<PromptRequest> boxes;
    // Answers a confirmation box; the default answers Cancel.
    std::function<QMessageBox::StandardButton(const PromptRequest&)> answer;

    explicit CleanupFixture(int finished = 3)
    {
        root = QFileInfo(env.app.folder(QStringLiteral("recordings"))).canonicalFilePath();
        QSettings().setValue("recordPath", root);
        managed = LocalRecordingStorage::managedDirectory(root, true);
        for (int i = 1; i <= finished; i++)
            writeFile(managed + "/" + managedName(i), QByteArray(1000 * i, 'x'));
        writeFile(managed + "/" + managedName(9, QStringLiteral(".part")));
        Prompt::setHandler([this](const PromptRequest& r) {
            boxes.append(r);
            if (!r.customButtons.isEmpty() && answer)
                return answer(r);
            return Prompt::defaultAnswer(r);
        });
        window = std::make_unique<OnvifClient>();
        window->recordingControls()->showLocalRecordings();
        dialog = qobject_cast<LocalRecordingsDialog*>(window->recordingControls()->localRecordingsDialog());
    }
    ~CleanupFixture()
    {
        LocalArchiveWindow::close();
        if (window)
            window->close();
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        Prompt::setHandler(nullptr);
    }
    void clickDelete() { dialog->deleteButton()->click(); }
    bool waitEnded() const
    {
        return QTest::qWaitFor([this] { return !window->recordingControls()->localCleanupRunning(); }, kWaitMs);
    }
    int finishedLeft() const { return managedCount(managed); }
    QStringList texts() const
    {
        QStringList out;
        for (const PromptRequest& r : boxes)
            out << r.text;
        return out;
    }
};

// The confirmation's answers and what each leaves: the files, the report, the
// delete button and the cleanup state.
TEST(LocalCleanup, TheConfirmationAndItsAnswers)
{
    struct Case {
        const char* label;
        int finished;
        QMessageBox::StandardButton answer;
        bool changeFilesFirst;
        int left;
        QString report; // the last box's text; empty: the confirmation is the last
    };
    const Case cases[] = {
        {"delete permanently", 3, QMessageBox::Yes, false, 0, QStringLiteral("Deleted 3 recording(s).")},
        {"cancel", 3, QMessageBox::Cancel, false, 3, QString()},
        {"nothing to delete", 0, QMessageBox::Yes, false, 0,
         QStringLiteral("No finished Vextora recordings found in the current or default recording folders.")},
        {"every file changed after planning", 3, QMessageBox::Yes, true, 3,
         QStringLiteral("Deleted 0 recording(s).\nSkipped 3 recording(s) that changed, were already removed or "
                        "could not be deleted.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CleanupFixture f(c.finished);
        ASSERT_NE(f.dialog, nullptr);
        f.answer = [&](const PromptRequest&) {
            if (c.changeFilesFirst) {
                for (int i = 1; i <= c.finished; i++)
                    writeFile(f.managed + "/" + managedName(i), QByteArray(7, 'y'));
            }
            return c.answer;
        };
        f.clickDelete();
        EXPECT_TRUE(f.window->recordingControls()->localCleanupRunning());
        EXPECT_FALSE(f.dialog->deleteButton()->isEnabled()) << "disabled while it runs";
        ASSERT_TRUE(f.waitEnded());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.dialog->diskUsageBusy(); }, kWaitMs));
        EXPECT_TRUE(f.dialog->deleteButton()->isEnabled());
        EXPECT_EQ(f.finishedLeft(), c.left);
        EXPECT_TRUE(QFileInfo::exists(f.managed + "/" + managedName(9, QStringLiteral(".part"))))
            << "a recording being written is never deleted";
        ASSERT_FALSE(f.boxes.isEmpty());
        for (const PromptRequest& box : f.boxes)
            EXPECT_EQ(box.title, kTitle);
        if (c.finished > 0) {
            const PromptRequest& confirm = f.boxes.first();
            EXPECT_EQ(confirm.icon, QMessageBox::Warning);
            const qint64 bytes = 1000 + 2000 + 3000;
            EXPECT_EQ(confirm.text,
                QStringLiteral("Permanently delete 3 finished Vextora recording(s), totaling %1?\n\nOnly recordings "
                               "found in the folders below are affected. Active recordings, exported clips and "
                               "unrelated files are not removed. This cannot be undone.\n\n%2")
                    .arg(QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat),
                        QDir::toNativeSeparators(f.managed)));
            ASSERT_EQ(confirm.customButtons.size(), 2);
            EXPECT_EQ(confirm.customButtons[0].text, QStringLiteral("Delete permanently"));
            EXPECT_EQ(confirm.customButtons[0].role, QMessageBox::DestructiveRole);
            EXPECT_TRUE(confirm.customButtons[1].text.isEmpty()) << "the standard Cancel";
            EXPECT_EQ(Prompt::defaultAnswer(confirm), QMessageBox::Cancel);
            EXPECT_EQ(Prompt::escapeAnswer(confirm), QMessageBox::Cancel);
        }
        EXPECT_EQ(f.boxes.size(), c.report.isEmpty() ? 1 : (c.finished > 0 ? 2 : 1));
        if (!c.report.isEmpty()) {
            EXPECT_EQ(f.boxes.last().text, c.report);
        }
    }
}

// One deletion at a time, and none beside the Local Playback window: a second
// click, the window open first, the window asked for while a deletion runs.
TEST(LocalCleanup, OneAtATimeAndNotBesideLocalPlayback)
{
    CleanupFixture f;
    ASSERT_NE(f.dialog, nullptr);
    bool playbackOpened = true;
    int playbackBoxes = 0;
    f.answer = [&](const PromptRequest&) {
        // While the confirmation is up, the cleanup runs: the Local Playback
        // window refuses to open and a second deletion is refused.
        const int before = f.boxes.size();
        playbackOpened = LocalArchiveWindow::open(f.window.get(), {});
        playbackBoxes = f.boxes.size() - before;
        f.window->recordingControls()->deleteLocalRecordings(f.dialog, f.dialog->deleteButton(),
            f.dialog->refreshButton());
        return QMessageBox::Cancel;
    };
    f.clickDelete();
    f.window->recordingControls()->deleteLocalRecordings(f.dialog, f.dialog->deleteButton(), f.dialog->refreshButton());
    ASSERT_TRUE(f.waitEnded());
    EXPECT_FALSE(playbackOpened);
    EXPECT_EQ(playbackBoxes, 1);
    EXPECT_FALSE(LocalArchiveWindow::isOpen());
    EXPECT_EQ(f.texts().count(QStringLiteral("Local recording cleanup is already in progress.")), 2);
    EXPECT_EQ(f.finishedLeft(), 3);

    // The Local Playback window open: a deletion is refused until it closes.
    ASSERT_TRUE(LocalArchiveWindow::open(f.window.get(), {}));
    f.boxes.clear();
    f.clickDelete();
    EXPECT_FALSE(f.window->recordingControls()->localCleanupRunning());
    EXPECT_EQ(f.texts(), QStringList {QStringLiteral("Close Local Playback before deleting recordings.")});
    LocalArchiveWindow::close();
    ASSERT_TRUE(QTest::qWaitFor([] { return !LocalArchiveWindow::isOpen(); }, kWaitMs));
    f.boxes.clear();
    f.answer = [](const PromptRequest&) { return QMessageBox::Yes; };
    f.clickDelete();
    ASSERT_TRUE(f.waitEnded());
    EXPECT_EQ(f.finishedLeft(), 0);
    EXPECT_EQ(f.texts().last(), QStringLiteral("Deleted 3 recording(s)."));
}

TEST(LocalCleanup, TheDialogClosedWhileThePlanIsMadeEndsItQuietly)
{
    CleanupFixture f;
    ASSERT_NE(f.dialog, nullptr);
    f.answer = [](const PromptRequest&) { return QMessageBox::Yes; };
    f.clickDelete();
    f.dialog->close();
    ASSERT_TRUE(f.waitEnded());
    EXPECT_TRUE(f.boxes.isEmpty()) << "no confirmation";
    EXPECT_EQ(f.finishedLeft(), 3);
    // A later deletion is accepted.
    f.window->recordingControls()->showLocalRecordings();
    f.dialog = qobject_cast<LocalRecordingsDialog*>(f.window->recordingControls()->localRecordingsDialog());
    ASSERT_NE(f.dialog, nullptr);
    f.clickDelete();
    ASSERT_TRUE(f.waitEnded());
    EXPECT_EQ(f.finishedLeft(), 0);
}

// The dialog closed once removal runs: the removal completes, a reopened dialog's
// delete is refused until the report, which then comes over the main window.
TEST(LocalCleanup, TheDialogClosedDuringRemovalStillGetsTheReport)
{
    CleanupFixture f;
    ASSERT_NE(f.dialog, nullptr);
    bool reopenedRefused = false;
    f.answer = [&](const PromptRequest&) {
        f.dialog->close();
        // Runs before the removal's report, which is queued after the job.
        QTimer::singleShot(0, f.window.get(), [&] {
            f.window->recordingControls()->showLocalRecordings();
            auto* again = qobject_cast<LocalRecordingsDialog*>(f.window->recordingControls()->localRecordingsDialog());
            if (again == nullptr)
                return;
            const int before = f.boxes.size();
            f.window->recordingControls()->deleteLocalRecordings(again, again->deleteButton(), again->refreshButton());
            reopenedRefused = f.boxes.size() == before + 1
                && f.boxes.last().text == QStringLiteral("Local recording cleanup is already in progress.");
        });
        return QMessageBox::Yes;
    };
    f.clickDelete();
    ASSERT_TRUE(f.waitEnded());
    EXPECT_TRUE(reopenedRefused);
    EXPECT_EQ(f.finishedLeft(), 0);
    EXPECT_EQ(f.texts().last(), QStringLiteral("Deleted 3 recording(s)."));
}

// The main window closing with the confirmation up: no removal, no further box.
TEST(LocalCleanup, ClosingTheMainWindowStopsIt)
{
    CleanupFixture f;
    ASSERT_NE(f.dialog, nullptr);
    f.answer = [&](const PromptRequest&) {
        f.window->close();
        return QMessageBox::Yes;
    };
    f.clickDelete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.boxes.isEmpty(); }, kWaitMs));
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; i++)
        QApplication::processEvents();
    EXPECT_EQ(f.boxes.size(), 1) << "no report";
    EXPECT_EQ(f.finishedLeft(), 3);
    EXPECT_TRUE(f.window->recordingControls()->localCleanupRunning())
        << "the flag stays set while the window goes away";
}

} // namespace
