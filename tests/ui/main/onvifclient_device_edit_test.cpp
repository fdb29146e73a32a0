// The operator's edits of the device list in the main window: add and modify a
// camera, its network addresses, and the list file export and import.
#include "ui/devices/device_list_controller.h"
#include "ui/main/onvifclient.h"

#include "app/device_list_file.h"
#include "app/device_model.h"
#include "app/device_persistence.h"
#include "app/text_field.h"
#include "tests/app/device_test_util.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/add_device.h"
#include "ui/devices/device_tree.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A named widget (or layout) of the dialog's form.
template <typename T> T* child(QObject& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QLatin1String(name));
    // ADD_FAILURE marks the test as failed but does not leave the function, so a missing widget
    // still returns null to the caller.
    if (found == nullptr)
        ADD_FAILURE() << "no " << name;
    return found;
}

// What the operator types into the camera connection dialog.
struct Typed {
    QString host;
    QString port = QStringLiteral("80");
    QString user;
    QString pass;
    // The row to pick in the dialog's method box. It ends up as the record's wsSecurity: the tests
    // that type 0 find 0 there.
    int method = 1;
};

// Answers the next AddDevice dialogs by typing and confirming.
void answerAddDevice(const Typed& typed)
{
    // Captures a copy, as callers pass a temporary that is gone when the dialog opens. The handler
    // stays in place until the next setDialogHandler, so one call can answer several dialogs in a
    // row.
    Prompt::setDialogHandler([typed](QDialog& dialog) {
        // A dialog of another class is turned down instead of being typed into.
        auto* add = qobject_cast<AddDevice*>(&dialog);
        if (add == nullptr)
            return int(QDialog::Rejected);
        child<QLineEdit>(*add, "editIp")->setText(typed.host);
        child<QLineEdit>(*add, "editPort")->setText(typed.port);
        child<QLineEdit>(*add, "editUser")->setText(typed.user);
        child<QLineEdit>(*add, "editPass")->setText(typed.pass);
        child<QComboBox>(*add, "cmbAuthMethod")->setCurrentIndex(typed.method);
        // Goes through the dialog's own confirm handling and then returns the result it reached,
        // so input the dialog does not accept is not reported as accepted.
        child<QPushButton>(*add, "btnConfirm")->click();
        return add->result();
    });
}

// The handlers are static state of Prompt and would outlive the test, some of them with references
// to its locals. A destructor clears them even when an ASSERT leaves the test early.
struct DialogHandlerReset {
    ~DialogHandlerReset()
    {
        Prompt::setDialogHandler(nullptr);
        Prompt::setFileHandler(nullptr);
    }
};

// Returns the store's record, not the local one, so tests can go on to change it in place. Flag 1
// marks a camera the operator added, 0 one that was discovered.
ONVIF_DEVICE_EX* addStored(DeviceData& store, const char* host, int port, const char* user = "", int flag = 1)
{
    ONVIF_DEVICE_EX device = vxtest::makeDevice(host, port);
    copyTextField(device.onvif_device.username, QString::fromUtf8(user));
    device.flag = flag;
    return store.addDevice(&device);
}

void fillStore(DeviceData& store, int count)
{
    // Counts up from what the store already holds, so count is the size to reach, not the number
    // to add. The port differs for each i, which keeps the records apart although they share a
    // host.
    for (int i = store.getDeviceNums(); i < count; i++)
        ASSERT_NE(addStored(store, "198.51.100.1", 1000 + i), nullptr);
}

