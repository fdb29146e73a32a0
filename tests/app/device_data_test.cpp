// The device store: slots, finding, LAN addresses, routes, host names, release.
#include "app/device_data.h"

#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

using vxtest::makeDevice;

// Drives the device store from a single thread, following records from adding through lookup,
// addresses and routes to release. addDevice takes a caller's record and returns a pointer to the
// stored one in a fixed pool, and the later calls work on that pointer. The pool slot and the row
// in the device model are separate positions, which drift apart once a slot is reused. The tests
// create the AppTestEnv before the store, so the store is destroyed while its log and private
// folders still exist.
TEST(DeviceData, PoolHoldsAHundredAndReusesTheLastFreedSlot)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    std::vector<ONVIF_DEVICE_EX*> added;
    for (int i = 0; i < DeviceData::kCapacity; i++) {
        const ONVIF_DEVICE_EX device = makeDevice(("10.0.0." + std::to_string(i)).c_str(), 80);
        ONVIF_DEVICE_EX* stored = store.addDevice(&device);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(store.getDeviceIndex(stored), i) << "slots are taken in order";
        added.push_back(stored);
    }
    ONVIF_DEVICE_EX extra = makeDevice("10.0.1.1", 80);
    EXPECT_EQ(store.addDevice(&extra), nullptr);
    EXPECT_EQ(store.deviceModel->rowCount(), 100);
    EXPECT_EQ(store.getDeviceNums(), 100);

    // Read before the removal, because the slot is about to be reused: the old and the new device
    // then share one address, and the serial is what tells them apart.
    const uint64_t oldSerial = added[3]->store_serial;
    store.deviceModel->removeRows(3, 1);
    store.removeDevice(added[3]);
    EXPECT_EQ(store.deviceForSerial(3, oldSerial), nullptr);
    ONVIF_DEVICE_EX* again = store.addDevice(&extra);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(store.getDeviceIndex(again), 3);
    EXPECT_NE(again->store_serial, oldSerial) << "serials are never reused";
    EXPECT_EQ(store.deviceForSerial(3, oldSerial), nullptr) << "a late result for the old device is dropped";
    EXPECT_EQ(store.deviceForSerial(3, again->store_serial), again);
    // Slot and row differ from here on: the new device sits in slot 3, but removing row 3 left 99
    // rows, so it is appended as row 99.
    EXPECT_EQ(store.getDeviceByUIIndex(99), again) << "the new row goes to the end";
    EXPECT_EQ(store.getDeviceByIndex(100), nullptr);
    EXPECT_EQ(store.getDeviceByIndex(-1), nullptr);
    EXPECT_EQ(store.getDeviceIndex(&extra), -1);
    EXPECT_EQ(store.getDeviceIndex(&again->onvif_device), 3);
}

TEST(DeviceData, RecordsThatOwnListsAreRefused)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    ONVIF_DEVICE_EX device = makeDevice("10.0.0.1", 80);
    ASSERT_NE(onvif_add_VideoSource(&device.onvif_device.VideoSources), nullptr);
    // A plain struct copy would share the list pointer with its source, and both owners would free
    // it. A refused record leaves no row behind.
    EXPECT_EQ(store.addDevice(&device), nullptr);
    EXPECT_EQ(store.deviceModel->rowCount(), 0);
    EXPECT_EQ(env.logLines().filter(QStringLiteral("[ERROR]")).size(), 1);
    const ONVIF_DEVICE_EX plain = device_ex_plain_copy(device);
    EXPECT_TRUE(device_ex_owns_nothing(&plain));
    EXPECT_STREQ(plain.onvif_device.binfo.XAddr.host, "10.0.0.1");
    EXPECT_NE(store.addDevice(&plain), nullptr);
    // The refused record still belongs to the test, which has to free the list itself.
    onvif_free_VideoSources(&device.onvif_device.VideoSources);

    char bytes[4] = {};
    // A snapshot pointer counts as ownership too. The buffer is on the stack, so nothing needs
    // freeing after the refusal.
    device.snapshot_data = bytes;
    EXPECT_EQ(store.addDevice(&device), nullptr);
}

