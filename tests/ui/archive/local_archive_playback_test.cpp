// The archive player on real recordings through Qt Multimedia: gaps, continuation,
// joins with every picture, replay, slider seeks without reload, damaged and
// deleted files, audio without a device, frames reaching the preview and their
// colours.
#include "ui/archive/local_archive_playback.h"

#include "tests/app/app_test_env.h"
#include "tests/archive/archive_fixture.h"
#include "ui/archive/local_archive_preview.h"

#include "ui_LocalArchivePlayback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using LocalRecordingCatalog::Segment;

// Drives the player widget on recordings written for each test and checks its status text,
// buttons, position and count of opened files. A test writes files, hands their entries to
// setSegments, and starts playback or a seek by a click or by seekWall. Opening and decoding then
// go on in the event loop, so results are awaited with waitFor, while choices made inside the call
// are checked straight away. Times are UTC milliseconds on the recording's wall clock, except
// those read from video frames, which count from the start of the file. The last test compares the
// shown colours with FFmpeg's own decoding.
const qint64 kT0 = 1774778400000; // 2026-03-29 12:00 Europe/Berlin
// An upper bound: a wait ends as soon as its condition holds, so the full 30 s are spent just on a
// failure.
constexpr int kDeadlineMs = 30000;

// Holds the environment, the fixed time zone and the player under test. The order of the members
// matters: rec is made from env, so env comes first, and as destruction runs backwards the player
// is gone before the environment its files belong to.
class ArchivePlayback : public ::testing::Test {
protected:
    vxtest::AppTestEnv env;
    vxtest::LocalZone zone {"Europe/Berlin"};
    QString rec = env.folder("rec");
    LocalArchivePlayback player;
    QList<qint64> positions;

    ArchivePlayback()
    {
        player.resize(640, 400);
        player.onPosition = [this](qint64 p) { positions << p; };
    }
    // Empties the player while all members still exist. positions is declared after player and so
    // is destroyed before it, yet onPosition appends to it.
    ~ArchivePlayback() override { player.setSegments({}); }

    // Writes a recording for camera 'a' and returns its catalogue entry. With a group of 25 frames
    // a key picture comes once a second, which bounds how far a seek has to decode.
    Segment segment(qint64 start, int frames = 100, const QString& audio = {}, bool pictureRecord = false)
    {
        vxtest::SegmentSpec spec;
        spec.pictureRecord = pictureRecord;
        spec.folder = rec;
        spec.camera = vxtest::cameraKey('a');
        spec.startUtcMs = start;
        spec.frames = frames;
        spec.gopFrames = 25;
        spec.audio = audio;
        return vxtest::writeSegment(spec);
    }
    QString status() const { return player.ui->statusLabel->text(); }
    // Both parts are needed: a player parked at a new list has its play button enabled too, but
    // its index is still -1.
    bool settled() const { return player.ui->playButton->isEnabled() && player.currentIndex >= 0; }
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kDeadlineMs); }
};

TEST_F(ArchivePlayback, ParksAtTheFirstRecordingUntilAsked)
{
    EXPECT_FALSE(player.ui->playButton->isEnabled());
    EXPECT_EQ(player.preview->promptLabel->text(), QStringLiteral("No finished recordings for this camera and date."));
    const Segment a = segment(kT0);
    player.setSegments({a});
    EXPECT_TRUE(player.ui->playButton->isEnabled());
    EXPECT_EQ(player.currentWallMs, a.startUtcMs);
    EXPECT_EQ(positions.last(), a.startUtcMs);
    // The position is already that of the first recording, but no file has been chosen or opened.
    EXPECT_EQ(player.currentIndex, -1);
    EXPECT_EQ(player.sourceLoads, 0);
    EXPECT_EQ(player.preview->promptLabel->text(), QStringLiteral("Or click a purple section or a recording in the list."));
    EXPECT_FALSE(player.preview->playButton->isHidden());
}