QString writeFile(const vxtest::WindowTestEnv& env, const QString& name, const QByteArray& content)
{
    const QString path = QDir(env.app.root()).filePath(name);
    // The QFile closes when the function returns, so the content is on disk before anyone opens
    // the returned path.
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

void answerFile(const QString& path)
{
    // Gives the same path whatever the request, so it serves both the export and the import.
    Prompt::setFileHandler([path](const FileRequest&) { return path; });
}

// Runs an import and waits for its end: the file is read on a worker.
void importAndWait(OnvifClient& window)
{
    // The spy has to exist before the slot runs, or an import that finishes inside the call would
    // be missed.
    QSignalSpy finished(&window, &OnvifClient::deviceListImportFinished);
    window.slotImportDevList();
    // wait() sees only signals still to come, hence the look at the count first. The ASSERT leaves
    // this helper only; the calling test goes on.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
}

QByteArray listDocument(const QByteArray& devices)
{
    return "<?xml version=\"1.0\"?>\n<VextoraVMS version=\"1.0.0\">\n" + devices + "</VextoraVMS>\n";
}

TEST(OnvifClientDeviceEdit, AddsANewCameraAndReadsIt)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("digest", "admin", "pw", {}));
    OnvifClient window;
    // Method 0 is typed for a simulator that wants digest; the record must then hold wsSecurity 0.
    answerAddDevice({QStringLiteral("127.0.0.1"), QString::number(sim.port()), QStringLiteral("admin"),
        QStringLiteral("pw"), 0});
    window.slotAddDevice();

    // The record is in the store when the slot returns; only the read that follows needs the event
    // loop.
    ASSERT_EQ(env.store.getDeviceNums(), 1);
    ONVIF_DEVICE_EX* device = env.store.getDeviceByUIIndex(0);
    const ONVIF_DEVICE& onvif = device->onvif_device;
    EXPECT_STREQ(onvif.binfo.XAddr.host, "127.0.0.1");
    EXPECT_EQ(onvif.binfo.XAddr.port, sim.port());
    EXPECT_EQ(onvif.binfo.deviceType, 1);
    EXPECT_STREQ(onvif.binfo.XAddr.path, "/onvif/device_service");
    EXPECT_STREQ(onvif.username, "admin");
    EXPECT_STREQ(onvif.password, "pw");
    EXPECT_EQ(onvif.wsSecurity, 0);
    EXPECT_EQ(device->flag, 1);
    EXPECT_EQ(device->owner, &window);
    EXPECT_EQ(onvif.terminationTime, 60);
    EXPECT_TRUE(env.prompts.isEmpty());

    // info_thread is 0 both before and after a read, so the state is asked for too: it leaves 0
    // once the camera has answered.
    ASSERT_TRUE(vxtest::processUntil([device] { return device->info_thread == 0 && device->state != 0; }))
        << "the added camera is read";
    ASSERT_NE(device->onvif_device.curProfile, nullptr);
    EXPECT_NE(device->onvif_device.curProfile->StreamUri[0], '\0');
    EXPECT_EQ(device->login_required, 0);
    // An empty service name is found in any path, so only the operation matters here.
    EXPECT_TRUE(vxtest::asked(sim, "GetProfiles", "")) << "the read asked the camera for its profiles";

    Prompt::setDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
    window.slotAddDevice();
    EXPECT_EQ(env.store.getDeviceNums(), 1) << "a cancelled dialog adds nothing";
}

TEST(OnvifClientDeviceEdit, TypingTheLoginOfARefusedCameraReadsIt)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "right", {}));
    // Stored without a user or password, so the window's first read is refused by a simulator that
    // wants WS-Security.
    ONVIF_DEVICE_EX record = vxtest::simRecord(sim.port(), "", "");
    ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
    ASSERT_NE(device, nullptr);
    OnvifClient window; // reads the camera without a login: refused
    device->owner = &window;
    ASSERT_TRUE(vxtest::processUntil([device] { return device->info_thread == 0 && device->login_required != 0; }));

    answerAddDevice({QStringLiteral("127.0.0.1"), QString::number(sim.port()), QStringLiteral("admin"),
        QStringLiteral("right"), 1});
    window.slotAddDevice();
    // Host and port match the stored record, so the typed login goes into that record and no
    // second one appears. This is why the device pointer from before stays the one to check.
    EXPECT_EQ(env.store.getDeviceNums(), 1);
    EXPECT_STREQ(device->onvif_device.username, "admin");
    // The mark is cleared by the edit itself, before the new read has ended. The same check after
    // the read shows that the camera did not refuse the new login.
    EXPECT_EQ(device->login_required, 0);
    ASSERT_TRUE(vxtest::processUntil([device] { return device->info_thread == 0; }));
    ASSERT_NE(device->onvif_device.curProfile, nullptr) << "the new login reads the camera";
    EXPECT_EQ(device->login_required, 0);
    EXPECT_EQ(window.deviceTree()->currentDeviceIndex().row(), 0);
}

