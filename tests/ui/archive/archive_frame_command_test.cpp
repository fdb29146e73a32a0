// vx-archive frame run as a function: the first picture at a time, through the
// Local Playback player, with the player's status line.
#include "tools/vx-archive/archive_frame_command.h"

#include "tests/app/app_test_env.h"
#include "tests/archive/archive_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Writes two recordings with a gap between them, then calls the frame command with one argument
// list a row and compares its return code and its exact output. Code 0 goes with a saved picture,
// 1 with a camera that has no recordings and 2 with a missing output option. The zone is fixed
// because the times are given and printed as local time.
const qint64 kT0 = 1774778400000; // 2026-03-29 12:00 Europe/Berlin

TEST(ArchiveFrameCommand, WritesTheFirstPictureAtATime)
{
    vxtest::AppTestEnv env;
    vxtest::LocalZone zone("Europe/Berlin");
    const QString rec = env.folder("rec");
    const QString out = env.folder("out");
    // At 25 pictures a second, 100 frames last about 4 s: the files cover 12:00:00 to 12:00:04 and
    // 12:00:10 to 12:00:14, so 12:00:06 falls in the gap.
    for (qint64 start : {kT0, kT0 + 10000}) {
        vxtest::SegmentSpec spec;
        spec.folder = rec;
        spec.camera = vxtest::cameraKey('d');
        spec.startUtcMs = start;
        spec.frames = 100;
        vxtest::writeSegment(spec);
    }
    struct Row {
        const char* name;
        QStringList args;
        int code;
        std::string printed;
    } rows[] = {
        {"in a gap", {"--camera", "dddddddd", "--at", "2026-03-29T12:00:06", "-o", out + "/gap.png", "--root", rec}, 0,
         "Gap skipped · 12:00:10\n"},
        {"inside a recording", {"--camera", "dddddddd", "--at", QString::number(kT0 + 2000), "-o", out + "/in.png",
                                "--root", rec},
         0, "Playback position: 12:00:02\n"},
        {"another camera", {"--camera", "eeeeeeee", "--at", QString::number(kT0), "-o", out + "/x.png", "--root", rec},
         1, ""},
        {"no output", {"--camera", "dddddddd", "--at", QString::number(kT0)}, 2, ""},
    };
    for (const Row& row : rows) {
        testing::internal::CaptureStdout();
        const int code = runFrameCommand(row.args);
        // Capturing ends before the checks, so that their failure messages are not swallowed.
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, row.code) << row.name;
        EXPECT_EQ(printed, row.printed) << row.name;
    }
    // A file that is missing or unreadable loads as a null image of size 0 x 0, so this also
    // proves that the picture was written.
    EXPECT_EQ(QImage(out + "/gap.png").size(), QSize(320, 180));
    EXPECT_EQ(QImage(out + "/in.png").size(), QSize(320, 180));
}

} // namespace
