// The device tree's context menu as the window builds it: exact entries for empty
// space, location folders, channel rows and devices read from the camera simulator
// (services left out or added, capability switches, offline by SIGSTOP), remote
// records the test stores, and what the entries do (guards, profile choice, the
// placeholders' boxes, opening a channel on the RTSP server).
#include "ui/devices/device_actions.h"
#include "ui/devices/device_context_menu.h"

#include "app/device_caption.h"
#include "app/camera_location_model.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "tests/ui/players_drain.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_opener.h"
#include "ui/main/onvifclient.h"
#include "ui/recordings/recording_replay.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui/archive/local_archive_timeline.h"
#include "ui/archive/local_archive_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace {

using vxtest::processUntil;

// Entries that direct and remote device rows both show. The lists use the notation of
// DeviceContextMenu::describe: "--" is a separator, two leading spaces mark a submenu entry, and
// square brackets mark a disabled one.
const QStringList kEveryRow = {"Modify device", "Delete device", "Clear devices", "Export device list...",
    "Import device list...", "--"};
// Start of the menu of a direct camera with one channel. Listening is disabled here because no
// tile plays the camera.
const QStringList kDirectHead = {"Open camera", "[Open camera to listen]", "Set login user", "Add device", "--",
    "Local Playback\u2026", "Check source for VMS\u2026", "Rename device\u2026", "Set location\u2026",
    "Play stream URL\u2026"};
// The submenu's title followed by the names of the simulator's two profiles.
const QStringList kProfiles = {"Media profiles (configuration)", "  mainStream", "  subStream"};
const QStringList kEvents = {"Event", "  Event subscribe", "  Event poll", "  Event viewer",
    "  Event action settings ..."};
const QStringList kMaintain = {"--", "Maintain", "  Reboot", "  Soft reset", "  Hard reset", "  System backup",
    "  System restore", "  Firmware upgrade"};

// Takes the list by value, so the shared constants stay as they are. Entries must match exactly,
// indentation included: dropping "Event poll" without its two leading spaces would remove nothing.
QStringList without(QStringList list, const QStringList& drop)
{
    for (const QString& d : drop)
        list.removeAll(d);
    return list;
}

using vxtest::drainPlayers;

// A shown client window with its simulators. The window is destroyed explicitly in the destructor,
// while the environment and the simulators it talks to still exist.
struct MenuWindow {
    vxtest::WindowTestEnv env;
    std::vector<std::unique_ptr<vxtest::CameraSim>> sims;
    std::unique_ptr<OnvifClient> window;

    explicit MenuWindow(int reachabilityMs = 30000)
    {
        // Set before the window is constructed, so that the window starts with this interval.
        OnvifClient::options().reachabilityIntervalMs = reachabilityMs;
        window = std::make_unique<OnvifClient>();
        window->resize(1280, 800);
        window->show();
        QApplication::processEvents();
    }
    ~MenuWindow()
    {
        // A test may have stopped a simulator with SIGSTOP. It has to run again before the window
        // stops its work, or calls that are still waiting would get no answer. For a process that
        // is already running, SIGCONT changes nothing.
        for (auto& sim : sims)
            sim->signal(SIGCONT);
        window->slotStopAll();
        window->close();
        window.reset();
        drainPlayers();
    }
    DeviceModel* model() const { return env.store.deviceModel; }
    DeviceTree* tree() const { return window->deviceTree(); }
    // Indexes come from the tree's own model, which can differ from the device model: with
    // location grouping, row 0 is a folder.
    QModelIndex row(int device) const { return tree()->model()->index(device, 0); }
    // Channel rows are children of the device row, so channel(0, 1) is the second channel of the
    // first device.
    QModelIndex channel(int device, int channel) const { return tree()->model()->index(channel, 0, row(device)); }