TEST(OnvifClientDeviceEdit, AddingAKnownCameraSelectsIt)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    // Two known cameras for two rules: one has no login and may take a typed one, the other has a
    // login that must survive until it is refused.
    ONVIF_DEVICE_EX* noLogin = addStored(env.store, "192.0.2.1", 80);
    ONVIF_DEVICE_EX* withLogin = addStored(env.store, "192.0.2.2", 80, "kept");
    copyTextField(withLogin->onvif_device.password, QStringLiteral("kept-pw"));
    OnvifClient window;
    DeviceTree* tree = window.deviceTree();

    answerAddDevice({QStringLiteral("192.0.2.2"), QStringLiteral("80"), QStringLiteral("new"), QStringLiteral("x")});
    window.slotAddDevice();
    EXPECT_EQ(env.store.getDeviceNums(), 2);
    EXPECT_EQ(tree->currentDeviceIndex().row(), 1) << "the known camera is selected";
    EXPECT_STREQ(withLogin->onvif_device.username, "kept") << "a camera that logs in fine keeps its login";
    EXPECT_STREQ(withLogin->onvif_device.password, "kept-pw");

    // Set by hand, as no read runs here to have the login refused. The handler from above answers
    // again with the same values, so this mark is the only difference between the two calls.
    withLogin->login_required = 1;
    window.slotAddDevice();
    EXPECT_STREQ(withLogin->onvif_device.username, "new") << "a refused login is replaced";
    EXPECT_EQ(withLogin->login_required, 0);

    answerAddDevice({QStringLiteral("192.0.2.1"), QStringLiteral("80"), QStringLiteral("admin"), QStringLiteral("pw"), 0});
    window.slotAddDevice();
    EXPECT_EQ(tree->currentDeviceIndex().row(), 0);
    EXPECT_STREQ(noLogin->onvif_device.username, "admin") << "a camera without a login takes the typed one";
    // The method is taken along with the login: index 0 was typed here.
    EXPECT_EQ(noLogin->onvif_device.wsSecurity, 0);
    EXPECT_EQ(env.store.getDeviceNums(), 2);
}

TEST(OnvifClientDeviceEdit, AddingToAFullListSaysSo)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    fillStore(env.store, DeviceData::kCapacity);
    OnvifClient window;
    answerAddDevice({QStringLiteral("203.0.113.9"), QStringLiteral("80"), QString(), QString()});
    window.slotAddDevice();
    EXPECT_EQ(env.store.getDeviceNums(), DeviceData::kCapacity);
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_EQ(env.prompts[0].text, QStringLiteral("The device list is full: remove a camera first."));
    // The refusal is logged as well, once, with the host and port of the camera that did not fit.
    EXPECT_EQ(env.app.logLines().filter(QStringLiteral("203.0.113.9:80")).size(), 1);
}

TEST(OnvifClientDeviceEdit, ModifyStoresTheTypedConnection)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    ONVIF_DEVICE_EX* device = addStored(env.store, "192.0.2.1", 80, "old");
    // A path other than the default one, so that the check below can show the edit puts the
    // default back.
    snprintf(device->onvif_device.binfo.XAddr.path, sizeof(device->onvif_device.binfo.XAddr.path), "/custom");
    device->login_required = 1;
    onvif_XAddr remembered {};
    snprintf(remembered.host, sizeof(remembered.host), "2001:db8::1");
    remembered.port = 80;
    // An IPv6 address kept beside the IPv4 one in use. It belongs to the old address and must be
    // gone once the operator types another.
    ASSERT_TRUE(env.store.rememberLanAddress(device, remembered));
    OnvifClient window;

    answerAddDevice({QStringLiteral("192.0.2.9"), QStringLiteral("8000"), QStringLiteral("new"), QStringLiteral("pw")});
    // No row is current yet. The handler is already in place, so if the dialog opened anyway, its
    // values would reach the record and the host check would fail.
    window.slotModDevice();
    EXPECT_STREQ(device->onvif_device.binfo.XAddr.host, "192.0.2.1") << "nothing selected: nothing changes";

    window.deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
    window.slotModDevice();
    EXPECT_STREQ(device->onvif_device.binfo.XAddr.host, "192.0.2.9");
    EXPECT_EQ(device->onvif_device.binfo.XAddr.port, 8000);
    EXPECT_STREQ(device->onvif_device.username, "new");
    EXPECT_STREQ(device->onvif_device.password, "pw");
    EXPECT_STREQ(device->onvif_device.binfo.XAddr.path, "/onvif/device_service");
    EXPECT_EQ(device->login_required, 0);
    EXPECT_EQ(env.store.lanAddresses(device).ipv6.host[0], '\0') << "a new address forgets the remembered ones";
    // Read through the model too, so the list shows the new address and not just the record.
    EXPECT_EQ(env.store.deviceModel->index(0, 1).data().toString(), QStringLiteral("192.0.2.9"));
}

