// Settings accessors: keys and defaults, transport mode, address helpers, folders.
#include "app/app_settings.h"

#include "app/app_state.h"
#include "base/sys_log.h"
#include "tests/app/app_test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

struct IntSetting {
    const char* key;
    int fallback;
    int minimum;
    int maximum;
    int (*get)();
    void (*save)(int);
};

struct FlagSetting {
    const char* key;
    int fallback;
    signed char (*get)();
    void (*save)(signed char);
};

#define VX_INT_ROW(getter, saver, key, def, minimum, maximum) IntSetting {key, def, minimum, maximum, getter, saver},
#define VX_FLAG_ROW(getter, saver, key, def) FlagSetting {key, def, getter, saver},
const IntSetting kIntSettings[] = {VX_INT_SETTINGS(VX_INT_ROW)};
const FlagSetting kFlagSettings[] = {VX_FLAG_SETTINGS(VX_FLAG_ROW)};

// The table as the settings file knows it, written out independently of the code.
const std::map<std::string, int> kExpectedDefaults = {
    {"saveDiscoveryDevice", 1}, {"enableLog", 1}, {"subscribeEvent", 0}, {"probeInterval", 30},
    {"renewInterval", 60}, {"videoRenderMode", 0}, {"numOfPollWindows", 4}, {"pollInterval", 60},
    {"autoStartPoll", 0}, {"popupVideoWindow", 0}, {"media2", 1}, {"rtpMulticast", 0}, {"rtpOverUdp", 0},
    {"rtspOverHttp", 0}, {"rtspOverHttpPort", 80}, {"logLevel", 2}, {"sysLang", 0}, {"recordTime", 0},
    {"recordSize", 0}, {"HWDecoding", 0}, {"metadataChannel", 0},
};

// The valid range of every numeric key, written out independently of the code:
// the settings dialogs' limits (discovery 15..1000 s, subscription 60..6000 s, tour
// 10..10000 s, HTTP port, 23:59:59 of file duration, 1024 MiB of file size), the
// six log levels, the three languages, the tour's largest layout (32), the decoder
// choices -1..5, and 0/1 for the flags and two-way choices.
const std::map<std::string, std::pair<int, int>> kExpectedRanges = {
    {"saveDiscoveryDevice", {0, 1}}, {"enableLog", {0, 1}}, {"subscribeEvent", {0, 1}},
    {"probeInterval", {15, 1000}}, {"renewInterval", {60, 6000}}, {"videoRenderMode", {0, 1}},
    {"numOfPollWindows", {1, 32}}, {"pollInterval", {10, 10000}}, {"autoStartPoll", {0, 1}},
    {"popupVideoWindow", {0, 1}}, {"media2", {0, 1}}, {"rtpMulticast", {0, 1}}, {"rtpOverUdp", {0, 1}},
    {"rtspOverHttp", {0, 1}}, {"rtspOverHttpPort", {1, 65535}}, {"logLevel", {0, 5}}, {"sysLang", {0, 2}},
    {"recordTime", {0, 86399}}, {"recordSize", {0, 1048576}}, {"HWDecoding", {-1, 5}},
    {"metadataChannel", {0, 1}},
};

// One getter for both kinds, so that one table walks every numeric key.
struct NumericKey {
    std::string key;
    int fallback;
    std::function<int()> get;
};

std::vector<NumericKey> numericKeys()
{
    std::vector<NumericKey> keys;
    for (const IntSetting& row : kIntSettings)
        keys.push_back({row.key, row.fallback, row.get});
    for (const FlagSetting& row : kFlagSettings)
        keys.push_back({row.key, row.fallback, [get = row.get] { return static_cast<int>(get()); }});
    return keys;
}

// WARN lines of the test's log that name key as the key of a bad value.
int warningsFor(const vxtest::AppTestEnv& env, const std::string& key)
{
    const QString named = QStringLiteral("] %1=").arg(QString::fromStdString(key));
    int count = 0;
    for (const QString& line : env.logLines())
        count += line.contains(QStringLiteral("[WARN]")) && line.contains(named) ? 1 : 0;
    return count;
}

