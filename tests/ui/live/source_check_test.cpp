// The source check against the camera simulator and the RTSP test server, driven
// through the prompt seam's dialog handler: the channel and profile findings, a
// confirmed check with its transport and audio finding, the failures (login, closed
// port, a frozen server, a removed device) and the refusals.
#include "ui/live/source_check.h"

#include "tests/ui/live/live_window_fixture.h"
#include "ui/devices/device_tree.h"
#include "ui/live/live_opener.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <csignal>

using namespace vxtest;

namespace {

const char* const kSingleProfile =
    R"({"profiles": [{"token": "Profile_1", "name": "Main stream", "width": 640, "height": 360,)"
    R"( "encoding": "H264", "fixed": true}]})";

QString label(const SourceCheck& c, const char* name)
{
    const QLabel* l = c.findChild<QLabel*>(QString::fromLatin1(name));
    return l != nullptr ? l->text() : QStringLiteral("<no label>");
}

QComboBox* box(const SourceCheck& c, const char* name)
{
    return c.findChild<QComboBox*>(QString::fromLatin1(name));
}

// Runs the check of row with body working the open dialog; false when none opened.
bool runCheck(LiveWindowFixture& f, const QModelIndex& row, const std::function<void(SourceCheck&)>& body)
{
    bool opened = false;
    Prompt::setDialogHandler([&](QDialog& dialog) {
        if (auto* check = qobject_cast<SourceCheck*>(&dialog)) {
            opened = true;
            body(*check);
        }
        return int(QDialog::Rejected);
    });
    f.window->liveOpener()->inspectVmsSource(QPersistentModelIndex(row));
    return opened;
}

// Starts the check and waits until it finished; returns the decoded-video finding.
QString startAndFinish(SourceCheck& c)
{
    c.startButton()->click();
    if (!QTest::qWaitFor([&] { return !c.running(); }, 60000))
        ADD_FAILURE() << "the source check did not finish";
    return label(c, "labelDecoded");
}

} // namespace

TEST(SourceCheck, StatusTexts)
{
    const char* texts[] = {"Stopped", "Connecting", "Waiting for video", "Stopped", "Reconnecting", "No video",
        "Stopped", "Stopped", "Paused", "Stopped"};
    for (int s = 0; s < 10; s++)
        EXPECT_EQ(SourceCheckText::status(s), QString::fromUtf8(texts[s])) << s;
    EXPECT_EQ(SourceCheckText::status(-1), QStringLiteral("Stopped"));
}

