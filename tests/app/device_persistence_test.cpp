// Device list and layout in the settings store, passwords in the vault or, without
// one, in the owner-only settings file.
#include "app/device_persistence.h"

#include "app/text_field.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using vxtest::makeDevice;

// Checks that device lists, layouts and passwords come back from storage as they went in, and that
// damaged or oversized files lose nothing. Each storage test first builds an AppTestEnv, which
// stands for the settings file, the secret store and the log. It then saves through saveDevices or
// saveLayout, or writes settings directly, loads into a separate list, and compares the records
// with the file, the stored secrets and the warnings. The environment must come first, because the
// save and load calls take no path and the default QSettings objects have to reach the same file.
// The last test covers only the naming of temporary files.
ONVIF_DEVICE_EX sampleDevice()
{
    ONVIF_DEVICE_EX device = makeDevice("192.168.1.20", 8080, "urn:uuid:cam-1");
    snprintf(device.onvif_device.username, sizeof(device.onvif_device.username), "%s", "admin");
    snprintf(device.onvif_device.password, sizeof(device.onvif_device.password), "%s", "s3cret");
    device.onvif_device.binfo.deviceType = 1;
    device.onvif_device.binfo.XAddr.https = 1;
    device.onvif_device.wsSecurity = 1;
    device.flag = 1;
    snprintf(device.rtsp, sizeof(device.rtsp), "%s", "rtsp://192.168.1.20/s1");
    snprintf(device.full_xaddr, sizeof(device.full_xaddr), "%s", "https://192.168.1.20:8080/onvif/device_service");
    // The two slots get mirrored values: slot 0 has event 0, action 1 and port 80, slot 1 has
    // event 1, action 0 and port 81. A load that swaps slots, or event with action, therefore
    // cannot pass the comparison.
    for (int slot : {0, 1}) {
        EventAction& rule = device.event_actions[slot];
        rule.used = 1;
        rule.eventType = slot;
        rule.actionType = 1 - slot;
        rule.port = 80 + slot;
        snprintf(rule.name, sizeof(rule.name), "rule %d", slot);
        snprintf(rule.data, sizeof(rule.data), "token%d", slot);
        snprintf(rule.device, sizeof(rule.device), "%s", "192.168.1.20");
    }
    return device;
}

QFile::Permissions settingsPermissions(const vxtest::AppTestEnv& env)
{
    // Qt also reports what the current user may do, as separate ReadUser and WriteUser flags. The
    // mask drops those and the execute bits, so that callers can compare for exactly owner read
    // and write.
    return QFile(env.settingsFile()).permissions() &
        (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther | QFile::ReadOwner |
            QFile::WriteOwner);
}

TEST(DevicePersistence, RoundTripWithTheVault)
{
    vxtest::AppTestEnv env;
    QList<ONVIF_DEVICE_EX> saved {sampleDevice()};
    saveDevices(saved);
    // QSettings numbers array elements from 1 in its keys, so devices/1 is the element at index 0
    // of the list.
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString()) << "no password in the file";
    EXPECT_EQ(env.secrets->entries.value(deviceSecretKey(saved[0])), QStringLiteral("s3cret"));
    EXPECT_EQ(settingsPermissions(env), QFile::ReadOwner | QFile::WriteOwner);

    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 1);
    const ONVIF_DEVICE_EX& d = loaded[0];
    EXPECT_STREQ(d.onvif_device.binfo.XAddr.host, "192.168.1.20");
    EXPECT_EQ(d.onvif_device.binfo.XAddr.port, 8080);
    EXPECT_EQ(d.onvif_device.binfo.XAddr.https, 1);
    EXPECT_EQ(d.onvif_device.binfo.deviceType, 1);
    EXPECT_STREQ(d.onvif_device.username, "admin");
    EXPECT_STREQ(d.onvif_device.password, "s3cret");
    EXPECT_EQ(d.onvif_device.wsSecurity, 1);
    EXPECT_EQ(d.flag, 1);
    // sampleDevice never sets this field, so it is 0 from the cleared record and has to load as 0.
    EXPECT_EQ(d.is_p2p, 0u);
    EXPECT_STREQ(d.onvif_device.binfo.EndpointReference, "urn:uuid:cam-1");
    EXPECT_STREQ(d.rtsp, "rtsp://192.168.1.20/s1");
    for (int slot = 0; slot < DEVICE_EVENT_ACTION_MAX; slot++) {
        SCOPED_TRACE(slot);
        // The comparison is by bytes and runs over the unused slots too. It holds only if the
        // loader also starts from a cleared record: leftovers behind a string's terminator would
        // count as a difference.
        EXPECT_EQ(memcmp(&d.event_actions[slot], &saved[0].event_actions[slot], sizeof(EventAction)), 0);
    }
    EXPECT_TRUE(device_ex_owns_nothing(&d));
}

