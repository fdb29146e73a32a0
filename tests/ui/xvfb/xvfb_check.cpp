// Start-up and tools shared by the Xvfb check programs.
#include "tests/ui/xvfb/xvfb_check.h"

#include "app/app_settings.h"
#include "media/media_startup.h"
#include "tests/common/free_port.h"
#include "ui/main/onvifclient.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace xvfbcheck {

namespace {

int g_failures = 0;
// A default-constructed QDir is the current directory, so shots taken before setShotsFolder land
// there.
QDir g_shots;

} // namespace

// Failures here are printed directly and not through fail(), so failures() stays 0 and the caller
// has to test the return value.
bool startCheck(QApplication& app, const char* sheet_path)
{
    // Qt derives per-application settings and data paths from these names, so they are set before
    // the start-up work below.
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("VMS"));
    if (media_startup() == 0) {
        std::printf("FAIL: message pools\n");
        return false;
    }
    if (sheet_path == nullptr)
        return true;
    QFile sheet(QString::fromLocal8Bit(sheet_path));
    if (!sheet.open(QIODevice::ReadOnly)) {
        std::printf("FAIL: no style sheet at %s\n", sheet_path);
        return false;
    }
    app.setStyleSheet(QString::fromLatin1(sheet.readAll()));
    return true;
}

// The options belong to the OnvifClient class, not to one window, and the destructor leaves them
// as set here. Keep this object alive longer than the window, because the device data pointer
// refers to its member.
CheckConsole::CheckConsole()
{
    saveEnableLogFlag(0);
    g_pDevData = &store;
    OnvifClient::options().discovery = false;
    OnvifClient::options().eventAddress = QStringLiteral("127.0.0.1");
    OnvifClient::options().eventPort = vxtest::freeLoopbackPort();
}

CheckConsole::~CheckConsole()
{
    // The body runs before the members are destroyed, so the pointer is cleared while the store
    // still exists.
    g_pDevData = nullptr;
}

ONVIF_DEVICE_EX* CheckConsole::addLoopbackCamera(int port)
{
    OnvifClient::options().isLocalHost = [](const char*) { return true; };
    ONVIF_DEVICE_EX record;
    fillLoopbackCamera(record, port);
    // Set after the fill, which zeroes the whole record and would wipe the flag.
    record.flag = 1;
    return store.addDevice(&record);
}

void fillLoopbackCamera(ONVIF_DEVICE_EX& device, int port)
{
    memset(&device, 0, sizeof(device));
    strcpy(device.onvif_device.binfo.XAddr.host, "127.0.0.1");
    device.onvif_device.binfo.XAddr.port = port;
    strcpy(device.onvif_device.binfo.XAddr.path, "/onvif/device_service");
    strcpy(device.onvif_device.username, "admin");
    strcpy(device.onvif_device.password, "admin");
}

void fail(const QString& what)
{
    std::printf("FAIL: %s\n", what.toUtf8().constData());
    std::fflush(stdout);
    g_failures++;
}

int failures()
{
    return g_failures;
}

// Events are handled before done() is first asked, so even an always-true condition gets one pass.
// The result is fixed when the wait ends; the settling passes do not ask done() again.
bool settleUntil(const std::function<bool()>& done, int wait_ms)
{
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    while (clock.elapsed() < wait_ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (done()) {
            ok = true;
            break;
        }
        QThread::msleep(20);
    }
    // Runs after a timeout too, and sleeps at least 15 x 20 = 300 ms in total.
    for (int i = 0; i < 15; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return ok;
}

// Blocks until xdotool exits, so this program handles no events meanwhile; what the tool caused is
// processed in the settling that follows.
void xdotool(const QStringList& args)
{
    if (QProcess::execute(QStringLiteral("xdotool"), args) != 0)
        fail(QStringLiteral("xdotool ") + args.join(QLatin1Char(' ')));
    settleUntil([] { return true; });
}

// Moving and clicking are separate runs, so the hover is processed before the press. With repeat 2
// the clicks come 80 ms apart, close enough for a usual double click.
void clickAt(const QPoint& global, int button, int repeat)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("--delay"),
        QStringLiteral("80"), QString::number(button)});
}

void clickWidget(QWidget* widget)
{
    if (widget == nullptr) {
        fail(QStringLiteral("no widget to click"));
        return;
    }
    // A hidden widget's middle is whatever else is on the screen there.
    if (!widget->isVisible()) {
        fail(QStringLiteral("%1 \"%2\" is not shown, not clicked")
                 .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName()));
        return;
    }
    clickAt(widget->mapToGlobal(widget->rect().center()));
}

