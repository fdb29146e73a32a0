// Index files of finished recordings: writing, reading and every refusal.
#include "archive/local_recording_catalog.h"

#include "tests/archive/archive_settings_helper.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using LocalRecordingCatalog::Segment;

// 64 lower-case hex digits, the one key form the tests below see accepted; the refusal rows bend
// it by length or case.
const QString kCamera = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Opening with WriteOnly truncates, so a second call on the same path replaces the old content.
// The ASSERT leaves just this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A valid index whose name is padded so that the file is exactly size bytes.
QByteArray padded(const QByteArray& head, int size)
{
    // The 2 stands for the closing quote and brace added at the end. The head must stop inside an
    // open string value and be at least two bytes shorter than size.
    return head + QByteArray(size - head.size() - 2, 'x') + "\"}";
}

Segment sample(const QString& path)
{
    Segment s;
    s.path = path;
    s.camera = kCamera;
    // Untidy on purpose: outer blanks and an inner run with a tab, which the round trip expects
    // back as "Front door".
    s.name = QStringLiteral("  Front \t door  ");
    s.startUtcMs = 1700000000123;
    s.durationMs = 60000;
    s.audio = true;
    return s;
}

TEST(LocalRecordingCatalog, WriteThenReadRoundTrips)
{
    vxtest::PrivateSettings settings;
    const QString avi = settings.folder("rec") + "/vxr-live-20240101000000000-0123456789abcdef0123456789abcdef.avi";
    writeFile(avi, "RIFF");
    ASSERT_TRUE(LocalRecordingCatalog::write(sample(avi)));

    const QByteArray json = readFile(avi + ".vxr-index.json");
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // Parsing and serialising again gives the same bytes only if the file was already compact.
    EXPECT_EQ(json, QJsonDocument(object).toJson(QJsonDocument::Compact)); // compact, no white space
    // The version and the five values read back below make six, so the path is not stored; read
    // takes it from the QFileInfo it is given.
    EXPECT_EQ(object.size(), 6);
    EXPECT_EQ(object.value("v").toInt(), 1);
    EXPECT_EQ(object.value("name").toString(), QStringLiteral("Front door"));

    const Segment back = LocalRecordingCatalog::read(QFileInfo(avi));
    EXPECT_EQ(back.path, QFileInfo(avi).absoluteFilePath());
    EXPECT_EQ(back.camera, kCamera);
    EXPECT_EQ(back.name, QStringLiteral("Front door"));
    EXPECT_EQ(back.startUtcMs, 1700000000123);
    EXPECT_EQ(back.durationMs, 60000);
    EXPECT_TRUE(back.audio);
}

TEST(LocalRecordingCatalog, WriteRefusesInvalidRecordsAndCutsLongNames)
{
    vxtest::PrivateSettings settings;
    const QString avi = settings.folder("rec") + "/a.avi";
    writeFile(avi, "RIFF");
    struct Row {
        const char* what;
        // A plain function pointer is enough here because the lambdas in the table capture
        // nothing.
        void (*change)(Segment&);
    };
    const Row refused[] = {
        {"duration 0", [](Segment& s) { s.durationMs = 0; }},
        {"start 0", [](Segment& s) { s.startUtcMs = 0; }},
        {"65-character key", [](Segment& s) { s.camera += QLatin1Char('0'); }},
        {"63-character key", [](Segment& s) { s.camera.chop(1); }},
        {"upper-case key", [](Segment& s) { s.camera[0] = QLatin1Char('A'); }},
    };
    for (const Row& row : refused) {
        // Starting from a fresh valid sample, each row spoils one field, so a refusal can be put
        // down to that field alone.
        Segment s = sample(avi);
        row.change(s);
        EXPECT_FALSE(LocalRecordingCatalog::write(s)) << row.what;
        // This check needs every earlier write to have failed, which is why the successful write
        // comes after the loop.
        EXPECT_FALSE(QFileInfo::exists(avi + ".vxr-index.json")) << row.what;
    }

    // An overlong name is shortened, not refused: 200 characters go in and the first 160 come
    // back.
    Segment s = sample(avi);
    s.name = QString(200, QLatin1Char('n'));
    ASSERT_TRUE(LocalRecordingCatalog::write(s));
    EXPECT_EQ(LocalRecordingCatalog::read(QFileInfo(avi)).name, QString(160, QLatin1Char('n')));
}