TEST(DevicePersistence, EdgeCases)
{
    vxtest::AppTestEnv env;
    {
        // The inner block destroys this QSettings before the load, so its pending changes are
        // handed on by then.
        QSettings settings;
        settings.beginWriteArray(QStringLiteral("devices"));
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("ip"), QStringLiteral("10.0.0.1"));
        settings.setValue(QStringLiteral("port"), 80);
        // 30 ASCII bytes, then a two-byte letter: the cut at 31 bytes falls inside it.
        settings.setValue(QStringLiteral("user"), QString(30, QLatin1Char('u')) + QStringLiteral("\u00e9xyz"));
        settings.beginWriteArray(QStringLiteral("eventAction"));
        // Writes names r0 to r11. The check further down expects a name in every slot, so
        // DEVICE_EVENT_ACTION_MAX may not exceed 12; rules beyond the last slot have no place in
        // the record.
        for (int j = 0; j < 12; j++) {
            settings.setArrayIndex(j);
            settings.setValue(QStringLiteral("name"), QStringLiteral("r%1").arg(j));
        }
        // Closes only the inner array. The next setArrayIndex then moves to the second device;
        // with the inner array still open it would select a rule of the first one.
        settings.endArray();
        settings.setArrayIndex(1);
        settings.setValue(QStringLiteral("ip"), QStringLiteral("10.0.0.2"));
        settings.setValue(QStringLiteral("port"), 80);
        settings.setValue(QStringLiteral("user"), QString(40, QLatin1Char('a')));
        settings.endArray();
    }
    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 2);
    // The field takes 31 bytes and a terminator. 30 letters and the two-byte one make 32, so the
    // whole letter goes, and the xyz behind it is not pulled forward into the free byte.
    EXPECT_EQ(strlen(loaded[0].onvif_device.username), 30u) << "cut before the letter that does not fit";
    EXPECT_EQ(textField(loaded[0].onvif_device.username), QString(30, QLatin1Char('u')));
    // Plain ASCII can be cut at any byte, so here the full 31 of the 40 letters stay.
    EXPECT_EQ(strlen(loaded[1].onvif_device.username), 31u);
    // Neither this text nor the two after it were written above; a missing key loads as an empty
    // string.
    EXPECT_EQ(loaded[0].onvif_device.binfo.EndpointReference[0], '\0');
    EXPECT_EQ(loaded[0].rtsp[0], '\0');
    EXPECT_EQ(loaded[0].full_xaddr[0], '\0');
    for (int j = 0; j < DEVICE_EVENT_ACTION_MAX; j++)
        EXPECT_STREQ(loaded[0].event_actions[j].name, QStringLiteral("r%1").arg(j).toUtf8().constData());

    QList<ONVIF_DEVICE_EX> none;
    // Writing a shorter array with QSettings does not by itself remove the keys of higher
    // elements. The save has to clear them, or devices/2/user from the block above would still be
    // there.
    saveDevices(none);
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/size")).toInt(), 0);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("devices/2/user"))) << "old elements do not stay behind";
    QList<ONVIF_DEVICE_EX> empty;
    getDevices(empty);
    EXPECT_TRUE(empty.isEmpty());

    EXPECT_EQ(eventTypeToString(1), QStringLiteral("Motion detect"));
    // Unknown numbers give a null string, which isNull tells apart from a merely empty one.
    EXPECT_TRUE(eventTypeToString(2).isNull());
    EXPECT_EQ(actionTypeToString(1), QStringLiteral("Call external program"));
    EXPECT_TRUE(actionTypeToString(-1).isNull());
}

TEST(DevicePersistence, ADamagedArraySizeIsBounded)
{
    vxtest::AppTestEnv env;
    // Only the size key is set, with no element behind it. A loader that trusted it would loop two
    // billion times.
    QSettings().setValue(QStringLiteral("devices/size"), 2000000000);
    QSettings().setValue(QStringLiteral("zones/size"), 2000000000);
    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    EXPECT_EQ(loaded.size(), 0) << "a size without entries loads no phantom devices";
    Layout layout;
    getLayout(layout);
    // Unlike devices, zones without any stored value still load, so the limit of 1024 shows in the
    // count.
    EXPECT_EQ(layout.zones.size(), 1024);
    // Two warnings in total for the device load and the layout load together.
    EXPECT_EQ(env.logLines().filter(QStringLiteral("[WARN]")).size(), 2);
}