TEST(AppSettings, EveryNumericKeyHasItsDefaultAndRoundTrips)
{
    vxtest::AppTestEnv env;
    std::map<std::string, int> seen;
    for (const IntSetting& row : kIntSettings) {
        SCOPED_TRACE(row.key);
        seen[row.key] = row.get();
        // A value inside every range that is not the default.
        const int value = row.fallback == row.maximum ? row.minimum : row.maximum;
        row.save(value);
        EXPECT_EQ(QSettings().value(QLatin1String(row.key)).toInt(), value);
        EXPECT_EQ(row.get(), value);
        row.save(1234567);
        EXPECT_EQ(QSettings().value(QLatin1String(row.key)).toInt(), 1234567) << "the saver stores what it is given";
    }
    for (const FlagSetting& row : kFlagSettings) {
        SCOPED_TRACE(row.key);
        seen[row.key] = row.get();
        row.save(1 - row.fallback);
        EXPECT_EQ(QSettings().value(QLatin1String(row.key)).toInt(), 1 - row.fallback);
        EXPECT_EQ(row.get(), 1 - row.fallback);
    }
    EXPECT_EQ(seen, kExpectedDefaults);
}

// A hand-edited file or another version's: every numeric key read outside its range
// (or as no number at all) gives the default and one WARN naming the key; the ends
// of the range are kept, and an absent key is the default without a word.
TEST(AppSettings, AValueOutsideItsRangeReadsAsTheDefaultWithOneWarning)
{
    vxtest::AppTestEnv env;
    const std::vector<NumericKey> keys = numericKeys();
    std::map<std::string, std::pair<int, int>> ranges;
    for (const NumericKey& row : keys) {
        ASSERT_EQ(kExpectedRanges.count(row.key), 1u) << row.key << " has no range in this test";
        ranges[row.key] = kExpectedRanges.at(row.key);
    }
    EXPECT_EQ(ranges.size(), kExpectedRanges.size()) << "a key of the table is not read by any getter";

    for (const NumericKey& row : keys) {
        SCOPED_TRACE(row.key);
        const auto [minimum, maximum] = kExpectedRanges.at(row.key);
        const QString key = QString::fromStdString(row.key);
        struct Case {
            QVariant stored;
            int expected;
            int warnings; // WARN lines naming the key so far
        };
        const Case cases[] = {
            {minimum, minimum, 0},
            {maximum, maximum, 0},
            {minimum - 1, row.fallback, 1},
            {maximum + 1, row.fallback, 2},
            {-4, row.fallback, 3},
            {QStringLiteral("ten"), row.fallback, 4},
            {QStringList {QStringLiteral("1"), QStringLiteral("2")}, row.fallback, 5},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stored.toString().toStdString());
            QSettings().setValue(key, c.stored);
            EXPECT_EQ(row.get(), c.expected);
            EXPECT_EQ(row.get(), c.expected);
            EXPECT_EQ(warningsFor(env, row.key), c.warnings) << "one WARN per bad value, however often it is read";
        }
        QSettings().remove(key);
        EXPECT_EQ(row.get(), row.fallback);
        EXPECT_EQ(warningsFor(env, row.key), 5);
    }
    EXPECT_EQ(env.logLines().filter(QStringLiteral("[SETTINGS] probeInterval=0 ")).size(), 0);
    QSettings().setValue(QStringLiteral("probeInterval"), 0);
    EXPECT_EQ(getProbeInterval(), 30);
    const QStringList line = env.logLines().filter(QStringLiteral("[SETTINGS] probeInterval=0 "));
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(line[0].contains(QStringLiteral("[WARN] [SETTINGS] probeInterval=0 is outside 15..1000; the default "
                                                "30 is used")))
        << line[0].toStdString();
}

