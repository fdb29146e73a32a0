// Wall layouts of the main window: the preset buttons and the tour, the custom
// layout button with and without its dialog, the full-screen wall and Escape, the
// layout kept across windows, and the layout file slots (written, reopened,
// refused whole, a failed write keeping the old file). Tiles that only need to be in
// use point at a closed loopback port.
#include "app/device_persistence.h"
#include "app/layout_file.h"
#include "tests/app/device_test_util.h"
#include "tests/ui/main/window_test_env.h"
#include "tests/ui/players_drain.h"
#include "ui/main/app_dialogs.h"
#include "ui/devices/setloginuser.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/custom_layout_widget.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/wall/widget_manager.h"
#include "ui/wall/zone_config.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

using vxtest::drainPlayers;

// Owns the window under test and can close and reopen it within one test while the stores in env
// stay, which is how the tests check what survives from one window to the next. Tile addresses
// name their index, so a swapped or lost stream shows up in a plain list comparison.
struct LayoutFixture {
    WindowTestEnv env;
    std::unique_ptr<OnvifClient> window;
    // Nothing listens on this port, so a tile pointed at it counts as used but never gets a
    // picture.
    int closedPort = freeLoopbackPort();

    // The body runs after all members are set up, so env is ready before the first window. The
    // destructor shuts the window while env is still there.
    LayoutFixture() { open(); }
    ~LayoutFixture() { shut(); }
    void open()
    {
        window = std::make_unique<OnvifClient>();
        window->resize(1280, 800);
        window->show();
        // Lets the resize and show events take effect before a test looks at the wall.
        QApplication::processEvents();
    }
    // A second call returns at once, so the destructor can follow a test that has already shut the
    // window. Closing comes before deletion because the close is what stores the layout and ends
    // full screen. The players are drained last, when no window is left to start another one.
    void shut()
    {
        if (!window)
            return;
        window->close();
        window.reset();
        drainPlayers();
    }
    WidgetManager* wall() const { return window->widgetManager(); }
    QAbstractButton* button(const char* name) const { return window->findChild<QAbstractButton*>(name); }
    // Reaches the button group through one of its buttons. The ids equal the tile counts, with 0
    // for the custom button. -2 means that the button or its group is missing and stays apart from
    // -1, which QButtonGroup returns when nothing is checked.
    int checkedLayoutId() const
    {
        QAbstractButton* any = button("btnLayoutOne");
        return any != nullptr && any->group() != nullptr ? any->group()->checkedId() : -2;
    }
    QString address(int i) const { return QStringLiteral("rtsp://127.0.0.1:%1/tile%2").arg(closedPort).arg(i); }
    // Stops at the number of tiles if count is larger. Account, password and port are filled in as
    // well, with password and port differing per tile: tile 1 gets "pw1" and port 8001, so a
    // restored login can be matched to its tile.
    void occupy(int count)
    {
        for (int i = 0; i < count && i < wall()->getWidgetNums(); ++i)
            wall()->getWidget(i)->setMediaInfo({.address = address(i), .account = QStringLiteral("admin"),
                .password = QStringLiteral("pw%1").arg(i), .host = QStringLiteral("127.0.0.1"), .port = 8000 + i,
                .explicitAddress = true});
    }
    // Has one entry per tile, empty for a tile without a stream, so list positions are tile
    // positions.
    QStringList addresses() const
    {
        QStringList list;
        for (int i = 0; i < wall()->getWidgetNums(); ++i)
            list << wall()->getWidget(i)->source().address;
        return list;
    }
    QStringList promptTexts() const
    {
        QStringList texts;
        for (const PromptRequest& prompt : env.prompts)
            texts << prompt.text;
        return texts;
    }
    // Six stored devices, each with a current profile whose address names it.
    void addTourDevices(int count)
    {
        // The ports count from 9000 and the names from 1: k = 0 gives port 9000, token p0 and the
        // path /dev1.
        for (int k = 0; k < count; ++k) {
            ONVIF_DEVICE_EX record = makeDevice("127.0.0.1", 9000 + k);
            ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
            // A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_NE(device, nullptr);
            // The profile is added to the stored device, not to the local record, and the tour
            // takes its address from the device's current profile.
            ONVIF_PROFILE* profile = onvif_add_profile(&device->onvif_device.profiles);
            snprintf(profile->token, sizeof(profile->token), "p%d", k);
            snprintf(profile->StreamUri, sizeof(profile->StreamUri), "rtsp://127.0.0.1:%d/dev%d", closedPort, k + 1);
            device->onvif_device.curProfile = profile;
        }
        // Lets the window take in the new devices before a test starts the tour.
        QApplication::processEvents();
    }
};