// The saved list as the settings file holds it.
const QByteArray kSoundList = "[devices]\n"
                              "1\\ip=10.0.0.1\n1\\port=80\n1\\user=admin\n"
                              "2\\ip=10.0.0.2\n2\\port=80\n2\\user=\"op, two\"\n"
                              "3\\ip=10.0.0.3\n3\\port=8080\n"
                              "size=3\n";

// Puts the bytes on disk without QSettings, which could not produce the malformed texts the tests
// need. A failed ASSERT in here ends only this helper, not the calling test.
void writeSettingsText(const vxtest::AppTestEnv& env, const QByteArray& text)
{
    const QString path = env.settingsFile();
    // QFile does not create missing directories, so the open below would fail in a fresh
    // environment.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The "ip" values of a settings text, as a line scan finds them.
QStringList hostsIn(const QByteArray& text)
{
    QStringList hosts;
    // Works on the raw text, so it also finds entries that the size leaves out and entries with an
    // empty host. The digits must start the line and be followed directly by the ip key, which
    // keeps nested keys out.
    const QRegularExpression line(QStringLiteral("^\\d+\\\\ip=(.*)$"), QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(QString::fromUtf8(text)); match.hasNext();)
        hosts << match.next().captured(1).trimmed();
    return hosts;
}

// The hosts of the saved array in index order, as the settings reader gives them.
QStringList savedHosts()
{
    QSettings settings;
    QStringList hosts;
    // Returns the stored size, so unlike hostsIn this sees only the elements the size covers.
    const int size = settings.beginReadArray(QStringLiteral("devices"));
    for (int i = 0; i < size; i++) {
        settings.setArrayIndex(i);
        hosts << settings.value(QStringLiteral("ip")).toString();
    }
    settings.endArray();
    return hosts;
}

// Start, add nothing, quit: the damaged list is kept whole beside the file, the
// operator is told, and the file written at exit holds only sound entries.
TEST(DevicePersistence, ADamagedListIsKeptBeforeTheFirstWrite)
{
    // The text ends after the second host: entry 2 has no port and the size is gone, so only entry
    // 1 is sound.
    const QByteArray cut = kSoundList.left(kSoundList.indexOf("2\\port"));
    // The entries present decide what loads, not the size: with size=2 and with size=2147483647
    // all three come in. An entry without a host or with port 0 is left out, which gives 2.
    const struct {
        const char* what;
        QByteArray text;
        int loaded; // sound entries the store receives
    } rows[] = {
        {"unbalanced quote", QByteArray(kSoundList).replace("1\\user=admin", "1\\user=\"admin"), 1},
        {"cut in half", cut, 1},
        {"negative size", QByteArray(kSoundList).replace("size=3", "size=-5"), 3},
        {"missing size", QByteArray(kSoundList).replace("size=3\n", ""), 3},
        {"entries beyond the size", QByteArray(kSoundList).replace("size=3", "size=2"), 3},
        {"phantom entries", QByteArray(kSoundList).replace("size=3", "size=2147483647"), 3},
        {"entry without host", QByteArray(kSoundList).replace("2\\ip=10.0.0.2", "2\\ip="), 2},
        {"entry with port 0", QByteArray(kSoundList).replace("3\\port=8080", "3\\port=0"), 2},
        {"empty file", QByteArray(), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new environment for each row, so the copies and warnings of one row are not counted in
        // the next.
        vxtest::AppTestEnv env;
        writeSettingsText(env, row.text);

        QList<ONVIF_DEVICE_EX> loaded;
        // The load has to come before the save: it reports the copy of the damaged text, and the
        // save then replaces the file the copy was taken from.
        const SavedDeviceListLoad load = loadSavedDevices(loaded, 100);
        EXPECT_EQ(loaded.size(), row.loaded);
        saveDevices(loaded, DeviceSecrets::FileOnly);

        EXPECT_TRUE(load.damaged);
        ASSERT_FALSE(load.keptCopy.isEmpty());
        EXPECT_TRUE(QFileInfo(load.keptCopy).fileName().startsWith(QStringLiteral("VMS.conf.damaged-")));
        EXPECT_EQ(QFileInfo(load.keptCopy).path(), QFileInfo(env.settingsFile()).path());
        EXPECT_EQ(fileText(load.keptCopy), row.text) << "the damaged file is kept as it was";
        // The settings file may hold passwords in plain text, so its copy must not be readable by
        // group or others.
        EXPECT_EQ(QFile(load.keptCopy).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        EXPECT_EQ(env.logLines().filter(QStringLiteral("[WARN]")).filter(QStringLiteral("damaged")).size(), 1);

        const QStringList written = hostsIn(fileText(env.settingsFile()));
        EXPECT_EQ(written.size(), row.loaded);
        EXPECT_FALSE(written.contains(QString())) << "no entry without host is written";
        for (const QString& host : hostsIn(row.text))
            EXPECT_TRUE(written.contains(host) || hostsIn(fileText(load.keptCopy)).contains(host)) << host.toStdString();

        // The next start finds a sound file.
        QList<ONVIF_DEVICE_EX> again;
        getDevices(again);
        EXPECT_EQ(again.size(), row.loaded);
    }
}

// A save writes a new file and renames it over the old one: a crash mid-write
// leaves the previous list, never half of one.
TEST(DevicePersistence, ASaveReplacesTheFileWhole)
{
    vxtest::AppTestEnv env;
    QList<ONVIF_DEVICE_EX> list {sampleDevice()};
    saveDevices(list);
    struct stat before = {};
    ASSERT_EQ(stat(env.settingsFile().toUtf8().constData(), &before), 0);
    list.append(makeDevice("192.168.1.21", 80));
    saveDevices(list, DeviceSecrets::FileOnly);
    struct stat after = {};
    ASSERT_EQ(stat(env.settingsFile().toUtf8().constData(), &after), 0);
    // Writing into the existing file would keep its inode number. A new file renamed into place
    // has another one, since both exist until the rename.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/size")).toInt(), 2);
}

TEST(DevicePersistence, ASoundListIsNotCopied)
{
    vxtest::AppTestEnv env;
    writeSettingsText(env, kSoundList);
    QList<ONVIF_DEVICE_EX> loaded;
    const SavedDeviceListLoad load = loadSavedDevices(loaded, 100);
    ASSERT_EQ(loaded.size(), 3);
    // In an INI file an unquoted comma separates list items. The quotes keep this user name a
    // single text.
    EXPECT_STREQ(loaded[1].onvif_device.username, "op, two");
    EXPECT_FALSE(load.damaged);
    EXPECT_EQ(load.notLoaded, 0);
    EXPECT_EQ(QDir(QFileInfo(env.settingsFile()).path()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files),
        QStringList());
    EXPECT_TRUE(env.logLines().filter(QStringLiteral("[WARN]")).isEmpty());
}

// More saved devices than the store holds: the rest stay in the file, in order,
// through every save of the run, and the operator hears how many.
TEST(DevicePersistence, EntriesPastTheRoomStayInTheFile)
{
    vxtest::AppTestEnv env;
    QList<ONVIF_DEVICE_EX> all;
    for (int i = 0; i < 1000; i++) {
        // Gives each device its own host, 250 to a block: number 999 becomes 10.1.3.249. The order
        // of hosts then shows the order of devices.
        all.append(makeDevice(QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250).toUtf8().constData(), 80));
        // The rule shows later that entries which were never loaded keep their nested values as
        // well.
        all.last().event_actions[0].used = 1;
        snprintf(all.last().event_actions[0].name, sizeof(all.last().event_actions[0].name), "rule %d", i);
    }
    saveDevices(all);
    const QStringList before = savedHosts();
    ASSERT_EQ(before.size(), 1000);

    QList<ONVIF_DEVICE_EX> loaded;
    const SavedDeviceListLoad load = loadSavedDevices(loaded, 100);
    EXPECT_EQ(loaded.size(), 100);
    EXPECT_EQ(load.notLoaded, 900);
    EXPECT_FALSE(load.damaged);
    EXPECT_EQ(env.logLines().filter(QStringLiteral("900 saved devices are not loaded")).size(), 1);

    loaded.removeAt(5); // the operator deletes one
    saveDevices(loaded);
    // The list passed in holds 99 devices, so the save itself must carry the other 900 along. The
    // second save shows that they are neither dropped nor added twice.
    saveDevices(loaded, DeviceSecrets::FileOnly);
    QStringList expected = before;
    expected.removeAt(5);
    EXPECT_EQ(savedHosts().join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    // The last device was element 1000. With one removed before it, it is now element 999, and its
    // rule moved with it.
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/999/eventAction/1/name")).toString(),
        QStringLiteral("rule 999"));
}

TEST(DevicePersistence, SecretsFollowTheCameraNotTheListPosition)
{
    vxtest::AppTestEnv env;
    ONVIF_DEVICE_EX a = sampleDevice();
    ONVIF_DEVICE_EX b = makeDevice("192.168.1.21", 80);
    snprintf(b.onvif_device.username, sizeof(b.onvif_device.username), "%s", "admin");
    snprintf(b.onvif_device.password, sizeof(b.onvif_device.password), "%s", "other");
    QList<ONVIF_DEVICE_EX> list {a, b};
    saveDevices(list);
    EXPECT_EQ(env.secrets->entries.size(), 2);

    // Reordered and with the first device removed by hand from the file.
    QList<ONVIF_DEVICE_EX> reordered {b};
    saveDevices(reordered);
    EXPECT_EQ(env.secrets->entries.size(), 1) << "a removed device's secret goes at the next save";
    EXPECT_FALSE(env.secrets->entries.contains(deviceSecretKey(a)));
    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 1);
    // This device now stands where the first one stood. Secrets stored by position would have
    // given it s3cret.
    EXPECT_STREQ(loaded[0].onvif_device.password, "other");
}

TEST(DevicePersistence, PlainPasswordMovesIntoTheVault)
{
    vxtest::AppTestEnv env;
    vxtest::writePlainPasswordDevice(QStringLiteral("10.0.0.7"), QStringLiteral("old-plain"));
    QList<ONVIF_DEVICE_EX> loaded;
    // The load alone moves the password; the test calls no save.
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_STREQ(loaded[0].onvif_device.password, "old-plain");
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString());
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/ip")).toString(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(env.secrets->entries.value(deviceSecretKey(loaded[0])), QStringLiteral("old-plain"));
}

