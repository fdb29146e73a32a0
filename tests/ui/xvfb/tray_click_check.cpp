// Run by tray_xvfb_test.sh under Xvfb with a tray host: the main window on the xcb
// platform, minimised; once the desktop has a tray and the icon sits in it, xdotool
// clicks the icon's centre and the window must come back unminimised and active,
// the click arriving as a Trigger. Exit 0 on success, 1 on failure, 77 when no tray
// host came up in time. Only loopback is used: discovery is off and the event
// receiver listens on 127.0.0.1. The first argument, when given, is the style
// sheet the window wears.
#include "app/device_data.h"
#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kTrayWaitMs = 30000;
constexpr int kRestoreWaitMs = 20000;

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    QApplication app(argc, argv);
    // The console's sheet (first argument), which sets the window's size.
    if (!xvfbcheck::startCheck(app, argc > 1 ? argv[1] : nullptr))
        return 1;
    xvfbcheck::CheckConsole console;
    Prompt::setHandler([](const PromptRequest& request) {
        std::printf("prompt: %s\n", request.text.toUtf8().constData());
        return QMessageBox::Ok;
    });

    int status = 1;
    {
        OnvifClient window;
        auto* tray = window.findChild<QSystemTrayIcon*>();
        QList<QSystemTrayIcon::ActivationReason> reasons;
        QObject::connect(tray, &QSystemTrayIcon::activated, &window,
            [&reasons](QSystemTrayIcon::ActivationReason reason) { reasons << reason; });
        window.show();
        window.showMinimized();

        QElapsedTimer clock;
        clock.start();
        bool clicked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (!clicked) {
                const QRect icon = tray->geometry();
                if (!QSystemTrayIcon::isSystemTrayAvailable() || !icon.isValid() || icon.isEmpty()) {
                    if (clock.elapsed() > kTrayWaitMs) {
                        std::printf("skipped: no tray host embedded the icon within %d ms\n", kTrayWaitMs);
                        status = 77;
                        app.quit();
                    }
                    return;
                }
                if (!window.isMinimized()) {
                    std::printf("FAIL: the window is not minimised before the click\n");
                    app.quit();
                    return;
                }
                const QPoint centre = icon.center();
                std::printf("tray icon at %d,%d %dx%d; clicking\n", icon.x(), icon.y(), icon.width(), icon.height());
                QProcess::startDetached(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                        QStringLiteral("click"), QStringLiteral("1")});
                clicked = true;
                clock.restart();
                return;
            }
            if (!window.isMinimized() && window.isActiveWindow() && !reasons.isEmpty()) {
                if (reasons.first() != QSystemTrayIcon::Trigger) {
                    std::printf("FAIL: the click arrived as reason %d, not Trigger\n",
                        static_cast<int>(reasons.first()));
                } else {
                    std::printf("the window came back active\n");
                    status = 0;
                }
                app.quit();
            } else if (clock.elapsed() > kRestoreWaitMs) {
                std::printf("FAIL: after the click: minimised %d, active %d, activations %lld\n",
                    window.isMinimized() ? 1 : 0, window.isActiveWindow() ? 1 : 0,
                    static_cast<long long>(reasons.size()));
                app.quit();
            }
        });
        poll.start(100);
        app.exec();
        window.close();
    }
    return status;
}