TEST(OnvifClientDeviceEdit, ModifyingARemoteDeviceChangesOnlyItsLogin)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false;
    // The host is an agent's p2p address and the port is 0, values that a LAN camera would not
    // have.
    ONVIF_DEVICE_EX record = vxtest::makeDevice("p2p://agent-1/cam", 0, "urn:uuid:remote");
    record.is_p2p = 1;
    record.flag = 1;
    record.login_required = 1;
    ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
    ASSERT_NE(device, nullptr);
    OnvifClient window;
    window.deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));

    // Starts as true, so the check below fails if the dialog is never shown.
    bool hostEditable = true;
    Prompt::setDialogHandler([&hostEditable](QDialog& dialog) {
        auto* host = child<QLineEdit>(dialog, "editIp");
        hostEditable = host != nullptr && !host->isReadOnly();
        child<QLineEdit>(dialog, "editUser")->setText(QStringLiteral("remote-user"));
        child<QLineEdit>(dialog, "editPass")->setText(QStringLiteral("remote-pw"));
        child<QPushButton>(dialog, "btnConfirm")->click();
        return dialog.result();
    });
    window.slotModDevice();
    EXPECT_FALSE(hostEditable) << "the agent's address is not typed";
    // Port 0 passes without a message, although nobody typed a port.
    EXPECT_TRUE(env.prompts.isEmpty());
    EXPECT_STREQ(device->onvif_device.binfo.XAddr.host, "p2p://agent-1/cam");
    EXPECT_EQ(device->onvif_device.binfo.XAddr.port, 0);
    EXPECT_STREQ(device->onvif_device.username, "remote-user");
    EXPECT_STREQ(device->onvif_device.password, "remote-pw");
    // Differs from a LAN camera, where typing a login clears this mark at once.
    EXPECT_EQ(device->login_required, 1) << "the remote marks are the synchronisation's";
}

TEST(OnvifClientDeviceEdit, AddressesDialogStoresTheFamily)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    ONVIF_DEVICE_EX* device = addStored(env.store, "192.0.2.1", 80);
    onvif_XAddr v4 {};
    snprintf(v4.host, sizeof(v4.host), "192.0.2.1");
    v4.port = 80;
    onvif_XAddr v6 {};
    snprintf(v6.host, sizeof(v6.host), "2001:db8::7");
    v6.port = 8080;
    // Only the IPv4 address is remembered at first, so the dialog has nothing to offer for IPv6.
    ASSERT_TRUE(env.store.rememberLanAddress(device, v4));
    OnvifClient window;
    const QModelIndex row = env.store.deviceModel->index(0, 0);

    QStringList shown;
    int items = 0;
    auto choose = [&](int family, bool accept) {
        // family and accept are captured by value, as they are parameters of choose and gone when
        // the dialog opens. The rest is by reference, so shown and items bring the dialog's
        // content back to the test.
        Prompt::setDialogHandler([&, family, accept](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Network addresses"));
            shown.clear();
            for (QLabel* label : dialog.findChildren<QLabel*>())
                shown.append(label->text());
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("lanLiveAddressFamily"));
            EXPECT_NE(combo, nullptr);
            if (combo == nullptr)
                return int(QDialog::Rejected);
            items = combo->count();
            // The entry is found by its data, not its position, because the number of entries
            // changes with the known addresses: 0 is Automatic, 4 is IPv4 and 6 is IPv6.
            combo->setCurrentIndex(combo->findData(family));
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
    };

    choose(4, true);
    window.deviceList()->showLanAddresses(row);
    EXPECT_EQ(items, 2) << "Automatic and IPv4";
    EXPECT_TRUE(shown.contains(QStringLiteral("192.0.2.1:80")));
    // Shown in place of the IPv6 address, which is not known yet.
    EXPECT_TRUE(shown.contains(QStringLiteral("Not discovered")));
    EXPECT_EQ(env.store.lanAddresses(device).liveFamily, 4);

    ASSERT_TRUE(env.store.rememberLanAddress(device, v6));
    choose(6, true);
    window.deviceList()->showLanAddresses(row);
    // IPv6 has joined Automatic and IPv4, now that an address of that family is remembered.
    EXPECT_EQ(items, 3);
    // An IPv6 host is put in brackets, or its colons would run into the one before the port.
    EXPECT_TRUE(shown.contains(QStringLiteral("[2001:db8::7]:8080")));
    EXPECT_EQ(env.store.lanAddresses(device).liveFamily, 6);

    // Picks Automatic but cancels, so the stored 6 has to survive. The same pick accepted
    // afterwards shows that 0 can be stored.
    choose(0, false);
    window.deviceList()->showLanAddresses(row);
    EXPECT_EQ(env.store.lanAddresses(device).liveFamily, 6) << "Cancel keeps the family";
    choose(0, true);
    window.deviceList()->showLanAddresses(row);
    EXPECT_EQ(env.store.lanAddresses(device).liveFamily, 0);
}