TEST(DevicePersistence, WithoutASecretStoreTheFileKeepsThePasswordOwnerOnly)
{
    vxtest::AppTestEnv env;
    // Set before the first save, so that the very first request to the store fails.
    env.secrets->fail = true;
    QList<ONVIF_DEVICE_EX> list {sampleDevice(), makeDevice("10.0.0.2", 80)};
    snprintf(list[1].onvif_device.password, sizeof(list[1].onvif_device.password), "%s", "two");
    saveDevices(list);
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QStringLiteral("s3cret"));
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/2/pass")).toString(), QStringLiteral("two"));
    EXPECT_EQ(settingsPermissions(env), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(env.secrets->calls, 1) << "after the first failure the store is not asked again this run";
    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_STREQ(loaded[0].onvif_device.password, "s3cret");
    EXPECT_EQ(env.logLines().filter(QStringLiteral("[WARN]")).filter(QStringLiteral("secret store")).size(), 1);
}

TEST(LayoutPersistence, ZonesRoundTripAndAppend)
{
    vxtest::AppTestEnv env;
    Layout layout;
    layout.rows = 2;
    layout.cols = 3;
    layout.zones.append(LayoutZone {0, 1, 0, 0, QStringLiteral("rtsp://a/s"), QStringLiteral("op"),
        QStringLiteral("pw"), QStringLiteral("10.0.0.1"), 554});
    layout.zones.append(LayoutZone {2, 2, 1, 1, QString(), QString(), QString(), QString(), 0});
    saveLayout(layout);
    EXPECT_EQ(QSettings().value(QStringLiteral("zones/1/pass")).toString(), QString());

    Layout loaded;
    // A zone already in the layout: it must stay at index 0, and the saved ones follow at 1 and 2.
    // Rows and columns are overwritten instead.
    loaded.zones.append(LayoutZone());
    getLayout(loaded);
    EXPECT_EQ(loaded.rows, 2);
    EXPECT_EQ(loaded.cols, 3);
    ASSERT_EQ(loaded.zones.size(), 3) << "saved zones are appended";
    EXPECT_EQ(loaded.zones[1].url, QStringLiteral("rtsp://a/s"));
    // The settings file holds no password for this zone, as checked above, so it must have come
    // back from the secret store.
    EXPECT_EQ(loaded.zones[1].pass, QStringLiteral("pw"));
    EXPECT_EQ(loaded.zones[1].right, 1);
    EXPECT_EQ(loaded.zones[1].port, 554);
    EXPECT_EQ(loaded.zones[2].bottom, 1);
}

TEST(TempFile, NameFromTheGivenTime)
{
    // The 45 milliseconds appear as 045 in the name: each part is padded to its full width.
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    EXPECT_EQ(getTempFile(QStringLiteral("/tmp/cam"), QStringLiteral(".jpg"), at),
        QStringLiteral("/tmp/cam_20240305_070809045.jpg"));
    EXPECT_TRUE(getTempFile(QStringLiteral("/x/p"), QStringLiteral(".avi")).startsWith(QStringLiteral("/x/p_")));
}

} // namespace