TEST_F(ArchivePlayback, PlaysAndFramesReachThePreview)
{
    const Segment a = segment(kT0, 100);
    player.setSegments({a});
    player.show();
    player.preview->playButton->click();
    ASSERT_TRUE(waitFor([&] { return !player.preview->image.isNull(); })) << status().toStdString();
    EXPECT_EQ(player.preview->image.size(), QSize(320, 180));
    EXPECT_TRUE(player.preview->playButton->isHidden());
    // More than 200 ms is five pictures of 40 ms, so a player that stops at its first picture does
    // not pass.
    ASSERT_TRUE(waitFor([&] { return player.currentWallMs > a.startUtcMs + 200; }));
    EXPECT_TRUE(status().startsWith("Playback position: ")) << status().toStdString();
    // Grabs the widget as painted, which a stored picture alone would not prove: the middle must
    // show something other than #17151d.
    const QImage shown = player.preview->grab().toImage();
    EXPECT_NE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor("#17151d"));
    EXPECT_EQ(player.ui->playButton->text(), QStringLiteral("Ⅱ  Pause"));
}

TEST_F(ArchivePlayback, SeeksIntoGapsLandOnRecordedVideo)
{
    const Segment a = segment(kT0, 100);         // 0 .. 4.08 s
    const Segment b = segment(kT0 + 10000, 100); // 10 .. 14.08 s
    player.setSegments({a, b});
    // Landing points for a wish that no recording covers. Forward takes the next start. Backward
    // takes 100 ms before the previous end, 4080 - 100 = 3980 ms after kT0, where there is still a
    // picture to show. Before the first recording there is nothing earlier, so even a backward
    // seek lands on its start.
    struct Row {
        const char* name;
        qint64 wall;
        bool forward;
        int index;
        qint64 landed;
    } rows[] = {
        {"+10 s into a gap: next start", kT0 + 7000, true, 1, b.startUtcMs},
        {"-10 s into a gap: before the previous end", kT0 + 7000, false, 0, a.startUtcMs + a.durationMs - 100},
        {"before the first recording", kT0 - 5000, false, 0, kT0},
    };
    for (const Row& row : rows) {
        // The second argument is false so that the position stands still and can be compared
        // exactly below.
        player.seekWall(row.wall, false, row.forward);
        // Checked before waiting, because the recording is chosen within the call and its file is
        // opened afterwards.
        EXPECT_EQ(player.currentIndex, row.index) << row.name;
        ASSERT_TRUE(waitFor([&] { return settled(); })) << row.name << " " << status().toStdString();
        EXPECT_EQ(player.currentWallMs, row.landed) << row.name;
        EXPECT_TRUE(status().startsWith("Gap skipped · ")) << row.name << " " << status().toStdString();
    }
    // The last recording ends at 14.08 s, so nothing follows 20 s and the status says so instead
    // of naming a skipped gap.
    player.seekWall(kT0 + 20000, false, true);
    EXPECT_EQ(status(), QStringLiteral("No recorded video after this time."));
}

TEST_F(ArchivePlayback, ContinuesIntoAnOverlapAndReplaysAfterTheEnd)
{
    const Segment a = segment(kT0, 75);          // 0 .. 3 s
    const Segment inner = segment(kT0 + 500, 25); // ends before a: passed over
    const Segment b = segment(kT0 + 2000, 75);   // 2 .. 5 s, overlaps a
    player.setSegments({a, inner, b});
    player.ui->speedCombo->setCurrentIndex(3); // 4x
    player.seekWall(kT0 + 2000, true, true);
    ASSERT_TRUE(waitFor([&] { return player.currentIndex == 2; })) << status().toStdString();
    // The first recording ends at 3.08 s, so a position beyond 3.1 s can come only from the
    // overlapping one.
    ASSERT_TRUE(waitFor([&] { return player.currentWallMs > kT0 + 3100; }));
    EXPECT_TRUE(status().startsWith("Playback position: ")) << status().toStdString(); // no gap note
    ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("End of recordings for this camera and date."); }))
        << status().toStdString();
    const int loads = player.sourceLoads;
    player.ui->playButton->click(); // replays the last recording from its start
    EXPECT_EQ(player.currentWallMs, b.startUtcMs);
    // The replay opens the file again, hence exactly one more load.
    EXPECT_EQ(player.sourceLoads, loads + 1);
    ASSERT_TRUE(waitFor([&] { return player.currentWallMs > b.startUtcMs + 200; }));
}

