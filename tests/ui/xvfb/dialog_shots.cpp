// The settings (each tab), About and media-information dialogs drawn with the
// console's style sheet on a real X server: each is shown, checked for clipped
// buttons and labels and for a blank picture, and saved as a screenshot.
//   vx_dialog_shots <VextoraClient.css> <shots folder>
#include "ui/main/about.h"
#include "ui/main/system_setting.h"
#include "ui/tile/media_info.h"
#include "ui_SystemSetting.h"

#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <cstdio>

using xvfbcheck::shootDialog;

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 3) {
        std::printf("usage: vx_dialog_shots <VextoraClient.css> <shots folder>\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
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
            shootDialog(settings, shots.filePath(QStringLiteral("settings-%1.png").arg(QLatin1String(names[i]))));
        }
    }
    {
        About about(nullptr);
        shootDialog(about, shots.filePath(QStringLiteral("about.png")));
    }
    {
        MediaInfo info(nullptr);
        info.setUrl(QStringLiteral("rtsp://192.0.2.10:554/Streaming/Channels/101"));
        info.setVideoInfo(1, 1920, 1080, 25);
        info.setAudioInfo(4, 16000, 1);
        info.setRefreshAvailable(true, false);
        shootDialog(info, shots.filePath(QStringLiteral("media-info.png")));
    }
    std::printf(xvfbcheck::failures() == 0 ? "PASS\n" : "FAIL: %d problem(s)\n", xvfbcheck::failures());
    return xvfbcheck::failures() == 0 ? 0 : 1;
}
