// The main window's openers of Local Playback on a two-channel simulator camera: a
// device row collects the keys of both channels and of the device itself, a channel
// row its own key; the window's close handler closes Local Playback.
#include "tests/ui/live/live_window_fixture.h"

#include "ui/archive/local_archive_timeline.h"
#include "ui/archive/local_archive_window.h"
#include "ui/main/onvifclient.h"

#include <QThreadPool>

namespace {

TEST(OnvifClientArchive, CameraRowsCollectTheirChannelKeys)
{
    vxtest::LiveWindowFixture f;
    ONVIF_DEVICE_EX* device = f.addCamera({"--channels", "2"});
    ASSERT_NE(device, nullptr);
    const QStringList tokens = onvifVideoSourceTokens(device);
    ASSERT_EQ(tokens.size(), 2);
    const QModelIndex deviceRow = f.model()->index(0, 0);
    ASSERT_EQ(f.model()->getOrgData(deviceRow), device);

    f.window->openCameraArchive(QPersistentModelIndex(deviceRow));
    ASSERT_TRUE(LocalArchiveWindow::isOpen());
    LocalArchiveTimeline* timeline = LocalArchiveWindow::current();
    const QStringList expected {f.key(device, tokens[0]), f.key(device, tokens[1]), f.key(device, QString())};
    EXPECT_EQ(timeline->cameraKeys, expected);

    ASSERT_GE(f.model()->rowCount(deviceRow), 2);
    const QModelIndex channelRow = f.model()->index(1, 0, deviceRow);
    const QString token = f.model()->videoSourceToken(channelRow);
    ASSERT_FALSE(token.isEmpty());
    f.window->openCameraArchive(QPersistentModelIndex(channelRow));
    EXPECT_EQ(LocalArchiveWindow::current(), timeline); // the open window, new keys
    EXPECT_EQ(timeline->cameraKeys, QStringList {f.key(device, token)});

    f.window->close();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(LocalArchiveWindow::isOpen());
}

} // namespace
