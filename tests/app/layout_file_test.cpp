// The layout file: round trip, the grid and zone rules, hostile files refused whole,
// reading linear in the file's size, and a write that fails leaving the old file.
#include "app/layout_file.h"

#include "tests/app/app_test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace {

using LayoutFile::ReadStatus;

QByteArray zoneXml(int left, int right, int top, int bottom, const QByteArray& extra = {})
{
    return "<zone left=\"" + QByteArray::number(left) + "\" right=\"" + QByteArray::number(right) + "\" top=\"" +
        QByteArray::number(top) + "\" bottom=\"" + QByteArray::number(bottom) + "\" " + extra + "/>";
}

QByteArray layoutXml(int rows, int cols, const QByteArray& zones)
{
    return "<?xml version=\"1.0\"?>\n<Layout rows=\"" + QByteArray::number(rows) + "\" cols=\"" +
        QByteArray::number(cols) + "\">" + zones + "</Layout>";
}

// n one-cell zones on an 8-column grid.
QByteArray gridZones(int n, int cols = 8)
{
    QByteArray zones;
    for (int i = 0; i < n; ++i)
        zones += zoneXml(i % cols, i % cols, i / cols, i / cols);
    return zones;
}

Layout sixteenWithThreeStreams()
{
    Layout layout;
    layout.rows = 4;
    layout.cols = 4;
    for (int i = 0; i < 16; ++i) {
        LayoutZone zone;
        zone.left = zone.right = i % 4;
        zone.top = zone.bottom = i / 4;
        if (i < 3) {
            zone.url = QStringLiteral("rtsp://127.0.0.1:8554/Profile_%1").arg(i + 1);
            zone.acct = QStringLiteral("admin");
            zone.pass = QStringLiteral("pa<ss&%1\"").arg(i);
            zone.ip = QStringLiteral("127.0.0.1");
            zone.port = 8000 + i;
        }
        layout.zones.append(zone);
    }
    return layout;
}

TEST(LayoutFile, RoundTripKeepsEveryZoneAndStream)
{
    const Layout written = sixteenWithThreeStreams();
    const QByteArray bytes = LayoutFile::serialize(written);
    EXPECT_EQ(bytes.count("<zone "), 16);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\""));
    EXPECT_TRUE(bytes.contains("left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" url=\"rtsp://127.0.0.1:8554/Profile_1\" "
                               "acct=\"admin\""));
    const LayoutFile::ReadResult read = LayoutFile::parse(bytes);
    ASSERT_EQ(read.status, ReadStatus::Ok);
    EXPECT_EQ(read.layout.rows, 4);
    EXPECT_EQ(read.layout.cols, 4);
    ASSERT_EQ(read.layout.zones.size(), 16);
    for (int i = 0; i < 16; ++i) {
        const LayoutZone& a = written.zones[i];
        const LayoutZone& b = read.layout.zones[i];
        EXPECT_EQ(std::tie(a.left, a.right, a.top, a.bottom, a.port), std::tie(b.left, b.right, b.top, b.bottom, b.port));
        EXPECT_EQ(a.url, b.url);
        EXPECT_EQ(a.acct, b.acct);
        EXPECT_TRUE(b.pass.isEmpty()); // the file keeps no password
        EXPECT_EQ(a.ip, b.ip);
    }
}