TEST(LocalRecordingCatalog, ReadRejectsInvalidIndexFiles)
{
    vxtest::PrivateSettings settings;
    const QString avi = settings.folder("rec") + "/a.avi";
    writeFile(avi, "RIFF");
    const QByteArray key = kCamera.toLatin1();
    struct Row {
        const char* what;
        QByteArray json;
    };
    // Each row breaks one rule. "A" + key.mid(1) is still 64 characters, so just the case is
    // wrong, while key.mid(1) alone is 63. 253402300800000 is the first millisecond of the year
    // 10000, and 604800001 is one millisecond more than seven days.
    const Row rows[] = {
        {"version 2", "{\"v\":2,\"camera\":\"" + key + "\",\"startUtcMs\":5,\"durationMs\":5}"},
        {"upper-case key", "{\"v\":1,\"camera\":\"A" + key.mid(1) + "\",\"startUtcMs\":5,\"durationMs\":5}"},
        {"63-character key", "{\"v\":1,\"camera\":\"" + key.mid(1) + "\",\"startUtcMs\":5,\"durationMs\":5}"},
        {"start 0", "{\"v\":1,\"camera\":\"" + key + "\",\"startUtcMs\":0,\"durationMs\":5}"},
        {"start past 9999", "{\"v\":1,\"camera\":\"" + key + "\",\"startUtcMs\":253402300800000,\"durationMs\":5}"},
        {"duration over a week", "{\"v\":1,\"camera\":\"" + key + "\",\"startUtcMs\":5,\"durationMs\":604800001}"},
        {"not JSON", "{\"v\":1,"},
        {"4097 bytes", padded("{\"v\":1,\"camera\":\"" + key + "\",\"startUtcMs\":5,\"durationMs\":5,\"name\":\"", 4097)},
    };
    for (const Row& row : rows) {
        writeFile(avi + ".vxr-index.json", row.json);
        const Segment s = LocalRecordingCatalog::read(QFileInfo(avi));
        // A rejected index gives back an empty Segment, without even the path, so callers can test
        // either field.
        EXPECT_TRUE(s.path.isEmpty()) << row.what;
        EXPECT_TRUE(s.camera.isEmpty()) << row.what;
    }
    // The next step picks the oversized row by position; this fails if a row is added ahead of it.
    EXPECT_EQ(rows[7].json.size(), 4097);
    // Cuts the padding to 4014 bytes and closes the JSON again, 4016 in all. The key and times are
    // untouched, so it was the size that got the longer file rejected.
    writeFile(avi + ".vxr-index.json", rows[7].json.left(4096 - 2 - 80) + "\"}"); // the same, within the cap
    EXPECT_EQ(LocalRecordingCatalog::read(QFileInfo(avi)).camera, kCamera);

    // Missing "audio" reads false; missing or non-string "name" reads empty.
    writeFile(avi + ".vxr-index.json", "{\"v\":1,\"camera\":\"" + key + "\",\"startUtcMs\":5,\"durationMs\":604800000,\"name\":7}");
    const Segment lenient = LocalRecordingCatalog::read(QFileInfo(avi));
    EXPECT_EQ(lenient.camera, kCamera);
    // Exactly seven days, the largest duration accepted; the row above with one millisecond more
    // was refused.
    EXPECT_EQ(lenient.durationMs, 604800000);
    EXPECT_FALSE(lenient.audio);
    EXPECT_TRUE(lenient.name.isEmpty());
}

TEST(LocalRecordingCatalog, ReadNeedsAFinishedPlainAviAndAPlainIndex)
{
    vxtest::PrivateSettings settings;
    const QString folder = settings.folder("rec");
    const QString avi = folder + "/a.avi";
    writeFile(avi, "RIFF");
    ASSERT_TRUE(LocalRecordingCatalog::write(sample(avi)));
    // The baseline: this index is readable, so the refusals below come from what each step
    // changes.
    ASSERT_FALSE(LocalRecordingCatalog::read(QFileInfo(avi)).camera.isEmpty());

    // An empty .idx file beside the recording is enough; its presence counts, not its content.
    writeFile(avi + ".idx", ""); // still being written
    EXPECT_TRUE(LocalRecordingCatalog::read(QFileInfo(avi)).camera.isEmpty());
    QFile::remove(avi + ".idx");

    const QString link = folder + "/b.avi";
    ASSERT_EQ(symlink(avi.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    // The link gets a plain index of its own, so the recording being a link is what is left to
    // refuse.
    QFile::copy(avi + ".vxr-index.json", link + ".vxr-index.json");
    EXPECT_TRUE(LocalRecordingCatalog::read(QFileInfo(link)).camera.isEmpty());

    const QString part = folder + "/c.part";
    writeFile(part, "RIFF");
    // Same content and same index as the good recording; just the suffix differs.
    QFile::copy(avi + ".vxr-index.json", part + ".vxr-index.json");
    EXPECT_TRUE(LocalRecordingCatalog::read(QFileInfo(part)).camera.isEmpty());

    const QString linkedIndex = folder + "/d.avi";
    writeFile(linkedIndex, "RIFF");
    // The reverse of the earlier link case: a plain recording whose index is a link to a valid
    // one.
    ASSERT_EQ(symlink((avi + ".vxr-index.json").toLocal8Bit().constData(),
                      (linkedIndex + ".vxr-index.json").toLocal8Bit().constData()), 0);
    EXPECT_TRUE(LocalRecordingCatalog::read(QFileInfo(linkedIndex)).camera.isEmpty());

    EXPECT_TRUE(LocalRecordingCatalog::read(QFileInfo(folder + "/missing.avi")).camera.isEmpty());
}

TEST(LocalRecordingCatalog, AFailedWriteKeepsTheEarlierIndex)
{
    vxtest::PrivateSettings settings;
    const QString folder = settings.folder("rec");
    const QString avi = folder + "/a.avi";
    writeFile(avi, "RIFF");
    ASSERT_TRUE(LocalRecordingCatalog::write(sample(avi)));
    const QByteArray before = readFile(avi + ".vxr-index.json");
    Segment invalid = sample(avi);
    // Fails the record check, so the index already on disk must stay byte for byte.
    invalid.durationMs = 0;
    EXPECT_FALSE(LocalRecordingCatalog::write(invalid));
    EXPECT_EQ(readFile(avi + ".vxr-index.json"), before);
    // A folder that is gone: nothing is committed.
    EXPECT_FALSE(LocalRecordingCatalog::write(sample(folder + "/gone/x.avi")));
}

} // namespace
