// The main window's commands: device actions, the System, Help and Playback menus,
// the command bar, mute-all and the badge entry, the settings command over a test
// dialog, the remote devices window, and the tray (offscreen: no tray host).
#include "ui/live/live_opener.h"
#include "ui/live/live_recording_controls.h"
#include "ui/main/onvifclient.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/archive/local_archive_timeline.h"
#include "ui/archive/local_archive_window.h"

#include "onvif/discovery/onvif_probe.h"
#include "tests/app/device_test_util.h"
#include "ui/live/camera_event_intake.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_recording_controls.h"
#include "ui/main/app_dialogs.h"
#include "ui/recordings/recording_replay.h"
#include "ui/wall/widget_manager.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The lookup goes by object name through the whole tree below the parent, not just its direct
// children. A missing widget is recorded as a failure and comes back as null, so a caller that
// follows the pointer straight away counts on the name existing; guard it with an ASSERT where
// that is in doubt.
template <typename T = QWidget>
T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The texts of a menu's entries, separators as "-".
QStringList entries(const QMenu* menu)
{
    // Separators stay in the list, so a comparison against it also pins how the menu is grouped
    // and not just which commands it has.
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The match is on the exact text, with the "&" mnemonic and the dots, and the first hit wins. No
// hit is a recorded failure and null. An entry whose text changes while the test runs has to be
// kept by pointer, since a second lookup under the old text would miss it.
QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

// Restores the built-in dialog makers however a test ends.
struct MakersGuard {
    // The makers that tests install capture test locals by reference, so they must not stay
    // installed once those locals are gone. The destructor also runs when a failed ASSERT returns
    // early from the test body.
    ~MakersGuard() { AppDialogs::setMakers({}); }
};

// The table is compared by position, so the order of deviceActions() is part of what is tested: a
// new action needs its row at the same place. The triggers run with an empty device store, which
// is why most rows expect that nothing opens.
TEST(OnvifClientMenus, DeviceActionsTable)
{
    // The environment is declared before the window so that it is destroyed after it; the window
    // still has its stores while it shuts down.
    vxtest::WindowTestEnv env;
    OnvifClient window;
    const struct {
        const char* text;
        const char* toolTip; // null: none set
        bool checkable;
        const char* shows = ""; // a built slot without a selected device: the dialog it opens
    } rows[] = {
        {"Time settings", nullptr, false},
        {"Network settings", nullptr, false},
        {"Image settings", nullptr, false},
        {"Capture snapshot", nullptr, false},
        {"Video encoding settings", nullptr, false},
        {"Audio encoding settings", nullptr, false},
        {"Event subscribe", nullptr, true},
        {"Event poll", nullptr, true},
        {"Event viewer", nullptr, false},
        {"Event action settings ...", nullptr, false},
        {"Recording replay", nullptr, false},
        {"Recording control", nullptr, false},
        {"Reboot", nullptr, false},
        {"Soft reset", "All parameters are set to their factory default values, except basic network setting", false},
        {"Hard reset", "All parameters are set to their factory default values", false},
        {"Firmware upgrade", nullptr, false},
        {"Preset manager", nullptr, false},
        {"User manager", nullptr, false},
        {"OSD Setting", nullptr, false},
        {"Device information", nullptr, false},
        {"Add device", nullptr, false, "dialog: Add device"},
        {"Delete device", nullptr, false},
        {"Modify device", nullptr, false},
        {"Clear devices", nullptr, false},
        {"Export device list...", nullptr, false, "file: Export device list"},
        {"Import device list...", nullptr, false, "file: Import device list"},
        {"Set login user", nullptr, false},
        {"System backup", nullptr, false},
        {"System restore", nullptr, false},
        {"Analytics setting", nullptr, false},
        {"Relay output settings", nullptr, false},
        {"Channel manager", nullptr, false},
        {"System log", nullptr, false},
        {"Receiver manager", nullptr, false},
    };
    const QList<QAction*> actions = window.deviceActions();
    // Fatal on purpose: the loop below indexes the actions by row number and would run past the
    // end of a shorter list.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); i++) {
        const auto& row = rows[i];
        QAction* action = actions[static_cast<qsizetype>(i)];
        EXPECT_EQ(action->parent(), &window) << row.text;
        EXPECT_EQ(action->text(), QString::fromUtf8(row.text));
        // Without a tool tip of its own a QAction derives one from its text. A throwaway action
        // with the same text gives the value Qt would derive, so "Export device list..." is
        // expected to show "Export device list" without the stripping being copied here.
        const QString plainTip = QAction(QString::fromUtf8(row.text)).toolTip(); // the text without "..."
        EXPECT_EQ(action->toolTip(), row.toolTip != nullptr ? QString::fromUtf8(row.toolTip) : plainTip) << row.text;
        EXPECT_EQ(action->isCheckable(), row.checkable) << row.text;
        EXPECT_TRUE(action->isEnabled()) << row.text;
        // Boxes are emptied before the trigger, file choosers and dialogs after the comparison.
        // Between them each row sees just what its own action opened; the first row also relies on
        // the window's construction having opened no file chooser or dialog.
        env.prompts.clear();
        action->trigger();
        // No device is selected: the dialog or box each slot shows then.
        QStringList shown;
        for (const PromptRequest& prompt : env.prompts)
            shown << QStringLiteral("box: ") + prompt.text;
        for (const QString& caption : env.files)
            shown << QStringLiteral("file: ") + caption;
        for (const QString& title : env.dialogs)
            shown << QStringLiteral("dialog: ") + title;
        // Everything that opened is joined into one string, so a single comparison covers kind,
        // caption and number. An empty expectation means nothing may open, and an unexpected
        // second dialog fails the row as "dialog: A|dialog: B".
        EXPECT_EQ(shown.join(QLatin1Char('|')), QString::fromUtf8(row.shows)) << row.text;
        env.files.clear();
        env.dialogs.clear();
    }
}

