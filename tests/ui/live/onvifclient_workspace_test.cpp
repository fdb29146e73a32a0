// The live workspace panel: tabs, the views list with its search and startup mark,
// rename and remove through the list's menu, names cleaned and unique, a store that
// refuses the write; the camera group editor.
#include "app/device_model.h"
#include "tests/app/device_test_util.h"
#include "tests/app/store_sim_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_group_editor.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace vxtest;

namespace {

// A view of one tile showing the channel of host on a 1 x 1 grid.
QVariantMap oneTileView(const QString& host, bool startup = false)
{
    LiveWorkspace::View view;
    view.rows = view.cols = 1;
    LiveWorkspace::ViewTile tile;
    tile.channel = {QString(), host, 80, QString()};
    view.tiles.append(tile);
    QVariantMap map = view.toMap();
    if (startup)
        map.insert(QStringLiteral("startup"), true);
    return map;
}

struct PanelFixture {
    WindowTestEnv env;
    std::unique_ptr<OnvifClient> window;
    QStringList answers; // texts typed into the next name prompts; empty: cancel

    explicit PanelFixture(const QVariantMap& views = {}, const std::function<void()>& prepare = {})
    {
        if (prepare)
            prepare();
        if (!views.isEmpty())
            LiveWorkspace::write(QStringLiteral("views"), views);
        Prompt::setDialogHandler([this](QDialog& dialog) {
            env.dialogs.append(dialog.windowTitle());
            auto* input = qobject_cast<QInputDialog*>(&dialog);
            if (input == nullptr || answers.isEmpty())
                return int(QDialog::Rejected);
            input->setTextValue(answers.takeFirst());
            return int(QDialog::Accepted);
        });
        window = std::make_unique<OnvifClient>();
        window->resize(1280, 800);
        window->show();
        QApplication::processEvents();
    }
    ~PanelFixture()
    {
        window->close();
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    template <class T> T* child(const char* name) const { return window->findChild<T*>(QString::fromLatin1(name)); }
    QTabBar* tabs() const { return child<QTabBar>("liveWorkspaceTabs"); }
    QListWidget* list() const { return child<QListWidget>("liveWorkspaceList"); }
    QComboBox* startup() const { return child<QComboBox>("startupViewChoice"); }
    QString hint() const { return child<QLabel>("labelDeviceHint")->text(); }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            names << list()->item(i)->text();
        return names;
    }
    QStringList choices() const
    {
        QStringList texts;
        for (int i = 0; i < startup()->count(); ++i)
            texts << startup()->itemText(i);
        return texts;
    }
    void search(const QString& text) { child<QLineEdit>("editDeviceFilter")->setText(text); }
    // Runs the list menu's entry on the item named name.
    void menuEntry(const QString& name, const QString& entry)
    {
        const QList<QListWidgetItem*> items = list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        const QPoint pos = list()->visualItemRect(items[0]).center();
        std::unique_ptr<QMenu> menu(window->workspacePanel()->workspaceListMenu(pos));
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no entry " << entry.toStdString();
    }
    QStringList promptTexts() const
    {
        QStringList texts;
        for (const PromptRequest& prompt : env.prompts)
            texts << prompt.text;
        return texts;
    }
    // The settings file becomes a directory: every later write fails.
    void breakStore() const
    {
        const QString file = QSettings().fileName();
        QFile::remove(file);
        ASSERT_TRUE(QDir().mkpath(file));
    }
};

TEST(WorkspacePanel, TabsSwitchWhatThePanelShows)
{
    PanelFixture f;
    ASSERT_NE(f.tabs(), nullptr);
    EXPECT_EQ(f.tabs()->count(), 3);
    EXPECT_EQ(f.tabs()->tabText(1), QStringLiteral("Views"));
    EXPECT_FALSE(f.list()->isVisible());
    EXPECT_TRUE(f.window->deviceTree()->isVisible());
    const struct {
        int tab;
        const char* heading;
        const char* newText;
        const char* placeholder;
        bool startupRow;
    } cases[] = {
        {1, "Saved views", "Save view\u2026", "Filter by name\u2026", true},
        {2, "Camera groups", "New group\u2026", "Filter by name\u2026", false},
        {0, "Cameras and devices", "Save view\u2026", "Search cameras, channels or locations\u2026", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        f.search(QStringLiteral("abc"));
        f.tabs()->setCurrentIndex(c.tab);
        EXPECT_EQ(f.child<QLabel>("labelDevices")->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(f.child<QPushButton>("btnNewWorkspaceItem")->text(), QString::fromUtf8(c.newText));
        EXPECT_EQ(f.child<QLineEdit>("editDeviceFilter")->placeholderText(), QString::fromUtf8(c.placeholder));
        EXPECT_TRUE(f.child<QLineEdit>("editDeviceFilter")->text().isEmpty());
        EXPECT_EQ(f.startup()->isVisible(), c.startupRow);
        EXPECT_EQ(f.list()->isVisible(), c.tab != 0);
        EXPECT_EQ(f.window->deviceTree()->isVisible(), c.tab == 0);
        EXPECT_EQ(f.child<QPushButton>("btnAddDevice")->isVisible(), c.tab == 0);
    }
}

TEST(WorkspacePanel, ViewsListSearchAndHints)
{
    PanelFixture none;
    none.tabs()->setCurrentIndex(1);
    EXPECT_EQ(none.hint(), QStringLiteral("Arrange LAN channels in the live grid, then save the view here."));
    EXPECT_EQ(none.choices(), QStringList {QStringLiteral("Do not open a view")});
    EXPECT_FALSE(none.startup()->isEnabled());
    none.tabs()->setCurrentIndex(2);
    EXPECT_EQ(none.hint(), QStringLiteral("Create a group to open related channels together."));
}

TEST(WorkspacePanel, ViewsSortedFilteredAndStarred)
{
    PanelFixture f({{QStringLiteral("gamma"), oneTileView("c")}, {QStringLiteral("Beta"), oneTileView("b", true)},
        {QStringLiteral("alpha"), oneTileView("a")}});
    f.tabs()->setCurrentIndex(1);
    EXPECT_EQ(f.listed(), (QStringList {"alpha", "Beta", "gamma"}));
    EXPECT_EQ(f.choices(), (QStringList {"Do not open a view", "alpha", "Beta", "gamma"}));
    EXPECT_EQ(f.startup()->currentText(), QStringLiteral("Beta"));
    EXPECT_TRUE(f.startup()->isEnabled());
    QListWidgetItem* beta = f.list()->item(1);
    EXPECT_TRUE(beta->font().bold());
    EXPECT_EQ(beta->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Opens on startup"));
    EXPECT_EQ(beta->toolTip(), QStringLiteral("Opens on startup \u00B7 1 tile(s)"));
    EXPECT_EQ(f.list()->item(0)->toolTip(), QStringLiteral("1 tile(s)"));
    const struct {
        const char* text;
        QStringList names;
        const char* hint;
    } cases[] = {
        {"ET", {"Beta"}, "Double-click to open. Right-click to manage."},
        {"xyz", {}, "No items match your search."},
        {"", {"alpha", "Beta", "gamma"}, "Double-click to open. Right-click to manage."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        f.search(QString::fromLatin1(c.text));
        EXPECT_EQ(f.listed(), c.names);
        EXPECT_EQ(f.hint(), QString::fromLatin1(c.hint));
    }
}

TEST(WorkspacePanel, RenameNamesAndRemove)
{
    PanelFixture f({{QStringLiteral("Lobby"), oneTileView("a", true)}, {QStringLiteral("Gate"), oneTileView("b")}});
    f.tabs()->setCurrentIndex(1);
    const QString longName = QStringLiteral("  Yard  ") + QString(100, QLatin1Char('x'));
    const struct {
        const char* from;
        QString typed;
        QStringList names;   // views stored afterwards
        const char* message; // null: none
    } cases[] = {
        {"Lobby", QStringLiteral("lobby"), {"Gate", "lobby"}, nullptr},
        {"Gate", QStringLiteral("LOBBY"), {"Gate", "lobby"}, "That name already exists."},
        {"Gate", QStringLiteral("  North \t  gate "), {"lobby", "North gate"}, nullptr},
        {"North gate", longName, {"lobby", (QStringLiteral("Yard ") + QString(100, QLatin1Char('x'))).left(80)}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        f.env.prompts.clear();
        f.answers = {c.typed};
        f.menuEntry(QString::fromUtf8(c.from), QStringLiteral("Rename\u2026"));
        QStringList stored = f.window->workspacePanel()->workspaceViews().keys();
        QStringList expected = c.names;
        stored.sort();
        expected.sort();
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(LiveWorkspace::read(QStringLiteral("views")).keys(), f.window->workspacePanel()->workspaceViews().keys());
        if (c.message != nullptr) {
            EXPECT_EQ(f.promptTexts(), QStringList {QString::fromUtf8(c.message)});
        } else {
            EXPECT_TRUE(f.env.prompts.isEmpty());
            ASSERT_NE(f.list()->currentItem(), nullptr);
            EXPECT_EQ(f.list()->currentItem()->text(), c.typed.simplified().left(80));
            EXPECT_TRUE(f.child<QPushButton>("btnOpenWorkspaceItem")->isEnabled());
        }
    }
    // The startup mark travelled with the rename; removing the view removes it.
    EXPECT_EQ(f.startup()->currentText(), QStringLiteral("lobby"));
    Prompt::setHandler([&](const PromptRequest& request) {
        f.env.prompts.append(request);
        return QMessageBox::Yes;
    });
    f.menuEntry(QStringLiteral("lobby"), QStringLiteral("Remove\u2026"));
    EXPECT_EQ(f.env.prompts.last().text,
        QStringLiteral("Remove \u201Clobby\u201D from this list? Cameras and recordings will not be deleted."));
    EXPECT_FALSE(f.window->workspacePanel()->workspaceViews().contains(QStringLiteral("lobby")));
    EXPECT_EQ(f.startup()->currentText(), QStringLiteral("Do not open a view"));
}

TEST(WorkspacePanel, StartupChoiceWritesOnlyAChange)
{
    PanelFixture f({{QStringLiteral("A"), oneTileView("a", true)}, {QStringLiteral("B"), oneTileView("b")}});
    f.tabs()->setCurrentIndex(1);
    f.breakStore();
    // The chosen view again: no write, so the broken store says nothing.
    emit f.startup()->activated(f.startup()->findText(QStringLiteral("A")));
    EXPECT_TRUE(f.env.prompts.isEmpty());
    // Another view: the write fails, nothing changes and the box shows the stored choice.
    f.startup()->setCurrentIndex(f.startup()->findText(QStringLiteral("B")));
    emit f.startup()->activated(f.startup()->currentIndex());
    EXPECT_EQ(f.promptTexts(), QStringList {QStringLiteral("Could not save the workspace settings.")});
    EXPECT_EQ(f.env.prompts[0].title, QStringLiteral("Live workspace"));
    EXPECT_EQ(LiveWorkspace::startupViewName(f.window->workspacePanel()->workspaceViews()), QStringLiteral("A"));
    EXPECT_EQ(f.startup()->currentText(), QStringLiteral("A"));
    // A rename on the broken store changes nothing either.
    f.env.prompts.clear();
    f.answers = {QStringLiteral("C")};
    f.menuEntry(QStringLiteral("B"), QStringLiteral("Rename\u2026"));
    EXPECT_EQ(f.promptTexts(), QStringList {QStringLiteral("Could not save the workspace settings.")});
    EXPECT_EQ(f.window->workspacePanel()->workspaceViews().keys(), (QStringList {"A", "B"}));
    EXPECT_EQ(f.listed(), (QStringList {"A", "B"}));
}

TEST(WorkspacePanel, StoredLocationGroupingAppliesAtStart)
{
    PanelFixture f({}, [] { QSettings().setValue(QStringLiteral("liveWorkspace/v1/groupByLocation"), true); });
    EXPECT_TRUE(f.window->deviceTree()->isLocationGrouping());
    EXPECT_TRUE(f.child<QCheckBox>("groupCamerasByLocation")->isChecked());
}

// ---- the camera group editor ----

TEST(GroupEditor, RowsSaveAndRefusals)
{
    const LiveWorkspace::Channel gone {QString(), QStringLiteral("127.0.0.99"), 80, QString()};
    PanelFixture f({}, [&] {
        LiveWorkspace::write(QStringLiteral("groups"),
            {{QStringLiteral("Lobby"), QVariantList {gone.toMap()}}, {QStringLiteral("Gate"), QVariantList {gone.toMap()}}});
    });
    CameraSim first;
    CameraSim second;
    ASSERT_TRUE(first.start("none", "admin", "admin", {"--channels", "2"}));
    ASSERT_TRUE(second.start("none", "admin", "admin"));
    ONVIF_DEVICE_EX* two = addSimDevice(f.env.store, first);
    ONVIF_DEVICE_EX* one = addSimDevice(f.env.store, second);
    ASSERT_TRUE(two != nullptr && one != nullptr);
    // The same camera listed twice is offered once.
    ASSERT_NE(addSimDevice(f.env.store, second), nullptr);
    QApplication::processEvents();
    DeviceModel* model = f.env.store.deviceModel;

    LiveGroupEditor editor(f.window->workspacePanel(), model, QStringLiteral("Lobby"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit camera group"));
    QList<LiveGroupEditor::Row> rows = editor.rows();
    // The two-channel camera's channels, the single camera, then the channel no longer offered.
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(rows[i].checked) << i;
        EXPECT_TRUE(rows[i].label.contains(QStringLiteral("127.0.0.1"))) << rows[i].label.toStdString();
    }
    EXPECT_TRUE(rows[0].label.contains(QStringLiteral(" \u2014 "))) << rows[0].label.toStdString();
    EXPECT_EQ(rows[3].label, QStringLiteral("Unavailable channel"));
    EXPECT_TRUE(rows[3].checked);

    // A search matching nothing hides every row; the checked ones still count.
    editor.setSearch(QStringLiteral("no such camera"));
    for (const LiveGroupEditor::Row& row : editor.rows())
        EXPECT_TRUE(row.hidden);
    const struct {
        const char* name;
        bool uncheckAll;
        const char* message; // null: nothing said
    } cases[] = {
        {"GATE", false, "That group name already exists."},
        {"Lobby", true, "Select at least one channel."},
        {"   ", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.env.prompts.clear();
        editor.setName(QString::fromLatin1(c.name));
        for (int i = 0; c.uncheckAll && i < 4; ++i)
            editor.setRowChecked(i, false);
        editor.save();
        EXPECT_EQ(editor.result(), QDialog::Rejected);
        if (c.message != nullptr) {
            EXPECT_EQ(f.promptTexts(), QStringList {QString::fromLatin1(c.message)});
        } else {
            EXPECT_TRUE(f.env.prompts.isEmpty()); // an empty name only takes the focus
        editor.setRowChecked(3, true);
        }
    }
    // Renamed to lobby, two channels checked and the unavailable one unchecked:
    // stored in row order without it.
    editor.setName(QStringLiteral("lobby"));
    editor.setRowChecked(1, true);
    editor.setRowChecked(2, true);
    editor.setRowChecked(3, false);
    editor.save();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const QVariantMap groups = f.window->workspacePanel()->workspaceGroups();
    EXPECT_EQ(groups.keys(), (QStringList {"Gate", "lobby"}));
    const QVariantList saved = groups.value(QStringLiteral("lobby")).toList();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(LiveWorkspace::Channel::fromMap(saved[1].toMap()).key(), LiveWorkspace::channelFor(one, LiveWorkspace::Channel::fromMap(saved[1].toMap()).source).key());
    EXPECT_EQ(LiveWorkspace::read(QStringLiteral("groups")), groups);

    // A new group over the same device list, opened by its button on the Groups tab.
    f.tabs()->setCurrentIndex(2);
    EXPECT_EQ(f.listed(), (QStringList {"Gate", "lobby"}));
    Prompt::setDialogHandler([&](QDialog& dialog) {
        f.env.dialogs.append(dialog.windowTitle());
        return int(QDialog::Rejected);
    });
    f.child<QPushButton>("btnNewWorkspaceItem")->click();
    EXPECT_EQ(f.env.dialogs.last(), QStringLiteral("New camera group"));
}

} // namespace
