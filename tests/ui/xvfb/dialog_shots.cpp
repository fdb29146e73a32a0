// The settings (each tab), About and media-information dialogs drawn with the
// console's style sheet on a real X server: each is shown, checked for clipped
// buttons and labels and for a blank picture, and saved as a screenshot.
//   vx_dialog_shots <VextoraClient.css> <shots folder>
#include "ui/main/about.h"
#include "ui/main/system_setting.h"
#include "ui/tile/media_info.h"
#include "ui_SystemSetting.h"

#include "app/app_settings.h"
#include "base/kit_startup.h"
#include "media/media_startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

namespace {

int g_failures = 0;

void fail(const QString& what)
{
    std::printf("FAIL: %s\n", qPrintable(what));
    ++g_failures;
}

// Shows the dialog, lets it lay out, checks what is visible and saves a grab.
void shoot(QWidget& dialog, const QString& path)
{
    dialog.show();
    QTest::qWaitForWindowExposed(&dialog, 5000);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const bool text = qobject_cast<QAbstractButton*>(w) || (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->wordWrap());
        if (text && w->width() < w->minimumSizeHint().width())
            fail(QStringLiteral("%1: %2 is clipped (%3 < %4)")
                     .arg(path, w->objectName())
                     .arg(w->width())
                     .arg(w->minimumSizeHint().width()));
    }
    const QImage image = dialog.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    if (colours.size() < 8)
        fail(path + QStringLiteral(": the picture is nearly blank"));
    if (!image.save(path))
        fail(QStringLiteral("cannot write ") + path);
    else
        std::printf("wrote %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 3) {
        std::printf("usage: vx_dialog_shots <VextoraClient.css> <shots folder>\n");
        return 1;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vextora"));
    QCoreApplication::setApplicationName(QStringLiteral("VMS"));
    media_startup();
    QFile sheet(QString::fromLocal8Bit(argv[1]));
    if (!sheet.open(QIODevice::ReadOnly)) {
        std::printf("FAIL: no style sheet at %s\n", argv[1]);
        return 1;
    }
    app.setStyleSheet(QString::fromLatin1(sheet.readAll()));
    const QDir shots(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(shots.path());

    SysConfig config;
    config.snapshotPath = QDir::homePath();
    config.recordPath = QDir::homePath();
    config.recordTime = 600;
    config.recordSize = 512 * 1024;
    {
        SystemSetting settings(config, nullptr, Qt::WindowCloseButtonHint);
        const char* names[] = {"general", "events", "network", "storage", "workspace", "diagnostics"};
        QTabWidget* tabs = settings.form()->settingsTabs;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            shoot(settings, shots.filePath(QStringLiteral("settings-%1.png").arg(QLatin1String(names[i]))));
        }
    }
    {
        About about(nullptr);
        shoot(about, shots.filePath(QStringLiteral("about.png")));
    }
    {
        MediaInfo info(nullptr);
        info.setUrl(QStringLiteral("rtsp://192.0.2.10:554/Streaming/Channels/101"));
        info.setVideoInfo(1, 1920, 1080, 25);
        info.setAudioInfo(4, 16000, 1);
        info.setRefreshAvailable(true, false);
        shoot(info, shots.filePath(QStringLiteral("media-info.png")));
    }
    std::printf(g_failures == 0 ? "PASS\n" : "FAIL: %d problem(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
