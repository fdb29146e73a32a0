// "Play stream URL…" from the device menu against the RTSP server with a digest
// login: the question, the warning for addresses it refuses, and the login that goes
// only to the device's own host.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "tests/app/device_test_util.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_context_menu.h"
#include "ui/devices/device_tree.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using vxtest::processUntil;

const QString kWarning =
    QStringLiteral("Enter a valid camera stream URL without credentials. The player uses the camera login.");

struct StreamUrlWindow {
    vxtest::WindowTestEnv env;
    std::unique_ptr<OnvifClient> window;
    ONVIF_DEVICE_EX* device = nullptr;
    QString answer;         // what the operator types; empty: Cancel
    QStringList questions;  // title | label | offered text of each question
    std::function<void()> whileAsked;

    StreamUrlWindow()
    {
        OnvifClient::options().deviceReads = false;
        window = std::make_unique<OnvifClient>();
        window->resize(1280, 800);
        window->show();
        QApplication::processEvents();
        ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", vxtest::freeLoopbackPort());
        onvif_SetAuthInfo(&record.onvif_device, "admin", "admin");
        device = env.store.addDevice(&record);
        ONVIF_PROFILE* profile = onvif_add_profile(&device->onvif_device.profiles);
        snprintf(profile->token, sizeof(profile->token), "Profile_1");
        snprintf(profile->StreamUri, sizeof(profile->StreamUri), "rtsp://127.0.0.1:554/Profile_1");
        device->onvif_device.curProfile = profile;
        Prompt::setDialogHandler([this](QDialog& dialog) {
            auto* input = qobject_cast<QInputDialog*>(&dialog);
            if (input == nullptr)
                return static_cast<int>(QDialog::Rejected);
            questions.append(input->windowTitle() + " | " + input->labelText() + " | " + input->textValue());
            if (whileAsked)
                whileAsked();
            if (answer.isEmpty())
                return static_cast<int>(QDialog::Rejected);
            input->setTextValue(answer);
            return static_cast<int>(QDialog::Accepted);
        });
    }
    ~StreamUrlWindow()
    {
        window->slotStopAll();
        window->close();
        window.reset();
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    void play(const QString& typed)
    {
        answer = typed;
        std::unique_ptr<QMenu> menu = window->buildDeviceContextMenu(window->deviceTree()->model()->index(0, 0));
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Play stream URL\u2026"))
                a->trigger();
    }
    VideoWidget* tile() const { return window->widgetManager()->getWidget(0); }
    int warnings() const
    {
        int n = 0;
        for (const PromptRequest& p : env.prompts)
            n += p.title == QStringLiteral("Play stream URL") && p.text == kWarning && p.icon == QMessageBox::Warning;
        return n;
    }
};

TEST(PlayStreamUrlCommand, AsksWithTheCurrentProfilesAddress)
{
    StreamUrlWindow w;
    w.play(QString());
    EXPECT_EQ(w.questions, QStringList({"Play stream URL | Camera stream URL (RTSP, RTSPS or HTTP(S) tunnel): | "
                                        "rtsp://127.0.0.1:554/Profile_1"}));
    EXPECT_TRUE(w.tile()->source().address.isEmpty()) << "Cancel plays nothing";
    EXPECT_EQ(w.warnings(), 0);
}

TEST(PlayStreamUrlCommand, RefusedAddressesGetTheWarning)
{
    const char* refused[] = {"rtsp://admin@127.0.0.1/h264", "rtsp://admin:admin@127.0.0.1/h264",
        "rtsp://127.0.0.1/h264#x", "rtsp:///h264", "ftp://127.0.0.1/h264"};
    for (const char* typed : refused) {
        SCOPED_TRACE(typed);
        StreamUrlWindow w;
        w.play(QString::fromUtf8(typed));
        EXPECT_EQ(w.warnings(), 1);
        for (int i = 0; i < w.window->widgetManager()->getWidgetNums(); i++)
            EXPECT_TRUE(w.window->widgetManager()->getWidget(i)->source().address.isEmpty());
    }
}

TEST(PlayStreamUrlCommand, SecureAddressesAreTaken)
{
    for (const char* typed : {"rtsps://127.0.0.1:1/live", "https://127.0.0.1:1/tunnel"}) {
        SCOPED_TRACE(typed);
        StreamUrlWindow w;
        w.play(QString::fromUtf8(typed));
        EXPECT_EQ(w.warnings(), 0);
        EXPECT_EQ(w.tile()->source().address, QString::fromUtf8(typed));
    }
}

TEST(PlayStreamUrlCommand, ARowRemovedWhileAskedPlaysNothing)
{
    StreamUrlWindow w;
    w.whileAsked = [&w] { w.env.store.removeDevice(w.device); };
    w.play(QStringLiteral("rtsp://127.0.0.1:1/h264"));
    EXPECT_EQ(w.questions.size(), 1);
    EXPECT_TRUE(w.tile()->source().address.isEmpty());
}

TEST(PlayStreamUrlCommand, TheLoginGoesOnlyToTheDevicesHost)
{
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}));
    const struct {
        const char* host;
        LiveDiagnostics::State reached;
    } cases[] = {
        {"127.0.0.1", LiveDiagnostics::StateLive},
        {"localhost", LiveDiagnostics::StateAuthenticationRejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        StreamUrlWindow w;
        w.play(QStringLiteral("rtsp://%1:%2/h264").arg(QString::fromLatin1(c.host)).arg(server.port()));
        EXPECT_EQ(w.warnings(), 0);
        VideoWidget* tile = w.tile();
        EXPECT_TRUE(processUntil([&] { return tile->diagnosis().state == c.reached; }, 40000))
            << "state " << int(tile->diagnosis().state);
    }
}

} // namespace