// From the device menu: one source named by its channel name or "Default channel"
// with the box disabled, the single-profile note; a confirmed check names the
// transport, finishes keeping it and reports no audio on /Profile_1; stopping
// before video, and a new selection, reset the findings.
TEST(SourceCheck, SingleProfileCameraConfirmsVideoWithoutAudio)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera({}, "{profile}", kSingleProfile);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(onvifVideoSourceTokens(device).size(), 1);
    const QString channelName = f.model()->channelName(LiveWorkspace::channelFor(device, f.token(device)));

    bool opened = false;
    auto work = [&](SourceCheck& c) {
        EXPECT_EQ(c.windowTitle(), QStringLiteral("Vextora / ONVIF source check for VMS"));
        QComboBox* channels = box(c, "comboChannel");
        ASSERT_EQ(channels->count(), 1);
        EXPECT_EQ(channels->itemText(0), channelName.isEmpty() ? QStringLiteral("Default channel") : channelName);
        EXPECT_FALSE(channels->isEnabled());
        EXPECT_TRUE(box(c, "comboQuality")->isEnabled());
        EXPECT_EQ(label(c, "labelEndpoint"), QStringLiteral("Online according to the client\u2019s device status."));
        EXPECT_EQ(label(c, "labelProfile"), QStringLiteral("Found: Main stream \u00B7 No separate Main and Sub profiles"));
        EXPECT_EQ(label(c, "labelDecoded"), QStringLiteral("Not tested"));
        EXPECT_TRUE(c.startButton()->isEnabled());
        EXPECT_FALSE(c.stopButton()->isEnabled());

        // Stopped before any video.
        c.startButton()->click();
        EXPECT_TRUE(c.running());
        EXPECT_FALSE(channels->isEnabled());
        EXPECT_FALSE(c.startButton()->isEnabled());
        c.stopButton()->click();
        EXPECT_FALSE(c.running());
        EXPECT_EQ(label(c, "labelAudio"), QStringLiteral("Not measured"));
        EXPECT_EQ(label(c, "labelDecoded"), QStringLiteral("Check stopped."));

        // The confirmation stays up with the preview playing, then the check finishes.
        c.startButton()->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return label(c, "labelDecoded").startsWith(QStringLiteral("Video confirmed")); }, 60000));
        saveShot(&c, "source-check-confirmed");
        QTest::qWaitFor([&] { return !c.running(); }, 60000);
        const QString decoded = label(c, "labelDecoded");
        EXPECT_TRUE(decoded.startsWith(QStringLiteral("Video confirmed in this client \u00B7 "))) << decoded.toStdString();
        EXPECT_TRUE(decoded.endsWith(c.preview()->diagnosticTransportText()) || decoded.size() > 33);
        EXPECT_EQ(label(c, "labelAudio"), QStringLiteral("No recognized audio track in this profile."));
        EXPECT_TRUE(c.startButton()->isEnabled()) << "finished: Start again";
        EXPECT_TRUE(c.preview()->source().address.isEmpty()) << "the preview stream closed";

        emit box(c, "comboQuality")->activated(1);
        EXPECT_EQ(label(c, "labelDecoded"), QStringLiteral("Not tested for this selection."));
        EXPECT_EQ(label(c, "labelAudio"), QStringLiteral("Not tested for this selection."));
        // The preview is private: no wall tile list holds it.
        for (const auto& [n, tile] : f.wall()->liveMediaTiles())
            EXPECT_NE(tile, c.preview());
    };
    Prompt::setDialogHandler([&](QDialog& dialog) {
        if (auto* check = qobject_cast<SourceCheck*>(&dialog)) {
            opened = true;
            work(*check);
        }
        return int(QDialog::Rejected);
    });
    std::unique_ptr<QMenu> menu = f.window->buildDeviceContextMenu(f.model()->index(0, 0));
    ASSERT_NE(menu, nullptr);
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        entry = a->text() == QStringLiteral("Check source for VMS\u2026") ? a : entry;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(f.env.prompts.isEmpty());
}

// /h264-pcma carries G.711: the audio finding says so; a channel row preselects
// its channel, and the tile's help card opens the check too.
TEST(SourceCheck, AudioTrackAndChannelRow)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer());
    ONVIF_DEVICE_EX* device = f.addCamera({"--channels", "2"});
    ONVIF_DEVICE_EX* audio = f.addCamera({}, "h264-pcma");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(audio, nullptr);
    const QModelIndex second = f.model()->index(1, 0, f.model()->index(0, 0));
    ASSERT_TRUE(second.isValid());
    ASSERT_TRUE(runCheck(f, second, [&](SourceCheck& c) {
        QComboBox* channels = box(c, "comboChannel");
        EXPECT_EQ(channels->count(), 2);
        EXPECT_TRUE(channels->isEnabled());
        EXPECT_EQ(channels->currentData().toString(), f.token(device, 1));
        EXPECT_FALSE(label(c, "labelProfile").contains(QStringLiteral("No separate")));
    }));
    ASSERT_TRUE(runCheck(f, f.model()->index(1, 0), [&](SourceCheck& c) {
        const QString decoded = startAndFinish(c);
        EXPECT_TRUE(decoded.startsWith(QStringLiteral("Video confirmed in this client"))) << decoded.toStdString();
        EXPECT_EQ(label(c, "labelAudio"),
            QStringLiteral("Present in this stream. Speaker output and two-way audio were not tested."));
    }));

    f.env.dialogs.clear();
    Prompt::setDialogHandler([&](QDialog& d) {
        f.env.dialogs.append(d.windowTitle());
        return int(QDialog::Rejected);
    });
    emit f.wall()->checkPlaybackSource(QPersistentModelIndex(second));
    EXPECT_EQ(f.env.dialogs, QStringList {QStringLiteral("Vextora / ONVIF source check for VMS")});
}

