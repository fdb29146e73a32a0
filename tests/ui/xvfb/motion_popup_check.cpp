// Run by motion_popup_xvfb_test.sh under Xvfb (1280x720) with openbox: the main
// window maximized and a modal dialog of the console open with the operator typing
// in it, when the motion pop-up comes up. The pop-up must stand above both windows
// in the window manager's stacking order, leave the keyboard to the dialog (the
// typing goes on into its field), and close by its own title-bar close button
// while the dialog stays open. Screenshots motion-popup-*.png go to the shots folder.
//   vx_motion_popup_check <VextoraClient.css> <shots folder>
// Exit 0 when all of it held, 1 otherwise.
#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/kit/dialog_title_bar.h"
#include "ui/kit/prompt.h"
#include "ui/live/md_popup_window.h"
#include "ui/main/onvifclient.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace {

using xvfbcheck::fail;
using xvfbcheck::settleUntil;

QString xprop(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), args);
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromLatin1(p.readAllStandardOutput());
}

// The client windows from bottom to top, as the window manager stacks them.
QList<WId> stacking()
{
    QList<WId> ids;
    const QString line = xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(line);
    while (it.hasNext())
        ids << WId(it.next().captured(0).toULongLong(nullptr, 16));
    return ids;
}

// The frame the window manager draws around window: left, right, top, bottom.
QList<int> frameExtents(const QWidget& window)
{
    QList<int> extents;
    const QString line = xprop({QStringLiteral("-id"), QString::number(window.winId()),
        QStringLiteral("_NET_FRAME_EXTENTS")});
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\d+")).globalMatch(line.section('=', 1));
    while (it.hasNext())
        extents << it.next().captured(0).toInt();
    return extents;
}

void runScenario(OnvifClient& window, QDialog& dialog, QLineEdit& field)
{
    if (!settleUntil([&] { return xvfbcheck::exposed(&dialog) && QApplication::activeWindow() == &dialog; }))
        fail(QStringLiteral("the dialog did not come up active"));
    field.setFocus();
    xvfbcheck::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("gate")});
    if (!settleUntil([&] { return field.text() == QLatin1String("gate"); }))
        fail(QStringLiteral("typing did not reach the dialog: \"%1\"").arg(field.text()));

    // The pop-up as motion brings it.
    auto* popup = new MDPopupWindow(nullptr,
        Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    popup->resize(480, 300);
    popup->show();
    QPointer<MDPopupWindow> held(popup);
    if (!settleUntil([&] {
            const QList<WId> ids = stacking();
            return xvfbcheck::exposed(popup) && ids.contains(popup->winId()) && frameExtents(*popup).size() == 4;
        }))
        fail(QStringLiteral("the pop-up did not show"));
    xvfbcheck::shootScreen(QStringLiteral("motion-popup-above"));

    const QList<WId> ids = stacking();
    const qsizetype popupAt = ids.indexOf(popup->winId());
    const qsizetype windowAt = ids.indexOf(window.winId());
    const qsizetype dialogAt = ids.indexOf(dialog.winId());
    if (popupAt < 0 || windowAt < 0 || popupAt < windowAt)
        fail(QStringLiteral("the pop-up is under the maximized window (stacking %1, %2)").arg(popupAt).arg(windowAt));
    if (dialogAt < 0 || popupAt < dialogAt)
        fail(QStringLiteral("the pop-up is under the dialog (stacking %1, %2)").arg(popupAt).arg(dialogAt));
    if (QApplication::activeWindow() != &dialog)
        fail(QStringLiteral("the pop-up took the active window"));

    // The operator goes on typing.
    xvfbcheck::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("way")});
    if (!settleUntil([&] { return field.text() == QLatin1String("gateway"); }))
        fail(QStringLiteral("the typing broke off: \"%1\"").arg(field.text()));

    // The close button of the pop-up's title bar (openbox puts it rightmost).
    const QList<int> frame = frameExtents(*popup);
    const QRect client(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    const QPoint close(client.right() + frame.value(1) - frame.value(2) / 2 - 2, client.top() - frame.value(2) / 2);
    xvfbcheck::clickAt(close);
    if (!settleUntil([&] { return held.isNull() || !held->isVisible(); }, 10000)) {
        xvfbcheck::shootScreen(QStringLiteral("motion-popup-not-closed"));
        fail(QStringLiteral("the pop-up's close button did not close it while the dialog was open"));
    }
    if (!dialog.isVisible() || field.text() != QLatin1String("gateway"))
        fail(QStringLiteral("closing the pop-up disturbed the dialog"));
    xvfbcheck::shootScreen(QStringLiteral("motion-popup-closed"));
    delete held.data();
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 3) {
        std::printf("usage: vx_motion_popup_check <VextoraClient.css> <shots folder>\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    xvfbcheck::setShotsFolder(QString::fromLocal8Bit(argv[2]));
    xvfbcheck::CheckConsole console;
    {
        OnvifClient window;
        window.showMaximized();
        const QSize screen = window.screen()->availableGeometry().size();
        if (!settleUntil([&] {
                return xvfbcheck::exposed(&window) && window.isMaximized() && window.width() >= screen.width() - 20;
            }))
            fail(QStringLiteral("the main window was not maximized"));

        // A modal dialog of the console with a field the operator types in.
        DialogTitleBar dialog(&window, Qt::WindowCloseButtonHint);
        dialog.setWindowTitle(QStringLiteral("Gateway address"));
        auto* field = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(field);
        dialog.resize(360, 120);
        QTimer::singleShot(0, &dialog, [&] {
            runScenario(window, dialog, *field);
            dialog.reject();
        });
        Prompt::exec(dialog);
    }
    if (xvfbcheck::failures() != 0)
        return 1;
    std::printf("the pop-up stood above the maximized window and its dialog, the typing went on, and it closed\n");
    return 0;
}