TEST(OnvifClientDeviceEdit, ExportWritesTheRowsTheSettingAsksFor)
{
    // Runs with the setting off and on, each time with a fresh store and window.
    for (const bool saveDiscovered : {false, true}) {
        vxtest::WindowTestEnv env;
        DialogHandlerReset reset;
        OnvifClient::options().deviceReads = false;
        saveDiscoveryDeviceFlag(saveDiscovered ? 1 : 0);
        ONVIF_DEVICE_EX* added = addStored(env.store, "192.0.2.1", 80, "admin", 1);
        copyTextField(added->onvif_device.password, QStringLiteral("s3cret"));
        added->onvif_device.binfo.XAddr.https = 1;
        // Flag 0, a discovered camera: it is in the file only when the setting is on, which makes
        // two records instead of one.
        addStored(env.store, "192.0.2.2", 80, "", 0);
        OnvifClient window;
        const QString path = QDir(env.app.root()).filePath(QStringLiteral("out.xml"));
        answerFile(path);
        window.slotExportDevList();

        QList<ONVIF_DEVICE_EX> read;
        DeviceListFileError error;
        // The result is read back with the function for list files, so the test checks values and
        // not the exact text of the XML.
        ASSERT_EQ(readDeviceListFile(path, read, error), DeviceListRead::Ok) << error.reason.toStdString();
        ASSERT_EQ(read.size(), saveDiscovered ? 2 : 1) << saveDiscovered;
        // The exported file carries the password itself, so a list can be moved to another machine
        // without typing the logins again.
        EXPECT_STREQ(read[0].onvif_device.password, "s3cret");
        EXPECT_EQ(read[0].onvif_device.binfo.XAddr.https, 1);
        EXPECT_TRUE(env.prompts.isEmpty());

        answerFile(env.app.root()); // a folder: the write fails
        window.slotExportDevList();
        ASSERT_EQ(env.prompts.size(), 1);
        EXPECT_EQ(env.prompts[0].title, QStringLiteral("Export device list"));
        EXPECT_EQ(env.prompts[0].text, QStringLiteral("Export device list failed!"));
    }
}

TEST(OnvifClientDeviceEdit, ImportAddsNewCamerasAndLeavesListedOnes)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    ONVIF_DEVICE_EX* listed = addStored(env.store, "192.0.2.1", 80, "kept");
    // The listed camera has a login that is not refused and one event rule. The file brings
    // another login and two rules for the same address, and none of them may replace what is
    // there.
    listed->event_actions[0].used = 1;
    copyTextField(listed->event_actions[0].name, QStringLiteral("kept rule"));
    OnvifClient window;
    // Three records for three outcomes: an address already listed, a new one, and a remote device.
    answerFile(writeFile(env, QStringLiteral("in.xml"),
        listDocument("<device host=\"192.0.2.1\" port=\"80\" user=\"other\" pass=\"x\" flag=\"0\">"
                     "<eventAction name=\"other rule\"/><eventAction name=\"second\"/></device>\n"
                     "<device host=\"192.0.2.7\" port=\"8080\" type=\"2\" user=\"u\" pass=\"p\" flag=\"1\" https=\"1\">"
                     "<eventAction eventType=\"1\" actionType=\"0\" name=\"n\" data=\"d\" device=\"192.0.2.8\" port=\"80\"/>"
                     "</device>\n"
                     "<device host=\"p2p://agent-1/cam\" port=\"80\" flag=\"1\"/>\n")));
    importAndWait(window);

    // The summary accounts for every camera of the file.
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_EQ(env.prompts[0].title, QStringLiteral("Import device list"));
    EXPECT_EQ(env.prompts[0].text,
        QStringLiteral("1 camera(s) added.\n1 camera(s) already in the list and left as they are.\n"
                       "1 remote device(s) skipped: remote devices come from their agents."));
    EXPECT_EQ(env.prompts[0].detailedText,
        QStringLiteral("Added:\n192.0.2.7\n\nAlready in the list:\n192.0.2.1\n\nSkipped:\np2p://agent-1/cam"))
        << env.prompts[0].detailedText.toStdString();
    ASSERT_EQ(env.store.getDeviceNums(), 2) << "an exported remote device is not imported as a LAN camera";
    EXPECT_STREQ(listed->onvif_device.username, "kept");
    EXPECT_STREQ(listed->event_actions[0].name, "kept rule");
    // The file's second rule must not be added in the free slot either.
    EXPECT_EQ(listed->event_actions[1].used, 0u);
    const ONVIF_DEVICE_EX* fresh = env.store.getDeviceByUIIndex(1);
    EXPECT_STREQ(fresh->onvif_device.binfo.XAddr.host, "192.0.2.7");
    EXPECT_STREQ(fresh->onvif_device.password, "p");
    EXPECT_EQ(fresh->onvif_device.binfo.XAddr.https, 1);
    // The file gives no path for this camera, so it gets the default one.
    EXPECT_STREQ(fresh->onvif_device.binfo.XAddr.path, "/onvif/device_service");
    EXPECT_EQ(fresh->owner, &window);
    // The event rule of a new camera is taken over along with its connection.
    EXPECT_STREQ(fresh->event_actions[0].device, "192.0.2.8");
    EXPECT_EQ(fresh->onvif_device.wsSecurity, 1) << "a new camera starts with the add dialog's method";
}