TEST(OnvifClientMenus, SystemAndHelpMenus)
{
    vxtest::WindowTestEnv env;
    OnvifClient window;
    auto* systemButton = child<QPushButton>(window, "btnCommandSystem");
    auto* helpButton = child<QPushButton>(window, "btnCommandHelp");
    ASSERT_TRUE(systemButton != nullptr && helpButton != nullptr);
    QMenu* system = systemButton->menu();
    QMenu* help = helpButton->menu();
    ASSERT_TRUE(system != nullptr && help != nullptr);
    EXPECT_EQ(system->title(), QStringLiteral("&System"));
    EXPECT_EQ(help->title(), QStringLiteral("&Help"));
    EXPECT_EQ(entries(system),
        QStringList({QStringLiteral("&System settings ..."), QStringLiteral("Show camera name and lock only on hover"),
            QStringLiteral("&Video poll settings ..."), QStringLiteral("Start video poll"), QStringLiteral("-"),
            QStringLiteral("Live event center\u2026"), QStringLiteral("Local recordings\u2026"),
            QStringLiteral("Local recording timeline\u2026"), QStringLiteral("Live stream usage\u2026"),
            QStringLiteral("-"), QStringLiteral("E&xit")}));
    EXPECT_EQ(entries(help), QStringList({QStringLiteral("About ..."), QStringLiteral("Online help")}));

    QAction* exitAction = entry(system, QStringLiteral("E&xit"));
    ASSERT_NE(exitAction, nullptr);
    EXPECT_EQ(exitAction->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_TRUE(window.actions().contains(exitAction)) << "the shortcut works with the menu closed";
    EXPECT_TRUE(entry(system, QStringLiteral("Start video poll"))->isCheckable());

    // The settings and About dialogs run through the prompt seam (cancelled here).
    const struct {
        QMenu* menu;
        const char* entry;
        const char* title;
    } dialogs[] = {
        {system, "&System settings ...", "System settings"},
        {help, "About ...", "About Vextora Client"},
    };
    // Both records are cleared for each entry, and the list must then equal exactly one title.
    // That catches an entry that opens nothing as well as one that opens its dialog twice.
    for (const auto& d : dialogs) {
        QAction* action = entry(d.menu, QString::fromUtf8(d.entry));
        ASSERT_NE(action, nullptr);
        env.prompts.clear();
        env.dialogs.clear();
        action->trigger();
        EXPECT_TRUE(env.prompts.isEmpty()) << d.entry;
        EXPECT_EQ(env.dialogs, QStringList({QString::fromUtf8(d.title)})) << d.entry;
    }

    // Local recordings opens its dialog without a prompt, once.
    env.prompts.clear();
    entry(system, QStringLiteral("Local recordings\u2026"))->trigger();
    // The second trigger meets a dialog that is already there; it has to get by without a box, and
    // the accessor below must still give a dialog.
    entry(system, QStringLiteral("Local recordings\u2026"))->trigger();
    EXPECT_TRUE(env.prompts.isEmpty());
    ASSERT_NE(window.recordingControls()->localRecordingsDialog(), nullptr);
    EXPECT_EQ(window.recordingControls()->localRecordingsDialog()->windowTitle(), QStringLiteral("Local recordings"));
    EXPECT_EQ(window.findChildren<QDialog*>().count(window.recordingControls()->localRecordingsDialog()), 1);
    window.recordingControls()->localRecordingsDialog()->close();
    // The Local Playback window opens without a prompt.
    env.prompts.clear();
    entry(system, QStringLiteral("Local recording timeline\u2026"))->trigger();
    EXPECT_TRUE(env.prompts.isEmpty());
    ASSERT_TRUE(LocalArchiveWindow::isOpen());
    EXPECT_EQ(LocalArchiveWindow::current()->windowTitle(), QStringLiteral("Local Playback"));
    // This window is reached through static functions and not through the main window, so it is
    // closed here to keep a later isOpen() from answering for this one.
    LocalArchiveWindow::close();
    // The live windows open without a prompt, one each.
    env.prompts.clear();
    entry(system, QStringLiteral("Live event center\u2026"))->trigger();
    entry(system, QStringLiteral("Live stream usage\u2026"))->trigger();
    EXPECT_TRUE(env.prompts.isEmpty());
    ASSERT_NE(window.cameraEventIntake()->liveEventCenterWindow(), nullptr);
    ASSERT_NE(window.liveOpener()->liveMediaUsageWindow(), nullptr);
    EXPECT_EQ(window.cameraEventIntake()->liveEventCenterWindow()->windowTitle(), QStringLiteral("Live event center"));
    EXPECT_EQ(window.liveOpener()->liveMediaUsageWindow()->windowTitle(), QStringLiteral("Live stream usage"));
    // The tour entries work: the settings dialog opens, the tour starts and stops.
    env.prompts.clear();
    env.dialogs.clear();
    entry(system, QStringLiteral("&Video poll settings ..."))->trigger();
    EXPECT_EQ(env.dialogs, QStringList {QStringLiteral("Video poll setting")});
    // The action is held by pointer because its text changes to "Stop video poll" once the tour
    // runs; looking it up again as "Start video poll" would then find nothing.
    QAction* tour = entry(system, QStringLiteral("Start video poll"));
    ASSERT_NE(tour, nullptr);
    tour->trigger();
    EXPECT_TRUE(tour->isChecked());
    EXPECT_TRUE(window.wallLayoutControls()->tourRunning());
    EXPECT_EQ(tour->text(), QStringLiteral("Stop video poll"));
    // The same action stops the tour again, so the test does not leave it running when the window
    // is destroyed.
    tour->trigger();
    EXPECT_FALSE(window.wallLayoutControls()->tourRunning());
    EXPECT_TRUE(env.prompts.isEmpty());
}

// One window serves the whole test while devices are added to the store between the cases, so the
// later parts run with two cameras in the tree.
TEST(OnvifClientMenus, NavigationButtons)
{
    vxtest::WindowTestEnv env;
    MakersGuard guard;
    OnvifClient window;
    window.show();
    // The focus check near the end needs this: QApplication::focusWidget() reports a widget only
    // within the active window, and setFocus() in an inactive one merely notes the wish.
    QApplication::setActiveWindow(&window);
    auto* playbackButton = child<QPushButton>(window, "btnNavPlayback");
    QMenu* playback = playbackButton->menu();
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->parent(), playbackButton);
    EXPECT_EQ(entries(playback),
        QStringList({QStringLiteral("Local Playback\u2026"), QStringLiteral("Camera / NVR Playback\u2026")}));
    EXPECT_EQ(playbackButton->toolTip(), QStringLiteral("Open local recordings or playback from the selected camera / NVR"));

    env.prompts.clear();
    playback->actions()[0]->trigger();
    EXPECT_TRUE(env.prompts.isEmpty());
    EXPECT_TRUE(LocalArchiveWindow::isOpen());
    LocalArchiveWindow::close();

    // Camera / NVR Playback and Events with 0, 1 and 2 devices.
    const std::function<void()> cameraPlayback = [&] { playback->actions()[1]->trigger(); };
    const std::function<void()> events = [&] { child<QPushButton>(window, "btnNavEvents")->click(); };
    // The text column has three meanings: a real text is the box that must appear, an empty string
    // means the replay window opens, and null means the event viewer opens. With one device the
    // command can choose the camera itself; with none or two it has to ask.
    const struct {
        int devices;
        const char* playbackText;
        const char* eventsText;
    } cases[] = {
        {0, "Select a camera before opening playback.", "Select a camera before opening the event viewer."},
        {1, "", nullptr},
        {2, "Select a camera before opening playback.", "Select a camera before opening the event viewer."},
    };
    for (const auto& c : cases) {
        while (env.store.getDeviceNums() < c.devices) {
            const QByteArray host = "192.0.2." + QByteArray::number(env.store.getDeviceNums() + 1);
            ONVIF_DEVICE_EX device = vxtest::makeDevice(host.constData(), 80);
            ASSERT_NE(env.store.addDevice(&device), nullptr);
        }
        const std::pair<std::function<void()>, const char*> commands[] = {
            {cameraPlayback, c.playbackText}, {events, c.eventsText}};
        for (const auto& [command, text] : commands) {
            // The selection is dropped before each command, because the single-camera case selects
            // that camera. Left selected, it would let the two-device case open a viewer where the
            // box asking for a selection is expected.
            window.deviceTree()->setCurrentIndex(QModelIndex());
            env.prompts.clear();
            env.dialogs.clear();
            command();
            // The null test has to come first, since text[0] on a null entry would be an invalid
            // read.
            if (text != nullptr && text[0] == '\0') {
                // The one camera's replay window opens; it goes before it loads
                // (its camera is no real one).
                EXPECT_TRUE(env.prompts.isEmpty());
                const QList<RecordingReplay*> replay = window.findChildren<RecordingReplay*>();
                ASSERT_EQ(replay.size(), 1);
                delete replay[0];
                continue;
            }
            if (text == nullptr) {
                // The one camera is chosen and its event viewer opens.
                EXPECT_TRUE(env.prompts.isEmpty());
                EXPECT_EQ(env.dialogs, QStringList {QStringLiteral("Event viewer - 192.0.2.1")});
                continue;
            }
            // Fatal, because the next line reads the first prompt and there may be none.
            ASSERT_EQ(env.prompts.size(), 1) << c.devices << " " << text;
            EXPECT_EQ(env.prompts[0].text, QString::fromUtf8(text));
        }
    }

    // Live view gives the tree the keyboard focus.
    child<QLineEdit>(window, "editDeviceFilter")->setFocus();
    // The focus was put into the filter box first, so finding it on the tree afterwards shows that
    // the click moved it there.
    child<QPushButton>(window, "btnNavLive")->click();
    EXPECT_EQ(QApplication::focusWidget(), window.deviceTree());

    // Vextora Connect: one window at a time; a maker that gives none changes nothing.
    env.prompts.clear();
    auto* connectButton = child<QPushButton>(window, "btnNavRemoteAccess");
    AppDialogs::Makers none;
    none.p2pConnect = [](QWidget*, int) -> QDialog* { return nullptr; };
    AppDialogs::setMakers(none);
    connectButton->click();
    EXPECT_TRUE(env.prompts.isEmpty());

    int made = 0;
    // A QPointer turns null when its object is deleted, so the test can check the deletion below
    // without touching freed memory.
    QPointer<QDialog> last;
    AppDialogs::Makers makers;
    // The maker hands over a plain dialog with neither visibility nor attributes set. That it is
    // later shown, non-modal and deleted on close is therefore the work of the window's command,
    // not of the maker.
    makers.p2pConnect = [&](QWidget* parent, int mode) {
        made++;
        EXPECT_EQ(parent, &window);
        EXPECT_EQ(mode, 0);
        last = new QDialog(parent);
        return last.data();
    };
    AppDialogs::setMakers(makers);
    connectButton->click();
    // The second click comes while the first dialog is still open and must not reach the maker
    // again, so the count stays at 1.
    connectButton->click();
    EXPECT_EQ(made, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_FALSE(last->isModal());
    EXPECT_TRUE(last->testAttribute(Qt::WA_DeleteOnClose));
    last->close();
    // WA_DeleteOnClose deletes through deleteLater(), which waits for an event loop, and none runs
    // here. Delivering the deferred deletes by hand makes the deletion happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(last, nullptr) << "closing deletes it";
    connectButton->click();
    EXPECT_EQ(made, 2) << "a closed window is made again";
}

TEST(OnvifClientMenus, CommandBar)
{
    vxtest::WindowTestEnv env;
    OnvifClient window;
    QWidget* bar = child(window, "topNavigation");
    auto* layout = window.findChild<QHBoxLayout*>(QStringLiteral("topNavigationLayout"));
    ASSERT_TRUE(bar != nullptr && layout != nullptr);
    QStringList order;
    // A layout item without a widget is a spacer and is listed as "stretch". Its place in the
    // expected order pins which buttons sit on the left and which are pushed to the right.
    for (int i = 0; i < layout->count(); i++) {
        QLayoutItem* item = layout->itemAt(i);
        order << (item->widget() != nullptr ? item->widget()->objectName() : QStringLiteral("stretch"));
    }
    EXPECT_EQ(order, QStringList({QStringLiteral("labelProductName"), QStringLiteral("headerSeparator"),
                         QStringLiteral("btnCommandSystem"), QStringLiteral("btnNavLive"),
                         QStringLiteral("btnNavPlayback"), QStringLiteral("btnNavEvents"), QStringLiteral("stretch"),
                         QStringLiteral("btnNavRemoteAccess"), QStringLiteral("btnNavSettings"),
                         QStringLiteral("btnCommandHelp")}));
    EXPECT_EQ(layout->contentsMargins(), QMargins(10, 3, 10, 3));
    EXPECT_EQ(layout->spacing(), 4);
    EXPECT_EQ(child<QLabel>(window, "labelProductName")->text(), QStringLiteral("Vextora"));
    // This window is not shown in the test, so isVisible() would be false for its widgets whatever
    // their settings; isHidden() asks for the label's own state.
    EXPECT_TRUE(child(window, "labelWorkspaceTitle")->isHidden());
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("VMS command bar"));
    // A minimum of 0 and a maximum of QWIDGETSIZE_MAX are Qt's defaults: no height is forced on
    // the bar. The Fixed vertical policy below then holds it at its size hint, which follows from
    // its contents and margins.
    EXPECT_EQ(bar->minimumHeight(), 0);
    EXPECT_EQ(bar->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(bar->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    // The first pair is spelled out so that the list's element type can be deduced; the second
    // pair's bare braces take that type over.
    for (const auto& [name, title] : {std::pair {"btnCommandSystem", "&System"}, {"btnCommandHelp", "&Help"}}) {
        auto* button = child<QPushButton>(window, name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parent(), bar);
        EXPECT_EQ(button->text(), QLatin1String(title));
        EXPECT_TRUE(button->property("nav").toBool()) << name;
        EXPECT_TRUE(button->property("commandMenu").toBool()) << name;
        ASSERT_NE(button->menu(), nullptr);
        EXPECT_EQ(button->menu()->title(), QLatin1String(title));
    }

    const char* tabOrder[] = {"btnCommandSystem", "btnNavLive", "btnNavPlayback", "btnNavEvents",
        "btnNavRemoteAccess", "btnNavSettings", "btnCommandHelp", "editDeviceFilter"};
    // Starting at 1 compares neighbours, so eight names give seven checks; at i = 1,
    // btnCommandSystem must lead to btnNavLive. nextInFocusChain() is the direct link, so a widget
    // slipped in between fails even if it takes no focus. The last pair leads out of the bar into
    // the device filter.
    for (size_t i = 1; i < std::size(tabOrder); i++)
        EXPECT_EQ(child(window, tabOrder[i - 1])->nextInFocusChain(), child(window, tabOrder[i]))
            << tabOrder[i] << " follows " << child(window, tabOrder[i - 1])->nextInFocusChain()->objectName().toStdString();
}

TEST(OnvifClientMenus, MuteAllAndBadges)
{
    vxtest::WindowTestEnv env;
    const auto sameIcon = [](const QIcon& icon, const char* resource) {
        // QIcon has no equality operator, so both icons are rendered at the same size and compared
        // pixel by pixel.
        return icon.pixmap(QSize(22, 22)).toImage() ==
            QIcon(QStringLiteral(":/res/Resources/") + QLatin1String(resource)).pixmap(QSize(22, 22)).toImage();
    };
    const QString badgeKey = QStringLiteral("liveWorkspace/v1/infoBadgesOnHover");
    {
        // This window ends with the inner block. The second one is built after it is gone, as
        // after a restart, and has to take the choice from the settings.
        OnvifClient window;
        WidgetManager* wall = window.widgetManager();
        auto* mute = child<QPushButton>(window, "btnMuteAll");
        EXPECT_TRUE(mute->isCheckable());
        EXPECT_FALSE(mute->isChecked());
        EXPECT_FALSE(wall->liveAudioMuted());
        EXPECT_EQ(mute->toolTip(), QStringLiteral("Mute all live streams"));
        EXPECT_EQ(mute->accessibleName(), QStringLiteral("Mute all live streams"));
        EXPECT_TRUE(sameIcon(mute->icon(), "volume.png"));
        mute->click();
        EXPECT_TRUE(wall->liveAudioMuted());
        EXPECT_EQ(mute->toolTip(), QStringLiteral("Restore previous live audio"));
        EXPECT_EQ(mute->accessibleName(), QStringLiteral("Restore previous live audio"));
        EXPECT_TRUE(sameIcon(mute->icon(), "mute.png"));
        mute->click();
        EXPECT_FALSE(wall->liveAudioMuted());
        EXPECT_TRUE(sameIcon(mute->icon(), "volume.png"));

        // The check for the default only means something while the key is absent; a stored value
        // would decide the state instead.
        ASSERT_FALSE(QSettings().contains(badgeKey));
        QAction* badges = entry(child<QPushButton>(window, "btnCommandSystem")->menu(),
            QStringLiteral("Show camera name and lock only on hover"));
        ASSERT_NE(badges, nullptr);
        EXPECT_TRUE(badges->isCheckable());
        EXPECT_TRUE(badges->isChecked()) << "never touched: on";
        EXPECT_TRUE(wall->infoBadgesOnHover());
        // The entry starts checked, so one trigger turns it off. The wall must follow at once and
        // the value false must be written, which is what the second window reads.
        badges->trigger();
        EXPECT_FALSE(wall->infoBadgesOnHover());
        EXPECT_EQ(QSettings().value(badgeKey), QVariant(false));
    }
    OnvifClient again;
    EXPECT_FALSE(again.widgetManager()->infoBadgesOnHover()) << "the stored choice comes back";
}

// A settings dialog that runs a scripted edit instead of waiting for the operator.
class TestSettingDialog : public SystemSettingDialog {
public:
    // The dialog edits its own copy of the configuration. The caller's object stays as it was, and
    // edits become visible outside through editedConfig().
    TestSettingDialog(const SysConfig& config, QWidget* parent, Qt::WindowFlags flags)
        : SystemSettingDialog(parent, flags), config_(config)
    {
    }
    const SysConfig& editedConfig() const override { return config_; }
    // The pointer is followed without a check, so results must be set before exec() emits its
    // signals; the maker in the test does that right after construction.
    void slotSaveLayoutResult(int, QString message) override { *results << message; }
    void slotLoadLayoutResult(int, QString message) override { *results << message; }
    // Stands in for the modal loop and returns at once. Both layout signals go out whether or not
    // the dialog will be accepted, so the window must have connected them before calling exec(),
    // and their results come back in the order save, load.
    int exec() override
    {
        // The directory does not exist, so writing and reading both fail and the window has a
        // failure message to send back.
        emit saveLayout(QStringLiteral("/nonexistent/layout.xml"));
        emit loadLayout(QStringLiteral("/nonexistent/layout.xml"));
        if (edit && accept)
            edit(config_); // a real dialog stores nothing when cancelled
        return accept ? QDialog::Accepted : QDialog::Rejected;
    }

    SysConfig config_;
    std::function<void(SysConfig&)> edit;
    bool accept = true;
    QStringList* results = nullptr; // the layout results the window sent back
};

TEST(OnvifClientMenus, SystemSettingTable)
{
    // The rows separate the stored transport mode from the one in effect. Turning SRTP on rereads
    // the cameras although the stored mode stays Automatic, while in the last row the stored mode
    // goes from Rtsp to HttpTunnel and nothing is reread, because with SRTP on both read as 0. In
    // the rejected row the edit is not run, so its RtspsOnly is not stored.
    const struct {
        const char* name;
        bool accept;
        int srtpBefore;
        LiveTransportMode storedBefore;
        int probeInterval; // set by the dialog
        LiveTransportMode storedAfter;
        int srtpAfter;
        bool reread;
    } cases[] = {
        {"rejected", false, 0, LiveTransportAutomatic, 45, LiveTransportRtspsOnly, 0, false},
        {"interval only", true, 0, LiveTransportAutomatic, 45, LiveTransportAutomatic, 0, false},
        {"transport 0 to 2", true, 0, LiveTransportAutomatic, 30, LiveTransportRtspsOnly, 0, true},
        {"SRTP turned on", true, 0, LiveTransportAutomatic, 30, LiveTransportAutomatic, 1, true},
        {"SRTP on, stored 1 to 4, both read 0", true, 1, LiveTransportRtsp, 30, LiveTransportHttpTunnel, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::WindowTestEnv env;
        MakersGuard guard;
        // The starting values are stored before the window is built, so the window and its dialog
        // see them as the state before the edit.
        saveRequireVextoraSrtp(static_cast<signed char>(c.srtpBefore));
        saveLiveTransportMode(c.storedBefore);
        QStringList reads;
        // The replacement notes the host and reports a started read without starting one. The
        // requests can then be compared as a list, and no thread goes out to these addresses.
        OnvifClient::options().deviceReadStarter = [&reads](ONVIF_DEVICE_EX* device) {
            reads << QString::fromLatin1(device->onvif_device.binfo.XAddr.host);
            return true;
        };
        // Tree order: a LAN device, one whose read runs, a remote one, another LAN one.
        const char* hosts[] = {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"};
        for (const char* host : hosts) {
            ONVIF_DEVICE_EX device = vxtest::makeDevice(host, 80);
            // This compares pointers, not text. It works because host is copied from the array
            // itself, so only the third pass holds the same pointer as hosts[2].
            device.is_p2p = host == hosts[2] ? 1 : 0;
            ASSERT_NE(env.store.addDevice(&device), nullptr);
        }
        OnvifClient window;
        reads.clear(); // the reads of the window's start
        ONVIF_DEVICE_EX* reading = env.store.getDeviceByUIIndex(1);
        ONVIF_DEVICE_EX* remote = env.store.getDeviceByUIIndex(2);
        ASSERT_TRUE(reading != nullptr && remote != nullptr);
        // The indices count from 0 in tree order, so 2 must be the third host added. The check
        // stops the test if the tree sorted the devices differently, since the roles below would
        // then sit on the wrong records.
        ASSERT_STREQ(remote->onvif_device.binfo.XAddr.host, "192.0.2.3");
        // Any non-zero thread id marks a read as running, and the test's own id serves for that.
        // No real read stands behind it to clear the mark, so it is set back to 0 at the end of
        // the pass.
        reading->info_thread = pthread_self();
        // The interval lives outside the window, so each row puts it back to 30; the rejected row
        // expects to find exactly that value again.
        set_probe_interval(30);

        TestSettingDialog* shown = nullptr;
        QStringList layoutResults;
        Qt::WindowFlags flags;
        AppDialogs::Makers makers;
        // The window gets ownership of the dialog. The plain pointer kept in shown merely tells
        // that the maker ran; it is compared with null and not followed, since the dialog may be
        // gone by then.
        makers.systemSetting = [&](const SysConfig& config, QWidget* parent, Qt::WindowFlags f)
            -> std::unique_ptr<SystemSettingDialog> {
            EXPECT_EQ(parent, &window);
            EXPECT_EQ(config.probeInterval, window.sysConfig().probeInterval);
            flags = f;
            auto dialog = std::make_unique<TestSettingDialog>(config, parent, f);
            dialog->accept = c.accept;
            dialog->results = &layoutResults;
            // The edit takes two routes: the intervals go into the edited configuration for the
            // window to fetch, while transport and SRTP are written straight to the settings, so
            // the window has to notice their change by itself.
            dialog->edit = [&c](SysConfig& edited) {
                edited.probeInterval = c.probeInterval;
                edited.renewInterval = 120;
                saveLiveTransportMode(c.storedAfter);
                saveRequireVextoraSrtp(static_cast<signed char>(c.srtpAfter));
            };
            shown = dialog.get();
            return dialog;
        };
        AppDialogs::setMakers(makers);
        // The test dialog works its own exec() in place of the seam's cancel.
        Prompt::setDialogHandler([](QDialog& dialog) { return dialog.exec(); });
        // The click runs the whole exchange before it returns: maker, exec(), the layout signals
        // and the applying of the result. The checks can follow directly without waiting.
        child<QPushButton>(window, "btnNavSettings")->click();

        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(layoutResults, QStringList({QStringLiteral("Save layout file failed!"),
                                     QStringLiteral("Load layout file failed!")}))
            << "the layout export and import reach the window and come back";
        EXPECT_TRUE(env.prompts.isEmpty());
        const int interval = c.accept ? c.probeInterval : 30;
        EXPECT_EQ(get_probe_interval(), interval);
        EXPECT_EQ(window.sysConfig().probeInterval, interval);
        EXPECT_EQ(window.sysConfig().renewInterval, c.accept ? 120 : 60);
        EXPECT_EQ(reads, c.reread ? QStringList({QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.4")})
                                  : QStringList());
        EXPECT_EQ(reading->refresh_pending, c.reread ? 1 : 0) << "a running read is only marked";
        EXPECT_EQ(remote->refresh_pending, 0);
        EXPECT_EQ(env.store.getDeviceByUIIndex(0)->refresh_pending, 0);
        reading->info_thread = 0;
    }
    // The last row leaves the interval at 30 as well, but this holds for later tests even if a row
    // with another value is put at the end.
    set_probe_interval(30);
}

TEST(OnvifClientMenus, BuiltDialogsOpenWhateverMakersAreGiven)
{
    vxtest::WindowTestEnv env;
    MakersGuard guard;
    // Makers given for the remote devices window only: the settings, About and custom
    // layout dialogs are built, so their own makers stand in and none says it is not
    // available.
    AppDialogs::Makers makers;
    makers.p2pConnect = [](QWidget*, int) -> QDialog* { return nullptr; };
    AppDialogs::setMakers(makers);
    OnvifClient window;
    QMenu* help = child<QPushButton>(window, "btnCommandHelp")->menu();
    ASSERT_NE(help, nullptr);
    const struct {
        std::function<void()> open;
        const char* title;
    } dialogs[] = {
        {[&] { child<QPushButton>(window, "btnNavSettings")->click(); }, "System settings"},
        {[&] { entry(help, QStringLiteral("About ..."))->trigger(); }, "About Vextora Client"},
        {[&] { child<QPushButton>(window, "btnLayoutCustom")->click(); }, "Custom layout setting"},
    };
    // Each command must bring up its own title and no box. The exact list also fails if a command
    // falls through to another dialog.
    for (const auto& d : dialogs) {
        env.prompts.clear();
        env.dialogs.clear();
        d.open();
        EXPECT_TRUE(env.prompts.isEmpty()) << d.title;
        EXPECT_EQ(env.dialogs, QStringList({QString::fromUtf8(d.title)})) << d.title;
    }
}

TEST(OnvifClientMenus, Tray)
{
    vxtest::WindowTestEnv env;
    OnvifClient window;
    auto* tray = window.findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isVisible()) << "shown even where no tray host runs (offscreen)";
    // The version number is part of this text, so the expectation has to move together with it.
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Vextora Client \u00B7 v14.3.0"));
    EXPECT_FALSE(tray->icon().isNull());
    QMenu* menu = tray->contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries(menu), QStringList({QStringLiteral("Show window"), QStringLiteral("About ..."),
                                 QStringLiteral("Online help"), QStringLiteral("-"), QStringLiteral("Exit")}));
    QMenu* help = child<QPushButton>(window, "btnCommandHelp")->menu();
    // The pointers are compared, not the texts: tray and Help menu share one action, so a change
    // of its text or state shows in both places.
    EXPECT_EQ(menu->actions()[1], help->actions()[0]) << "the Help menu's own About";
    EXPECT_EQ(menu->actions()[2], help->actions()[1]) << "the Help menu's own Online help";

    // Online help opens the address; where no browser opens, a box says so and
    // gives the address (the log alone left the entry looking dead).
    const QUrl helpAddress(QStringLiteral("https://www.example.com/vextora-client/help/"));
    for (const bool browserOpens : {true, false}) {
        QList<QUrl> opened;
        Prompt::setUrlHandler([&opened, browserOpens](const QUrl& url) {
            opened << url;
            return browserOpens;
        });
        env.prompts.clear();
        menu->actions()[2]->trigger();
        // The handler refers to the list of this pass, so it is removed right after the trigger,
        // before a failed ASSERT could leave the loop with it still installed.
        Prompt::setUrlHandler(nullptr);
        // The address must be tried exactly once in both passes, also when the handler answers
        // that no browser opened.
        EXPECT_EQ(opened, QList<QUrl>({helpAddress})) << browserOpens;
        if (browserOpens) {
            EXPECT_TRUE(env.prompts.isEmpty());
            continue;
        }
        ASSERT_EQ(env.prompts.size(), 1);
        EXPECT_EQ(env.prompts[0].icon, QMessageBox::Warning);
        EXPECT_EQ(env.prompts[0].title, QStringLiteral("Online help"));
        EXPECT_EQ(env.prompts[0].text,
            QStringLiteral("No web browser could be opened for the online help. Open this address by hand:\n") +
                helpAddress.toString());
    }

    window.show();
    const struct {
        QSystemTrayIcon::ActivationReason reason;
        bool restores;
    } reasons[] = {
        {QSystemTrayIcon::Trigger, true},
        {QSystemTrayIcon::DoubleClick, true},
        {QSystemTrayIcon::Context, false},
        {QSystemTrayIcon::MiddleClick, false},
        {QSystemTrayIcon::Unknown, false},
    };
    for (const auto& r : reasons) {
        // A restoring reason leaves the window normal, so each row minimizes it anew, and the
        // ASSERT makes sure the row really starts from there.
        window.showMinimized();
        ASSERT_TRUE(window.isMinimized());
        // With no tray host there is no icon to click, so the signal is emitted by hand with the
        // reason a host would give.
        emit tray->activated(r.reason);
        EXPECT_EQ(window.isMinimized(), !r.restores) << r.reason;
    }
    window.showMinimized();
    menu->actions()[0]->trigger();
    EXPECT_FALSE(window.isMinimized()) << "Show window";

    // The separator counts as an action, which puts Exit at index 4. It comes last because it
    // closes the window the steps above need.
    menu->actions()[4]->trigger();
    EXPECT_FALSE(window.isVisible()) << "Exit closes the window";
    EXPECT_FALSE(tray->isVisible()) << "closing hides the tray icon";
}

// Refuses every close of the window it watches while armed.
class CloseRefuser : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Close) {
            // Returning true keeps the event from the window, but an event starts out accepted,
            // and close() would go on with it. ignore() is what makes the close count as refused.
            event->ignore();
            return true;
        }
        return false;
    }
    bool armed = true;
};

// Exit is triggered twice inside one event loop, first with the close refused and then allowed.
// Results are kept in flags and checked after the loop has ended.
TEST(OnvifClientMenus, ExitQuitsOnlyAfterTheWindowClosed)
{
    vxtest::WindowTestEnv env;
    OnvifClient window;
    window.show();
    QAction* exitAction = entry(child<QPushButton>(window, "btnCommandSystem")->menu(), QStringLiteral("E&xit"));
    ASSERT_NE(exitAction, nullptr);
    QApplication::setQuitOnLastWindowClosed(false); // only the entry may quit
    CloseRefuser refuser;
    window.installEventFilter(&refuser);
    bool refusedRun = false;
    bool stillShownAfterRefusal = false;
    // Both steps run inside the event loop; quit() ends it only when called then.
    QTimer::singleShot(0, &window, [&] {
        exitAction->trigger();
        stillShownAfterRefusal = window.isVisible();
    });
    QTimer::singleShot(0, &window, [&] {
        // Set before the second trigger, so the flag tells that the loop was still running after
        // the refused close.
        refusedRun = true;
        refuser.armed = false;
        exitAction->trigger();
    });
    // quit() ends the loop with 0. If the second trigger did not quit, this call would not return,
    // so a broken Exit shows up as a hanging test.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(stillShownAfterRefusal);
    EXPECT_TRUE(refusedRun) << "a refused close does not quit";
    EXPECT_FALSE(window.isVisible());
    // The setting belongs to the application and outlives this window; it goes back to true, Qt's
    // default, for the tests that follow.
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace
