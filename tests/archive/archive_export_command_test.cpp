// vx-archive export run as a function: options, camera prefixes, the outcome's text
// on stdout and the status as the exit code.
#include "tools/vx-archive/archive_export_command.h"

#include "tests/archive/archive_fixture.h"
#include "tests/archive/archive_settings_helper.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Runs the export command in process against freshly written recordings and compares its exit code
// and the start of its stdout. The fixture gives a test its own settings, a Berlin clock, a
// recording folder and an output folder; segment() fills the first and run() captures what the
// command prints. The first test covers saved and refused exports, the second covers options that
// must end with code 2 and leave no file.
const qint64 kT0 = 1774778400000; // 2026-03-29 12:00 Europe/Berlin

class ExportCommand : public ::testing::Test {
protected:
    // Must stay the first member: rec and out call settings.folder() while the fixture is being
    // built.
    vxtest::PrivateSettings settings;
    vxtest::LocalZone zone {"Europe/Berlin"};
    QString rec = settings.folder("rec");
    QString out = settings.folder("out");

    void segment(char camera, qint64 start, int frames = 250)
    {
        vxtest::SegmentSpec spec;
        spec.folder = rec;
        // 63 equal characters and a final 1 or 2 make a 64-character key, so 'a' gives a key that
        // the prefix "aaaaaaaa" matches.
        spec.camera = QString(63, camera) + QChar(camera == 'a' ? '1' : '2');
        spec.startUtcMs = start;
        spec.frames = frames;
        vxtest::writeSegment(spec);
    }
    int run(const QStringList& args, std::string* printed)
    {
        testing::internal::CaptureStdout();
        const int code = runExportCommand(args);
        *printed = testing::internal::GetCapturedStdout();
        return code;
    }
};

TEST_F(ExportCommand, ExportsAndReportsLikeTheWindow)
{
    segment('a', kT0);
    // The first record lasts 252 slots of 40 ms, 10080 ms, and this segment's first picture lies
    // 80 ms after its start, also at 10080.
    segment('a', kT0 + 10000); // joins the first
    segment('b', kT0);
    // The rows run in order and share the output folder: the last one needs the a.mkv saved by the
    // first. Recording ends at 20080 ms, so the range up to 30000 ms is not covered. The first row
    // asks for 12:00:01 but starts at the key picture before it, 80 ms into the file.
    struct Row {
        const char* name;
        QStringList args;
        int code;
        std::string printed; // start of stdout
    } rows[] = {
        {"local times across a join", {"--camera", "aaaaaaaa", "--from", "2026-03-29T12:00:01", "--to",
                                       "2026-03-29T12:00:15.500", "-o", out + "/a.mkv", "--root", rec},
         0, "Clip saved. Actual start: 2026-03-29 12:00:00.080 · no recorded audio in the clip."},
        {"UTC milliseconds", {"--camera", "bbbbbbbbbb", "--from", QString::number(kT0 + 100), "--to",
                              QString::number(kT0 + 5000), "-o", out + "/b.mkv", "--root", rec},
         0, "Clip saved."},
        {"a gap", {"--camera", "aaaaaaaa", "--from", QString::number(kT0 + 100), "--to",
                   QString::number(kT0 + 30000), "-o", out + "/c.mkv", "--root", rec},
         2, "Select a recorded range without gaps."},
        {"an existing file", {"--camera", "aaaaaaaa", "--from", QString::number(kT0 + 100), "--to",
                              QString::number(kT0 + 5000), "-o", out + "/a.mkv", "--root", rec},
         6, "Cannot save the clip."},
    };
    for (const Row& row : rows) {
        std::string printed;
        EXPECT_EQ(run(row.args, &printed), row.code) << row.name;
        // rfind with position 0 matches only at the start, so a row may give just the beginning of
        // the text.
        EXPECT_EQ(printed.rfind(row.printed, 0), 0u) << row.name << ": " << printed;
    }
    EXPECT_TRUE(QFileInfo::exists(out + "/a.mkv"));
    EXPECT_TRUE(QFileInfo::exists(out + "/b.mkv"));
    EXPECT_FALSE(QFileInfo::exists(out + "/c.mkv"));
}

TEST_F(ExportCommand, RefusesBadOptionsAndAmbiguousPrefixes)
{
    segment('a', kT0, 50);
    vxtest::SegmentSpec spec;
    spec.folder = rec;
    spec.camera = QString(64, 'a');
    spec.startUtcMs = kT0;
    spec.frames = 50;
    vxtest::writeSegment(spec); // a second camera beginning with "aaaaaaaa"
    // 50 pictures give a record of 2080 ms, so the range from 100 to 1000 ms is itself valid and
    // cannot be what gets refused.
    const QString from = QString::number(kT0 + 100);
    const QString to = QString::number(kT0 + 1000);
    struct Row {
        const char* name;
        QStringList args;
    } rows[] = {
        {"short prefix", {"--camera", "aaaaaaa", "--from", from, "--to", to, "-o", out + "/x.mkv", "--root", rec}},
        {"ambiguous prefix", {"--camera", "aaaaaaaa", "--from", from, "--to", to, "-o", out + "/x.mkv", "--root", rec}},
        {"bad time", {"--camera", "aaaaaaaa", "--from", "yesterday", "--to", to, "-o", out + "/x.mkv"}},
        {"no output", {"--camera", "aaaaaaaa", "--from", from, "--to", to}},
        {"unknown option", {"--camera", "aaaaaaaa", "--from", from, "--to", to, "-o", out + "/x.mkv", "--x", "1"}},
        {"missing value", {"--camera"}},
    };
    for (const Row& row : rows) {
        std::string printed;
        EXPECT_EQ(run(row.args, &printed), 2) << row.name;
    }
    EXPECT_TRUE(QDir(out).isEmpty());
}

} // namespace