// Four comes last because a new window already starts with four tiles; in this order each click
// really changes the layout.
TEST(Layouts, EachPresetChecksItsButton)
{
    LayoutFixture f;
    const struct {
        const char* button;
        int tiles;
    } cases[] = {{"btnLayoutOne", 1}, {"btnLayoutSix", 6}, {"btnLayoutNine", 9}, {"btnLayoutSixteen", 16},
        {"btnLayout32", 32}, {"btnLayout64", 64}, {"btnLayoutFour", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QAbstractButton* button = f.button(c.button);
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(f.wall()->getWidgetNums(), c.tiles);
        // Holds because each preset's button id is its tile count.
        EXPECT_EQ(f.checkedLayoutId(), c.tiles);
        EXPECT_TRUE(button->isChecked());
    }
    // A layout that is no preset checks the custom button.
    QList<LayoutZone> zones {{0, 1, 0, 1}, {2, 2, 0, 0}, {2, 2, 1, 1}};
    // Zone fields run left, right, top, bottom. These are one block over columns 0 and 1 of rows 0
    // and 1 and two single cells in column 2; the bottom row stays empty, and three zones match no
    // preset.
    f.wall()->setLayout(3, 3, zones, false);
    EXPECT_EQ(f.checkedLayoutId(), 0);
}

// Going to a larger preset keeps the streams in their tiles, and going to a smaller one sets the
// surplus aside without closing it.
TEST(Layouts, StreamsStayOpenAcrossPresets)
{
    LayoutFixture f;
    f.occupy(4);
    f.button("btnLayoutNine")->click();
    EXPECT_EQ(f.addresses().mid(0, 4), (QStringList {f.address(0), f.address(1), f.address(2), f.address(3)}));
    f.button("btnLayoutOne")->click();
    EXPECT_EQ(f.addresses(), QStringList {f.address(0)});
    // Of four used tiles one remains on the wall, so three are parked. The five empty tiles of the
    // nine are not kept.
    EXPECT_EQ(f.wall()->parkedWidgets().size(), 3);
}

// Draws zones of whole cells in the custom layout dialog's editor: each from its
// top-left cell to its bottom-right cell, as a drag of the mouse.
void drawCells(CustomLayoutWidget* dialog, int rows, int cols, const QList<QRect>& cells)
{
    // The lists start at 1, so a grid of n rows is at index n - 1.
    dialog->findChild<QComboBox*>(QStringLiteral("cmbGridRows"))->setCurrentIndex(rows - 1);
    dialog->findChild<QComboBox*>(QStringLiteral("cmbGridCols"))->setCurrentIndex(cols - 1);
    ZoneConfig* editor = dialog->zoneEditor();
    // Divides as double, so the cell size keeps its fraction and the error does not add up over
    // the columns.
    const double w = double(editor->width()) / cols;
    const double h = double(editor->height()) / rows;
    for (const QRect& c : cells) {
        // Aims a quarter into the first cell and three quarters into the last, clear of the grid
        // lines. QRect::right() is left + width - 1, so QRect(0, 0, 2, 1) ends in column 1: with
        // cells 200 wide the drag runs from x = 50 to x = 350.
        const QPoint from(int(c.left() * w + w / 4), int(c.top() * h + h / 4));
        const QPoint to(int(c.right() * w + w * 3 / 4), int(c.bottom() * h + h * 3 / 4));
        QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, from);
        // Built by hand so that the move reports the left button as held: no button changes during
        // a move, hence NoButton, while the state that follows it names LeftButton.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), editor->mapToGlobal(QPointF(to)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor, &move);
        QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, to);
    }
}