// Playback across a join shows the first recording's last picture, then the next
// one's first picture (after its two parameter-set slots), whether the next record
// starts seamlessly, a little early or late (the recorder's arrival jitter), or was
// written by an earlier recorder that counted pictures only.
TEST_F(ArchivePlayback, GoesOnAcrossAJoinWithEveryPicture)
{
    // The time just after the last of 50 pictures. With two parameter-set slots and 40 ms a slot
    // that is (2 + 50) * 40 = 2080 ms, and the last picture itself is at 2040.
    const qint64 fileEnd = vxtest::pictureTimeMs("h264", 50);
    // The offset places the second file's time 0, while its first picture comes 80 ms later. So
    // -80 puts that picture exactly at the first file's end, -85 puts it 5 ms before and -40 puts
    // it 40 ms after.
    struct Row {
        const char* name;
        qint64 next; // where the next file's time 0 lies, from the first file's end
        bool pictureRecord;
    } rows[] = {
        {"seamless", -80, false},
        {"5 ms early", -85, false},
        {"30 ms early", -110, false},
        {"40 ms late", -40, false},
        {"records that count pictures only", -80, true},
    };
    QList<qint64> shown;
    QObject::connect(player.player->videoSink(), &QVideoSink::videoFrameChanged, &player,
                     [&](const QVideoFrame& f) {
                         // The sink also reports invalid frames, for instance when it is cleared;
                         // they carry no time. Valid start times are in microseconds and are kept
                         // as milliseconds.
                         if (f.isValid())
                             shown.append(f.startTime() / 1000);
                     });
    qint64 base = kT0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Segment a = segment(base, 50, {}, row.pictureRecord);
        const Segment b = segment(base + fileEnd + row.next, 50, {}, row.pictureRecord);
        // Moves the next pair a minute on, well clear of the files already written.
        base += 60000;
        player.setSegments({a, b});
        // Cleared after the new list is set, so that pictures of the previous pair do not count.
        shown.clear();
        const int loads = player.sourceLoads;
        // Starting 600 ms before the end leaves about 15 pictures to play before the join.
        player.seekWall(a.startUtcMs + a.durationMs - 600, true, true);
        ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("End of recordings for this camera and date."); }))
            << status().toStdString();
        EXPECT_EQ(player.sourceLoads, loads + 2) << "each file opened once, no retry";
        int drop = -1;
        // Frame times rise within a file and fall back where the next one begins. For 2000, 2040,
        // 80, 120 the drop is at index 2, with the last picture of one file before it and the
        // first of the next at it.
        for (int k = 1; k < shown.size() && drop < 0; ++k)
            drop = shown[k] < shown[k - 1] ? k : -1;
        // Without a drop the second file was never shown, and shown[drop - 1] would be out of
        // range.
        ASSERT_GT(drop, 0);
        EXPECT_EQ(shown[drop - 1], fileEnd - 40) << "the first file's last picture";
        EXPECT_EQ(shown[drop], vxtest::pictureTimeMs("h264", 0)) << "the next file's first picture";
        EXPECT_EQ(shown.last(), fileEnd - 40) << "the next file's last picture";
    }
}

TEST_F(ArchivePlayback, SliderSeekInsideTheFileDoesNotReload)
{
    const Segment a = segment(kT0, 500); // 20 s
    player.setSegments({a});
    player.seekWall(kT0 + 1000, false, true);
    ASSERT_TRUE(waitFor([&] { return settled() && player.ui->seekSlider->isEnabled(); })) << status().toStdString();
    EXPECT_EQ(player.sourceLoads, 1);
    // Slider values are milliseconds from the start of the recording, so 6000 is kT0 + 6000.
    player.ui->seekSlider->setValue(6000);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(player.currentWallMs, kT0 + 6000);
    EXPECT_EQ(player.sourceLoads, 1);
    // A click on a disabled button does nothing, which would otherwise show up below as a wrong
    // position.
    ASSERT_TRUE(player.ui->forwardButton->isEnabled());
    player.ui->forwardButton->click(); // +10 s lands inside too
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(player.currentWallMs, kT0 + 16000);
    EXPECT_EQ(player.sourceLoads, 1);
}

