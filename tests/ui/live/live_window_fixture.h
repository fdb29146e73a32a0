// A main window with cameras of the simulator streaming from the RTSP test server,
// shared by the motion arming, event centre, usage and source check tests: tray
// messages recorded, the one-second tick stopped (tests call it), prompts recorded.
#pragma once

#include "app/device_model.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "tests/app/store_sim_util.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/window_test_env.h"
#include "tests/ui/players_drain.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/live_window_timing.h"
#include "ui/kit/tray_message.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_recording_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vxtest {

constexpr int kLiveWaitMs = 30000;

struct LiveWindowFixture {
    WindowTestEnv env;
    PeerProcess server;
    std::vector<std::unique_ptr<CameraSim>> sims;
    std::unique_ptr<OnvifClient> window;
    QList<TrayMessageRequest> trays;
    // A stand-in for the recording strip: "Auto REC" and "REC on motion".
    QCheckBox autoRec;
    QCheckBox recOnMotion;

    LiveWindowFixture()
    {
        TrayMessage::setHandler([this](const TrayMessageRequest& r) { trays.append(r); });
        window = std::make_unique<OnvifClient>();
        window->resize(1280, 800);
        window->show();
        if (auto* tick = window->findChild<QTimer*>(QStringLiteral("mediaStatsTimer")))
            tick->stop();
        QApplication::processEvents();
    }
    ~LiveWindowFixture()
    {
        if (window) {
            window->slotStopAll();
            window->close();
            window.reset();
        }
        drainPlayers();
        TrayMessage::setHandler(nullptr);
        liveWindowTiming() = LiveWindowTiming();
    }
    bool startServer(const std::vector<std::string>& args = {}) { return server.start("rtsp_server.py", args); }
    void useStrip() { window->recordingControls()->setRecordingStrip(&autoRec, &recOnMotion); }

    // A camera of the simulator in the store, read; path: the stream's mount
    // ("{profile}" for the profile's own); control: posted before the read.
    ONVIF_DEVICE_EX* addCamera(std::vector<std::string> extra = {}, const std::string& path = "{profile}",
        const std::string& control = "")
    {
        auto sim = std::make_unique<CameraSim>();
        extra.push_back("--rtsp-url");
        extra.push_back("rtsp://127.0.0.1:" + std::to_string(server.port()) + "/" + path);
        if (!sim->start("none", "admin", "admin", extra))
            return nullptr;
        if (!control.empty() && !sim->control(control))
            return nullptr;
        ONVIF_DEVICE_EX* device = addSimDevice(env.store, *sim);
        if (device != nullptr)
            onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
        sims.push_back(std::move(sim));
        QApplication::processEvents();
        return device;
    }
    WidgetManager* wall() const { return window->widgetManager(); }
    DeviceModel* model() const { return env.store.deviceModel; }
    QString token(ONVIF_DEVICE_EX* device, int channel = 0) const
    {
        const QStringList tokens = onvifVideoSourceTokens(device);
        return channel < tokens.size() ? tokens[channel] : QString();
    }
    QString key(ONVIF_DEVICE_EX* device, const QString& source) const
    {
        return LiveDiagnostics::cameraKey(LiveWorkspace::channelFor(device, source).key());
    }
    // Plays the channel on tile i of the wall and waits for live video.
    VideoWidget* play(int i, ONVIF_DEVICE_EX* device, const QString& source)
    {
        VideoWidget* tile = wall()->getWidget(i);
        if (tile == nullptr || !window->liveOpener()->playDeviceOnWidget(tile, device, source))
            return nullptr;
        const bool live = QTest::qWaitFor([tile] { return tile->diagnosis().state == LiveDiagnostics::StateLive; },
            kLiveWaitMs);
        return live ? tile : nullptr;
    }
    int requests(const CameraSim& sim, const std::string& op) const
    {
        int n = 0;
        for (const SimRequest& r : sim.requests())
            n += r.op == op;
        return n;
    }
    QStringList promptTexts() const
    {
        QStringList out;
        for (const PromptRequest& p : env.prompts)
            out << p.text;
        return out;
    }
};

// With VX_SHOTS_DIR set: a grab of w in the console's style sheet, saved as name.png.
inline void saveShot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("VX_SHOTS_DIR");
    if (dir.isEmpty() || w == nullptr)
        return;
    QDir().mkpath(dir);
    QFile css(QStringLiteral(VX_SOURCE_DIR "/resources/VextoraClient.css"));
    if (css.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    w->show();
    for (int i = 0; i < 5; i++)
        QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    qApp->setStyleSheet(QString());
}

inline std::string motionJson(const QString& source, bool active)
{
    return std::string(R"({"events_motion": {"source": ")") + source.toStdString() + R"(", "active": )" +
        (active ? "true" : "false") + "}}";
}

} // namespace vxtest
