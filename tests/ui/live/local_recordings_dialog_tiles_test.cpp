// The Local recordings dialog's tile table on tiles streaming from the RTSP test
// server: names, queued and stopped rows, start and stop of the selected tile, the
// selection after its tile leaves, a parked recording tile, and the REC on motion
// status of a tile without an ONVIF channel.
#include "tests/ui/live/live_window_fixture.h"
#include "ui/live/local_recordings_dialog.h"
#include "ui/live/live_recording_controls.h"
#include "ui/live/recording_controls_timing.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

namespace {

using namespace vxtest;

constexpr int64_t GiB = 1024ll * 1024ll * 1024ll;

LocalRecordingStartCheck::Volume roomyVolume(const QString& folder)
{
    LocalRecordingStartCheck::Volume v = LocalRecordingStartCheck::readVolume(folder);
    v.freeBytes = 500 * GiB;
    v.totalBytes = 1000 * GiB;
    return v;
}

struct DialogTiles {
    DialogTiles()
        : prepared([] {
              VideoWidget::defaultTiming().recordingVolume = roomyVolume;
              recordingControlsTiming() = RecordingControlsTiming();
              recordingControlsTiming().volume = roomyVolume;
              // The table refreshes when the test says so.
              recordingControlsTiming().dialogTableMs = 3600000;
              return true;
          }())
    {
        QSettings().setValue("recordPath", f.env.app.folder("recordings"));
    }
    ~DialogTiles()
    {
        VideoWidget::defaultTiming() = VideoWidget::Timing();
        recordingControlsTiming() = RecordingControlsTiming();
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = table()->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    QTableWidget* table() const { return dialog->findChild<QTableWidget*>(QStringLiteral("tableTiles")); }
    QPushButton* selected() const { return dialog->findChild<QPushButton*>(QStringLiteral("btnSelected")); }

    bool prepared;
    LiveWindowFixture f;
    LocalRecordingsDialog* dialog = nullptr;
};

TEST(LocalRecordingsDialogTiles, RowsStatusesAndTheSelectedTile)
{
    DialogTiles d;
    d.f.wall()->setLayoutMode(4);
    ASSERT_TRUE(d.f.startServer());
    ONVIF_DEVICE_EX* device = d.f.addCamera();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(d.f.play(0, device, d.f.token(device)), nullptr);
    ASSERT_NE(d.f.play(1, device, d.f.token(device)), nullptr);
    // The third tile plays an address of no listed camera (port 0: no channel).
    VideoWidget* plain = d.f.wall()->getWidget(2);
    plain->setMediaInfo({.address = QStringLiteral("rtsp://127.0.0.1:%1/Profile_1_1").arg(d.f.server.port()),
        .host = QStringLiteral("127.0.0.1"), .explicitAddress = true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain->recording().canStartNow(); }, kLiveWaitMs));

    d.f.window->recordingControls()->showLocalRecordings();
    d.dialog = qobject_cast<LocalRecordingsDialog*>(d.f.window->recordingControls()->localRecordingsDialog());
    ASSERT_NE(d.dialog, nullptr);
    ASSERT_EQ(d.table()->rowCount(), 3);
    EXPECT_EQ(d.cell(0, 0), d.f.wall()->getWidget(0)->source().shown.channelCaption);
    EXPECT_FALSE(d.cell(0, 0).isEmpty());
    EXPECT_EQ(d.cell(2, 0), QStringLiteral("Tile 3"));
    EXPECT_EQ(d.cell(2, 1), QStringLiteral("Unknown"));
    EXPECT_EQ(d.cell(0, 2), QStringLiteral("Ready"));
    EXPECT_EQ(d.table()->currentRow(), 0);
    EXPECT_EQ(d.selected()->text(), QStringLiteral("Start selected"));
    EXPECT_TRUE(d.selected()->isEnabled());

    // Record all: the first starts, the others wait in the queue; one stopped by
    // hand since it was queued shows its own status.
    d.f.window->recordingControls()->enqueueLocalRecordings(false);
    d.f.wall()->getWidget(1)->recording().setLocal(false);
    d.dialog->refreshTable();
    EXPECT_NE(d.cell(0, 2), QStringLiteral("Queued"));
    EXPECT_NE(d.cell(1, 2), QStringLiteral("Queued")) << "stopped by hand since it was queued";
    EXPECT_EQ(d.cell(2, 2), QStringLiteral("Queued"));
    EXPECT_EQ(d.dialog->findChild<QLabel*>(QStringLiteral("labelSummary"))->text().section(QStringLiteral(" \u00B7 "), 1),
        QStringLiteral("Queued: 2"));
    d.f.window->recordingControls()->stopAllLocalRecordings();

    // Start and stop the selected tile.
    d.table()->selectRow(2);
    ASSERT_EQ(d.table()->currentRow(), 2);
    EXPECT_EQ(d.selected()->text(), QStringLiteral("Start selected"));
    d.selected()->click();
    EXPECT_TRUE(plain->recording().inProgress());
    EXPECT_EQ(d.selected()->text(), QStringLiteral("Stop selected"));
    d.selected()->click();
    EXPECT_FALSE(plain->recording().inProgress());
    EXPECT_TRUE(plain->recording().stoppedByUser());

    // REC on motion: a tile without an ONVIF channel cannot record on motion.
    d.f.window->recordingControls()->recordingStripButtons().recOnMotion->setChecked(true);
    d.dialog->refreshTable();
    EXPECT_EQ(d.cell(2, 2), QStringLiteral("Motion recording requires an ONVIF channel"));
    d.f.window->recordingControls()->recordingStripButtons().recOnMotion->setChecked(false);

    // A recording tile parked by a one-tile layout stays listed as a hidden tile.
    ASSERT_TRUE(plain->recording().setLocal(true, false));
    d.table()->selectRow(1);
    d.f.wall()->setLayoutMode(1);
    QApplication::processEvents();
    d.dialog->refreshTable();
    ASSERT_EQ(d.table()->rowCount(), 2);
    EXPECT_EQ(d.cell(1, 0), QStringLiteral("Hidden tile"));
    EXPECT_EQ(d.table()->currentRow(), 0) << "the selected tile left the list: the first row";
    d.f.window->recordingControls()->stopAllLocalRecordings();
    d.dialog->close();
}

} // namespace