// Two cameras that take only WS-Security with admin/secret. The list holds the
// first with a refused password; a file exported with the right login (the format
// has no method) mends it without touching the method it answers to, and brings
// the second in with a method it answers to.
TEST(OnvifClientDeviceEdit, ImportMendsARefusedLoginAndKeepsTheMethod)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().isLocalHost = [](const char*) { return true; };
    vxtest::PeerProcess knownCamera;
    vxtest::PeerProcess newCamera;
    const std::vector<std::string> wsseOnly {"--auth", "wsse", "--user", "admin", "--password", "secret"};
    ASSERT_TRUE(knownCamera.start("camera_sim.py", wsseOnly));
    ASSERT_TRUE(newCamera.start("camera_sim.py", wsseOnly));
    ONVIF_DEVICE_EX* listed = addStored(env.store, "127.0.0.1", knownCamera.port(), "admin");
    copyTextField(listed->onvif_device.password, QStringLiteral("wrong"));
    listed->onvif_device.wsSecurity = 1;
    OnvifClient window;
    // The import must find the login already refused. Without this wait the first read could still
    // be running and the listed password would not yet count as wrong.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed->login_required != 0 && listed->info_thread == 0; }, 30000));

    const QByteArray file = listDocument(
        "<device ip=\"127.0.0.1\" port=\"" + QByteArray::number(knownCamera.port())
        + "\" type=\"1\" host=\"127.0.0.1\" user=\"admin\" pass=\"secret\" flag=\"1\" https=\"0\"/>\n"
        + "<device ip=\"127.0.0.1\" port=\"" + QByteArray::number(newCamera.port())
        + "\" type=\"1\" host=\"127.0.0.1\" user=\"admin\" pass=\"secret\" flag=\"1\" https=\"0\"/>\n");
    answerFile(writeFile(env, QStringLiteral("exported.xml"), file));
    importAndWait(window);

    ASSERT_EQ(env.prompts.size(), 1);
    // Information, as every record of the file found its place; a file that does not fit gives a
    // warning instead.
    EXPECT_EQ(env.prompts[0].icon, QMessageBox::Information);
    EXPECT_EQ(env.prompts[0].text,
        QStringLiteral("1 camera(s) added.\n1 camera(s) already in the list updated from the file."));
    // The details name what was changed in the listed camera: its login.
    EXPECT_TRUE(env.prompts[0].detailedText.contains(QStringLiteral("(login)"))) << env.prompts[0].detailedText.toStdString();
    ASSERT_EQ(env.store.getDeviceNums(), 2);
    ONVIF_DEVICE_EX* added = env.store.getDeviceByUIIndex(1);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(listed->onvif_device.password, "secret");
    EXPECT_EQ(listed->onvif_device.wsSecurity, 1);

    // Both are read with what they now hold, and both cameras accept it.
    for (ONVIF_DEVICE_EX* device : {listed, added}) {
        // Waits for a pending refresh as well as for the running read, so that the checks below do
        // not look at the state between two reads.
        ASSERT_TRUE(QTest::qWaitFor([device] { return device->info_thread == 0 && device->refresh_pending == 0; }, 30000));
        EXPECT_EQ(device->login_required, 0) << device->onvif_device.binfo.XAddr.port;
        EXPECT_EQ(device->state, 1u) << device->onvif_device.binfo.XAddr.port;
    }

    // The same file again: nothing left to bring, and the summary says so.
    importAndWait(window);
    // Prompts pile up in env, so the second import's message is at index 1.
    ASSERT_EQ(env.prompts.size(), 2);
    EXPECT_EQ(env.prompts[1].text, QStringLiteral("2 camera(s) already in the list and left as they are."));
    EXPECT_EQ(env.store.getDeviceNums(), 2);
}

