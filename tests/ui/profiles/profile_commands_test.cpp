// The window's encoder and OSD commands: which variant opens for which device,
// the device read after a change (or the mark kept while a read runs), and a
// video encoder applied on a playing channel: the tile showing that profile
// reopens with the new picture, the other tile stays as it was.
#include "ui/main/onvifclient.h"

#include "tests/app/store_sim_util.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/ui/main/sim_window.h"
#include "tests/ui/players_drain.h"
#include "media/player/video_player.h"
#include "ui/devices/device_tree.h"
#include "ui/profiles/encoding_setting.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>

using namespace vxtest;

namespace {

constexpr int kWaitMs = 30000;

// As a read over Media2 leaves a device: the Media2 profiles beside the Media ones.
bool holdMedia2Profiles(ONVIF_DEVICE_EX& device)
{
    if (!tr2_GetProfiles(&device.onvif_device))
        return false;
    device.onvif_device.curProfile = device.onvif_device.profiles;
    return true;
}

// Chooses item in the video encoder dialog, presses Apply and waits for the answer.
int applyEncoder(QDialog& dialog, const QString& item)
{
    auto* encoder = qobject_cast<EncodingSetting*>(&dialog);
    if (encoder == nullptr || !QTest::qWaitFor([&] { return encoder->isIdle(); }, kWaitMs))
        return QDialog::Rejected;
    auto* list = encoder->findChild<QComboBox*>(QStringLiteral("cmbEncoder"));
    list->setCurrentIndex(list->findText(item));
    auto* rates = encoder->findChild<QComboBox*>(QStringLiteral("cmbFramerate"));
    if (rates->findText(QStringLiteral("10")) >= 0)
        rates->setCurrentIndex(rates->findText(QStringLiteral("10")));
    QSignalSpy ended(encoder, &EncodingSetting::applyFinished);
    encoder->findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    if (ended.isEmpty())
        ended.wait(kWaitMs);
    return QDialog::Rejected;
}

TEST(ProfileCommands, VariantFollowsDeviceAndSetting)
{
    const struct {
        const char* name;
        bool setting;      // the "media2" setting
        bool capability;   // the device announces Media2
        bool remote;
        bool media2Profiles; // the record holds Media2 profiles
        bool media2;       // the Media2 dialogs open
    } cases[] = {
        {"LAN, setting on, service", true, true, false, true, true},
        {"LAN, setting on, no service", true, false, false, true, false},
        {"LAN, setting off, service", false, true, false, true, false},
        {"remote with Media2 profiles", false, false, true, true, true},
        {"remote without Media2 profiles", true, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWindow w;
        ASSERT_TRUE(w.start(c.setting, true, holdMedia2Profiles));
        ONVIF_DEVICE& d = w.device->onvif_device;
        ASSERT_NE(d.MediaProfiles, nullptr);
        d.Capabilities.Media2.support = c.capability ? 1 : 0;
        w.device->is_p2p = c.remote ? 1 : 0;
        _MediaProfileList* kept = d.MediaProfiles;
        if (!c.media2Profiles)
            d.MediaProfiles = nullptr;
        w.record();
        w.window->slotVideoEncodingSetting();
        w.window->slotAudioEncodingSetting();
        w.window->slotOSDSetting();
        d.MediaProfiles = kept;
        w.device->is_p2p = 0;
        const QString suffix = c.media2 ? QStringLiteral("2") : QString();
        EXPECT_EQ(w.opened, QStringList({"EncodingSetting" + suffix, "AudioEncodingSetting" + suffix,
                                "OSDSetting" + suffix}));
        EXPECT_EQ(w.readsAsked, 0); // nothing changed: nothing is read
    }
}

TEST(ProfileCommands, ChangeReadsTheDeviceOnceOrKeepsTheMark)
{
    SimWindow w;
    ASSERT_TRUE(w.start(true, true, holdMedia2Profiles));
    QString item = QStringLiteral("H264 640 x 360");
    w.record([&item](QDialog& dialog) { return applyEncoder(dialog, item); });
    w.window->slotVideoEncodingSetting();
    ASSERT_EQ(w.opened, QStringList({"EncodingSetting2"}));
    EXPECT_EQ(w.readsAsked, 1);
    EXPECT_EQ(w.device->refresh_pending, 0);

    // A read already runs: the mark stays for it, no second read starts.
    w.device->info_thread = pthread_self();
    item = QStringLiteral("H264 320 x 180");
    w.window->slotVideoEncodingSetting();
    EXPECT_EQ(w.readsAsked, 1);
    EXPECT_EQ(w.device->refresh_pending, 1);
    w.device->info_thread = 0;
    w.device->refresh_pending = 0;

    // Unchanged: nothing is read.
    w.window->slotVideoEncodingSetting();
    EXPECT_EQ(w.readsAsked, 1);
    EXPECT_EQ(w.device->refresh_pending, 0);
    EXPECT_TRUE(w.env.prompts.isEmpty());

    // Remote (its calls reach the simulator here): the change clears the mark and
    // asks for the remote read, which is not built yet and only logs; no LAN read.
    w.device->is_p2p = 1;
    item = QStringLiteral("H264 1280 x 720");
    w.window->slotVideoEncodingSetting();
    w.device->is_p2p = 0;
    EXPECT_NE(w.sim.state().find("\"height\": 720"), std::string::npos);
    EXPECT_EQ(w.readsAsked, 1);
    EXPECT_EQ(w.device->refresh_pending, 0);
    EXPECT_TRUE(w.env.prompts.isEmpty());
}

// The applied encoder reopens only the tile that shows a profile of that encoder.
TEST(ProfileCommands, AppliedEncoderReopensItsTileOnly)
{
    TempDir dir;
    const std::string rtspLog = dir.file("rtsp.jsonl");
    const struct {
        const char* name;
        bool media2;
        const char* item;
        QSize picture;
        int codec; // the player's video codec after the reopen
    } cases[] = {
        {"Media2 H264 to H265", true, "H265 320 x 180", QSize(320, 180), 4},
        {"Media H264 to JPEG", false, "JPEG 1280 x 720", QSize(1280, 720), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWindow w;
        // The RTSP server builds each session from the camera's encoders.
        PeerProcess server;
        ASSERT_TRUE(w.sim.start("none"));
        ASSERT_TRUE(server.start("rtsp_server.py",
            {"--follow-camera", "http://127.0.0.1:" + std::to_string(w.sim.port()), "--log", rtspLog}));
        ASSERT_TRUE(w.sim.control("{\"rtsp_url\": \"rtsp://127.0.0.1:" + std::to_string(server.port()) +
                                  "/{profile}\", \"profiles\": [{\"token\": \"Profile_1\", \"name\": \"mainStream\", "
                                  "\"width\": 640, \"height\": 360, \"bitrate\": 2048}, {\"token\": \"Profile_2\", "
                                  "\"name\": \"subStream\", \"width\": 320, \"height\": 180, \"bitrate\": 512}]}"));
        saveMedia2Flag(c.media2 ? 1 : 0);
        w.device = addSimDevice(w.env.store, w.sim);
        ASSERT_NE(w.device, nullptr);
        ASSERT_TRUE(holdMedia2Profiles(*w.device));
        w.window = std::make_unique<OnvifClient>();
        w.window->resize(1280, 800);
        w.window->show();
        w.window->deviceTree()->setCurrentDeviceIndex(w.env.store.deviceModel->index(0, 0));
        OnvifClient::options().deviceReadStarter = [&w](ONVIF_DEVICE_EX*) {
            w.readsAsked++;
            return true;
        };
        VideoWidget* main = w.window->widgetManager()->getWidget(0);
        VideoWidget* sub = w.window->widgetManager()->getWidget(1);
        ASSERT_TRUE(main->setOnvifLiveChannel(w.device, QString(), StreamKind::Main));
        ASSERT_TRUE(sub->setOnvifLiveChannel(w.device, QString(), StreamKind::Sub));
        for (VideoWidget* tile : {main, sub})
            ASSERT_TRUE(QTest::qWaitFor([&] { return tile->player() != nullptr && tile->player()->getVideoWidth() > 0; },
                kWaitMs));
        EXPECT_EQ(main->player()->getVideoWidth(), 640);
        CVideoPlayer* subPlayer = sub->player();
        const auto sessions = [&] {
            return QString::fromStdString(read_file(rtspLog)).count(QStringLiteral("\"event\": \"session\""));
        };
        const int before = sessions();

        w.record([&c](QDialog& dialog) { return applyEncoder(dialog, QString::fromLatin1(c.item)); });
        w.window->slotVideoEncodingSetting();
        ASSERT_EQ(w.opened.size(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return main->player() != nullptr && main->player()->getVideoCodec() == c.codec
                && main->player()->getVideoWidth() == c.picture.width();
        }, kWaitMs));
        EXPECT_EQ(main->player()->getVideoHeight(), c.picture.height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main->surface()->frameImage().isNull(); }, kWaitMs));
        EXPECT_EQ(sub->player(), subPlayer);
        EXPECT_EQ(sessions(), before + 1);
        EXPECT_EQ(w.readsAsked, 1);
        w.sim.stop();
    }
}

} // namespace