// A bad value read before the log is open (the window reads the log level to open
// it) keeps its WARN for the first read the log takes; a fresh store warns again.
TEST(AppSettings, TheWarningWaitsForTheLogAndComesPerStore)
{
    {
        vxtest::AppTestEnv env;
        log_close();
        QSettings().setValue(QStringLiteral("logLevel"), 99);
        EXPECT_EQ(getLogLevel(), 2);
        log_init((env.root() + QStringLiteral("/test.log")).toUtf8().constData());
        EXPECT_EQ(warningsFor(env, "logLevel"), 0);
        EXPECT_EQ(getLogLevel(), 2);
        EXPECT_EQ(getLogLevel(), 2);
        EXPECT_EQ(warningsFor(env, "logLevel"), 1);
    }
    vxtest::AppTestEnv other;
    QSettings().setValue(QStringLiteral("logLevel"), 99);
    EXPECT_EQ(getLogLevel(), 2);
    EXPECT_EQ(warningsFor(other, "logLevel"), 1);
}

TEST(AppSettings, TextAndBoolKeys)
{
    vxtest::AppTestEnv env;
    EXPECT_EQ(getAudioDevice(), QString());
    saveAudioDevice(QStringLiteral("USB Mic"));
    EXPECT_EQ(QSettings().value(QStringLiteral("audioDevice")).toString(), QStringLiteral("USB Mic"));
    EXPECT_FALSE(getRequireVextoraSrtp());
    saveRequireVextoraSrtp(7);
    EXPECT_EQ(QSettings().value(QStringLiteral("requireVextoraSrtp")).toBool(), true);
    EXPECT_TRUE(getRequireVextoraSrtp());
}

TEST(AppSettings, LiveTransportModeIsNormalisedOnReading)
{
    struct Case {
        int rtspOverHttp;
        bool requireSrtp;
        QVariant stored; // invalid: key absent
        LiveTransportMode expected;
    };
    const Case cases[] = {
        {0, false, QVariant(), LiveTransportAutomatic},
        {1, false, QVariant(), LiveTransportHttpTunnel},
        {1, true, QVariant(), LiveTransportAutomatic},
        {0, false, 7, LiveTransportAutomatic},
        {0, false, -1, LiveTransportAutomatic},
        {0, true, 2, LiveTransportRtspsOnly},
        {0, true, 1, LiveTransportAutomatic},
        {0, false, 1, LiveTransportRtsp},
        {0, false, 3, LiveTransportHttpsTunnelOnly},
    };
    for (const Case& c : cases) {
        vxtest::AppTestEnv env;
        SCOPED_TRACE(testing::Message() << c.rtspOverHttp << " " << c.requireSrtp << " " << c.stored.toInt());
        saveRtspOverHttp(static_cast<signed char>(c.rtspOverHttp));
        saveRequireVextoraSrtp(c.requireSrtp ? 1 : 0);
        if (c.stored.isValid())
            QSettings().setValue(QStringLiteral("liveTransportMode"), c.stored);
        EXPECT_EQ(getLiveTransportMode(), c.expected);
    }
    vxtest::AppTestEnv env;
    saveRequireVextoraSrtp(1);
    saveLiveTransportMode(LiveTransportHttpTunnel);
    EXPECT_EQ(QSettings().value(QStringLiteral("liveTransportMode")).toInt(), 4) << "stored unchanged";
}