TEST(DeviceData, FindDevice)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    const ONVIF_DEVICE_EX v6 = makeDevice("fe80::1", 80, "urn:uuid:one");
    const ONVIF_DEVICE_EX v4 = makeDevice("192.168.1.20", 8080, "urn:uuid:two");
    ONVIF_DEVICE_EX* storedV6 = store.addDevice(&v6);
    ONVIF_DEVICE_EX* storedV4 = store.addDevice(&v4);

    const int linesBefore = static_cast<int>(env.logLines().size());
    EXPECT_EQ(store.findDevice(QStringLiteral("p2p://abc"), 0), nullptr);
    EXPECT_EQ(env.logLines().size(), linesBefore) << "a remote host is not looked up, nor logged";
    EXPECT_EQ(store.findDevice(QStringLiteral("http://192.168.1.20:8080/onvif"), 8080), storedV4);
    // The same address on another port is a different device, so port 80 does not find the one on
    // 8080.
    EXPECT_EQ(store.findDevice(QStringLiteral("192.168.1.20"), 80), nullptr);
    EXPECT_EQ(env.logLines().filter(QStringLiteral("NO MATCH ip=192.168.1.20 port=80")).size(), 1);

    // Brackets and letter case do not matter when IPv6 hosts are compared: "[FE80::1]" finds the
    // device stored as "fe80::1".
    const ONVIF_DEVICE_EX bracketed = makeDevice("[FE80::1]", 80);
    EXPECT_EQ(store.findDevice(&bracketed), storedV6);
    const ONVIF_DEVICE_EX otherPortSameId = makeDevice("10.9.9.9", 9999, "urn:uuid:two");
    EXPECT_EQ(store.findDevice(&otherPortSameId), storedV4);
    const ONVIF_DEVICE_EX otherPort = makeDevice("192.168.1.20", 80);
    EXPECT_EQ(store.findDevice(&otherPort), nullptr);
    EXPECT_EQ(store.findDevice(static_cast<const ONVIF_DEVICE_EX*>(nullptr)), nullptr);

    // Remembered address of the other family.
    onvif_XAddr remembered {};
    snprintf(remembered.host, sizeof(remembered.host), "%s", "192.168.1.30");
    remembered.port = 80;
    // The device was stored with an IPv6 host; the IPv4 address is kept beside it, and a lookup by
    // either finds it. The result tells whether anything changed.
    EXPECT_TRUE(store.rememberLanAddress(storedV6, remembered));
    EXPECT_FALSE(store.rememberLanAddress(storedV6, remembered)) << "unchanged";
    const ONVIF_DEVICE_EX byRemembered = makeDevice("192.168.1.30", 80);
    EXPECT_EQ(store.findDevice(&byRemembered), storedV6);

    EXPECT_EQ(store.findLanDeviceByEndpointReference(QStringLiteral("urn:uuid:two")), storedV4);
    EXPECT_EQ(store.findLanDeviceByEndpointReference(QString()), nullptr);
}

