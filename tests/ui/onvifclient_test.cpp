// The main window's device list duties: it loads the saved LAN devices into the
// store, owns them, and at destruction saves the top-level rows and empties the store.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_persistence.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "tests/ui/main/window_test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Runs real main windows against settings prepared beforehand and checks what construction and
// destruction do to the store, the saved list and the status labels. Each test creates the
// environment first, because the settings location and the store come from it, then writes the
// settings, then opens the window in an inner block. Leaving that block runs the destructor, so
// the checks after it see what was written on exit. One test reads the list back through
// getDevices, the other compares the raw text of the files.
TEST(OnvifClientDeviceList, LoadsOwnsSavesAndClears)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().deviceReads = false; // example addresses: never contacted
    DeviceData& store = env.store;
    QList<ONVIF_DEVICE_EX> saved {vxtest::makeDevice("10.0.0.1", 80, "urn:uuid:a"),
        vxtest::makeDevice("10.0.0.1", 80, "urn:uuid:a"), vxtest::makeDevice("p2p://r", 0, "urn:uuid:r"),
        vxtest::makeDevice("10.0.0.2", 8080)};
    saved[2].is_p2p = 1;
    snprintf(saved[3].onvif_device.binfo.XAddr.path, sizeof(saved[3].onvif_device.binfo.XAddr.path), "%s", "/x");
    saveDevices(saved);
    QSettings().setValue(QStringLiteral("renewInterval"), 90);
    QApplication::setApplicationDisplayName(QStringLiteral("Vextora Client \u00B7 v14.3.0"));

    {
        OnvifClient window;
        EXPECT_EQ(g_pMainOnvifClient.load(), &window);
            ASSERT_EQ(store.getDeviceNums(), 2) << "the duplicate and the remote entry are skipped";
        ONVIF_DEVICE_EX* second = store.getDeviceByUIIndex(1);
        EXPECT_EQ(second->owner, &window);
        EXPECT_EQ(second->onvif_device.terminationTime, 90);
        // The entry was given the path /x before saving, so this shows that such a path does not
        // come through the save and load.
        EXPECT_STREQ(second->onvif_device.binfo.XAddr.path, "/onvif/device_service");
        auto* summary = window.findChild<QLabel*>(QStringLiteral("labelDeviceSummary"));
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->text(), QStringLiteral("0 / 2 reachable"));
        store.deviceModel->removeRows(0, 1);
        store.removeDevice(store.getDeviceByIndex(0));
    }
    EXPECT_EQ(g_pMainOnvifClient.load(), nullptr);
    EXPECT_EQ(store.getDeviceNums(), 0);
    QList<ONVIF_DEVICE_EX> after;
    getDevices(after);
    ASSERT_EQ(after.size(), 1) << "the rows shown at destruction are saved";
    EXPECT_STREQ(after[0].onvif_device.binfo.XAddr.host, "10.0.0.2");
}

// A file that cannot be opened gives an empty array, so a missing file and an empty one look the
// same to the caller.
QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings file whose device list was damaged: start, add nothing, quit. The
// file is kept whole beside itself and the status bar says so; a list longer than
// the store is not cut at exit, and the status bar says how many stayed out.
TEST(OnvifClientDeviceList, TheOperatorHearsOfADamagedOrOverlongList)
{
    QByteArray many = "[General]\nenableLog=0\n[devices]\n";
    for (int i = 1; i <= 103; i++)
        many += QByteArray::number(i) + "\\ip=10.9.0." + QByteArray::number(i) + "\n" + QByteArray::number(i) +
            "\\port=80\n";
    // The first text has two entries but no size key, and both must still load. The second has 103
    // entries for a store that takes 100, hence the 3 in its notice.
    const struct {
        const char* what;
        QByteArray text;
        int loaded;
        const char* notice;
    } rows[] = {
        {"missing size", "[General]\nenableLog=0\n[devices]\n1\\ip=10.0.0.1\n1\\port=80\n2\\ip=10.0.0.2\n2\\port=80\n",
            2, "The saved device list was damaged: the file is kept as VMS.conf.damaged-"},
        {"more than the store holds", many + "size=103\n", 100,
            "3 saved camera(s) were not loaded: the device list is full. They stay in the settings file."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vxtest::WindowTestEnv env;
        OnvifClient::options().deviceReads = false; // example addresses: never contacted
        const QString path = env.app.settingsFile();
        // QFile creates the file but not its folder.
        QDir().mkpath(QFileInfo(path).path());
        {
            // The block closes the file, which flushes it to disk before the window reads the
            // settings.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(row.text);
        }
        {
            OnvifClient window;
            EXPECT_EQ(env.store.getDeviceNums(), row.loaded);
            auto* notice = window.findChild<QLabel*>(QStringLiteral("labelDeviceListNotice"));
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(notice->text().startsWith(QLatin1String(row.notice))) << notice->text().toStdString();
        }
        const QStringList copies =
            QDir(QFileInfo(path).path()).entryList({QStringLiteral("VMS.conf.damaged-*")}, QDir::Files);
        // Joins the settings file with its damaged copies, so an address counts as kept whichever
        // of them holds it.
        QByteArray saved = fileText(path);
        for (const QString& copy : copies)
            saved += fileText(QDir(QFileInfo(path).path()).filePath(copy));
        // A loaded count of 100 marks the overlong case: nothing was damaged, so no copy is made
        // and the size stays 103 although only 100 devices were loaded.
        if (row.loaded == 100) {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_EQ(QSettings().value(QStringLiteral("devices/size")).toInt(), 103);
        } else {
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(fileText(QDir(QFileInfo(path).path()).filePath(copies[0])), row.text);
        }
        for (const char* host : {"10.0.0.1", "10.0.0.2", "10.9.0.1", "10.9.0.101", "10.9.0.103"}) {
            if (row.text.contains(QByteArray("ip=") + host + "\n")) {
                EXPECT_TRUE(saved.contains(QByteArray("ip=") + host + "\n")) << host;
            }
        }
    }
}

} // namespace