TEST(AppSettings, AddressHelpers)
{
    EXPECT_EQ(normalizeLiveStreamUrl(QStringLiteral("RTSPS\\://cam/live")), QStringLiteral("RTSPS://cam/live"));
    EXPECT_EQ(normalizeLiveStreamUrl(QStringLiteral("rtsp://cam/live")), QStringLiteral("rtsp://cam/live"));

    const std::pair<const char*, const char*> hosts[] = {
        {"rtsp://192.168.1.10:554/live", "192.168.1.10"},
        {"[FE80::0:1]:554", "fe80::1"},
        {"camera.local:8080", "camera.local"},
        {"  192.168.0.5 ", "192.168.0.5"},
        {"fe80::0001%en0", "fe80::1%en0"},
        {"[2001:db8::1]:80", "2001:db8::1"},
        {"http://cam.example/onvif/device_service", "cam.example"},
        {"", ""},
    };
    for (const auto& [input, expected] : hosts)
        EXPECT_EQ(normalizedCameraHost(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;

    struct Scoped {
        const char* url;
        const char* reference;
        const char* expected;
    };
    const Scoped scoped[] = {
        {"rtsp://192.168.1.5/s1", "2001:db8::10", "rtsp://[2001:db8::10]/s1"},
        {"rtsp://192.168.1.5/s1", "192.168.1.9", "rtsp://192.168.1.5/s1"},
        {"rtsp://[2001:db8::20]/s1", "2001:db8::10", "rtsp://[2001:db8::20]/s1"},
        {"not a url at all", "2001:db8::10", "not a url at all"},
    };
    for (const Scoped& c : scoped)
        EXPECT_EQ(scopedIpv6StreamUrl(QString::fromUtf8(c.url), c.reference), QString::fromUtf8(c.expected)) << c.url;
    const QString linkLocal = scopedIpv6StreamUrl(QStringLiteral("rtsp://[fe80::2]:554/s1"), "fe80::10%lo");
    EXPECT_EQ(linkLocal, QStringLiteral("rtsp://[fe80::2%25lo]:554/s1"));
}

TEST(AppSettings, FolderGettersFallBackToTheFolderBesideTheExecutable)
{
    vxtest::AppTestEnv env;
    const QString kept = env.folder(QStringLiteral("records"));
    saveRecordPath(kept);
    EXPECT_EQ(getRecordPath(), kept);

    // A stored folder not made yet stays chosen while the folder holding it exists:
    // the writer makes it at its first write.
    saveRecordPath(env.root() + QStringLiteral("/later"));
    EXPECT_EQ(getRecordPath(), env.root() + QStringLiteral("/later"));

    saveRecordPath(env.root() + QStringLiteral("/removed/record"));
    const QString beside = QDir(env.binFolder()).filePath(QStringLiteral("record"));
    EXPECT_EQ(getRecordPath(), beside);
    EXPECT_EQ(QSettings().value(QStringLiteral("recordPath")).toString(),
        env.root() + QStringLiteral("/removed/record"));

    EXPECT_EQ(getSnapshotPath(), QDir(env.binFolder()).filePath(QStringLiteral("snapshot")));
    EXPECT_TRUE(env.logLines().filter(QStringLiteral("[WARN]")).isEmpty());
    // Asking makes nothing on disk: no empty folders beside the executable.
    for (const char* made : {"record", "snapshot"})
        EXPECT_FALSE(QFileInfo::exists(QDir(env.binFolder()).filePath(QLatin1String(made)))) << made;
    EXPECT_FALSE(QFileInfo::exists(env.root() + QStringLiteral("/later")));
}

TEST(AppSettings, ReadOnlyInstallationUsesTheDataFolderWithOneWarning)
{
    vxtest::AppTestEnv env;
    // A regular file where the folder would be makes it unusable, also for root.
    QFile blocker(QDir(env.binFolder()).filePath(QStringLiteral("record")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString expected = QDir(appDataRootQt()).filePath(QStringLiteral("record"));
    EXPECT_EQ(getRecordPath(), expected);
    EXPECT_EQ(getRecordPath(), expected);
    EXPECT_EQ(env.logLines().filter(QStringLiteral("[WARN]")).size(), 1);

    // Without create nothing is made: a missing parent gives the fallback too.
    setApplicationFolder(blocker.fileName() + QStringLiteral("/bin"));
    EXPECT_EQ(applicationDataFolder(QStringLiteral("snapshot"), false),
        QDir(appDataRootQt()).filePath(QStringLiteral("snapshot")));
    EXPECT_FALSE(QFileInfo::exists(QDir(appDataRootQt()).filePath(QStringLiteral("snapshot"))));
}

TEST(AppState, PathsAndLock)
{
    vxtest::AppTestEnv env;
    AppState::InitPaths();
    EXPECT_EQ(QString::fromStdString(AppState::LogFilePath), QDir(appDataRootQt()).filePath(QStringLiteral("vextoravms")));
    EXPECT_TRUE(appDataRootQt().startsWith(env.root()));
    EXPECT_EQ(AppState::GetAppDataDirectory("/abs/name"), "/abs/name");
    EXPECT_EQ(QString::fromStdString(AppState::GetFontFamilyPath()),
        QDir(env.binFolder()).filePath(QStringLiteral("Roboto-Medium.ttf")));
    EXPECT_EQ(instanceLockPath(), env.root() + QStringLiteral("/runtime/vxravms.lock.lock"));
}

} // namespace