TEST(DeviceData, LanAddressesAndLiveFamily)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    const ONVIF_DEVICE_EX device = makeDevice("192.168.1.20", 80);
    ONVIF_DEVICE_EX* stored = store.addDevice(&device);

    // A family can be chosen once an address of it is known. The refused call leaves liveFamily at
    // 0, which means no choice was made.
    EXPECT_FALSE(store.setLanLiveFamily(stored, 6)) << "no IPv6 address known";
    EXPECT_EQ(store.lanAddresses(stored).liveFamily, 0);
    EXPECT_FALSE(store.setLanLiveFamily(stored, 5));
    onvif_XAddr v6 {};
    snprintf(v6.host, sizeof(v6.host), "%s", "2001:db8::20");
    v6.port = 80;
    // Same port as the good address, so the host name is what gets it refused: literal IP
    // addresses are accepted.
    onvif_XAddr bad = v6;
    snprintf(bad.host, sizeof(bad.host), "%s", "camera.local");
    EXPECT_FALSE(store.rememberLanAddress(stored, bad));
    EXPECT_TRUE(store.rememberLanAddress(stored, v6));
    EXPECT_TRUE(store.setLanLiveFamily(stored, 6));

    const DeviceData::LanAddresses known = store.lanAddresses(stored);
    EXPECT_STREQ(known.ipv4.host, "192.168.1.20");
    EXPECT_STREQ(known.ipv6.host, "2001:db8::20");
    // The URL's host is one of the device's known addresses, so it is replaced by the one of the
    // chosen family, in brackets for IPv6, while port and path stay. A host that is not among them
    // gives an empty result.
    EXPECT_EQ(DeviceData::lanLiveUrl(QStringLiteral("rtsp://192.168.1.20:554/s1"), known),
        QStringLiteral("rtsp://[2001:db8::20]:554/s1"));
    EXPECT_EQ(DeviceData::lanLiveUrl(QStringLiteral("rtsp://10.0.0.9/s1"), known), QString());
    DeviceData::LanAddresses none = known;
    // With no family chosen the text comes back untouched, even when it is no valid URL.
    none.liveFamily = 0;
    EXPECT_EQ(DeviceData::lanLiveUrl(QStringLiteral("::not valid::"), none), QStringLiteral("::not valid::"));
    EXPECT_EQ(DeviceData::displayLanAddress(known.ipv6), QStringLiteral("[2001:db8::20]:80"));
    EXPECT_EQ(DeviceData::displayLanAddress(known.ipv4), QStringLiteral("192.168.1.20:80"));
    EXPECT_EQ(DeviceData::displayLanAddress(onvif_XAddr {}), QString());

    store.clearLanAddresses(stored);
    EXPECT_EQ(store.lanAddresses(stored).ipv6.host[0], '\0');
}

TEST(DeviceData, RoutesAndHostNames)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    const ONVIF_DEVICE_EX device = makeDevice("192.168.1.20", 80, "urn:uuid:cam");
    ONVIF_DEVICE_EX* stored = store.addDevice(&device);
    const QString plain = QStringLiteral("rtsp://192.168.1.20/s1");
    // Routes are kept under two kinds of key: the first map goes by plain stream URL, the second
    // by token. A lookup with a token uses the second and does not fall back to the URL.
    store.setLiveRoutes(stored, {{plain, {QStringLiteral("rtsps://192.168.1.20/s1")}}},
        {{QStringLiteral("p1"), {QStringLiteral("rtsps://192.168.1.20/p1")}}});
    const QString host = QStringLiteral("192.168.1.20");
    EXPECT_EQ(store.getLiveRoutes(host, 80, plain, QString(), QString()).size(), 1);
    EXPECT_TRUE(store.getLiveRoutes(host, 80, plain, QStringLiteral("other"), QString()).isEmpty())
        << "a token that is not a key gives nothing, even with a known address";
    EXPECT_EQ(store.getLiveRoutes(host, 80, QString(), QStringLiteral("p1"), QStringLiteral("urn:uuid:cam")).size(), 1);
    // Host, port and URL all match here, but an endpoint reference that differs rules the device
    // out.
    EXPECT_TRUE(store.getLiveRoutes(host, 80, plain, QString(), QStringLiteral("urn:uuid:x")).isEmpty());

    EXPECT_TRUE(store.beginOnvifHostnameLookup(stored));
    // The first call claims the lookup and a second is turned down, so one device is not asked
    // twice.
    EXPECT_FALSE(store.beginOnvifHostnameLookup(stored));
    EXPECT_EQ(store.onvifHostname(stored), QString(QLatin1String("")));
    store.setOnvifHostname(stored, QStringLiteral("cam-a"));
    EXPECT_EQ(store.onvifHostname(stored), QStringLiteral("cam-a"));

    store.deviceModel->removeRows(0, 1);
    store.removeDevice(stored);
    EXPECT_TRUE(store.getLiveRoutes(host, 80, plain, QString(), QString()).isEmpty());
    EXPECT_TRUE(store.onvifHostname(stored).isNull());
    const ONVIF_DEVICE_EX again = makeDevice("192.168.1.21", 80);
    // The new device takes the slot just freed, so this also shows that the earlier claim did not
    // stay behind in it.
    EXPECT_TRUE(store.beginOnvifHostnameLookup(store.addDevice(&again)));
}

