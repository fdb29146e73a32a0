// The window's Channel manager command: the variant by setting and announced
// service (remote devices alike), and after a change one device read on a worker
// that keeps the current profile by token.
#include "ui/devices/device_list_controller.h"
#include "ui/main/onvifclient.h"

#include "onvif/device_state/onvif_media2_reads.h"
#include "tests/app/store_sim_util.h"
#include "tests/common/test_util.h"
#include "tests/ui/main/sim_window.h"
#include "tests/ui/players_drain.h"
#include "ui/devices/device_tree.h"
#include "ui/profiles/channel_manager.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>

using namespace vxtest;

namespace {

// An upper limit for a wait: each one returns as soon as its condition or signal comes.
constexpr int kWaitMs = 30000;

// Works the Channel manager once it is idle; any other dialog, or one that does
// not become idle, is rejected.
std::function<int(QDialog&)> onIdleManager(std::function<int(ChannelManager&)> work = {})
{
    // The work is captured by value, because the returned function is called after this one has
    // returned. With no work given, the manager is closed as soon as it is idle.
    return [work](QDialog& dialog) {
        // The cast also accepts ChannelManager2, which derives from ChannelManager; any other
        // dialog gives null.
        auto* manager = qobject_cast<ChannelManager*>(&dialog);
        if (manager == nullptr || !QTest::qWaitFor([&] { return manager->isIdle(); }, kWaitMs))
            return int(QDialog::Rejected);
        return work ? work(*manager) : int(QDialog::Rejected);
    };
}

// Creates a profile through the dialog's create page.
int createProfile(ChannelManager& d, const QString& name)
{
    d.findChild<QPushButton*>(QStringLiteral("btnCreate"))->click();
    d.findChild<QLineEdit*>(QStringLiteral("editChannelName"))->setText(name);
    // Set up before the click, so that a step ending inside it is not missed.
    QSignalSpy ended(&d, &ChannelManager::callEnded);
    d.findChild<QPushButton*>(QStringLiteral("btnCreateApply"))->click();
    if (ended.isEmpty())
        ended.wait(kWaitMs);
    // Rejected although a profile was made: the device read must follow from the change itself,
    // not from the dialog's result.
    return QDialog::Rejected;
}

TEST(ChannelManagerCommand, VariantFollowsSettingAndServiceOnly)
{
    // Media2 is expected where both the setting and the service are on; being remote alters
    // nothing.
    const struct {
        const char* name;
        bool setting, capability, remote, media2;
    } cases[] = {
        {"setting on, service", true, true, false, true},
        {"setting on, no service", true, false, false, false},
        {"setting off, service", false, true, false, false},
        {"remote, setting on, service", true, true, true, true},
        {"remote, setting off (Media2 profiles held)", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWindow w;
        ASSERT_TRUE(w.start(c.setting, true));
        // The device holds Media2 profiles in all cases, so having them must not decide the
        // variant.
        ASSERT_TRUE(tr2_GetProfiles(&w.device->onvif_device));
        // Overrides what the start read from the camera, so that the case alone sets the
        // capability.
        w.device->onvif_device.Capabilities.Media2.support = c.capability ? 1 : 0;
        w.device->is_p2p = c.remote ? 1 : 0;
        // Set before the command, which opens the dialog and hands it to this function before
        // returning.
        w.record(onIdleManager());
        w.window->slotChannelManager();
        // The device is remote just for the command; the flag is put back before the window is
        // torn down.
        w.device->is_p2p = 0;
        EXPECT_EQ(w.opened, QStringList({c.media2 ? QStringLiteral("ChannelManager2") : QStringLiteral("ChannelManager")}));
        EXPECT_EQ(w.readsAsked, 0); // nothing changed: nothing is read
    }
}

TEST(ChannelManagerCommand, ChangeReadsOnceOrLeavesTheMarkToARunningRead)
{
    SimWindow w;
    ASSERT_TRUE(w.start(false, true));
    w.record(onIdleManager([](ChannelManager& d) { return createProfile(d, QStringLiteral("one")); }));
    w.window->slotChannelManager();
    // One change asks for one read, and no mark is left for a later one.
    EXPECT_EQ(w.readsAsked, 1);
    EXPECT_EQ(w.device->refresh_pending, 0);

    // A nonzero thread id stands for a running read, so none has to be started and timed. The
    // recorded work is still in place, so the next command makes a change again.
    w.device->info_thread = pthread_self();
    w.window->slotChannelManager();
    // The count stays at 1: instead of a second read, refresh_pending is set for the running one.
    EXPECT_EQ(w.readsAsked, 1);
    EXPECT_EQ(w.device->refresh_pending, 1);
    // Cleared so that nothing later takes this test's own thread for a device read.
    w.device->info_thread = 0;
    w.device->refresh_pending = 0;
    EXPECT_TRUE(w.env.prompts.isEmpty());
}

TEST(ChannelManagerCommand, ReadAfterAChangeKeepsTheCurrentProfile)
{
    const struct {
        const char* name;
        bool deleteCurrent;
        const char* current; // the current profile's token afterwards
    } cases[] = {{"kept by token", false, "Profile_2"}, {"gone: the first", true, "Profile_1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWindow w;
        ASSERT_TRUE(w.start(false, false));
        // Profile_2 is not fixed, since a fixed profile could not be deleted through the dialog.
        ASSERT_TRUE(w.sim.control("{\"profiles\": [{\"token\": \"Profile_1\", \"name\": \"main\"}, {\"token\": "
                                  "\"Profile_2\", \"name\": \"sub\", \"fixed\": false}]}"));
        // The window started with other profiles, so the device is read again to hold the two set
        // here.
        ASSERT_TRUE(w.window->deviceList()->startDeviceRead(w.device));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.device->info_thread == 0 && w.device->onvif_device.profiles; }, kWaitMs));
        ONVIF_DEVICE& d = w.device->onvif_device;
        // The current profile is a pointer into the device's list, so the test makes the second
        // entry current by looking up its token.
        d.curProfile = onvif_find_profile(d.profiles, "Profile_2");
        ASSERT_NE(d.curProfile, nullptr);
        w.record(onIdleManager([&](ChannelManager& m) {
            if (c.deleteCurrent) {
                QTreeWidget* tree = m.findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
                // Row 1 is Profile_2, the current profile, so this case deletes the very one the
                // window stands on.
                tree->setCurrentItem(tree->topLevelItem(1));
                // The operator answers the dialog's question Yes; other boxes are kept.
                Prompt::setHandler([&w](const PromptRequest& request) {
                    if (request.buttons.testFlag(QMessageBox::Yes))
                        return QMessageBox::Yes;
                    w.env.prompts.append(request);
                    return QMessageBox::Ok;
                });
                QSignalSpy ended(&m, &ChannelManager::callEnded);
                m.findChild<QPushButton*>(QStringLiteral("btnDelete"))->click();
                if (ended.isEmpty())
                    ended.wait(kWaitMs);
                return int(QDialog::Rejected);
            }
            return createProfile(m, QStringLiteral("added"));
        }));
        w.window->slotChannelManager();
        // From two profiles, a deletion leaves 1 and a creation makes 3.
        const int expected = c.deleteCurrent ? 1 : 3;
        // Walks the list afresh on each poll, as the worker's read changes it in the meantime.
        auto count = [&] {
            int n = 0;
            for (ONVIF_PROFILE* p = d.profiles; p != nullptr; p = p->next)
                n++;
            return n;
        };
        // Both conditions are needed: the thread id may be 0 before the new list is in place, and
        // the count may be right while the read is still running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.device->info_thread == 0 && count() == expected; }, kWaitMs))
            << count();
        ASSERT_NE(d.curProfile, nullptr);
        // After the creation Profile_2 stays current; after its deletion the choice falls to the
        // first profile, Profile_1.
        EXPECT_STREQ(d.curProfile->token, c.current);
        EXPECT_TRUE(w.env.prompts.isEmpty());
    }
}

} // namespace