    // A camera of the simulator, read by the window; null when it did not start or read.
    ONVIF_DEVICE_EX* addCamera(const std::vector<std::string>& args, const std::string& control = "")
    {
        // A simulator that fails before it is stored in sims is destroyed on the early return.
        auto sim = std::make_unique<vxtest::CameraSim>();
        if (!sim->start("wsse", "admin", "admin", args))
            return nullptr;
        // Sent before the device is read, so the read already sees the changed capabilities.
        if (!control.empty() && !sim->control(control))
            return nullptr;
        ONVIF_DEVICE_EX record = vxtest::simRecord(sim->port());
        record.owner = window.get();
        // The local record only supplies the values. The tests work on the pointer returned here,
        // which is the record in the store.
        ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
        // Handed over before the read begins, so the simulator outlives this function even when
        // the read fails.
        sims.push_back(std::move(sim));
        if (device == nullptr || !window->deviceList()->startDeviceRead(device))
            return nullptr;
        // The read is over when info_thread is back at 0, and state 1 then means that the camera
        // was reached.
        if (!processUntil([device] { return device->info_thread == 0; }) || device->state != 1)
            return nullptr;
        return device;
    }
    // A remote record as the remote-access layer stores one: online, with a current
    // profile of a video source, encoder and PTZ configuration, and the services the
    // menu looks at.
    ONVIF_DEVICE_EX* addRemote(const char* agent)
    {
        ONVIF_DEVICE_EX record = vxtest::makeDevice(agent, 80, "urn:uuid:remote-1", 1);
        record.flag = 1;
        record.is_p2p = 1;
        snprintf(record.rtsp, sizeof(record.rtsp), "rtsp://p2p://%s/cam", agent + strlen("p2p://"));
        ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
        if (device == nullptr)
            return nullptr;
        ONVIF_DEVICE& onvif = device->onvif_device;
        // Three profiles for three display cases: "main" has a name, "sub" has none and is listed
        // by its token, and the one with an empty token is left out of the menu although it has a
        // name.
        for (const char* token : {"main", "sub", ""}) {
            ONVIF_PROFILE* p = onvif_add_profile(&onvif.profiles);
            snprintf(p->token, sizeof(p->token), "%s", token);
            snprintf(p->Name, sizeof(p->Name), "%s", strcmp(token, "sub") == 0 ? "" : "Main stream");
            _VideoSourceConfigurationList* vsc = onvif_add_VideoSourceConfiguration(&p->VideoSourceConfiguration);
            // The profiles share one source token, so they count as streams of the same video
            // source.
            snprintf(vsc->VideoSourceConfiguration.SourceToken, sizeof(vsc->VideoSourceConfiguration.SourceToken),
                "src");
            onvif_add_VideoEncoderConfiguration(&p->VideoEncoderConfiguration);
            onvif_add_PTZConfiguration(&p->PTZConfiguration);
        }
        // The first profile becomes the current one. Without a current profile the menu offers no
        // camera settings, as the "no current profile" case of RemoteRecords shows.
        onvif.curProfile = onvif.profiles;
        // These flags stand in the record directly because no camera is read here; the menu takes
        // its remote settings entries from them.
        onvif.Capabilities.Imaging.support = 1;
        onvif.Capabilities.Media.support = 1;
        onvif.Capabilities.Media.OSD = 1;
        onvif.Capabilities.PTZ.support = 1;
        onvif.Capabilities.Recording.support = 1;
        onvif.Capabilities.Search.support = 1;
        onvif.Capabilities.Replay.support = 1;
        onvif.Capabilities.Device.SystemLogging = 1;
        return device;
    }
    std::unique_ptr<QMenu> menu(const QModelIndex& clicked) { return window->buildDeviceContextMenu(clicked); }
    QStringList entries(const QModelIndex& clicked)
    {
        std::unique_ptr<QMenu> built = menu(clicked);
        // A click that yields no menu becomes a visible list entry, so a failed comparison says
        // so.
        return built ? DeviceContextMenu::describe(*built) : QStringList {"(no menu)"};
    }
    // Searches depth first and returns the first match. The text is the action's own, without the
    // indentation and brackets that describe adds, so "sub" is searched for and not "  sub". When
    // two entries have the same text, only the first is found.
    static QAction* find(const QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions()) {
            if (a->text() == text)
                return a;
            if (a->menu() != nullptr)
                if (QAction* inner = find(*a->menu(), text))
                    return inner;
        }
        return nullptr;
    }
    QStringList promptTexts() const
    {
        QStringList out;
        for (const PromptRequest& p : env.prompts)
            out.append(p.text);
        return out;
    }
};

// Online direct cameras: the settings part after "Device information" by services.
QStringList directOnline(const QStringList& settings)
{
    // The order is part of the expectation: the user manager comes before the separator, and the
    // settings follow the address entry.
    return kDirectHead + kEveryRow + QStringList {"User manager", "--", "Device information", "Network addresses\u2026"}
        + settings;
}

// Built from kProfiles, kEvents and kMaintain, so it must stay below them: constants at namespace
// scope are initialised from top to bottom, and moving this one up would read lists that are not
// built yet.
const QStringList kDefaultSettings = QStringList {"Time settings", "Network settings", "Image settings",
                                         "Capture snapshot", "OSD Setting", "Channel manager"}
    + kProfiles + QStringList {"Video encoding settings", "Audio encoding settings", "Preset manager"} + kEvents
    + QStringList {"Analytics setting", "System log"} + kMaintain;

TEST(DeviceContextMenu, EmptySpace)
{
    MenuWindow w;
    // An invalid index is how a click beside the rows reaches the menu.
    EXPECT_EQ(w.entries(QModelIndex()), QStringList({"Add device", "Import device list..."}));
    ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", vxtest::freeLoopbackPort());
    // Turned off before the device is stored, since no camera is expected to answer on this free
    // port.
    OnvifClient::options().deviceReads = false;
    ASSERT_NE(w.env.store.addDevice(&record), nullptr);
    // Clearing and exporting appear once there is a device for them to act on.
    EXPECT_EQ(w.entries(QModelIndex()),
        QStringList({"Add device", "Clear devices", "Export device list...", "Import device list..."}));
}