TEST(DeviceData, ReleaseStopsWorkersFirstAndFreesWhatTheRecordOwns)
{
    vxtest::AppTestEnv env;
    // Declared outside the inner scope because the store's destructor still runs the hook, which
    // writes here.
    std::vector<std::string> order;
    {
        DeviceData store;
        store.setWorkerStopHook([&](ONVIF_DEVICE_EX* device) {
            order.push_back(std::string("stop ") + device->onvif_device.binfo.XAddr.host);
            if (device->store_serial != 0) { // a repeated release finds the record empty
                EXPECT_NE(device->onvif_device.VideoSources, nullptr) << "workers stop before the lists go";
            }
        });
        const ONVIF_DEVICE_EX a = makeDevice("10.0.0.1", 80);
        const ONVIF_DEVICE_EX b = makeDevice("10.0.0.2", 80);
        ONVIF_DEVICE_EX* storedA = store.addDevice(&a);
        ONVIF_DEVICE_EX* storedB = store.addDevice(&b);
        for (ONVIF_DEVICE_EX* stored : {storedA, storedB}) {
            // Added after storing, since addDevice refuses a record that already owns something.
            onvif_add_VideoSource(&stored->onvif_device.VideoSources);
            stored->snapshot_data = static_cast<char*>(malloc(16)); // FreeBuff releases with free()
            stored->snapshot_len = 16;
        }
        store.removeDevice(storedA); // its row is still there: it goes with the record
        EXPECT_EQ(store.deviceModel->rowCount(), 1);
        EXPECT_EQ(store.getDeviceByUIIndex(0), storedB);
        // The slot belongs to the pool, so it can be read after the release. Its pointers are null
        // by then, which is why a second release frees nothing twice.
        EXPECT_EQ(storedA->onvif_device.VideoSources, nullptr);
        EXPECT_EQ(storedA->snapshot_data, nullptr);
        EXPECT_EQ(storedA->snapshot_len, 0);
        store.removeDevice(storedA); // no longer stored: its release finds nothing left
        EXPECT_EQ(store.getDeviceNums(), 1);
        // storedB is left for the destructor, which frees it (LeakSanitizer checks).
    }
    // Releasing storedA again may run the hook once more, so the count is a minimum and just the
    // ends are compared: the explicit removal first, the destructor's release of storedB last.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), "stop 10.0.0.1");
    EXPECT_EQ(order.back(), "stop 10.0.0.2");
}

TEST(DeviceData, ClearDevicesRemovesRowsAndRecords)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    QAbstractItemModelTester tester(store.deviceModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 5; i++) {
        const ONVIF_DEVICE_EX device = makeDevice(("10.0.0." + std::to_string(i)).c_str(), 80);
        store.addDevice(&device);
    }
    store.clearDevices();
    EXPECT_EQ(store.deviceModel->rowCount(), 0);
    EXPECT_EQ(store.getDeviceNums(), 0);
    const ONVIF_DEVICE_EX device = makeDevice("10.0.0.9", 80);
    // Five devices filled slots 0 to 4 and were cleared in that order, so slot 4 was freed last
    // and is handed out first.
    EXPECT_EQ(store.getDeviceIndex(store.addDevice(&device)), 4) << "the last freed slot comes back first";
}

} // namespace