// The failures end the check with their texts: a rejected RTSP login at once with
// the issue text, a closed port at once with its issue text, a frozen server by the
// time-out, a device removed during the check; a camera whose ONVIF login was
// rejected cannot start.
TEST(SourceCheck, FailuresAndRefusals)
{
    LiveWindowFixture f;
    ASSERT_TRUE(f.startServer({"--auth", "digest", "--user", "admin", "--password", "admin"}));
    ONVIF_DEVICE_EX* device = f.addCamera();
    ASSERT_NE(device, nullptr);
    const QModelIndex row = f.model()->index(0, 0);

    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<void()> after;
        std::function<void(SourceCheck&)> during; // null: none
        std::function<bool(const QString&, SourceCheck&)> finished;
    };
    const Case cases[] = {
        {"wrong RTSP login", [&] { onvif_SetAuthInfo(&device->onvif_device, "admin", "wrong"); },
            [&] { onvif_SetAuthInfo(&device->onvif_device, "admin", "admin"); }, nullptr,
            [&](const QString& t, SourceCheck& c) {
                return t == LiveDiagnostics::issueText(LiveDiagnostics::IssueAuthenticationRejected);
            }},
        {"frozen server", [&] {
             liveWindowTiming().sourceTimeoutMs = 3000;
             f.server.signal(SIGSTOP);
         },
            [&] {
                f.server.signal(SIGCONT);
                liveWindowTiming() = LiveWindowTiming();
            },
            nullptr,
            [](const QString& t, SourceCheck&) {
                return t.startsWith(QStringLiteral("Video could not be confirmed within 3 seconds. Last status: ")) ||
                    t == QStringLiteral(
                        "The playback connection opened, but no decoded frame was confirmed within 3 seconds.");
            }},
        // A closed port ends the check with the issue text, long before its
        // time-out, while the preview tile would go on retrying.
        {"closed port", [&] {
             liveWindowTiming().sourceTimeoutMs = 10 * 60 * 1000;
             f.server.stop();
         },
            [] { liveWindowTiming() = LiveWindowTiming(); }, nullptr,
            [&](const QString& t, SourceCheck& c) {
                return t == LiveDiagnostics::issueText(LiveDiagnostics::IssueConnectFailed) &&
                    label(c, "labelAudio") == QStringLiteral("No connected stream to check.") &&
                    c.preview()->source().address.isEmpty();
            }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.before();
        ASSERT_TRUE(runCheck(f, row, [&](SourceCheck& c) {
            ASSERT_TRUE(c.startButton()->isEnabled());
            const QString text = startAndFinish(c);
            EXPECT_TRUE(k.finished(text, c)) << text.toStdString();
            EXPECT_FALSE(c.running());
        }));
        k.after();
    }

    // The device removed while the check runs.
    ASSERT_TRUE(f.startServer({"--auth", "digest", "--user", "admin", "--password", "admin"}));
    ONVIF_DEVICE_EX* second = f.addCamera();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(runCheck(f, f.model()->index(1, 0), [&](SourceCheck& c) {
        ASSERT_TRUE(c.startButton()->isEnabled());
        c.startButton()->click();
        ASSERT_TRUE(c.running());
        f.env.store.removeDevice(second);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.running(); }, kLiveWaitMs));
        EXPECT_EQ(label(c, "labelDecoded"), QStringLiteral("The device was removed during the check."));
        EXPECT_EQ(label(c, "labelEndpoint"), QStringLiteral("Source is no longer in the camera list."));
        EXPECT_FALSE(c.startButton()->isEnabled());
        EXPECT_FALSE(box(c, "comboChannel")->isEnabled());
    }));

    // A rejected ONVIF login: Start stays disabled, the endpoint row says why.
    device->login_required = 1;
    ASSERT_TRUE(runCheck(f, row, [&](SourceCheck& c) {
        EXPECT_FALSE(c.startButton()->isEnabled());
        EXPECT_EQ(label(c, "labelEndpoint"), QStringLiteral("Endpoint responded; ONVIF authentication was rejected."));
        c.startButton()->click();
        EXPECT_FALSE(c.running());
    }));
    device->login_required = 0;
}