TEST(DeviceContextMenu, DirectCamerasByServices)
{
    // Start arguments and control message shape the simulator; settings lists what must follow the
    // address entry.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string control;
        QStringList settings;
        bool dropProfiles = false; // the record holds no Media profile after its read
    };
    // Each reduced case names only what disappears from kDefaultSettings. Polling events vanishes
    // both when pull points are reported as unsupported and when their maximum is 0. Leaving out
    // Media2 removes just the analytics entry, while the profile and encoding entries stay.
    const Case cases[] = {
        {"default services", {}, "", kDefaultSettings},
        {"every service", {"--with", "recording,search,replay,receiver,deviceio"}, "",
            QStringList {"Time settings", "Network settings", "Image settings", "Capture snapshot", "OSD Setting",
                "Channel manager"}
                + kProfiles
                + QStringList {"Video encoding settings", "Audio encoding settings", "Preset manager",
                    "Recording control", "Recording replay"}
                + kEvents
                + QStringList {"Analytics setting", "Relay output settings", "System log", "Receiver manager"}
                + kMaintain},
        {"without Media profiles", {}, "",
            QStringList {"Time settings", "Network settings", "Preset manager"} + kEvents
                + QStringList {"Analytics setting", "System log"} + kMaintain,
            true},
        {"capabilities switched off",
            {}, R"({"service_caps": {"SystemLogging": false, "FirmwareUpgrade": false, "SnapshotUri": false,
                "MediaOSD": false, "Media2OSD": false, "WSPullPointSupport": false}})",
            without(kDefaultSettings,
                {"Capture snapshot", "OSD Setting", "  Event poll", "System log", "  Firmware upgrade"})},
        {"no pull points", {}, R"({"service_caps": {"MaxPullPoints": 0}})", without(kDefaultSettings, {"  Event poll"})},
        {"without events, PTZ and analytics", {"--without", "events,ptz,analytics"}, "",
            without(kDefaultSettings, QStringList {"Preset manager", "Analytics setting"} + kEvents)},
        {"without Media2: no analytics", {"--without", "media2"}, "", without(kDefaultSettings, {"Analytics setting"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own window and simulator, so no device of an earlier case is in the
        // tree and row 0 is the camera under test.
        MenuWindow w;
        ONVIF_DEVICE_EX* device = w.addCamera(c.args, c.control);
        ASSERT_NE(device, nullptr);
        if (c.dropProfiles) {
            // curProfile points into the list that is freed next, so it is cleared first;
            // otherwise the menu would read released memory.
            device->onvif_device.curProfile = nullptr;
            onvif_free_profiles(&device->onvif_device.profiles);
            onvif_free_MediaProfiles(&device->onvif_device.MediaProfiles);
        }
        // Compares the complete menu, so an additional entry or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(w.entries(w.row(0)), directOnline(c.settings));
    }
}

TEST(DeviceContextMenu, ProfileSubmenuChecksTheCurrentProfileAndMarksLive)
{
    MenuWindow w;
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {}));
    ONVIF_DEVICE_EX* device =
        w.addCamera({"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}"});
    ASSERT_NE(device, nullptr);
    // Making the second profile current shows that the check mark follows curProfile and does not
    // simply sit on the first entry.
    device->onvif_device.curProfile = device->onvif_device.profiles->next;
    {
        std::unique_ptr<QMenu> menu = w.menu(w.row(0));
        QAction* main = MenuWindow::find(*menu, "mainStream");
        QAction* sub = MenuWindow::find(*menu, "subStream");
        ASSERT_TRUE(main && sub);
        EXPECT_FALSE(main->isChecked());
        EXPECT_TRUE(sub->isChecked());
        // The entry carries the profile's token as its data. The display name is no key: with two
        // channels "mainStream" appears twice.
        EXPECT_EQ(main->data().toString(), QStringLiteral("Profile_1"));
        EXPECT_EQ(main->toolTip(), QStringLiteral("Select the profile to configure. This does not switch the live video."));
        // The entry's parent is its submenu. QMenu does not show the tool tips of its actions
        // unless told to, so the flag is checked along with the text.
        auto* submenu = qobject_cast<QMenu*>(main->parent());
        EXPECT_TRUE(submenu != nullptr && submenu->toolTipsVisible());

        // Choosing the main profile changes the configuration profile, not the video.
        main->trigger();
        // The first profile in the list is mainStream, so the choice moved curProfile back from
        // the second one.
        EXPECT_EQ(device->onvif_device.curProfile, device->onvif_device.profiles);
    }

    // A tile plays the main stream: its entry is marked live.
    VideoWidget* tile = w.window->widgetManager()->getWidget(0);
    w.window->widgetManager()->slotWidgetSelecting(tile);
    ASSERT_TRUE(w.window->liveOpener()->playDeviceOnWidget(tile, device, QString()));
    // The token stays empty until the tile's profile is known. Which profile the opener picks is
    // not assumed: the names below are derived from the token.
    ASSERT_TRUE(processUntil([&] { return !tile->liveOnvifProfileToken(device).isEmpty(); }));
    const QString playing = tile->liveOnvifProfileToken(device);
    // Remembered so that the choice below can be shown to leave the stream address alone.
    const QString address = tile->source().address;
    {
        std::unique_ptr<QMenu> menu = w.menu(w.row(0));
        // The mark is part of the entry's text, so the playing profile must be searched for with "
        // (Live)" and the other one without it.
        const QString liveName = playing == QLatin1String("Profile_1") ? "mainStream (Live)" : "subStream (Live)";
        EXPECT_NE(MenuWindow::find(*menu, liveName), nullptr) << DeviceContextMenu::describe(*menu).join('\n').toStdString();
        QAction* other = MenuWindow::find(*menu, playing == QLatin1String("Profile_1") ? "subStream" : "mainStream");
        ASSERT_NE(other, nullptr);
        other->trigger();
        // The configuration profile moves to the chosen token, while the tile keeps playing the
        // address it had.
        EXPECT_EQ(QString::fromUtf8(device->onvif_device.curProfile->token), other->data().toString());
        EXPECT_EQ(tile->source().address, address) << "the live video is not switched";
    }

    // While the device is read, a choice does nothing.
    std::unique_ptr<QMenu> menu = w.menu(w.row(0));
    QAction* submenu = MenuWindow::find(*menu, "Media profiles (configuration)");
    ASSERT_TRUE(submenu != nullptr && submenu->menu() != nullptr);
    ONVIF_PROFILE* before = device->onvif_device.curProfile;
    QAction* otherEntry = nullptr;
    // Picks an entry whose token differs from the current one. Triggering the current profile's
    // own entry would prove nothing, as curProfile would look unchanged either way.
    for (QAction* a : submenu->menu()->actions())
        if (a->data().toString() != QString::fromUtf8(before->token))
            otherEntry = a;
    ASSERT_NE(otherEntry, nullptr);
    const pthread_t reading = device->info_thread;
    // A value other than 0 in info_thread marks a read in progress, and the test's own thread id
    // serves for that. The menu was built earlier, so the check must happen when the entry is
    // triggered. The old value is put back afterwards so that the record no longer looks busy when
    // the window closes.
    device->info_thread = pthread_self();
    otherEntry->trigger();
    device->info_thread = reading;
    EXPECT_EQ(device->onvif_device.curProfile, before);
}