// The grid and zone rules, and every hostile form, as one table.
TEST(LayoutFile, ReadTable)
{
    const QByteArray entities = "<?xml version=\"1.0\"?>\n<!DOCTYPE Layout [<!ENTITY a \"aaaaaaaa\">"
                                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                "<Layout rows=\"1\" cols=\"1\"><zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" "
                                "url=\"rtsp://x/&c;\"/></Layout>";
    QByteArray deep = "<a><a><a><a><a><a><a><a>";
    QByteArray deepEnd = "</a></a></a></a></a></a></a></a>";
    QByteArray big = layoutXml(1, 1, zoneXml(0, 0, 0, 0) + "<!--" + QByteArray(2 * 1024 * 1024, 'x') + "-->");
    const QByteArray full = layoutXml(2, 2, gridZones(4, 2));
    struct Case {
        const char* name;
        QByteArray bytes;
        ReadStatus status;
        int zones;
    };
    const Case cases[] = {
        {"four zones", full, ReadStatus::Ok, 4},
        {"36 zones", layoutXml(6, 6, gridZones(36, 6)), ReadStatus::Ok, 36},
        {"64 zones", layoutXml(8, 8, gridZones(64)), ReadStatus::Ok, 64},
        {"65 zones inside the grid", layoutXml(9, 8, gridZones(65)), ReadStatus::TooManyZones, 0},
        {"rows 0", layoutXml(0, 4, gridZones(4, 4)), ReadStatus::NoZones, 0},
        {"rows 64 loads", layoutXml(64, 1, zoneXml(0, 0, 63, 63)), ReadStatus::Ok, 1},
        {"cols 64 loads", layoutXml(1, 64, zoneXml(63, 63, 0, 0)), ReadStatus::Ok, 1},
        {"rows 65 refused", layoutXml(65, 1, zoneXml(0, 0, 0, 0)), ReadStatus::Invalid, 0},
        {"cols -1 refused", layoutXml(1, -1, zoneXml(0, 0, 0, 0)), ReadStatus::Invalid, 0},
        {"right < left dropped", layoutXml(2, 2, zoneXml(1, 0, 0, 0) + zoneXml(0, 0, 0, 0)), ReadStatus::Ok, 1},
        {"bottom beyond last row dropped", layoutXml(2, 2, zoneXml(0, 0, 0, 2) + zoneXml(1, 1, 1, 1)), ReadStatus::Ok,
            1},
        {"other children skipped", layoutXml(1, 1, "<note a=\"b\"><zone left=\"0\"/></note>" + zoneXml(0, 0, 0, 0)),
            ReadStatus::Ok, 1},
        {"not a decimal reads as 0", layoutXml(2, 2, zoneXml(0, 0, 0, 0, "port=\"eighty\"")), ReadStatus::Ok, 1},
        {"root not Layout", "<layout rows=\"1\" cols=\"1\"/>", ReadStatus::Invalid, 0},
        {"empty file", "", ReadStatus::NoElement, 0},
        {"only a declaration", "<?xml version=\"1.0\"?>", ReadStatus::NoElement, 0},
        {"truncated", full.left(full.size() - 12), ReadStatus::Invalid, 0},
        {"garbage after the root", full + "<zone/>", ReadStatus::Invalid, 0},
        {"DTD with nested entities", entities, ReadStatus::Invalid, 0},
        {"undeclared entity", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "url=\"rtsp://a/&x;\"")), ReadStatus::Invalid, 0},
        {"nesting deeper than 8", layoutXml(1, 1, zoneXml(0, 0, 0, 0) + deep + deepEnd), ReadStatus::Invalid, 0},
        {"nesting of 8 passes", layoutXml(1, 1, zoneXml(0, 0, 0, 0) + deep.left(21) + deepEnd.left(28)),
            ReadStatus::Ok, 1},
        {"2 MiB", big, ReadStatus::Invalid, 0},
        {"url file scheme", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "url=\"file:///etc/passwd\"")), ReadStatus::Invalid,
            0},
        {"url of 513 bytes", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "url=\"rtsp://" + QByteArray(506, 'a') + "\"")),
            ReadStatus::Invalid, 0},
        {"url of 512 bytes", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "url=\"rtsp://" + QByteArray(505, 'a') + "\"")),
            ReadStatus::Ok, 1},
        {"schemes a tile plays",
            layoutXml(1, 5,
                zoneXml(0, 0, 0, 0, "url=\"RTSPS://a/\"") + zoneXml(1, 1, 0, 0, "url=\"http://a/\"") +
                    zoneXml(2, 2, 0, 0, "url=\"https://a/\"") + zoneXml(3, 3, 0, 0, "url=\"p2prtp://a/\"") +
                    zoneXml(4, 4, 0, 0, "url=\"rtsp://p2p://a/\"")),
            ReadStatus::Ok, 5},
        {"acct of 128 bytes", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "acct=\"" + QByteArray(128, 'u') + "\"")),
            ReadStatus::Invalid, 0},
        {"pass of 128 bytes", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "pass=\"" + QByteArray(128, 'p') + "\"")),
            ReadStatus::Invalid, 0},
        {"ip of 128 bytes", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "ip=\"" + QByteArray(128, '1') + "\"")),
            ReadStatus::Invalid, 0},
        {"acct of 127 bytes", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "acct=\"" + QByteArray(127, 'u') + "\"")),
            ReadStatus::Ok, 1},
        {"a NUL in a text", layoutXml(1, 1, zoneXml(0, 0, 0, 0, QByteArray("acct=\"a\0b\"", 10))),
            ReadStatus::Invalid, 0},
        {"a NUL reference", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "acct=\"a&#0;b\"")), ReadStatus::Invalid, 0},
        {"a line feed reference", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "pass=\"a&#10;b\"")), ReadStatus::Invalid, 0},
        {"port 70000", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "port=\"70000\"")), ReadStatus::Invalid, 0},
        {"port -1", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "port=\"-1\"")), ReadStatus::Invalid, 0},
        {"port of 30 digits", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "port=\"" + QByteArray(30, '9') + "\"")),
            ReadStatus::Invalid, 0},
        {"port 65535", layoutXml(1, 1, zoneXml(0, 0, 0, 0, "port=\"65535\"")), ReadStatus::Ok, 1},
        {"hostile zone outside the grid", layoutXml(1, 1, zoneXml(0, 0, 0, 0) + zoneXml(5, 5, 5, 5, "port=\"70000\"")),
            ReadStatus::Invalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutFile::ReadResult read = LayoutFile::parse(c.bytes);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.layout.zones.size(), c.zones);
    }
}

