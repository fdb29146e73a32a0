// The window's REC strip on tiles streaming from the RTSP test server: the start
// queue (one start per step, adoption, stale jobs), Auto REC and REC on motion,
// Stop REC, the narrow strip's menu, the reclaim outcomes and the first-run offer.
#include "archive/local_recording_storage.h"
#include "archive/recording_env_archive.h"
#include "tests/ui/live/live_window_fixture.h"
#include "ui/live/live_recording_controls.h"
#include "ui/live/recording_controls_timing.h"
#include "ui/live/recording_strip.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

namespace {

using namespace vxtest;

// Drives the window's recording controls through their real buttons, check boxes and menu, and
// judges the result by which wall tiles are recording. Each test builds a StripFixture, which
// replaces the volume readings before the window exists, then plays one camera stream on several
// tiles. Starts go through a queue that the tests usually step by hand, so the count of recording
// tiles can be checked after each step. The replaced timings are process-wide, so the fixture puts
// the defaults back when it ends.
constexpr int64_t GiB = 1024ll * 1024ll * 1024ll;

LocalRecordingStartCheck::Volume roomyVolume(const QString& folder)
{
    LocalRecordingStartCheck::Volume v = LocalRecordingStartCheck::readVolume(folder);
    // Only the sizes are made up, 500 of 1000 GiB free or 50 percent used. The other fields still
    // come from the real folder.
    v.freeBytes = 500 * GiB;
    v.totalBytes = 1000 * GiB;
    return v;
}

// The fixture with roomy made-up volumes, a private recording folder and the start
// queue's timer under the test's hand (the test calls each step).
struct StripFixture {
    // beforeWindow runs after both timings are set to their starting values and before the window
    // is built, so a test can override them there without being overwritten.
    StripFixture(std::function<void()> beforeWindow = {})
        : prepared([&] {
              VideoWidget::defaultTiming().recordingVolume = roomyVolume;
              recordingControlsTiming() = RecordingControlsTiming();
              if (beforeWindow)
                  beforeWindow();
              return true;
          }())
    {
        archive_register_recording_env();
        // This waits for the constructor body because it needs the folder from f, which must be
        // built first. It still precedes any recording a test starts.
        QSettings().setValue("recordPath", f.env.app.folder("recordings"));
    }
    // The body runs before f is destroyed, so the defaults return while the window still exists,
    // and the next test does not inherit this one's hooks.
    ~StripFixture()
    {
        VideoWidget::defaultTiming() = VideoWidget::Timing();
        recordingControlsTiming() = RecordingControlsTiming();
    }
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* b : f.window->recordingControls()->recordingStrip()->findChildren<QPushButton*>()) {
            // The whole text must match, so "REC" finds the compact button and not "Stop REC". The
            // result is null when no button has that text.
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    QCheckBox* check(const QString& text) const
    {
        for (QCheckBox* b : f.window->recordingControls()->recordingStrip()->findChildren<QCheckBox*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // Plays the camera on the first n tiles.
    bool playTiles(int n)
    {
        if (!f.startServer())
            return false;
        device = f.addCamera();
        if (device == nullptr)
            return false;
        // Every tile shows the same camera and token, so one server and one device are enough for
        // any n. The layout must already offer n tiles.
        for (int i = 0; i < n; i++) {
            if (f.play(i, device, f.token(device)) == nullptr)
                return false;
        }
        return true;
    }
    // The window's one-second tick, run by hand.
    void tick() const
    {
        // Invoking the signal by name runs the slots connected to it without waiting for the
        // timer's interval.
        QMetaObject::invokeMethod(f.window->findChild<QTimer*>(QStringLiteral("mediaStatsTimer")), "timeout");
    }
    int recordingTiles() const
    {
        int n = 0;
        for (int i = 0; i < f.wall()->getWidgetNums(); i++)
            n += f.wall()->getWidget(i)->recording().inProgress() ? 1 : 0;
        return n;
    }

    // Must stay declared before f: members are initialized in declaration order, and this
    // initializer installs the hooks that have to be in place before the window is built.
    bool prepared;
    LiveWindowFixture f;
    ONVIF_DEVICE_EX* device = nullptr;
};

TEST(RecordingControls, RecordAllStartsOneTileAtOnceAndOnePerStep)
{
    StripFixture s;
    s.f.wall()->setLayoutMode(9);
    ASSERT_TRUE(s.playTiles(9));
    QPushButton* recordAll = s.button("Record all");
    ASSERT_NE(recordAll, nullptr);
    // The tick lets the strip take in the tiles that have just started playing before the button's
    // state is checked.
    s.tick();
    ASSERT_TRUE(recordAll->isEnabled());

    // One tile already recording is adopted, not restarted.
    ASSERT_TRUE(s.f.wall()->getWidget(4)->recording().setLocal(true));
    recordAll->click();
    EXPECT_EQ(s.recordingTiles(), 2) << "the first starts at once";
    // Of nine tiles, one was already recording and one started on the click, which leaves 9 - 2 =
    // 7 jobs. The steps below then raise the count from 3 to 9.
    EXPECT_EQ(s.f.window->recordingControls()->recordingStartQueue().size(), 7);
    for (int step = 0; step < 7; step++) {
        s.f.window->recordingControls()->startNextLocalRecording();
        EXPECT_EQ(s.recordingTiles(), 3 + step) << "one start per step";
    }
    EXPECT_TRUE(s.f.window->recordingControls()->recordingStartQueue().isEmpty());
    EXPECT_FALSE(recordAll->isEnabled()) << "nothing left to start";
    saveShot(s.f.window.get(), "recording_strip_record_all");
    EXPECT_TRUE(s.button("Stop REC")->isEnabled());
}

TEST(RecordingControls, TheRealIntervalDrainsTheQueue)
{
    StripFixture s;
    s.f.wall()->setLayoutMode(4);
    ASSERT_TRUE(s.playTiles(4));
    s.f.window->recordingControls()->enqueueLocalRecordings(false);
    EXPECT_EQ(s.recordingTiles(), 1);
    // No step is called here. qWaitFor runs the event loop, so the queue's own timer has to start
    // the remaining three tiles.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.recordingTiles() == 4; }, kLiveWaitMs));
}

TEST(RecordingControls, AStaleJobIsDropped)
{
    StripFixture s;
    s.f.wall()->setLayoutMode(4);
    ASSERT_TRUE(s.playTiles(3));
    s.f.window->recordingControls()->enqueueLocalRecordings(false);
    // With three tiles playing, the first starts at once and the jobs for tiles 1 and 2 wait, so
    // the first queued job belongs to tile 1.
    ASSERT_EQ(s.f.window->recordingControls()->recordingStartQueue().size(), 2);
    // The second tile shows its stream again: a new generation.
    VideoWidget* second = s.f.window->recordingControls()->recordingStartQueue().first().tile;
    ASSERT_NE(second, nullptr);
    second->closeVideo();
    ASSERT_NE(s.f.play(1, s.device, s.f.token(s.device)), nullptr);
    s.f.window->recordingControls()->startNextLocalRecording();
    // Tile 1 plays again but its job was made for the earlier stream, so it must not record. The
    // stale job must not hold up tile 2's job behind it either.
    EXPECT_FALSE(second->recording().inProgress()) << "its job went stale";
    EXPECT_TRUE(s.f.wall()->getWidget(2)->recording().inProgress());
}

TEST(RecordingControls, AutoRecKeepsAManualStopAndRecOnMotionStopsOnlyAutomaticOnes)
{
    StripFixture s;
    s.f.wall()->setLayoutMode(4);
    ASSERT_TRUE(s.playTiles(3));
    VideoWidget* manual = s.f.wall()->getWidget(0);
    // Passing false as the second argument makes this a manual recording, which is what lets it
    // outlast the switch to REC on motion below.
    ASSERT_TRUE(manual->recording().setLocal(true, false));
    QCheckBox* autoRec = s.check("Auto REC");
    QCheckBox* recOnMotion = s.check("REC on motion");
    ASSERT_NE(autoRec, nullptr);
    autoRec->setChecked(true);
    // Draining the queue by hand avoids waiting for the timer. The loop ends only because each
    // step shortens the queue.
    while (!s.f.window->recordingControls()->recordingStartQueue().isEmpty())
        s.f.window->recordingControls()->startNextLocalRecording();
    EXPECT_EQ(s.recordingTiles(), 3);

    VideoWidget* stopped = s.f.wall()->getWidget(1);
    stopped->recording().setLocal(false);
    // Each tick gives Auto REC a chance to queue the stopped tile again, and draining afterwards
    // would turn such a job into a visible recording. One tick without draining could miss it.
    for (int tick = 0; tick < 3; tick++) {
        s.tick();
        while (!s.f.window->recordingControls()->recordingStartQueue().isEmpty())
            s.f.window->recordingControls()->startNextLocalRecording();
    }
    EXPECT_FALSE(stopped->recording().inProgress()) << "a manual stop holds under Auto REC";

    recOnMotion->setChecked(true);
    // The two modes exclude each other: checking either one unchecks the other.
    EXPECT_FALSE(autoRec->isChecked());
    EXPECT_TRUE(manual->recording().inProgress()) << "manual recordings go on";
    EXPECT_FALSE(s.f.wall()->getWidget(2)->recording().inProgress()) << "automatic ones stop";

    autoRec->setChecked(true);
    EXPECT_FALSE(recOnMotion->isChecked());
    while (!s.f.window->recordingControls()->recordingStartQueue().isEmpty())
        s.f.window->recordingControls()->startNextLocalRecording();
    EXPECT_TRUE(stopped->recording().inProgress()) << "checking Auto REC again restarts it";
}

TEST(RecordingControls, StopRecStopsEverythingIncludingParkedTilesAndKeepsVideo)
{
    StripFixture s;
    s.f.wall()->setLayoutMode(4);
    ASSERT_TRUE(s.playTiles(4));
    s.check("Auto REC")->setChecked(true);
    s.f.window->recordingControls()->startNextLocalRecording();
    // Checking Auto REC starts one tile and the step starts a second, leaving two of four queued.
    // Stop REC therefore has both running recordings and waiting jobs to deal with.
    ASSERT_GE(s.recordingTiles(), 2);
    ASSERT_FALSE(s.f.window->recordingControls()->recordingStartQueue().isEmpty());
    // One layout: the other tiles are parked, still recording.
    s.f.wall()->setLayoutMode(1);
    QApplication::processEvents();
    int parkedRecording = 0;
    for (VideoWidget* tile : s.f.wall()->localRecordingTiles())
        parkedRecording += tile->recording().inProgress() ? 1 : 0;
    // The layout now shows one tile, so a count of two or more proves that at least one parked
    // tile is still recording.
    ASSERT_GE(parkedRecording, 2);

    s.button("Stop REC")->click();
    EXPECT_TRUE(s.f.window->recordingControls()->recordingStartQueue().isEmpty());
    EXPECT_FALSE(s.check("Auto REC")->isChecked());
    EXPECT_FALSE(s.check("REC on motion")->isChecked());
    for (VideoWidget* tile : s.f.wall()->localRecordingTiles())
        EXPECT_FALSE(tile->recording().inProgress());
    EXPECT_EQ(s.f.wall()->getWidget(0)->diagnosis().state, LiveDiagnostics::StateLive) << "live video stays";
    EXPECT_FALSE(s.button("Stop REC")->isEnabled());
}

TEST(RecordingControls, ANarrowStripOffersTheSameCommandsInItsMenu)
{
    StripFixture s;
    ASSERT_TRUE(s.playTiles(1));
    QPushButton* compact = s.button("REC");
    ASSERT_NE(compact, nullptr);

    // The strip's own choice, on a strip of its own: every command while it is as
    // wide as they need, the compact button below that.
    QWidget host;
    auto* strip = new VmsCommandBar::RecordingStrip(&host);
    auto* first = new QPushButton(QStringLiteral("Recordings"), strip);
    auto* second = new QCheckBox(QStringLiteral("Auto REC"), strip);
    auto* small = new QPushButton(QStringLiteral("REC"), strip);
    strip->setCommands({first, second}, small);
    host.resize(800, 60);
    // Qt holds back resize events for a hidden widget until it is shown, so the host is shown
    // first to make each resize below take effect at once.
    host.show();
    // The 8 is the strip's fixed extra width and the 5 is the gap between two commands. With
    // commands 100 and 80 wide the hint is 8 + 100 + 5 + 80 = 193, so 193 shows them all and 192
    // switches to the compact button.
    EXPECT_EQ(strip->sizeHint().width(), 8 + first->sizeHint().width() + 5 + second->sizeHint().width());
    EXPECT_EQ(strip->minimumSizeHint().width(), 8 + small->sizeHint().width());
    strip->resize(strip->sizeHint());
    EXPECT_FALSE(strip->compact());
    EXPECT_TRUE(first->isVisibleTo(strip));
    EXPECT_FALSE(small->isVisibleTo(strip));
    strip->resize(strip->sizeHint().width() - 1, strip->height());
    EXPECT_TRUE(strip->compact());
    EXPECT_FALSE(first->isVisibleTo(strip));
    EXPECT_TRUE(small->isVisibleTo(strip));

    QMenu* menu = compact->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 5);
    QStringList texts;
    for (QAction* a : entries)
        texts << a->text();
    EXPECT_EQ(texts, (QStringList {"Recordings\u2026", "Record all", "Stop all recordings", "Auto REC", "REC on motion"}));
    // Emitting the signal by hand refreshes the entries' enabled state as opening the menu would,
    // without a popup that would block the test.
    emit menu->aboutToShow();
    EXPECT_TRUE(entries[1]->isEnabled());
    EXPECT_FALSE(entries[2]->isEnabled());
    entries[1]->trigger();
    EXPECT_EQ(s.recordingTiles(), 1);
    // The state must be refreshed after the start, because trigger() does nothing on a disabled
    // action and the stop entry is triggered below.
    emit menu->aboutToShow();
    EXPECT_FALSE(entries[1]->isEnabled());
    EXPECT_TRUE(entries[2]->isEnabled());
    entries[3]->trigger();
    EXPECT_TRUE(s.check("Auto REC")->isChecked());
    entries[2]->trigger();
    EXPECT_EQ(s.recordingTiles(), 0);

    // The window itself made narrow shows the compact button in the bar.
    s.f.window->resize(760, 700);
    saveShot(s.f.window.get(), "recording_strip_narrow");
}

// Each reclaim outcome on a made-up volume: its warning and whether recording stops.
TEST(RecordingControls, EachReclaimOutcome)
{
    struct Case {
        const char* label;
        int64_t freeBytes;
        bool valid;
        int files;
        int outcome;
        const char* warning;
        bool stops;
    };
    // On a 1000 GiB volume, 1 GiB free means 99.9 percent used, over the 95 percent limit, while
    // 500 GiB free means 50 percent. The two low cases differ only in their files: with some to
    // remove, recording goes on, and with none it stops.
    const Case cases[] = {
        {"done", 500 * GiB, true, 0, 0, "", false},
        {"volume unavailable", 0, false, 0, 2, "Recording volume unavailable. Check the folder in System settings.", true},
        {"still low", 1 * GiB, true, 20, 3, "FIFO is freeing disk space.", false},
        {"nothing removable", 1 * GiB, true, 0, 4, "Disk limit reached. No finished managed recordings can be removed.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StripFixture s([&] {
            // This hook feeds the storage check only. The tile's own start check still reads
            // roomyVolume, so recording can begin even in the unavailable case. The case is
            // captured by value because the hook is kept beyond this lambda.
            recordingControlsTiming().volume = [c](const QString&) {
                LocalRecordingStartCheck::Volume v;
                v.folderExists = v.valid = v.ready = v.writable = c.valid;
                v.freeBytes = c.freeBytes;
                v.totalBytes = 1000 * GiB;
                return v;
            };
        });
        LocalRecordingStorage::savePolicy({true, 95});
        // The policy is saved to the settings and also handed to the window, which was already
        // built when the save took place.
        s.f.window->recordingControls()->setStoragePolicy({true, 95});
        const QString managed = LocalRecordingStorage::managedDirectory(LocalRecordingStorage::recordingRoot(), true);
        ASSERT_FALSE(managed.isEmpty());
        for (int i = 0; i < c.files; i++) {
            // Adding i to the number gives each file its own name. The files are empty and the
            // volume's free bytes are fixed, so removing them never brings usage under the limit.
            QFile file(managed + QStringLiteral("/vxr-live-%1-%2.avi").arg(20260101000000000LL + i).arg(QString(32, 'a')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(s.playTiles(1));
        ASSERT_TRUE(s.f.wall()->getWidget(0)->recording().setLocal(true));
        // The spy is connected before the check starts. Its wait() counts only signals emitted
        // after the call, so the result has to arrive through the event loop.
        QSignalSpy finished(s.f.window.get(), &OnvifClient::storageCheckFinished);
        s.f.window->recordingControls()->checkRecordingStorage(true);
        ASSERT_TRUE(finished.wait(kLiveWaitMs));
        EXPECT_EQ(finished.first().first().toInt(), c.outcome);
        EXPECT_EQ(s.f.window->recordingControls()->storageWarning(), QString::fromUtf8(c.warning));
        EXPECT_EQ(s.f.wall()->getWidget(0)->recording().inProgress(), !c.stops);
        s.tick();
        const QLabel* stats = s.f.window->findChild<QLabel*>(QStringLiteral("labelMediaStats"));
        ASSERT_NE(stats, nullptr);
        // An empty warning has a zero first character, so the "done" case expects no suffix and
        // the other three expect one.
        EXPECT_EQ(stats->text().endsWith(QStringLiteral(" \u00B7 Check recording storage")), c.warning[0] != 0);
    }
}

TEST(RecordingControls, TheFirstRunOfferIsMadeOnceAndKeepOffIsStored)
{
    {
        StripFixture s;
        QSettings().setValue("localArchive/firstRunFifoOffer", true);
        s.f.window->recordingControls()->offerFirstRunFifo();
        ASSERT_EQ(s.f.env.prompts.size(), 1);
        const PromptRequest offer = s.f.env.prompts.first();
        EXPECT_EQ(offer.title, QStringLiteral("Local recording storage"));
        ASSERT_EQ(offer.customButtons.size(), 2);
        EXPECT_EQ(offer.customButtons[0].text, QStringLiteral("Enable FIFO"));
        EXPECT_EQ(offer.customButtons[1].text, QStringLiteral("Keep off"));
        // Keep off is both the default and the escape choice, so dismissing the offer cannot turn
        // FIFO on.
        EXPECT_TRUE(offer.customButtons[1].isDefault && offer.customButtons[1].isEscape);
        QSettings settings;
        // A missing key would also read as false below, so contains() is what proves that the
        // refusal was stored.
        EXPECT_TRUE(settings.contains("localArchive/fifo"));
        EXPECT_FALSE(settings.value("localArchive/fifo").toBool());
        EXPECT_EQ(settings.value("localArchive/maxUsedPercent").toInt(), 95);
        s.f.window->recordingControls()->offerFirstRunFifo();
        EXPECT_EQ(s.f.env.prompts.size(), 1) << "never asked again";
    }
}

} // namespace