TEST(DeviceContextMenu, TwoChannelDeviceAndItsChannelRow)
{
    MenuWindow w;
    ASSERT_NE(w.addCamera({"--channels", "2"}), nullptr);
    ASSERT_EQ(w.tree()->model()->rowCount(w.row(0)), 2);
    // With two channels the device row opens them together and has no entry for listening; that
    // one moves to the channel rows.
    const QStringList head = {"Open all channels", "Set login user", "Add device", "--", "Local Playback\u2026",
        "Check source for VMS\u2026", "Rename device\u2026", "Set location\u2026", "Play stream URL\u2026"};
    // Both channels have profiles with the same names, so the submenu lists each name twice.
    const QStringList profiles = {"Media profiles (configuration)", "  mainStream", "  subStream", "  mainStream",
        "  subStream"};
    QStringList settings = kDefaultSettings;
    // The header stands at index 6, after six settings. The three default lines are erased there,
    // and the five new ones are inserted from last to first at that same index, which leaves them
    // in reading order.
    const qsizetype at = settings.indexOf("Media profiles (configuration)");
    settings.erase(settings.begin() + at, settings.begin() + at + kProfiles.size());
    for (qsizetype i = profiles.size() - 1; i >= 0; i--)
        settings.insert(at, profiles[i]);
    EXPECT_EQ(w.entries(w.row(0)),
        (head + kEveryRow + QStringList {"User manager", "--", "Device information", "Network addresses\u2026"} + settings));
    // A channel row has what concerns the channel and no camera configuration.
    EXPECT_EQ(w.entries(w.channel(0, 1)),
        QStringList({"Open channel", "[Open camera to listen]", "Local Playback\u2026", "Rename channel\u2026",
            "Set location\u2026", "Check source for VMS\u2026", "Network addresses\u2026"}));
}

TEST(DeviceContextMenu, OfflineCameraOffersNoConfiguration)
{
    // A reachability check every 200 ms instead of 30 seconds, so that the loss of the camera is
    // noticed during the test.
    MenuWindow w(200);
    ONVIF_DEVICE_EX* device = w.addCamera({});
    ASSERT_NE(device, nullptr);
    // A stopped process keeps its port open but answers nothing, so the camera goes offline
    // through missing answers and not through a refused connection. That can take a while, hence
    // the minute allowed below.
    ASSERT_TRUE(w.sims.back()->signal(SIGSTOP));
    ASSERT_TRUE(processUntil([device] { return device->state == 0; }, 60000));
    // The user manager and the settings part are gone; what remains needs no answer from the
    // camera.
    EXPECT_EQ(w.entries(w.row(0)),
        (kDirectHead + kEveryRow + QStringList {"--", "Device information", "Network addresses\u2026"}));
}

TEST(DeviceContextMenu, LocationFolders)
{
    MenuWindow w;
    OnvifClient::options().deviceReads = false;
    ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", vxtest::freeLoopbackPort());
    ONVIF_DEVICE_EX* device = w.env.store.addDevice(&record);
    ASSERT_NE(device, nullptr);
    const LiveWorkspace::Channel channel = LiveWorkspace::channelFor(device, QString());
    // A folder exists only for a location that some channel has, so the location is set before
    // grouping is switched on.
    ASSERT_TRUE(w.model()->setChannelLocation(channel, QStringLiteral("Lobby")));
    ASSERT_TRUE(w.tree()->setLocationGrouping(true));
    // Lets pending tree updates run before an index is taken from the model.
    QApplication::processEvents();
    const QModelIndex folder = w.tree()->model()->index(0, 0);
    ASSERT_TRUE(w.tree()->isLocationFolder(folder));

    // The entry's text depends on the folder's state when the menu is built, so a new menu is
    // built after the folder has been collapsed.
    w.tree()->setExpanded(folder, true);
    std::unique_ptr<QMenu> collapse = w.menu(folder);
    EXPECT_EQ(DeviceContextMenu::describe(*collapse), QStringList({"Collapse location"}));
    collapse->actions().at(0)->trigger();
    EXPECT_FALSE(w.tree()->isExpanded(folder));
    std::unique_ptr<QMenu> expand = w.menu(folder);
    EXPECT_EQ(DeviceContextMenu::describe(*expand), QStringList({"Expand location"}));

    // The folder goes away before the entry is chosen: nothing happens.
    ASSERT_TRUE(w.model()->setChannelLocation(channel, QString()));
    // The expand menu is still alive here, and its action now refers to a folder that no longer
    // exists.
    QApplication::processEvents();
    expand->actions().at(0)->trigger();
    const QModelIndex first = w.tree()->model()->index(0, 0);
    // Row 0 may now be a different kind of row, so the check rules out just one thing: an expanded
    // location folder.
    EXPECT_FALSE(w.tree()->isLocationFolder(first) && w.tree()->isExpanded(first));
}