// A child widget without a native window of its own has no window handle and gives false, so pass
// a top-level widget.
bool exposed(const QWidget* widget)
{
    return widget != nullptr && widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
}

// Drops each ampersand, so "Save &As" becomes "Save As"; a doubled one, which Qt shows as a
// literal ampersand, goes as well.
QString plainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// A false return is not counted as a failure by itself; the caller decides whether to report it.
bool chooseFromCombo(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index < 0)
        return false;
    clickWidget(box);
    QAbstractItemView* view = box->view();
    if (!settleUntil([&] { return view->isVisible(); }))
        return false;
    const QModelIndex item = view->model()->index(index, box->modelColumn(), box->rootModelIndex());
    // An item outside the visible part of the list has no clickable place in the viewport, so it
    // is scrolled in and the scroll settles before its rectangle is read.
    view->scrollTo(item);
    settleUntil([] { return true; });
    clickAt(view->viewport()->mapToGlobal(view->visualRect(item).center()));
    // If the item was already current, the index matches from the start and only the closing list
    // shows that the click landed.
    return settleUntil([&] { return box->currentIndex() == index && !view->isVisible(); });
}

bool runFromContextMenu(const QPoint& global, const QString& entry, const std::function<void(QMenu&)>& shown,
    const std::function<bool()>& done, int wait_ms)
{
    bool clicked = false;
    QTimer finder;
    finder.setInterval(50);
    // Polls for the popup and waits until it is exposed, since a click sent before the menu is on
    // the screen would go to whatever lies there.
    QObject::connect(&finder, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible() || !exposed(menu))
            return;
        // Stopped before shown() is called: if that handles events, another tick would otherwise
        // click a second time.
        finder.stop();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (plainText(action->text()) == entry && action->isEnabled())
                chosen = action;
        if (chosen == nullptr) {
            fail(QStringLiteral("the device menu has no entry ") + entry);
            // Closing the menu ends its event loop. clicked stays false, so the outer wait runs
            // out and the caller gets false.
            menu->close();
            return;
        }
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(chosen).center());
        if (shown)
            shown(*menu);
        clicked = true;
        // Not waited for: the click has to reach the menu through this event loop.
        QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    });
    finder.start();
    clickAt(global, 1);
    // No move is needed, as the left click just before left the pointer at global. While the
    // menu's own loop runs, settleUntil cannot check its clock, so wait_ms does not cut an open
    // menu short.
    QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
    const bool ended = settleUntil([&] { return clicked && done(); }, wait_ms);
    finder.stop();
    return ended;
}

void setShotsFolder(const QString& folder)
{
    g_shots = QDir(folder);
}

void shootScreen(const QString& name)
{
    const QString path = g_shots.filePath(name + QStringLiteral(".png"));
    if (!QApplication::primaryScreen()->grabWindow(0).save(path))
        fail(QStringLiteral("cannot save ") + path);
    else
        std::printf("shot: %s\n", path.toUtf8().constData());
    std::fflush(stdout);
}

// A button 60 wide whose minimum hint is 75 is reported as "60 < 75". Word-wrapped labels are left
// out because they can break their text over lines.
void checkDialogLook(QWidget& dialog, const QString& label)
{
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        auto* text_label = qobject_cast<QLabel*>(w);
        const bool text = qobject_cast<QAbstractButton*>(w) || (text_label != nullptr && !text_label->wordWrap());
        if (text && w->width() < w->minimumSizeHint().width())
            fail(QStringLiteral("%1: %2 is clipped (%3 < %4)")
                     .arg(label, w->objectName())
                     .arg(w->width())
                     .arg(w->minimumSizeHint().width()));
    }
    const QImage image = dialog.grab().toImage();
    // Samples every fourth pixel both ways, so a 400x300 picture gives 7500 samples; fewer than 8
    // different colours among them counts as blank.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    if (colours.size() < 8)
        fail(label + QStringLiteral(": the picture is nearly blank"));
}

void shootDialog(QWidget& dialog, const QString& path)
{
    dialog.show();
    // A window that is not exposed is counted, yet the check and the picture still follow, since
    // grab() renders the widget itself.
    if (!QTest::qWaitForWindowExposed(&dialog, 5000))
        fail(path + QStringLiteral(": not exposed"));
    // Handling one event can post others, such as layout requests, hence several passes.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    checkDialogLook(dialog, path);
    const QImage image = dialog.grab().toImage();
    if (!image.save(path))
        fail(QStringLiteral("cannot write ") + path);
    else
        std::printf("wrote %s\n", path.toUtf8().constData());
}

} // namespace xvfbcheck