TEST(OnvifClientDeviceEdit, HostileImportIsRefusedWithTheListUnchanged)
{
    // This valid record comes before the bad one in several of the files. If records were stored
    // as they are read, it would be in the list by the time the error is met, and the count would
    // be 2 instead of 1.
    const QByteArray good = "<device host=\"192.0.2.5\" port=\"80\"/>\n";
    const std::vector<std::pair<const char*, QByteArray>> files {
        {"wrong root case", "<vextoraVMS version=\"1.0.0\"/>"},
        {"wrong version", "<VextoraVMS version=\"1.0.1\"/>"},
        {"malformed after the root", listDocument(good + "<device host=\"192.0.2.6\" port=\"80\"><x></device>\n")},
        {"DOCTYPE", "<?xml version=\"1.0\"?>\n<!DOCTYPE VextoraVMS [<!ENTITY e \"x\">]>\n<VextoraVMS version=\"1.0.0\"/>"},
        {"32-byte password", listDocument(good + "<device host=\"192.0.2.6\" port=\"80\" pass=\"" +
                                 QByteArray(32, 'p') + "\"/>\n")},
        {"port 70000", listDocument(good + "<device host=\"192.0.2.6\" port=\"70000\"/>\n")},
    };
    for (const auto& [what, content] : files) {
        vxtest::WindowTestEnv env;
        DialogHandlerReset reset;
        OnvifClient::options().deviceReads = false;
        addStored(env.store, "192.0.2.1", 80);
        OnvifClient window;
        answerFile(writeFile(env, QStringLiteral("hostile.xml"), content));
        importAndWait(window);
        EXPECT_EQ(env.store.getDeviceNums(), 1) << what;
        ASSERT_EQ(env.prompts.size(), 1) << what;
        EXPECT_EQ(env.prompts[0].title, QStringLiteral("Import device list")) << what;
        // Common to the cases is a message that starts by telling the line; what follows differs
        // with the cause and is not compared.
        EXPECT_TRUE(env.prompts[0].text.startsWith(QStringLiteral("Invalid file format!\nLine "))) << what << ": "
                                                                                               << env.prompts[0].text.toStdString();
    }

    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    OnvifClient window;
    // A path that does not exist gets a message of its own, without a line number, as there is no
    // content to point at.
    answerFile(QDir(env.app.root()).filePath(QStringLiteral("missing.xml")));
    importAndWait(window);
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_EQ(env.prompts[0].text, QStringLiteral("Import device list failed!"));
}

TEST(OnvifClientDeviceEdit, ImportSaysHowManyDidNotFit)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    // Leaves two places free. Of the five cameras in the file two are added and three are counted
    // as left out.
    fillStore(env.store, DeviceData::kCapacity - 2);
    OnvifClient window;
    QByteArray devices;
    for (int i = 1; i <= 5; i++)
        devices += "<device host=\"203.0.113." + QByteArray::number(i) + "\" port=\"80\" flag=\"1\"/>\n";
    answerFile(writeFile(env, QStringLiteral("many.xml"), listDocument(devices)));
    importAndWait(window);
    EXPECT_EQ(env.store.getDeviceNums(), DeviceData::kCapacity);
    ASSERT_EQ(env.prompts.size(), 1);
    // A warning, because part of the file was not taken over.
    EXPECT_EQ(env.prompts[0].icon, QMessageBox::Warning);
    EXPECT_EQ(env.prompts[0].text, QStringLiteral("2 camera(s) added.\n"
                                                  "3 camera(s) of the file were not added: the device list is full."));
    // The prompt gives only the number; the log has one line for each of the three cameras left
    // out.
    EXPECT_EQ(env.app.logLines().filter(QStringLiteral("device list is full")).size(), 3);
}

// Many records: the file is read off the UI thread, no more than the store holds
// is staged, and the operator hears how many were left out.
TEST(OnvifClientDeviceEdit, ImportReadsOnAWorkerAndTellsWhatDidNotFit)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    QThread* readThread = nullptr;
    // The hook runs on the thread that reads the file and notes which one it is. The test looks at
    // readThread after importAndWait has seen the import finish, so the two do not touch it at the
    // same time.
    OnvifClient::options().importReadHook = [&readThread] { readThread = QThread::currentThread(); };
    OnvifClient window;
    QByteArray devices;
    // The store starts empty and holds 100, so 130 records give 100 added and 30 left out.
    for (int i = 0; i < 130; i++)
        devices += "<device host=\"203.0.113." + QByteArray::number(i) + "\" port=\"80\" flag=\"1\"/>\n";
    answerFile(writeFile(env, QStringLiteral("long.xml"), listDocument(devices)));
    importAndWait(window);
    EXPECT_NE(readThread, nullptr);
    EXPECT_NE(readThread, window.thread()) << "the file is not read on the UI thread";
    EXPECT_EQ(env.store.getDeviceNums(), DeviceData::kCapacity);
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_EQ(env.prompts[0].text, QStringLiteral("100 camera(s) added.\n"
                                                  "30 camera(s) of the file were not added: the device list is full."));
    // The window is still open here, so this size cannot come from the save on exit.
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/size")).toInt(), DeviceData::kCapacity)
        << "an import saves the list at once";

    // An element flooded with attributes is refused before the XML reader sees it.
    QByteArray flood;
    // Names run from a0 to a199999, so each attribute is different and the element is well-formed
    // XML: the limit of 32 is what refuses it.
    for (int i = 0; i < 200000; i++)
        flood += " a" + QByteArray::number(i) + "=\"v\"";
    answerFile(writeFile(env, QStringLiteral("flood.xml"), listDocument("<device" + flood + "/>\n")));
    importAndWait(window);
    ASSERT_EQ(env.prompts.size(), 2);
    EXPECT_EQ(env.prompts[1].text,
        QStringLiteral("Invalid file format!\nLine 3: an element has more than 32 attributes"));
}