TEST(DeviceContextMenu, RemoteRecords)
{
    // The flags are written into the stored record, since a remote record here has no camera
    // behind it that could change them.
    struct Case {
        const char* name;
        uint32_t state;
        bool loginRequired;
        bool inFlight;
        bool noProfile;
        QStringList expected;
    };
    // The first profile appears by name, the second by its token "sub", and the third not at all
    // because its token is empty. Network, event and maintenance entries are absent from this
    // list.
    const QStringList readable = {"Time settings", "Image settings", "OSD Setting", "Media profiles (configuration)",
        "  Main stream", "  sub", "Video encoding settings", "Preset manager", "Recording control",
        "Recording replay", "System log"};
    // The fixed part that a remote device shows while it is online; offline, "Open camera" is
    // missing as well.
    const QStringList head = QStringList {"Open camera", "Add device"} + kEveryRow + QStringList {"Set login user"};
    const Case cases[] = {
        {"readable", 1, false, false, false,
            head + QStringList {"User manager", "--", "Device information"} + readable},
        {"login required", 1, true, false, false,
            head + QStringList {"--", "Device information", "[Camera settings unavailable]"}},
        {"no current profile", 1, false, false, true,
            head + QStringList {"--", "Device information", "[Camera settings unavailable]"}},
        {"read in flight", 1, false, true, false,
            head + QStringList {"--", "Device information", "[Reading camera settings\u2026]"}},
        {"offline", 0, false, false, false,
            QStringList {"Add device"} + kEveryRow + QStringList {"Set login user", "--", "Device information"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuWindow w;
        ONVIF_DEVICE_EX* device = w.addRemote("p2p://agent-1");
        ASSERT_NE(device, nullptr);
        device->state = c.state;
        device->login_required = c.loginRequired ? 1 : 0;
        if (c.noProfile)
            device->onvif_device.curProfile = nullptr;
        // The window tracks a running read by row of the device model, so the index comes from
        // there and not from the tree. False is passed as well, which covers the rows without a
        // read.
        w.window->setRemoteReadInFlight(QPersistentModelIndex(w.model()->index(0, 0)), c.inFlight);
        EXPECT_EQ(w.entries(w.row(0)), c.expected);
    }
}

TEST(DeviceContextMenu, GuardedRemoteEntriesActOnlyOnTheirUnchangedRow)
{
    MenuWindow w;
    ONVIF_DEVICE_EX* remote = w.addRemote("p2p://agent-1");
    ASSERT_NE(remote, nullptr);
    remote->onvif_device.Capabilities.Imaging.support = 1;
    // The second device gives the "another row became current" case a row to move to. It is a
    // plain record, and reads are off before it is added.
    OnvifClient::options().deviceReads = false;
    ONVIF_DEVICE_EX other = vxtest::makeDevice("127.0.0.1", vxtest::freeLoopbackPort());
    ASSERT_NE(w.env.store.addDevice(&other), nullptr);

    struct Case {
        const char* name;
        std::function<void()> change;
        bool acts;
        bool profileActs; // the profile entries check row, current row, read and remoteness only
    };
    // The changes are made after the menu is built, as when something happens while the menu is
    // open. Going offline or needing a login stops the image entry, but choosing a profile still
    // works because it changes only the local record.
    const Case cases[] = {
        {"unchanged", [] {}, true, true},
        {"another row became current", [&] { w.tree()->setCurrentIndex(w.row(1)); }, false, false},
        {"its read started", [&] { w.window->setRemoteReadInFlight(QPersistentModelIndex(w.model()->index(0, 0)), true); },
            false, false},
        {"went offline", [&] { remote->state = 0; }, false, true},
        {"needs a login", [&] { remote->login_required = 1; }, false, true},
        {"became a direct device", [&] { remote->is_p2p = 0; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, so whatever an earlier one changed is put back first:
        // online, no login needed, no read running and the first profile current.
        remote->state = 1;
        remote->login_required = 0;
        w.window->setRemoteReadInFlight(QPersistentModelIndex(w.model()->index(0, 0)), false);
        remote->onvif_device.curProfile = remote->onvif_device.profiles;
        w.env.prompts.clear();
        // The menu must be built while the record is still in order, or the two entries would not
        // be in it.
        std::unique_ptr<QMenu> menu = w.menu(w.row(0));
        QAction* image = MenuWindow::find(*menu, "Image settings");
        QAction* sub = MenuWindow::find(*menu, "sub");
        ASSERT_TRUE(image && sub);
        // The shared actions of the window act without these checks on the row, so a remote row
        // must not reuse one of them.
        EXPECT_FALSE(w.window->deviceActions().contains(image)) << "a guarded entry of its own";
        c.change();
        image->trigger();
        sub->trigger();
        // The entry opens the image settings of the remote channel: with no remote
        // agent here its read fails, which the dialog's own box says.
        ASSERT_EQ(w.env.prompts.size(), c.acts ? 1 : 0);
        if (c.acts) {
            EXPECT_EQ(w.env.prompts[0].title, QStringLiteral("Image settings"));
        }
        // "sub" is the second profile, so an effective choice moves curProfile to the next list
        // element and a refused one leaves it on the first.
        EXPECT_EQ(remote->onvif_device.curProfile,
            c.profileActs ? remote->onvif_device.profiles->next : remote->onvif_device.profiles);
        // Made remote again after the checks, since the next case needs the remote menu with its
        // guarded entries.
        remote->is_p2p = 1;
    }
}

TEST(DeviceContextMenu, RemoteChannelRows)
{
    MenuWindow w;
    ONVIF_DEVICE_EX* device = w.addCamera({"--channels", "2"});
    ASSERT_NE(device, nullptr);
    // The record becomes remote after its channel rows were made: a remote record
    // whose channel is not valid (its host is no "p2p://" name).
    device->is_p2p = 1;
    // With the loopback host the channel counts as invalid, and opening it is the one entry left.
    EXPECT_EQ(w.entries(w.channel(0, 0)), QStringList({"Open channel"}));
    snprintf(device->onvif_device.binfo.XAddr.host, sizeof(device->onvif_device.binfo.XAddr.host), "p2p://agent-2");
    EXPECT_EQ(w.entries(w.channel(0, 0)), QStringList({"Open channel", "Rename channel\u2026", "Image settings"}));
    // A running read hides the image settings only; needing a login, tried further down, has the
    // same effect.
    w.window->setRemoteReadInFlight(QPersistentModelIndex(w.model()->index(0, 0)), true);
    EXPECT_EQ(w.entries(w.channel(0, 0)), QStringList({"Open channel", "Rename channel\u2026"}));
    w.window->setRemoteReadInFlight(QPersistentModelIndex(w.model()->index(0, 0)), false);
    device->login_required = 1;
    EXPECT_EQ(w.entries(w.channel(0, 0)), QStringList({"Open channel", "Rename channel\u2026"}));
    // The record describes the simulated camera again before the window is torn down, so closing
    // does not deal with a remote record.
    device->is_p2p = 0;
    snprintf(device->onvif_device.binfo.XAddr.host, sizeof(device->onvif_device.binfo.XAddr.host), "127.0.0.1");
}

TEST(DeviceContextMenu, LocalPlaybackOpensItsWindow)
{
    MenuWindow w;
    ASSERT_NE(w.addCamera({"--with", "recording,search,replay,receiver,deviceio"}), nullptr);
    // Local Playback opens its window on the camera's channels.
    w.env.prompts.clear();
    // The menu stays alive until the end of the test, as the triggered action may belong to it.
    std::unique_ptr<QMenu> menu = w.menu(w.row(0));
    QAction* playback = MenuWindow::find(*menu, QStringLiteral("Local Playback\u2026"));
    ASSERT_NE(playback, nullptr);
    playback->trigger();
    EXPECT_TRUE(w.promptTexts().isEmpty());
    // The window is reached through static functions and not through the client window, so the
    // test closes it itself.
    ASSERT_TRUE(LocalArchiveWindow::isOpen());
    // A window without camera keys would be open but empty, so the keys show that the device's
    // channels were passed on.
    EXPECT_FALSE(LocalArchiveWindow::current()->cameraKeys.isEmpty());
    LocalArchiveWindow::close();
}

TEST(DeviceContextMenu, RecorderEntriesOpenTheirDialogs)
{
    MenuWindow w;
    ONVIF_DEVICE_EX* device = w.addCamera({"--with", "recording,search,replay,receiver"});
    ASSERT_NE(device, nullptr);
    // The expected title is the prefix followed by the device's caption, which shows that the
    // dialog was opened for this camera.
    const struct {
        const char* entry;
        const char* dialog; // followed by the camera
    } cases[] = {
        {"Recording control", "Recording control - "},
        {"Receiver manager", "Receiver manager - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The environment collects titles across the loop; cleared here, the list must hold
        // exactly one title after the trigger.
        w.env.dialogs.clear();
        w.env.prompts.clear();
        std::unique_ptr<QMenu> menu = w.menu(w.row(0));
        QAction* entry = MenuWindow::find(*menu, QString::fromUtf8(c.entry));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        EXPECT_EQ(w.env.dialogs, QStringList(QString::fromUtf8(c.dialog) + deviceCaption(device)));
        EXPECT_TRUE(w.promptTexts().isEmpty());
    }
}

// Recording replay keeps one window: asked again for the same device it is
// raised, for another device it is replaced, and removing its device closes it.
TEST(DeviceContextMenu, RecordingReplayKeepsOneWindowPerDevice)
{
    MenuWindow w;
    ONVIF_DEVICE_EX* first = w.addCamera({"--with", "recording,search,replay"});
    ONVIF_DEVICE_EX* second = w.addCamera({"--with", "recording,search,replay"});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Makes the row current before the menu is built, as a click would. A failed ASSERT in here
    // leaves only the lambda; the checks after each call then catch a window that did not open.
    auto open = [&](int row) {
        w.tree()->setCurrentIndex(w.row(row));
        std::unique_ptr<QMenu> menu = w.menu(w.row(row));
        QAction* entry = MenuWindow::find(*menu, QStringLiteral("Recording replay"));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
    };
    open(0);
    QList<RecordingReplay*> windows = w.window->findChildren<RecordingReplay*>();
    ASSERT_EQ(windows.size(), 1);
    // A QPointer turns null when its object is deleted, so the test can tell a destroyed window
    // from a hidden one.
    const QPointer<RecordingReplay> opened = windows[0];
    EXPECT_EQ(opened->deviceEx(), first);
    EXPECT_TRUE(opened->isVisible());
    open(0);
    ASSERT_EQ(w.window->findChildren<RecordingReplay*>().size(), 1);
    // The same object, not merely the same number of windows: asking again must not rebuild it.
    EXPECT_EQ(w.window->findChildren<RecordingReplay*>()[0], opened.data());

    open(1);
    // Checked right after the trigger without running the event loop, so the old window has to be
    // deleted at once and not by deleteLater.
    EXPECT_TRUE(opened.isNull());
    windows = w.window->findChildren<RecordingReplay*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->deviceEx(), second);
    EXPECT_TRUE(w.promptTexts().isEmpty());

    // Removed while its loading may still run: the window goes first.
    const QPointer<RecordingReplay> replaced = windows[0];
    // Deleting works on the current row, so the second camera is selected first.
    w.tree()->setCurrentIndex(w.row(1));
    // Deleting a device asks first, and the answer has to be in place before the call.
    w.env.answerQuestionsYes();
    w.window->slotDelDevice();
    // Again without running the event loop: the window must not outlive the record it points to.
    EXPECT_TRUE(replaced.isNull());
    EXPECT_TRUE(w.window->findChildren<RecordingReplay*>().isEmpty());
}

TEST(DeviceContextMenu, RenameAndLocationAskForTheirText)
{
    MenuWindow w;
    ASSERT_NE(w.addCamera({}), nullptr);
    // The entries end in an ellipsis character, while the dialog titles do not.
    const struct {
        const char* entry;
        const char* dialog;
    } cases[] = {
        {"Rename device\u2026", "Rename device"},
        {"Set location\u2026", "Set location"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        w.env.dialogs.clear();
        std::unique_ptr<QMenu> menu = w.menu(w.row(0));
        QAction* entry = MenuWindow::find(*menu, QString::fromUtf8(c.entry));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        // Exactly one dialog and no message box: whatever ends the dialog here must not be
        // reported as an error.
        EXPECT_EQ(w.env.dialogs, QStringList(QString::fromUtf8(c.dialog)));
        EXPECT_TRUE(w.promptTexts().isEmpty()) << w.promptTexts().join('|').toStdString();
    }
}

TEST(DeviceContextMenu, NetworkSettingsOpensItsDialog)
{
    MenuWindow w;
    ASSERT_NE(w.addCamera({}), nullptr);
    std::unique_ptr<QMenu> menu = w.menu(w.row(0));
    QAction* entry = MenuWindow::find(*menu, QStringLiteral("Network settings"));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_EQ(w.env.dialogs.size(), 1);
    // Only the beginning is compared, because the camera's caption follows it.
    EXPECT_TRUE(w.env.dialogs[0].startsWith(QStringLiteral("Network settings - "))) << w.env.dialogs[0].toStdString();
    EXPECT_TRUE(w.promptTexts().isEmpty()) << w.promptTexts().join('|').toStdString();
}

TEST(DeviceContextMenu, EventActionsFollowTheRecord)
{
    MenuWindow w;
    ONVIF_DEVICE_EX* device = w.addCamera({});
    ASSERT_NE(device, nullptr);
    // Set by hand, without a real subscription, to show that the menu reads the record's flag.
    device->onvif_device.subscribed = 1;
    {
        std::unique_ptr<QMenu> menu = w.menu(w.row(0));
        // The event entries are shared actions, found by their DeviceAction value. Building the
        // menu updates their text and check mark, so they are read after the menu call.
        QAction* subscribe = w.window->deviceActions().at(int(DeviceAction::EventSubscribe));
        QAction* poll = w.window->deviceActions().at(int(DeviceAction::EventPoll));
        EXPECT_TRUE(subscribe->isChecked());
        EXPECT_EQ(subscribe->text(), QStringLiteral("Event unsubscribe"));
        EXPECT_FALSE(poll->isChecked());
        EXPECT_EQ(poll->text(), QStringLiteral("Event poll"));
        EXPECT_NE(MenuWindow::find(*menu, "Event unsubscribe"), nullptr);
    }
    device->onvif_device.subscribed = 0;
    // The record does not notify the actions; the menu has to be built again before they show the
    // changed flag.
    std::unique_ptr<QMenu> menu = w.menu(w.row(0));
    EXPECT_FALSE(w.window->deviceActions().at(int(DeviceAction::EventSubscribe))->isChecked());
    EXPECT_EQ(w.window->deviceActions().at(int(DeviceAction::EventSubscribe))->text(), QStringLiteral("Event subscribe"));
}

TEST(DeviceContextMenu, SharedActionOrderMatchesTheWindow)
{
    MenuWindow w;
    const QList<QAction*> actions = w.window->deviceActions();
    // The enum's values serve as indexes into this list, so an entry without an enum value, or the
    // reverse, shifts the ones after it.
    ASSERT_EQ(actions.size(), int(DeviceAction::Count));
    // Samples that tie an enum value to its text. The size check alone would not notice two
    // swapped entries.
    const struct {
        DeviceAction action;
        const char* text;
    } rows[] = {{DeviceAction::TimeSetting, "Time settings"}, {DeviceAction::CaptureSnapshot, "Capture snapshot"},
        {DeviceAction::EventPoll, "Event poll"}, {DeviceAction::FirmwareUpgrade, "Firmware upgrade"},
        {DeviceAction::DeviceInformation, "Device information"}, {DeviceAction::AddDevice, "Add device"},
        {DeviceAction::SetLoginUser, "Set login user"}, {DeviceAction::ReceiverManager, "Receiver manager"}};
    for (const auto& r : rows)
        EXPECT_EQ(actions.at(int(r.action))->text(), QString::fromLatin1(r.text));
    // A second, untouched set confirms that the window neither reordered nor renamed its own
    // actions.
    const QList<QAction*> made = makeDeviceActions(nullptr);
    ASSERT_EQ(made.size(), actions.size());
    for (int i = 0; i < made.size(); i++)
        EXPECT_EQ(made[i]->text(), actions[i]->text());
    // Made without a parent, the actions belong to the caller and are deleted here.
    qDeleteAll(made);
}

TEST(DeviceContextMenu, OpenEntriesPlayAndTheAudioEntryFollowsTheTile)
{
    MenuWindow w;
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {}));
    ONVIF_DEVICE_EX* device =
        w.addCamera({"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/h264-pcma"});
    ASSERT_NE(device, nullptr);
    onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
    // Built before anything plays, so it shows the disabled state of the listen entry.
    std::unique_ptr<QMenu> before = w.menu(w.row(0));
    QAction* listen = MenuWindow::find(*before, "Open camera to listen");
    ASSERT_NE(listen, nullptr);
    EXPECT_FALSE(listen->isEnabled());

    MenuWindow::find(*before, "Open camera")->trigger();
    VideoWidget* tile = nullptr;
    // The lookup is repeated on each poll, because the tile does not show the channel right away.
    // An audio track is required as well: the picture can be live before the track is known, and
    // the entry would then not have changed yet.
    ASSERT_TRUE(processUntil([&] {
        tile = DeviceContextMenu::tileShowingChannel({w.window->widgetManager()->getWidget(0),
            w.window->widgetManager()->getWidget(1), w.window->widgetManager()->getWidget(2),
            w.window->widgetManager()->getWidget(3)}, device, QString());
        return tile != nullptr && tile->diagnosis().state == LiveDiagnostics::StateLive
            && tile->diagnosticHasAudioTrack();
    }));
    std::unique_ptr<QMenu> after = w.menu(w.row(0));
    EXPECT_EQ(MenuWindow::find(*after, "Open camera to listen"), nullptr);
    // The entry now reads "Listen" or "Mute" depending on whether the tile's sound is on. Both are
    // accepted, since the test does not fix that state.
    QAction* audio = MenuWindow::find(*after, "Listen to camera audio");
    if (audio == nullptr)
        audio = MenuWindow::find(*after, "Mute camera audio");
    ASSERT_NE(audio, nullptr) << DeviceContextMenu::describe(*after).join('\n').toStdString();
    EXPECT_TRUE(audio->isEnabled());
}

TEST(DeviceContextMenu, OpenChannelPlaysTheChannel)
{
    MenuWindow w;
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {}));
    ONVIF_DEVICE_EX* device = w.addCamera(
        {"--channels", "2", "--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}"});
    ASSERT_NE(device, nullptr);
    // The second channel is used, so an entry that always opened the first one would be caught.
    std::unique_ptr<QMenu> menu = w.menu(w.channel(0, 1));
    MenuWindow::find(*menu, "Open channel")->trigger();
    // Row and parent are taken from the device model, which supplies the video source token of
    // that channel.
    const QString source = w.model()->videoSourceToken(w.model()->index(1, 0, w.model()->index(0, 0)));
    // An empty token would not name a particular channel, and the search below would then prove
    // less.
    ASSERT_FALSE(source.isEmpty());
    EXPECT_TRUE(processUntil([&] {
        VideoWidget* shown = w.window->liveOpener()->findLiveChannelTile(device, source);
        return shown != nullptr && shown->diagnosis().state == LiveDiagnostics::StateLive;
    }));
}

} // namespace