// Drives the real dialog and its zone editor with the mouse, through a cancel, a drawing that
// equals a preset and one that does not.
TEST(Layouts, CustomLayoutDialogDrawsTheWall)
{
    LayoutFixture f;
    f.button("btnLayoutSix")->click();
    // The handler below holds these by reference, so each case sets them before its click and
    // needs no handler of its own.
    int rows = 2, cols = 2;
    QList<QRect> cells;
    bool accept = false;
    Prompt::setDialogHandler([&](QDialog& dialog) {
        auto* custom = qobject_cast<CustomLayoutWidget*>(&dialog);
        // An ASSERT cannot be used in a lambda that returns a value, so a wrong dialog is reported
        // here and then rejected.
        EXPECT_NE(custom, nullptr);
        if (custom == nullptr)
            return int(QDialog::Rejected);
        // The drag points are computed from the editor's size, so the dialog must be laid out
        // before any cell is drawn.
        custom->resize(640, 480);
        custom->show();
        QApplication::processEvents();
        drawCells(custom, rows, cols, cells);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });

    // Cancelled: the preset and its button stay.
    cells = {QRect(0, 0, 1, 1), QRect(1, 0, 1, 1)};
    // Two zones are drawn before the cancel, so a wall that took over the drawing anyway would
    // show up in the tile count.
    f.button("btnLayoutCustom")->click();
    EXPECT_EQ(f.checkedLayoutId(), 6);
    EXPECT_EQ(f.wall()->getWidgetNums(), 6);

    // Four single cells of a 2 x 2 grid are the 4 preset, and its button is checked.
    accept = true;
    cells = {QRect(0, 0, 1, 1), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1)};
    f.button("btnLayoutCustom")->click();
    EXPECT_EQ(f.wall()->getWidgetNums(), 4);
    EXPECT_EQ(f.checkedLayoutId(), 4);

    // One zone over two cells and seven single cells of a 3 x 3 grid: eight tiles, no
    // preset, so the custom button is the checked one.
    rows = 3;
    cols = 3;
    cells = {QRect(0, 0, 2, 1), QRect(2, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1), QRect(2, 1, 1, 1),
        QRect(0, 2, 1, 1), QRect(1, 2, 1, 1), QRect(2, 2, 1, 1)};
    f.button("btnLayoutCustom")->click();
    EXPECT_EQ(f.wall()->getWidgetNums(), 8);
    EXPECT_EQ(f.checkedLayoutId(), 0);
    // None of the three rounds, the cancelled one included, may bring up a message.
    EXPECT_TRUE(f.env.prompts.isEmpty());
}

// Hands back a layout fixed in advance, so a test can check what the window does with a dialog's
// result without any drawing.
class FixedLayoutDialog : public CustomLayoutDialog {
public:
    FixedLayoutDialog(QWidget* parent, Layout layout) : CustomLayoutDialog(parent, Qt::WindowFlags()), m_layout(layout)
    {
        setWindowTitle(QStringLiteral("Custom layout"));
    }
    Layout getLayout() const override { return m_layout; }

private:
    Layout m_layout;
};