// A file padded to the largest size taken, the padding a comment before the root.
QByteArray paddedToLimit(const QByteArray& declaration, const QByteArray& rest)
{
    const qsizetype room = LayoutFile::kMaxFileBytes - declaration.size() - rest.size() - 7;
    return declaration + "<!--" + QByteArray(std::max<qsizetype>(room, 0), 'x') + "-->" + rest;
}

// One element crowded with 60,000 attributes in a 1 MiB file is refused by the one
// pass over the bytes, before the XML reader (whose duplicate check compares each
// attribute with every one before it) sees it; a large file of elements within
// the limit is read with work in proportion to its size.
TEST(LayoutFile, ReadingIsLinearInTheFileSize)
{
    const QByteArray declaration = "<?xml version=\"1.0\"?>\n";
    QByteArray crowdedZone = "<Layout rows=\"1\" cols=\"1\"><zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\"";
    for (int i = 0; i < 60000; ++i)
        crowdedZone += " a" + QByteArray::number(i) + "=\"\"";
    crowdedZone += "/></Layout>";
    const QByteArray crowded = paddedToLimit(declaration, crowdedZone);
    ASSERT_EQ(crowded.size(), LayoutFile::kMaxFileBytes);
    LayoutFile::ParseWork work;
    const LayoutFile::ReadResult refused = LayoutFile::parse(crowded, &work);
    EXPECT_EQ(refused.status, ReadStatus::Invalid);
    EXPECT_LE(work.scannedBytes, crowded.size());
    EXPECT_EQ(work.attributePairs, 0);

    // Elements of 32 attributes (the most taken) filling the file: each costs the
    // reader at most 16 pairs per attribute, and an attribute takes 5 bytes or more.
    QByteArray many = "<Layout rows=\"1\" cols=\"1\">" + zoneXml(0, 0, 0, 0);
    QByteArray note = "<note";
    for (int i = 0; i < LayoutFile::kMaxAttributes; ++i)
        note += " b" + QByteArray::number(i) + "=\"\"";
    note += "/>";
    while (many.size() + note.size() + 16 < LayoutFile::kMaxFileBytes - declaration.size())
        many += note;
    many += "</Layout>";
    const QByteArray large = declaration + many;
    const LayoutFile::ReadResult read = LayoutFile::parse(large, &work);
    EXPECT_EQ(read.status, ReadStatus::Ok);
    EXPECT_EQ(read.layout.zones.size(), 1);
    EXPECT_LE(work.scannedBytes, large.size());
    EXPECT_GT(work.attributePairs, 0);
    EXPECT_LE(work.attributePairs, 4 * large.size());

    // One attribute more than the limit is refused, the limit itself taken.
    const QByteArray over = layoutXml(1, 1, zoneXml(0, 0, 0, 0) + note.left(note.size() - 2) + " c=\"\"/>");
    EXPECT_EQ(LayoutFile::parse(over).status, ReadStatus::Invalid);
    EXPECT_EQ(LayoutFile::parse(layoutXml(1, 1, zoneXml(0, 0, 0, 0) + note)).status, ReadStatus::Ok);
}