// Everything after the file's headers destroyed: a seek into it shows no frame, the
// retry from the start shows none either, and the player gives up with the system
// player offered.
TEST_F(ArchivePlayback, DamagedRecordingIsRetriedOnceThenFails)
{
    const Segment a = segment(kT0, 250);
    {
        QFile file(a.path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        // The first "movi" opens the list of media chunks and the last "idx1" starts the index
        // after it. Searching from the end for the index avoids a chance match inside the media
        // data.
        const qsizetype movi = bytes.indexOf("movi");
        const qsizetype idx1 = bytes.lastIndexOf("idx1");
        ASSERT_GT(movi, 0);
        ASSERT_GT(idx1, movi);
        file.seek(movi + 4);
        // Overwrites just the bytes between the two tags and keeps the file's length, so the
        // headers and the index still describe a recording of 10 s and the seek to 6 s goes into
        // destroyed data.
        file.write(QByteArray(idx1 - movi - 4, '\x5a'));
    }
    player.setSegments({a});
    player.seekWall(kT0 + 6000, true, true);
    ASSERT_TRUE(waitFor([&] { return !player.failedPath.isEmpty(); })) << status().toStdString();
    EXPECT_EQ(status(), QStringLiteral("The in-app player could not play this recording. Retry or open it in your "
                                       "system player."));
    EXPECT_FALSE(player.ui->systemPlayerButton->isHidden());
    EXPECT_EQ(player.ui->playButton->text(), QStringLiteral("↻  Retry"));
    EXPECT_EQ(player.preview->playButton->text(), QStringLiteral("↻  Retry playback"));
    // After the failure the position must still lie within the recording, not at zero or past its
    // end.
    EXPECT_GE(player.currentWallMs, a.startUtcMs);
    EXPECT_LT(player.currentWallMs, a.startUtcMs + a.durationMs);
}

TEST_F(ArchivePlayback, DeletedRecordingIsUnavailable)
{
    const Segment a = segment(kT0, 50);
    player.setSegments({a});
    // Removed after the list was handed over, so the player still holds an entry whose file is
    // gone.
    QFile::remove(a.path);
    player.seekWall(kT0 + 500, true, true);
    // No wait is needed: the missing file is noticed within seekWall, before a source is loaded,
    // which is why the load count stays 0.
    EXPECT_EQ(player.failedPath, a.path);
    EXPECT_EQ(status(),
              QStringLiteral("The recording file is unavailable. Check the recording drive and click Refresh."));
    // Unlike a damaged recording, a missing one leaves nothing for the system player to open.
    EXPECT_TRUE(player.ui->systemPlayerButton->isHidden());
    EXPECT_EQ(player.sourceLoads, 0);
}

TEST_F(ArchivePlayback, AudioRecordingPlaysAndMuteFollowsTheDevice)
{
    const Segment a = segment(kT0, 100, "pcma");
    player.setSegments({a});
    player.seekWall(kT0, true, true);
    // Also ends on a failure, so that the reason is reported at once instead of after the whole
    // deadline.
    ASSERT_TRUE(waitFor([&] { return !player.preview->image.isNull() || !player.failedPath.isEmpty(); }));
    EXPECT_TRUE(player.failedPath.isEmpty()) << status().toStdString();
    QPushButton* mute = player.ui->muteButton;
    // The test has to pass on machines with and without sound. Without a device no output object
    // exists and the button is off; with one, two clicks must mute and restore it.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        EXPECT_EQ(player.audioOutput, nullptr);
        EXPECT_FALSE(mute->isEnabled());
        EXPECT_EQ(mute->toolTip(), QStringLiteral("No audio output device"));
    } else {
        ASSERT_NE(player.audioOutput, nullptr);
        mute->click();
        EXPECT_TRUE(player.audioOutput->isMuted());
        EXPECT_EQ(mute->text(), QStringLiteral("Unmute"));
        mute->click();
        EXPECT_FALSE(player.audioOutput->isMuted());
        EXPECT_EQ(mute->text(), QStringLiteral("Mute"));
    }
}

