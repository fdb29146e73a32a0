// A tile playing the RTSP test server's Profile_1 for a camera simulator read into
// a device store, with a panel host beside it: what the camera-controls tests drive.
// The simulator's /sim/state tells which PTZ and focus commands the camera got.
#pragma once

#include "ui/kit/prompt.h"
#include "ui/kit/tool_tip.h"
#include "ui/tile/camera_command_queue.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_widget.h"
#include "ui_FloatWidget.h"

#include "app/device_data.h"
#include "tests/app/app_test_env.h"
#include "tests/app/store_sim_util.h"
#include "tests/common/peer_process.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>

namespace vxtest {

constexpr int kControlsWaitMs = 20000;

inline void drainTilePlayers()
{
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

struct ControlledTile {
    AppTestEnv env;
    DeviceData store;
    PeerProcess server;
    CameraSim sim;
    ONVIF_DEVICE_EX* device = nullptr;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<VideoWidget> tile;
    QStringList toolTips;
    QList<PromptRequest> prompts;

    ControlledTile()
    {
        g_pDevData = &store;
        ToolTip::setHandler([this](const QPoint&, const QString& text, QWidget*) { toolTips << text; });
        Prompt::setHandler([this](const PromptRequest& r) {
            prompts << r;
            return QMessageBox::Ok;
        });
    }
    ~ControlledTile()
    {
        tile.reset();
        host.reset();
        drainTilePlayers();
        g_ptzOwner = nullptr;
        ToolTip::setHandler(nullptr);
        Prompt::setHandler(nullptr);
        g_pDevData = nullptr;
    }

    // Starts both peers (simExtra: more simulator options), reads the camera into
    // the store and plays its main stream on a new tile. control, when given, is
    // posted to the simulator before the read.
    bool start(const std::vector<std::string>& simExtra = {}, const std::string& control = "")
    {
        if (!server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}))
            return false;
        std::vector<std::string> args = {"--rtsp-url",
            "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}", "--presets", "Entrance,Parking"};
        args.insert(args.end(), simExtra.begin(), simExtra.end());
        if (!sim.start("none", "admin", "admin", args))
            return false;
        if (!control.empty() && !sim.control(control))
            return false;
        device = addSimDevice(store, sim);
        if (device == nullptr)
            return false;
        onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
        host = std::make_unique<QWidget>();
        host->setObjectName("liveCameraControlsHost");
        host->setFixedSize(304, 640);
        new QVBoxLayout(host.get());
        tile = newTile();
        return play(tile.get());
    }

    std::unique_ptr<VideoWidget> newTile()
    {
        auto t = std::make_unique<VideoWidget>();
        t->resize(642, 362);
        t->setCameraControlsHost(host.get());
        t->show();
        QApplication::processEvents();
        return t;
    }

    bool play(VideoWidget* t)
    {
        if (!t->setOnvifLiveChannel(device, QString(), StreamKind::Main))
            return false;
        return QTest::qWaitFor([&] {
            return t->playingFlag() == 1 && t->diagnosis().state == LiveDiagnostics::StateLive;
        }, kControlsWaitMs);
    }

    // Opens the tile's panel and waits for its probe; its toolbar form, or null
    // when it did not open or closed again for want of controls.
    Ui::FloatWidget* open(VideoWidget* t = nullptr)
    {
        t = t ? t : tile.get();
        t->toggleCameraControls();
        FloatWidget* bar = t->floatWidget();
        if (!bar || !bar->cameraControlsOpen())
            return nullptr;
        if (!QTest::qWaitFor([bar] { return !bar->cameraControlsReading(); }, kControlsWaitMs))
            return nullptr;
        if (!bar->cameraControlsOpen())
            return nullptr;
        return bar->form();
    }

    // Waits until the camera has answered every command given for it by a tile
    // (panel or arrow keys); false when that takes longer than the wait.
    bool settle(VideoWidget* t = nullptr)
    {
        t = t ? t : tile.get();
        const std::shared_ptr<CameraCommandQueue> queue =
            CameraCommandQueue::forCamera(t->source().host, t->source().port);
        return QTest::qWaitFor([&] { return queue->pending() == 0; }, kControlsWaitMs);
    }

    QJsonObject ptzState() const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(sim.state())).object().value("ptz").toObject();
    }
    QJsonArray moves() const { return ptzState().value("moves").toArray(); }
    bool clearMoves() { return sim.control(R"({"clear_moves": true})"); }
    QStringList ops() const
    {
        QStringList out;
        for (const QJsonValue& m : moves())
            out << m.toObject().value("op").toString();
        return out;
    }
};

// Press and release as the pointer does it.
inline void press(QAbstractButton* b)
{
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}
inline void release(QAbstractButton* b)
{
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}

} // namespace vxtest
