// The tile's context menu, read from buildContextMenu without running it, over the
// kinds of tile: idle with and without a help card, live, full screen, explicit
// address and replay; and its analytics submenu.
#include "tests/ui/tile/camera_controls_fixture.h"

#include "ui/tile/tile_analytics.h"
#include "ui/tile/video_sub_widget.h"

#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

QStringList entries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

TEST(VideoWidgetMenu, IdleTiles)
{
    AppTestEnv env;
    DeviceData store;
    g_pDevData = &store;
    VideoWidget tile;
    EXPECT_EQ(tile.buildContextMenu(), nullptr);
    // A help card: dismiss it, and check the source while its row exists.
    LiveDiagnostics::PlaybackHelp help;
    help.title = "Camera offline";
    help.detail = "It did not answer.";
    tile.showPlaybackHelp(QPersistentModelIndex(), "Cam", help);
    std::unique_ptr<QMenu> menu(tile.buildContextMenu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(menu.get()), QStringList{"Dismiss message"});
    entry(menu.get(), "Dismiss message")->trigger();
    EXPECT_TRUE(tile.surface()->accessibleDescription().isEmpty());
    EXPECT_EQ(tile.buildContextMenu(), nullptr);
    tile.setInspectionPreview();
    EXPECT_EQ(tile.buildContextMenu(), nullptr);
    g_pDevData = nullptr;
}

TEST(VideoWidgetMenu, PlayingTileKinds)
{
    ControlledTile c;
    ASSERT_TRUE(c.start());
    VideoWidget* t = c.tile.get();
    const QStringList live = {"Close Video", "Fill the whole window", "Full Screen", "Media information ...",
        "AI Analytics", "Stream details…", "Start local recording", "Local Playback…", "Enable motion notifications",
        "Record on motion", "Time after motion…", "Switch to Sub stream", "Listen to camera audio",
        "Talk to camera", "Camera controls (PTZ / Focus)…"};
    std::unique_ptr<QMenu> menu(t->buildContextMenu());
    ASSERT_TRUE(menu);
    QStringList got = entries(menu.get());
    // The camera-audio entry depends on the stream's audio: any of its texts will do.
    for (QString& s : got)
        if (s == "Camera audio unavailable" || s == "Mute camera audio")
            s = "Listen to camera audio";
    EXPECT_EQ(got, live);
    QAction* onMotion = entry(menu.get(), "Record on motion");
    ASSERT_NE(onMotion, nullptr);
    EXPECT_TRUE(onMotion->isCheckable());
    EXPECT_FALSE(onMotion->isChecked());
    EXPECT_EQ(onMotion->toolTip(), "Record this channel locally when the camera reports motion.");
    QSignalSpy motion(t, &VideoWidget::motionRecordingRequested);
    onMotion->trigger();
    EXPECT_EQ(motion.count(), 1);

    // The camera-controls entry opens and, once open, closes the panel.
    entry(menu.get(), "Camera controls (PTZ / Focus)…")->trigger();
    EXPECT_TRUE(t->floatWidget()->cameraControlsOpen());
    menu.reset(t->buildContextMenu());
    QAction* close = entry(menu.get(), "Close camera controls");
    ASSERT_NE(close, nullptr);
    close->trigger();
    EXPECT_FALSE(t->floatWidget()->cameraControlsOpen());

    // Analytics: the picks, and no counting area to reverse or clear yet.
    QMenu* ai = nullptr;
    for (QMenu* m : menu->findChildren<QMenu*>())
        if (m->objectName() == "countingPreviewMenu")
            ai = m;
    ASSERT_NE(ai, nullptr);
    QStringList names;
    for (QAction* a : ai->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_EQ(names, (QStringList{"faceMaskedSnapshot", "countingAiStart", "countingAiOptions",
                         "countingPreviewDrawLine", "countingPreviewDrawZone", "countingAiModel",
                         "countingPreviewStart"}));
    // The face-masked snapshot first says what face model is needed, then asks for it;
    // cancelled, nothing follows.
    {
        QList<FileRequest> files;
        Prompt::setFileHandler([&files](const FileRequest& r) {
            files << r;
            return QString();
        });
        c.prompts.clear();
        for (QAction* a : ai->actions())
            if (a->objectName() == QLatin1String("faceMaskedSnapshot"))
                a->trigger();
        Prompt::setFileHandler(nullptr);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].caption, "Choose the local face model");
        ASSERT_EQ(c.prompts.size(), 1);
        EXPECT_EQ(c.prompts[0].title, "Face-masked snapshot");
        EXPECT_TRUE(c.prompts[0].text.startsWith("A face-masked snapshot needs a face detection model package."));
        EXPECT_FALSE(t->analytics().faceSnapshotBusy());
    }

    // Full screen offers the way back.
    t->slotFullscreen();
    ASSERT_TRUE(t->input().fullScreen);
    menu.reset(t->buildContextMenu());
    EXPECT_NE(entry(menu.get(), "Exit Full Screen"), nullptr);
    EXPECT_EQ(entry(menu.get(), "Full Screen"), nullptr);
    t->slotResumeNormal();

    // An explicit address and a replay have no camera to control.
    struct Kind {
        const char* name;
        bool explicitAddress;
        int replay;
    };
    for (const Kind& k : {Kind {"explicit address", true, 0}, Kind {"replay", false, 1}}) {
        OnvifLiveStream s;
        s.uri = t->source().address;
        s.profileToken = "Profile_1";
        const QString url = t->source().address;
        t->setMediaInfo({.address = url, .account = "admin", .password = "admin", .host = "127.0.0.1",
            .port = c.device->onvif_device.binfo.XAddr.port, .replay = k.replay, .explicitAddress = k.explicitAddress,
            .stream = s, .device = c.device});
        // The replay server of the tests does not play this address: only the
        // explicit one waits for its picture.
        if (k.explicitAddress) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return t->playingFlag() == 1; }, kControlsWaitMs)) << k.name;
        }
        menu.reset(t->buildContextMenu());
        ASSERT_TRUE(menu) << k.name;
        const QStringList e = entries(menu.get());
        EXPECT_FALSE(e.contains("Camera controls (PTZ / Focus)…")) << k.name;
        EXPECT_FALSE(e.contains("Switch to Sub stream")) << k.name;
        EXPECT_EQ(t->cameraControlDevice(), nullptr) << k.name;
    }
}