TEST(LayoutFile, StatusTexts)
{
    EXPECT_EQ(LayoutFile::statusText(ReadStatus::NoElement), QStringLiteral("Load layout file failed!"));
    EXPECT_EQ(LayoutFile::statusText(ReadStatus::Invalid), QStringLiteral("Invalid file format!"));
    EXPECT_EQ(LayoutFile::statusText(ReadStatus::TooManyZones),
        QStringLiteral("A live layout can contain at most 64 tiles."));
}

TEST(LayoutFile, MoreThan32ZonesKeepNoStreams)
{
    Layout layout = sixteenWithThreeStreams();
    clearLegacyStreamAssignments(layout);
    EXPECT_EQ(layout.zones[0].url, QStringLiteral("rtsp://127.0.0.1:8554/Profile_1"));
    const LayoutFile::ReadResult read = LayoutFile::parse(layoutXml(6, 6, gridZones(35, 6).replace(
        "<zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" ",
        "<zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" url=\"rtsp://a/\" acct=\"u\" pass=\"p\" ip=\"h\" "
        "port=\"80\" ")));
    ASSERT_EQ(read.status, ReadStatus::Ok);
    layout = read.layout;
    ASSERT_EQ(layout.zones[0].url, QStringLiteral("rtsp://a/"));
    clearLegacyStreamAssignments(layout);
    for (const LayoutZone& zone : layout.zones) {
        EXPECT_TRUE(zone.url.isEmpty() && zone.acct.isEmpty() && zone.pass.isEmpty() && zone.ip.isEmpty());
        EXPECT_EQ(zone.port, 0);
    }
}

TEST(LayoutFile, FilesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wall.xml"));
    ASSERT_TRUE(LayoutFile::writeFile(path, sixteenWithThreeStreams()));
    EXPECT_EQ(LayoutFile::readFile(path).status, ReadStatus::Ok);
    EXPECT_EQ(LayoutFile::readFile(path).layout.zones.size(), 16);
    EXPECT_EQ(LayoutFile::readFile(dir.filePath(QStringLiteral("missing.xml"))).status, ReadStatus::NoElement);
    QFile big(dir.filePath(QStringLiteral("big.xml")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(layoutXml(1, 1, zoneXml(0, 0, 0, 0)) + QByteArray(2 * 1024 * 1024, ' '));
    big.close();
    EXPECT_EQ(LayoutFile::readFile(big.fileName()).status, ReadStatus::Invalid);
}

// A write that cannot complete leaves the file that was there before.
TEST(LayoutFile, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("a-directory.xml"));
    ASSERT_TRUE(QDir().mkdir(target));
    EXPECT_FALSE(LayoutFile::writeFile(target, sixteenWithThreeStreams()));
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_FALSE(LayoutFile::writeFile(dir.filePath(QStringLiteral("no/such/folder/wall.xml")), sixteenWithThreeStreams()));

    // A write that fails half-way (the file size limit stands in for a full disk):
    // the old bytes stay, no partial file replaces them.
    const QString kept = dir.filePath(QStringLiteral("kept.xml"));
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes");
    }
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = LayoutFile::writeFile(kept, sixteenWithThreeStreams());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    QFile check(kept);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old bytes"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary file left
}

} // namespace