namespace {

// Every entry's text fits the menu's width, and the picture is not blank.
void expectWholeMenu(QMenu& menu)
{
    // Shown as the operator sees it: a menu taller than the screen is laid out in columns.
    menu.popup(QPoint(0, 0));
    // Layout and painting have to happen before the picture is taken and the entries are measured.
    QApplication::processEvents();
    const QImage picture = menu.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    QSet<QRgb> colours;
    // Every third pixel in both directions is enough: a blank menu has very few colours, while
    // text with its smoothed edges brings in more than four.
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 4) << "the menu is drawn";
    for (QAction* a : menu.actions()) {
        // Separators have no text to fit.
        if (a->isSeparator())
            continue;
        const QRect item = menu.actionGeometry(a);
        // The entry must be at least as wide as its text in the menu's font, and its rectangle
        // must lie inside the menu; otherwise the text would be cut off.
        EXPECT_GE(item.width(), menu.fontMetrics().horizontalAdvance(a->text())) << a->text().toStdString();
        EXPECT_TRUE(menu.rect().contains(item)) << a->text().toStdString();
    }
}

void closeMenu(QMenu& menu)
{
    // Hidden before the next menu pops up, so that one open popup does not affect the next.
    menu.hide();
    QApplication::processEvents();
}

// Saves a picture for a person to look at when VX_SHOTS is set (a folder).
void keepShot(QWidget& widget, const char* name)
{
    // Without the variable the folder is empty and nothing is written. The folder must already
    // exist, as saving does not create it.
    const QString folder = qEnvironmentVariable("VX_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name), "PNG");
}

} // namespace