// Replaces the custom layout dialog through the maker hook, so only the window's handling of
// acceptance and of the returned layout is tested.
TEST(Layouts, CustomLayoutAppliesWhatItsDialogBuilt)
{
    LayoutFixture f;
    Layout merged;
    merged.rows = 3;
    merged.cols = 3;
    // The first zone spans columns 0 to 2 of the top row, and six single cells fill the two rows
    // below: 3 + 6 = 9 cells in 7 tiles.
    merged.zones = {{0, 2, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 1}, {2, 2, 1, 1}, {0, 0, 2, 2}, {1, 1, 2, 2}, {2, 2, 2, 2}};
    AppDialogs::Makers makers;
    // Keeps a reference to the local layout, so this maker may only be used while the test runs.
    makers.customLayout = [&](QWidget* parent, Qt::WindowFlags) {
        return std::unique_ptr<CustomLayoutDialog>(new FixedLayoutDialog(parent, merged));
    };
    AppDialogs::setMakers(makers);
    bool accept = false;
    Prompt::setDialogHandler([&](QDialog& dialog) {
        f.env.dialogs.append(dialog.windowTitle());
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    f.button("btnLayoutCustom")->click(); // cancelled: the preset stays
    EXPECT_EQ(f.checkedLayoutId(), 4);
    EXPECT_EQ(f.wall()->getWidgetNums(), 4);
    accept = true;
    f.button("btnLayoutCustom")->click();
    // Both clicks asked the dialog, so the unchanged wall after the first one came from the cancel
    // and not from a dialog that never opened.
    EXPECT_EQ(f.env.dialogs, (QStringList {QStringLiteral("Custom layout"), QStringLiteral("Custom layout")}));
    EXPECT_EQ(f.wall()->getWidgetNums(), 7);
    EXPECT_EQ(f.checkedLayoutId(), 0);
    // Puts the empty makers back; a later test would otherwise call a lambda whose layout no
    // longer exists.
    AppDialogs::setMakers({});
}

// Full screen takes the wall's container out of the main window and hides that window; leaving it
// has to put the same container back in the same parent and place.
TEST(Layouts, FullScreenWallAndEscapeBack)
{
    LayoutFixture f;
    QWidget* container = f.wall()->parentWidget();
    ASSERT_NE(container, nullptr);
    // Remembered before the switch, as the container has no parent while it is full screen.
    QWidget* home = container->parentWidget();
    f.button("btnFullScreen")->click();
    EXPECT_TRUE(f.window->wallLayoutControls()->wallFullScreen());
    // Without a parent the container is a window of its own.
    EXPECT_EQ(container->parentWidget(), nullptr);
    EXPECT_TRUE(container->isWindow());
    EXPECT_TRUE(container->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(f.window->isVisible());
    // Another key does nothing; Escape puts the wall back above the controls strip.
    QTest::keyClick(f.window.get(), Qt::Key_A);
    EXPECT_TRUE(f.window->wallLayoutControls()->wallFullScreen());
    // The key is sent to the main window, which is hidden at this point and still has to react.
    QTest::keyClick(f.window.get(), Qt::Key_Escape);
    EXPECT_FALSE(f.window->wallLayoutControls()->wallFullScreen());
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(container->parentWidget(), home);
    EXPECT_FALSE(container->isWindow());
    // Having the right parent is not enough: the wall could have been appended below the controls,
    // so the positions in the parent's layout are compared too.
    auto* layout = qobject_cast<QVBoxLayout*>(home->layout());
    ASSERT_NE(layout, nullptr);
    const int wallAt = layout->indexOf(container);
    QAbstractButton* playAll = f.button("btnPlayAll");
    // Stays -1 if no row holds the button, and the comparison below then fails, since the wall's
    // index is at least 0.
    int stripAt = -1;
    for (int i = 0; i < layout->count(); ++i) {
        // Only rows that are layouts themselves are looked into, and the one that directly holds
        // the Play all button is the controls strip.
        if (QLayout* row = layout->itemAt(i)->layout(); row != nullptr && row->indexOf(playAll) >= 0)
            stripAt = i;
    }
    EXPECT_GE(wallAt, 0);
    EXPECT_GT(stripAt, wallAt);
    // Closing the window in full screen first puts the wall back.
    f.button("btnFullScreen")->click();
    ASSERT_TRUE(f.window->wallLayoutControls()->wallFullScreen());
    // close() leaves the window object alive, so the container can still be examined afterwards.
    f.window->close();
    EXPECT_FALSE(f.window->wallLayoutControls()->wallFullScreen());
    EXPECT_EQ(container->parentWidget(), home);
}

// Closing a window stores its layout and the next window starts from it. Nine tiles come back with
// their streams, 64 with the grid alone.
TEST(Layouts, NineTilesReopenInTheNextWindowSixtyFourKeepNoStreams)
{
    LayoutFixture f;
    f.button("btnLayoutNine")->click();
    f.occupy(3);
    // The stored layout is read only after this, because the close is what writes it.
    f.shut();
    Layout stored;
    getLayout(stored);
    ASSERT_EQ(stored.zones.size(), 9);
    EXPECT_EQ(stored.zones[2].url, f.address(2));
    f.open();
    EXPECT_EQ(f.wall()->getWidgetNums(), 9);
    EXPECT_EQ(f.checkedLayoutId(), 9);
    EXPECT_EQ(f.addresses().mid(0, 3), (QStringList {f.address(0), f.address(1), f.address(2)}));
    // The layout stored for the next window carries the passwords as well, unlike the layout file
    // tested further down.
    EXPECT_EQ(f.wall()->getWidget(1)->source().password, QStringLiteral("pw1"));

    f.button("btnLayout64")->click();
    f.shut();
    // Starts from an empty layout, so nothing of the nine zones can be mistaken for what is read
    // now.
    stored = Layout();
    getLayout(stored);
    ASSERT_EQ(stored.zones.size(), 64);
    // Three streams were in use before the switch to 64, so empty addresses here mean they were
    // left out on purpose.
    for (const LayoutZone& zone : stored.zones)
        EXPECT_TRUE(zone.url.isEmpty());
    f.open();
    EXPECT_EQ(f.wall()->getWidgetNums(), 64);
    // Joined without a separator, the list is empty only if each single address is empty.
    EXPECT_EQ(f.addresses().join(QString()), QString());
}

// Writes a wall to a file, checks its bytes for logins, then loads it into an emptied wall. A
// 36-zone file follows, which brings back its grid without streams.
TEST(Layouts, LayoutFileWrittenAndReopened)
{
    LayoutFixture f;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    f.button("btnLayoutSixteen")->click();
    f.occupy(3);
    QSignalSpy saved(f.window.get(), &OnvifClient::saveLayoutResult);
    QSignalSpy loaded(f.window.get(), &OnvifClient::loadLayoutResult);
    const QString path = dir.filePath(QStringLiteral("wall.xml"));
    f.window->slotSaveLayoutToFile(path);
    // A successful save emits nothing; the signal is for failures.
    EXPECT_EQ(saved.count(), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each tile is written as a zone, used or not, while only the three used ones carry an
    // account.
    EXPECT_EQ(bytes.count("<zone "), 16);
    EXPECT_EQ(bytes.count("acct=\"admin\""), 3);
    // The passwords are pw0, pw1 and pw2, so a quote followed by pw would find any of them as an
    // attribute value.
    EXPECT_FALSE(bytes.contains("\"pw")) << bytes.constData(); // the file leaves the machine
    EXPECT_FALSE(bytes.contains("pass="));

    // The listed device whose stream is on that host and port gives the password.
    ONVIF_DEVICE_EX record = makeDevice("127.0.0.1", f.closedPort + 1);
    snprintf(record.onvif_device.username, sizeof(record.onvif_device.username), "admin");
    snprintf(record.onvif_device.password, sizeof(record.onvif_device.password), "devicePw");
    ONVIF_DEVICE_EX* device = f.env.store.addDevice(&record);
    ASSERT_NE(device, nullptr);
    ONVIF_PROFILE* profile = onvif_add_profile(&device->onvif_device.profiles);
    // The device itself was made with the port after closedPort and only its stream uses
    // closedPort, so the match has to come from the profile's stream address.
    snprintf(profile->StreamUri, sizeof(profile->StreamUri), "rtsp://127.0.0.1:%d/main", f.closedPort);
    // Stops and closes what the first half opened, so the addresses checked after the load can
    // only come from the file.
    f.window->slotStopAll();
    f.button("btnLayoutOne")->click();
    f.wall()->closeAll();
    f.window->slotLoadLayoutFromFile(path);
    EXPECT_EQ(loaded.count(), 0); // reopened silently
    EXPECT_TRUE(f.env.dialogs.isEmpty()) << f.env.dialogs.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(f.wall()->getWidgetNums(), 16);
    EXPECT_EQ(f.checkedLayoutId(), 16);
    EXPECT_EQ(f.addresses().mid(0, 3), (QStringList {f.address(0), f.address(1), f.address(2)}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.wall()->getWidget(i)->source().account, QStringLiteral("admin"));
        // The tiles were saved with passwords pw0 to pw2; getting the device's password instead
        // shows where the login was looked up.
        EXPECT_EQ(f.wall()->getWidget(i)->source().password, QStringLiteral("devicePw"));
    }

    // 36 zones: the grid only, with the message.
    Layout dense;
    dense.rows = dense.cols = 6;
    // Fills the grid row by row, each zone one cell: i = 8 lies in column 8 % 6 = 2 and row 8 / 6
    // = 1. All zones have an address, so the empty wall below is the loader's decision.
    for (int i = 0; i < 36; ++i)
        dense.zones.append({i % 6, i % 6, i / 6, i / 6, f.address(i), QString(), QString(), QString(), 0});
    const QString densePath = dir.filePath(QStringLiteral("dense.xml"));
    ASSERT_TRUE(LayoutFile::writeFile(densePath, dense));
    f.window->slotStopAll();
    f.wall()->closeAll();
    f.window->slotLoadLayoutFromFile(densePath);
    EXPECT_EQ(f.wall()->getWidgetNums(), 36);
    EXPECT_EQ(f.addresses().join(QString()), QString());
    ASSERT_EQ(loaded.count(), 1);
    // The first argument is 1 here because the layout was applied; refused files report 0.
    EXPECT_EQ(loaded[0][0].toInt(), 1);
    EXPECT_EQ(loaded[0][1].toString(),
        QStringLiteral("Layout restored. Open a saved view or use Play all to start the camera streams."));
}

// Zones no listed device answers for ask with the camera login dialog, once per
// camera and user; a cancelled login opens no stream; a zone without user and an
// older file's password open without asking.
TEST(Layouts, LayoutFileAsksForTheLoginsNoDeviceGives)
{
    LayoutFixture f;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A second port on the same host stands for a second camera, as the login question names host
    // and port.
    const int otherPort = freeLoopbackPort();
    // Builds a zone one column wide in a single row. A null password leaves the attribute out and
    // an empty one writes pass="", so both forms of a missing password can be tested.
    auto zone = [](int column, const QString& url, const char* acct, const char* pass) {
        return "<zone left=\"" + QByteArray::number(column) + "\" right=\"" + QByteArray::number(column) +
            "\" top=\"0\" bottom=\"0\" url=\"" + url.toUtf8() + "\" acct=\"" + acct + "\"" +
            (pass != nullptr ? " pass=\"" + QByteArray(pass) + "\"" : QByteArray()) + " ip=\"127.0.0.1\" port=\"80\"/>";
    };
    const QString a = QStringLiteral("rtsp://127.0.0.1:%1/a").arg(f.closedPort);
    const QString b = QStringLiteral("rtsp://127.0.0.1:%1/b").arg(f.closedPort);
    const QString c = QStringLiteral("rtsp://127.0.0.1:%1/c").arg(otherPort);
    const QString d = QStringLiteral("rtsp://127.0.0.1:%1/d").arg(f.closedPort);
    const QString e = QStringLiteral("rtsp://127.0.0.1:%1/e").arg(otherPort);
    const QString path = dir.filePath(QStringLiteral("asks.xml"));
    {
        // The inner block ends the file object, which flushes and closes it before the window
        // reads the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<Layout rows=\"1\" cols=\"5\">" + zone(0, a, "op", nullptr) +
            zone(1, b, "op", "") + zone(2, c, "op2", nullptr) + zone(3, d, "", nullptr) + zone(4, e, "op2", "oldPw") +
            "</Layout>");
    }
    // The dialog title ends with host and port, so this text tells the camera to answer from the
    // one to cancel.
    const QString asked = QStringLiteral("127.0.0.1:%1").arg(f.closedPort);
    QStringList users;
    Prompt::setDialogHandler([&](QDialog& dialog) {
        f.env.dialogs.append(dialog.windowTitle());
        auto* login = qobject_cast<SetLoginUser*>(&dialog);
        if (login == nullptr)
            return int(QDialog::Rejected);
        // Noted before anything is typed, so the list shows the user name the dialog was filled
        // with.
        users.append(login->findChild<QLineEdit*>(QStringLiteral("editUsername"))->text());
        if (!dialog.windowTitle().endsWith(asked))
            return int(QDialog::Rejected);
        login->findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(QStringLiteral("typedPw"));
        // The real Connect button sets the dialog's result, which the handler then passes on as
        // its answer.
        login->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
        return dialog.result();
    });
    f.window->slotLoadLayoutFromFile(path);
    // Five zones lead to two questions: a and b share camera and user, c has its own, d names no
    // user and e brings its password.
    EXPECT_EQ(f.env.dialogs, (QStringList {QStringLiteral("Camera login — ") + asked,
                                 QStringLiteral("Camera login — 127.0.0.1:%1").arg(otherPort)}));
    EXPECT_EQ(users, (QStringList {QStringLiteral("op"), QStringLiteral("op2")}));
    ASSERT_EQ(f.wall()->getWidgetNums(), 5);
    // The cancelled zone keeps its tile with an empty address, so the zones after it stay in their
    // places.
    EXPECT_EQ(f.addresses(), (QStringList {a, b, QString(), d, e}));
    for (int i : {0, 1}) {
        EXPECT_EQ(f.wall()->getWidget(i)->source().account, QStringLiteral("op"));
        EXPECT_EQ(f.wall()->getWidget(i)->source().password, QStringLiteral("typedPw"));
    }
    EXPECT_TRUE(f.wall()->getWidget(3)->source().password.isEmpty());
    EXPECT_EQ(f.wall()->getWidget(4)->source().password, QStringLiteral("oldPw"));
}

// Each file must leave both the six-tile grid and its two streams as they were, whether or not a
// message is shown.
TEST(Layouts, HostileOrBrokenFilesLeaveTheWall)
{
    LayoutFixture f;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Six tiles differ from the four a new window starts with, so a fall back to the default would
    // be noticed as well.
    f.button("btnLayoutSix")->click();
    f.occupy(2);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* text; // null: no message
    } cases[] = {
        {"file scheme",
            "<Layout rows=\"1\" cols=\"1\"><zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\" "
            "url=\"file:///etc/passwd\"/></Layout>",
            "Invalid file format!"},
        {"truncated", "<Layout rows=\"1\" cols=\"1\"><zone left=\"0\" right=\"0\" top=\"0\" bottom=", "Invalid file format!"},
        {"rows 65", "<Layout rows=\"65\" cols=\"1\"><zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\"/></Layout>",
            "Invalid file format!"},
        {"no element", "", "Load layout file failed!"},
        {"rows 0", "<Layout rows=\"0\" cols=\"1\"><zone left=\"0\" right=\"0\" top=\"0\" bottom=\"0\"/></Layout>",
            nullptr},
    };
    for (const auto& c : cases) {
        // The name serves both as the trace shown on a failure and as the file's name.
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed before the load, as the bytes might otherwise still sit in the write buffer.
        file.close();
        // A new spy for each case starts counting from zero.
        QSignalSpy loaded(f.window.get(), &OnvifClient::loadLayoutResult);
        f.window->slotLoadLayoutFromFile(path);
        if (c.text == nullptr) {
            // A grid of zero rows is dropped without a word, unlike the other broken files.
            EXPECT_EQ(loaded.count(), 0);
        } else {
            ASSERT_EQ(loaded.count(), 1);
            EXPECT_EQ(loaded[0][0].toInt(), 0);
            EXPECT_EQ(loaded[0][1].toString(), QString::fromLatin1(c.text));
        }
        EXPECT_EQ(f.wall()->getWidgetNums(), 6);
        EXPECT_EQ(f.addresses().mid(0, 2), (QStringList {f.address(0), f.address(1)}));
    }
    QSignalSpy loaded(f.window.get(), &OnvifClient::loadLayoutResult);
    // A file that does not exist gives the same message as an empty one.
    f.window->slotLoadLayoutFromFile(dir.filePath(QStringLiteral("missing.xml")));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded[0][1].toString(), QStringLiteral("Load layout file failed!"));
}

// Tries two targets that cannot be written: a path taken by a directory and a path in a folder
// that does not exist. Each has to report its own failure.
TEST(Layouts, FailedLayoutFileWriteSaysSoAndKeepsTheOldFile)
{
    LayoutFixture f;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSignalSpy saved(f.window.get(), &OnvifClient::saveLayoutResult);
    const QString folder = dir.filePath(QStringLiteral("target.xml"));
    ASSERT_TRUE(QDir().mkdir(folder));
    f.window->slotSaveLayoutToFile(folder);
    f.window->slotSaveLayoutToFile(dir.filePath(QStringLiteral("missing/wall.xml")));
    ASSERT_EQ(saved.count(), 2);
    for (const QList<QVariant>& result : saved) {
        EXPECT_EQ(result[0].toInt(), 0);
        EXPECT_EQ(result[1].toString(), QStringLiteral("Save layout file failed!"));
    }
    // The directory in the target's place must not have been removed or replaced by a file.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// ---- the video tour ----

TEST(VideoTour, FourWindowsOverSixDevices)
{
    LayoutFixture f;
    // The window reads the interval when it is created, so it is closed and opened again after the
    // setting is saved. The setting is in seconds: 15 becomes 15000 ms.
    savePollInterval(15);
    f.shut();
    f.open();
    f.addTourDevices(6);
    QAction* action = f.window->videoPollAction();
    ASSERT_NE(action, nullptr);
    action->trigger(); // checks it and starts the tour
    EXPECT_TRUE(f.window->wallLayoutControls()->tourRunning());
    EXPECT_EQ(f.window->wallLayoutControls()->tourIntervalMs(), 15000);
    EXPECT_EQ(action->text(), QStringLiteral("Stop video poll"));
    auto dev = [&](int k) { return QStringLiteral("rtsp://127.0.0.1:%1/dev%2").arg(f.closedPort).arg(k); };
    // The first step is taken when the tour starts, without waiting for the interval to pass.
    EXPECT_EQ(f.addresses(), (QStringList {dev(1), dev(2), dev(3), dev(4)}));
    // Calls the timer's slot directly, so the test does not have to wait 15 seconds for a step.
    f.window->slotPollTimeout();
    // Only two devices are left after the first four, so tiles 0 and 1 take them and tiles 2 and 3
    // keep what they show. The step after this one begins again with dev1.
    EXPECT_EQ(f.addresses(), (QStringList {dev(5), dev(6), dev(3), dev(4)}));
    f.window->slotPollTimeout();
    EXPECT_EQ(f.addresses(), (QStringList {dev(1), dev(2), dev(3), dev(4)}));

    // Nine keeps the tour, 64 stops it.
    f.button("btnLayoutNine")->click();
    EXPECT_EQ(f.wall()->getWidgetNums(), 9);
    EXPECT_TRUE(f.window->wallLayoutControls()->tourRunning());
    f.window->slotPollTimeout();
    // A preset chosen during the tour lasts until the next step, which brings back the tour's own
    // four tiles.
    EXPECT_EQ(f.wall()->getWidgetNums(), 4);
    f.button("btnLayout64")->click();
    EXPECT_FALSE(f.window->wallLayoutControls()->tourRunning());
    EXPECT_TRUE(action->isChecked()); // only the action itself changes its state

    // The action was still checked, so the first trigger only unchecks it and the second one
    // starts the tour again.
    action->trigger();
    action->trigger();
    EXPECT_TRUE(f.window->wallLayoutControls()->tourRunning());
    action->trigger();
    EXPECT_FALSE(f.window->wallLayoutControls()->tourRunning());
    EXPECT_EQ(action->text(), QStringLiteral("Start video poll"));
}

// Each tour tile names the camera it shows, as the device tree names it.
TEST(VideoTour, TilesNameTheirCamera)
{
    LayoutFixture f;
    f.addTourDevices(4);
    DeviceModel* model = f.env.store.deviceModel;
    for (int k = 0; k < 4; ++k) {
        ONVIF_DEVICE_EX* device = f.env.store.getDeviceByUIIndex(k);
        ASSERT_NE(device, nullptr);
        // An empty profile token is used for the channel here. The aliases are set before the tour
        // starts, so the tiles can take them up when they open.
        ASSERT_TRUE(model->setChannelAlias(LiveWorkspace::channelFor(device, QString()), QStringLiteral("Gate %1").arg(k + 1)));
    }
    f.window->videoPollAction()->trigger();
    ASSERT_TRUE(f.window->wallLayoutControls()->tourRunning());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QWidget* badge = f.wall()->getWidget(i)->surface()->findChild<QWidget*>(QStringLiteral("liveChannelName"));
        ASSERT_NE(badge, nullptr);
        // Device k sits in tile k on the first step, so tile 0 has to read "Gate 1".
        EXPECT_EQ(badge->accessibleName(), QStringLiteral("Gate %1").arg(i + 1));
    }
    f.window->videoPollAction()->trigger();
}

// Stored settings an edited store may hold: an interval outside 10..10000 s and a
// window count outside 1..32 are their defaults (60 s, 4), a count no preset has
// tours four tiles, auto start runs the first step at once.
TEST(VideoTour, StoredSettingsAtStart)
{
    LayoutFixture f;
    // The cases sit on and beside the limits: 10 and 10000 seconds are kept, while 9 and 20000
    // become 60 seconds; 32 windows are kept and 33 become 4. Five windows are within the range
    // but match no preset, so they too give four tiles.
    const struct {
        int windows;
        int interval;
        int tiles;
        int intervalMs;
    } cases[] = {{9, 0, 9, 60000}, {5, 5, 4, 60000}, {0, 20000, 4, 60000}, {-4, 10000, 4, 10000000},
        {1, 60, 1, 60000}, {32, 10, 32, 10000}, {33, 9, 4, 60000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        // The settings are saved while no window is open, as they are read when the next one
        // starts.
        f.shut();
        saveNumOfPollWindows(c.windows);
        savePollInterval(c.interval);
        saveAutoStartPoll(1);
        f.open();
        EXPECT_TRUE(f.window->wallLayoutControls()->tourRunning());
        EXPECT_TRUE(f.window->videoPollAction()->isChecked());
        EXPECT_EQ(f.window->wallLayoutControls()->tourIntervalMs(), c.intervalMs);
        EXPECT_EQ(f.wall()->getWidgetNums(), c.tiles);
        // A fresh window has read no profiles yet: devices without an address use
        // no tile. With six that have one, a restarted tour fills the layout.
        f.addTourDevices(6);
        QAction* action = f.window->videoPollAction();
        // The tour is already running from the auto start, so the first trigger stops it and the
        // second restarts it with the new devices.
        action->trigger();
        EXPECT_FALSE(f.window->wallLayoutControls()->tourRunning());
        action->trigger();
        int used = 0;
        for (const QString& address : f.addresses())
            used += address.isEmpty() ? 0 : 1;
        // The smaller number decides: 32 tiles show 6 streams, a single tile shows 1.
        EXPECT_EQ(used, std::min(c.tiles, 6));
    }
    // With auto start off the same kind of restart must leave the tour idle, so the running tours
    // above were due to that setting.
    f.shut();
    saveAutoStartPoll(0);
    f.open();
    EXPECT_FALSE(f.window->wallLayoutControls()->tourRunning());
}

} // namespace