// FFmpeg's own decoding of a recording's first picture as RGB (24 bits a pixel);
// matrix names the YUV matrix it is told, empty to take the stream's.
QImage ffmpegPicture(const QString& path, int width, int height, const QString& matrix)
{
    QStringList args {"-v", "error", "-nostdin", "-i", path, "-frames:v", "1"};
    // Tells the scaler which matrix to assume for a stream that names none; with an empty name the
    // filter is left out and the stream's own tag applies.
    if (!matrix.isEmpty())
        args << "-vf" << QStringLiteral("scale=in_color_matrix=%1").arg(matrix);
    args << "-f" << "rawvideo" << "-pix_fmt" << "rgb24" << "-";
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // waitForFinished also returns false when the program could not be started, so a missing
    // ffmpeg is reported here as well.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg: " << ffmpeg.readAllStandardError().toStdString();
        return {};
    }
    const QByteArray rgb = ffmpeg.readAllStandardOutput();
    // QImage takes the buffer without knowing its length, so short output would be read past its
    // end.
    if (rgb.size() != qsizetype(width) * height * 3) {
        ADD_FAILURE() << "ffmpeg gave " << rgb.size() << " bytes";
        return {};
    }
    // The rows are packed without padding, hence the explicit width * 3 bytes a line. The image
    // only refers to the local byte array, so copy() is needed for the pixels to outlive the
    // return.
    return QImage(reinterpret_cast<const uchar*>(rgb.constData()), width, height, width * 3, QImage::Format_RGB888)
        .copy();
}

// The preview shows a recording's colours as FFmpeg decodes the same file: the
// matrix and range the stream names, and where it names none the usual guess by
// height (BT.709 from 720 lines on, BT.601 below).
TEST_F(ArchivePlayback, ShowsTheColoursFFmpegDecodes)
{
    // The first two rows name a matrix that goes against the guess by height, so they pass only if
    // the stream's own tag is read. The two untagged rows need that guess, and FFmpeg is told the
    // matching matrix to compare with.
    struct Row {
        const char* name;
        const char* codec;
        int width;
        int height;
        const char* matrix; // encoded with
        bool tagged;
        const char* told;   // the matrix FFmpeg is told; empty: the stream's own
    } rows[] = { // neighbours differ in size, so a late picture of the last one is told apart
        {"BT.709 named, 360 lines", "h264", 640, 360, "bt709", true, ""},
        {"BT.601 named, 720 lines", "h264", 960, 720, "smpte170m", true, ""},
        {"none named, 720 lines", "h264", 1280, 720, "bt709", false, "bt709"},
        {"none named, 360 lines", "h264", 480, 360, "smpte170m", false, "bt601"},
        {"full-range JPEG", "mjpeg", 640, 360, "", true, ""},
    };
    player.show();
    qint64 start = kT0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vxtest::SegmentSpec spec;
        spec.folder = rec;
        spec.camera = vxtest::cameraKey('a');
        spec.codec = row.codec;
        spec.width = row.width;
        spec.height = row.height;
        spec.frames = 25;
        spec.gopFrames = 25;
        spec.startUtcMs = start;
        spec.colourBars = true;
        spec.colourMatrix = row.matrix;
        spec.colourTagged = row.tagged;
        // Spaces the recordings a minute apart, so that each has its own start time.
        start += 60000;
        const Segment a = vxtest::writeSegment(spec);
        ASSERT_FALSE(a.path.isEmpty());
        const QImage expected = ffmpegPicture(a.path, row.width, row.height, row.told);
        ASSERT_FALSE(expected.isNull());

        player.setSegments({a});
        player.preview->playButton->click();
        // A picture of the previous recording may still be on its way.
        ASSERT_TRUE(waitFor([&] { return player.preview->image.size() == QSize(row.width, row.height); }))
            << status().toStdString();
        const QImage shown = player.preview->image;
        const char* bars[] = {"red", "cyan", "green", "blue"};
        for (int bar = 0; bar < 4; ++bar) {
            // Samples the middle of each of four equal bars: at width 640 that is x = 80, 240, 400
            // and 560, away from the edges where subsampled colour mixes.
            const QPoint at(row.width / 8 + bar * row.width / 4, row.height / 2);
            const QColor want = expected.pixelColor(at);
            const QColor got = shown.pixelColor(at);
            // The largest difference of the three channels counts. Wanted (254, 0, 0) and shown
            // (252, 1, 0) give 2, within the 3 allowed for rounding in two separate conversions.
            const int off = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                                      std::abs(got.blue() - want.blue())});
            EXPECT_LE(off, 3) << bars[bar] << " bar: shown " << got.name().toStdString() << ", FFmpeg "
                              << want.name().toStdString();
        }
    }
}

} // namespace