// Add, modify and delete reach the file at once (nothing waits for the exit
// save), passwords go to the vault when typed, and the exit save asks it nothing.
TEST(OnvifClientDeviceEdit, EditsAreSavedAtOnceAndExitAsksTheVaultNothing)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    // Held by pointer so that the test can destroy the window halfway and then look at what the
    // save on exit did.
    auto window = std::make_unique<OnvifClient>();
    answerAddDevice({QStringLiteral("192.0.2.40"), QStringLiteral("8000"), QStringLiteral("admin"),
        QStringLiteral("typed-pw"), 0});
    window->slotAddDevice();
    ASSERT_EQ(env.store.getDeviceNums(), 1);
    ONVIF_DEVICE_EX* added = env.store.getDeviceByUIIndex(0);
    // QSettings numbers array entries from 1, so the first camera is under devices/1.
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/ip")).toString(), QStringLiteral("192.0.2.40"));
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/port")).toInt(), 8000);
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString());
    // The password typed is found in the vault instead, under a key made from the camera's record.
    EXPECT_EQ(env.app.secrets->entries.value(deviceSecretKey(*added)), QStringLiteral("typed-pw"));

    window->deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
    answerAddDevice({QStringLiteral("192.0.2.40"), QStringLiteral("8000"), QStringLiteral("admin"),
        QStringLiteral("changed-pw"), 0});
    window->slotModDevice();
    // The address stayed the same and only the password was typed anew, so the entry looked up for
    // this camera must now hold the new one.
    EXPECT_EQ(env.app.secrets->entries.value(deviceSecretKey(*added)), QStringLiteral("changed-pw"));

    answerAddDevice({QStringLiteral("192.0.2.41"), QStringLiteral("80"), QString(), QString(), 0});
    window->slotAddDevice();
    ASSERT_EQ(env.store.getDeviceNums(), 2);
    window->deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(1, 0));
    // Deleting asks first. Exactly one question is expected for the one camera.
    env.answerQuestionsYes();
    window->slotDelDevice();
    EXPECT_EQ(env.questions.size(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/size")).toInt(), 1);
    // A smaller size alone is not enough: the entry of the removed camera must be gone from the
    // file too.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("devices/2/ip")));

    // The count is taken just before the window goes, so the calls made by the edits above are
    // left out and any difference comes from closing.
    const int callsBeforeExit = env.app.secrets->calls;
    window.reset();
    EXPECT_EQ(env.app.secrets->calls, callsBeforeExit) << "closing never waits on the secret store";
    // The exit save writes the list again, and the remaining camera must still be there as it was.
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/ip")).toString(), QStringLiteral("192.0.2.40"));
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString());
}

// Without a secret store the typed password stays in the owner-only file, and
// the exit save still asks nothing.
TEST(OnvifClientDeviceEdit, WithoutAVaultTheTypedPasswordStaysInTheFile)
{
    vxtest::WindowTestEnv env;
    DialogHandlerReset reset;
    OnvifClient::options().deviceReads = false; // example addresses are never contacted
    // Set before the window exists, so the vault fails from the first call on.
    env.app.secrets->fail = true;
    auto window = std::make_unique<OnvifClient>();
    answerAddDevice({QStringLiteral("192.0.2.42"), QStringLiteral("80"), QStringLiteral("admin"),
        QStringLiteral("plain-pw"), 0});
    window->slotAddDevice();
    // The edit falls back to the settings file, so the password is not lost when the vault cannot
    // take it.
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QStringLiteral("plain-pw"));
    const int callsBeforeExit = env.app.secrets->calls;
    window.reset();
    EXPECT_EQ(env.app.secrets->calls, callsBeforeExit);
    // The exit save must leave the password where it is: dropping it would lose the only copy.
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QStringLiteral("plain-pw"));
    // Neither the group nor others may read the file, which matters because it now holds a
    // password in plain text.
    EXPECT_EQ(QFile(env.app.settingsFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

} // namespace