TEST(DeviceContextMenu, MenusDrawWholeWithTheConsoleStyle)
{
    // The sheet is read from beside the client program, so the test sees the copy the program is
    // delivered with.
    QFile sheet(QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath() + QStringLiteral("/VextoraClient.css"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // Applied before the window is made, so its menus are laid out in this style from the start.
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    {
        MenuWindow w;
        ASSERT_NE(w.addCamera({"--channels", "2", "--with", "recording,search,replay,receiver,deviceio"}), nullptr);
        std::unique_ptr<QMenu> device = w.menu(w.row(0));
        expectWholeMenu(*device);
        keepShot(*device, "device-menu.png");
        closeMenu(*device);
        // Submenus are checked one by one after the main menu is closed; each needs its own popup
        // to get a size.
        for (QAction* a : device->actions()) {
            if (a->menu() != nullptr) {
                expectWholeMenu(*a->menu());
                // Files are named after the entry's text, and whatever is neither "Event" nor
                // "Maintain" is taken for the profile submenu.
                keepShot(*a->menu(), a->text() == QLatin1String("Event") ? "device-menu-event.png"
                        : a->text() == QLatin1String("Maintain")        ? "device-menu-maintain.png"
                                                                        : "device-menu-profiles.png");
                closeMenu(*a->menu());
            }
        }
        std::unique_ptr<QMenu> channel = w.menu(w.channel(0, 0));
        expectWholeMenu(*channel);
        keepShot(*channel, "channel-menu.png");
        closeMenu(*channel);
    }
    // The window is already gone at this point, so it is not restyled; tests that run later in
    // this process start without the sheet.
    qApp->setStyleSheet(QString());
}
