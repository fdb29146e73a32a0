// The media-information window's fields and refresh button, and the About dialog's
// texts and link, offscreen.
#include "ui/tile/media_info.h"

#include "ui/main/about.h"
#include "ui/kit/prompt.h"
#include "ui_About.h"
#include "ui_MediaInfo.h"

#include "tests/app/app_test_env.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One dialog serves every row, so a value left by the row before shows up as a failure: the row
// with height 0 must clear the "1 x 1" written just ahead of it.
TEST(MediaInfo, VideoFields)
{
    vxtest::AppTestEnv env;
    MediaInfo dialog(nullptr);
    // Codec 0 reads "N/A", while 7 and -1, which have no name, read "Unknow". A zero or negative
    // size or rate leaves its field empty, and 1920 x 0 is enough to blank the whole resolution.
    // Rates keep at most two decimals without trailing zeros: 12.3456 gives "12.35" and 30.0 gives
    // "30".
    const struct {
        int codec, width, height;
        double rate;
        const char* codecText;
        const char* size;
        const char* rateText;
    } rows[] = {
        {0, 0, 0, 0, "N/A", "", ""},
        {1, 1920, 1080, 25, "H264", "1920 x 1080", "25"},
        {2, 640, 360, 29.97, "MP4", "640 x 360", "29.97"},
        {3, 1, 1, 30.0, "MJPEG", "1 x 1", "30"},
        {4, 1920, 0, 7.5, "H265", "", "7.5"},
        {7, -1, -1, -2, "Unknow", "", ""},
        {-1, 320, 180, 12.3456, "Unknow", "320 x 180", "12.35"},
    };
    for (const auto& r : rows) {
        dialog.setVideoInfo(r.codec, r.width, r.height, r.rate);
        EXPECT_EQ(dialog.form()->editVideoCodec->text(), QString::fromUtf8(r.codecText)) << r.codec;
        EXPECT_EQ(dialog.form()->editResolution->text(), QString::fromUtf8(r.size)) << r.codec;
        EXPECT_EQ(dialog.form()->editFrameRate->text(), QString::fromUtf8(r.rateText)) << r.codec;
    }
}

TEST(MediaInfo, AudioFields)
{
    vxtest::AppTestEnv env;
    MediaInfo dialog(nullptr);
    // Channel counts 1 and 2 become words, larger ones stay numbers (6 gives "6"), and 0 or -1
    // gives an empty field. A rate of -5 is blanked in the same way, without a stray "Hz".
    const struct {
        int codec, rate, channels;
        const char* codecText;
        const char* rateText;
        const char* channelText;
    } rows[] = {
        {0, 0, 0, "N/A", "", ""},
        {1, 8000, 1, "G711A", "8000 Hz", "Mono"},
        {2, 8000, 2, "G711U", "8000 Hz", "Stereo"},
        {3, 8000, -1, "G726", "8000 Hz", ""},
        {4, 16000, 1, "AAC", "16000 Hz", "Mono"},
        {5, 16000, 6, "G722", "16000 Hz", "6"},
        {6, 48000, 2, "OPUS", "48000 Hz", "Stereo"},
        {9, -5, 3, "Unknow", "", "3"},
    };
    for (const auto& r : rows) {
        dialog.setAudioInfo(r.codec, r.rate, r.channels);
        EXPECT_EQ(dialog.form()->editAudioCodec->text(), QString::fromUtf8(r.codecText)) << r.codec;
        EXPECT_EQ(dialog.form()->editSampleRate->text(), QString::fromUtf8(r.rateText)) << r.codec;
        EXPECT_EQ(dialog.form()->editChannel->text(), QString::fromUtf8(r.channelText)) << r.codec;
    }
}

TEST(MediaInfo, RefreshButton)
{
    vxtest::AppTestEnv env;
    MediaInfo dialog(nullptr);
    // A child widget reports itself visible only while its window is shown, so without this call
    // the hidden check below would pass for any button.
    dialog.show();
    QPushButton* refresh = dialog.refreshButton();
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->objectName(), "btnRefreshStream");
    EXPECT_EQ(refresh->text(), "Refresh stream");
    EXPECT_FALSE(refresh->isVisible()) << "hidden until the tile offers it";
    // The button row reads: spacer, "Refresh stream", "Close".
    QLayout* row = dialog.form()->horizontalLayout_3;
    // The layout counts the spacer as an item too, hence three. The assertion stops the test
    // before itemAt() could return null for a missing item.
    ASSERT_EQ(row->count(), 3);
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(1)->widget(), refresh);
    EXPECT_EQ(row->itemAt(2)->widget(), dialog.form()->btnClose);

    // Recording disables the button but leaves it visible, with a tooltip giving the reason. The
    // last row hides it and also expects the enabled state and the ordinary tooltip.
    const struct {
        bool available, recording;
        bool visible, enabled;
        const char* tip;
    } rows[] = {
        {true, true, true, false, "Stop recording before refreshing this stream."},
        {true, false, true, true, "Reconnect this stream and read its current video and audio information."},
        {false, false, false, true, "Reconnect this stream and read its current video and audio information."},
    };
    for (const auto& r : rows) {
        dialog.setRefreshAvailable(r.available, r.recording);
        EXPECT_EQ(refresh->isVisible(), r.visible);
        EXPECT_EQ(refresh->isEnabled(), r.enabled);
        EXPECT_EQ(refresh->toolTip(), QString::fromUtf8(r.tip));
    }
    QSignalSpy asked(&dialog, &MediaInfo::refreshRequested);
    // The last row left the button hidden. It is offered again with no recording running, because
    // click() on a disabled button emits nothing.
    dialog.setRefreshAvailable(true, false);
    refresh->click();
    EXPECT_EQ(asked.count(), 1);
    dialog.setUrl("rtsp://127.0.0.1:554/x");
    EXPECT_EQ(dialog.form()->editUrl->text(), "rtsp://127.0.0.1:554/x");
    dialog.form()->btnClose->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Media Information");
}

TEST(About, TextsAndLink)
{
    vxtest::AppTestEnv env;
    QList<QUrl> opened;
    // The handler records each address in the local list, which lets the test see what the link
    // asked to open.
    Prompt::setUrlHandler([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    {
        // The inner block destroys the dialog while the handler is still installed and the list it
        // fills still exists.
        About about(nullptr);
        EXPECT_EQ(about.windowTitle(), "About Vextora Client");
        EXPECT_EQ(about.form()->labVersion->text(), "Vextora Client V14.3.0");
        EXPECT_TRUE(about.form()->labVersion->property("heading").toBool());
        const QString link = about.form()->labHomepage->text();
        EXPECT_EQ(link,
            "<html><head/><body><p><a href=\"https://www.example.com/vextora-client/\"><span style=\" "
            "text-decoration: underline; color:#aa55ff;\">https://www.example.com/vextora-client/</span></a></p>"
            "</body></html>");
        EXPECT_FALSE(about.form()->labelProductDescription->text().isEmpty());
        EXPECT_EQ(about.minimumSize(), QSize(600, 340));
        // Emitting the label's own signal stands in for a mouse click on the link, which would
        // depend on where the text is laid out.
        emit about.form()->labHomepage->linkActivated("https://www.example.com/vextora-client/");
        about.show();
        about.form()->btnOK->click();
        EXPECT_FALSE(about.isVisible());
    }
    // The handler holds a reference to a local list, so it has to be removed before the test
    // returns.
    Prompt::setUrlHandler(nullptr);
    // Comparing whole lists also proves that one activation opens the address once, and that
    // showing and closing the dialog opens nothing.
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://www.example.com/vextora-client/")}));
}

} // namespace
