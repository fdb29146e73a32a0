// The tile's video surface offscreen: letterbox geometry of the paint and of the
// counting rectangle, painted pixels, badge and help-card placement, pick clicks,
// the counting marks' colour and the toolbar slider.
#include "ui/tile/video_sub_widget.h"

#include "tests/app/app_test_env.h"
#include "tests/ui/console_look.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace vxtest;

namespace {

// Test pictures are one flat colour in an opaque format, so scaling cannot change a pixel's value
// and the tests can compare colours exactly.
QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Whole pixels of a text in the widget's font (the real width, rounded up).
int textPixels(const QWidget* w, const QString& text)
{
    // The font is read from the widget passed in, so pass the badge itself rather than the tile: a
    // style sheet may give the two different fonts and so different widths.
    return static_cast<int>(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(text)));
}

// Resizes before showing so that the first layout and paint already have the final size. The
// events are then processed, so a test can read visibility and geometry straight after the call.
void shown(QWidget& w, int width, int height)
{
    w.resize(width, height);
    w.show();
    QApplication::processEvents();
}

} // namespace

// Checks the two geometries against each other for the same surface and frame. A 640x360 frame on
// a 640x300 surface is limited by height: 300 rows give 533 columns, and 639/2 - 532/2 = 319 - 266
// = 53 is the left edge.
TEST(VideoSubWidget, LetterboxGeometry)
{
    AppTestEnv env;
    struct Case {
        QSize surface, frame;
        QRect paint;
        // Row three is the case where the rectangles part. For a 400-wide frame on a 401-wide
        // surface the paint starts at 400/2 - 399/2 = 200 - 199 = 1, while the counting rectangle
        // starts at (401 - 400)/2 = 0 in whole numbers.
        QRectF counting;
    };
    // The paint centres with (W - 1)/2 - (w - 1)/2, the counting rectangle with (W - w)/2:
    // they may differ by one pixel.
    const std::vector<Case> cases = {
        {{640, 300}, {640, 360}, {53, 0, 533, 300}, {53, 0, 533, 300}},
        {{400, 300}, {320, 180}, {0, 37, 400, 225}, {0, 37, 400, 225}},
        {{401, 300}, {400, 300}, {1, 0, 400, 300}, {0, 0, 400, 300}},
        {{300, 300}, {1920, 1080}, {0, 66, 300, 168}, {0, 66, 300, 168}},
    };
    for (const Case& c : cases) {
        // The widget is not shown: both rectangles follow from the sizes alone, so a resize is
        // enough.
        VideoSubWidget s;
        s.resize(c.surface);
        EXPECT_EQ(VideoSubWidget::frameTargetRect(c.frame, c.surface, true), c.paint) << c.surface.width();
        EXPECT_EQ(VideoSubWidget::frameTargetRect(c.frame, c.surface, false), QRect(QPoint(), c.surface));
        // The counting rectangle depends on the frame size and the aspect flag handed over with
        // the overlay, so the overlay has to be set before countingVideoRect() is read.
        s.setCountingOverlay(QString(), QLineF(0, 0, 0.5, 0.5), c.frame, true, {}, QRectF(), false);
        EXPECT_EQ(s.countingVideoRect(), c.counting) << c.surface.width();
        s.setCountingOverlay(QString(), QLineF(0, 0, 0.5, 0.5), c.frame, false, {}, QRectF(), false);
        EXPECT_EQ(s.countingVideoRect(), QRectF(QPointF(), c.surface));
    }
    // Without an overlay no frame size is known, and the result is an empty rectangle rather than
    // the widget's own area.
    VideoSubWidget none;
    EXPECT_EQ(none.countingVideoRect(), QRectF(0, 0, 0, 0));
}

TEST(VideoSubWidget, PaintsFrameBetweenBlackBars)
{
    AppTestEnv env;
    VideoSubWidget s;
    shown(s, 400, 300);
    QSignalSpy painted(&s, &VideoSubWidget::videoSurfacePainted);
    // 320x180 scales to 400x225 and starts at row 37, so it covers rows 37 to 261. Row 150 lies in
    // the picture, rows 10 and 290 in the bars.
    s.setMacVideoFrame(solid(320, 180, QColor(200, 30, 40)));
    QImage grab = s.grab().toImage();
    // A lower bound, because showing the window and grabbing it may each cause a paint.
    EXPECT_GE(painted.count(), 1);
    EXPECT_EQ(QColor(grab.pixel(200, 150)), QColor(200, 30, 40));
    EXPECT_EQ(QColor(grab.pixel(200, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(grab.pixel(200, 290)), QColor(Qt::black));
    // Only the aspect flag changes here: the frame set before must be kept and stretched, so row
    // 10 turns from bar to picture.
    s.setMacVideoKeepAspect(false);
    grab = s.grab().toImage();
    EXPECT_EQ(QColor(grab.pixel(200, 10)), QColor(200, 30, 40));
    // A null image takes the picture away, and the whole surface falls back to black.
    s.setMacVideoFrame(QImage());
    grab = s.grab().toImage();
    EXPECT_EQ(QColor(grab.pixel(200, 150)), QColor(Qt::black));
}

// A picture the player already converted to the surface's size is shown pixel for
// pixel at its place (centred, black bars around it), with no filtering.
TEST(VideoSubWidget, PictureAtTheTargetSizeIsCopiedPixelForPixel)
{
    AppTestEnv env;
    struct Case {
        QSize surface;
        QSize picture;
        bool keepAspect;
    } cases[] = {
        {{400, 300}, {400, 225}, true}, // bars above and below
        {{400, 300}, {300, 300}, true}, // bars left and right
        {{401, 301}, {401, 301}, true}, // filling the surface
        {{400, 300}, {400, 300}, false},
    };
    for (const Case& c : cases) {
        VideoSubWidget s;
        s.setMacVideoKeepAspect(c.keepAspect);
        shown(s, c.surface.width(), c.surface.height());
        QImage picture(c.picture, QImage::Format_RGB32);
        // Neighbouring pixels differ, so a shift by one pixel or any smoothing breaks the
        // comparison. Pixel (40, 10), for example, gets red 290 & 255 = 34, green 50 and blue 40 ^
        // 10 = 34.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (y * 5) & 0xff, (x ^ y) & 0xff));
        s.setMacVideoFrame(picture);
        // QImage equality also compares the format, so the grab is brought to the picture's format
        // first.
        const QImage grab = s.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect target = VideoSubWidget::frameTargetRect(c.picture, c.surface, c.keepAspect);
        // Guards the premise of the case: if the target had another size, the picture would be
        // scaled and the pixel comparison below would mean nothing. The 300x300 picture, for one,
        // keeps its size and starts at column 50.
        ASSERT_EQ(c.picture, target.size()) << c.surface.width();
        EXPECT_EQ(picture, grab.copy(target)) << c.surface.width() << "x" << c.surface.height();
        // Checks the bars by elimination: the picture's area is blackened on a copy, after which
        // the whole copy must be black. A stray pixel anywhere outside the target shows up.
        QImage bars = grab;
        QPainter cover(&bars);
        cover.fillRect(target, Qt::black);
        // Ends the painting before the image it works on is read.
        cover.end();
        QImage black(c.surface, QImage::Format_RGB32);
        black.fill(Qt::black);
        EXPECT_EQ(black, bars) << c.surface.width() << "x" << c.surface.height();
    }
}

// A new picture reaches the window by row copies, at the surface's place in the
// window and around the badges shown over it, which keep their own pixels.
TEST(VideoSubWidget, ANewPictureIsCopiedIntoTheWindowAroundTheBadges)
{
    AppTestEnv env;
    QWidget window;
    window.resize(460, 340);
    auto* s = new VideoSubWidget(&window);
    // The offset from the window's corner matters: a copy that used surface coordinates as window
    // coordinates would land 30 columns and 20 rows off and fail the pixel checks.
    s->setGeometry(30, 20, 400, 300);
    window.show();
    QApplication::processEvents();
    s->setRecordingBadge(true);
    auto* rec = s->findChild<QWidget*>("localRecordingBadge");
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(rec->isVisible());
    // A blue picture of the same size goes first and is painted at once, so the patterned one
    // replaces an existing picture. Blue left on the screen would mean rows that were not copied.
    s->setMacVideoFrame(solid(400, 225, Qt::blue));
    s->repaint();
    QImage picture(400, 225, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 3 + y) & 0xff, (y * 7) & 0xff, (x ^ y) & 0xff));
    // Created after the blue picture's repaint, so that paint cannot satisfy the wait below.
    QSignalSpy painted(s, &VideoSubWidget::videoSurfacePainted);
    s->setMacVideoFrame(picture);
    // Waits for the paint that the new picture itself asks for. Calling repaint() here would force
    // a paint and hide a missing update.
    ASSERT_TRUE(painted.wait(5000));
    EXPECT_TRUE(s->paintedByRows());

    // Reads the window as it stands on the screen. QWidget::grab() would render the widgets afresh
    // and so would not show what the row copies left there.
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // The target is (0, 37) on the surface; with the surface at (30, 20) the picture starts at
    // (30, 57) in the window.
    const QRect target = VideoSubWidget::frameTargetRect(picture.size(), s->size(), true).translated(s->pos());
    const QRect badge = rec->geometry().translated(s->pos());
    // Samples every seventh row and every fifth column, 33 x 80 = 2640 points, which is enough to
    // catch a shifted or missing row without comparing each pixel.
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 5) {
            const QPoint at = target.topLeft() + QPoint(x, y);
            if (!badge.contains(at)) {
                ASSERT_EQ(shot.pixel(at), picture.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(QColor(shot.pixel(s->x() + 200, s->y() + 10)), QColor(Qt::black)); // the bar above
    EXPECT_EQ(QColor(shot.pixel(badge.left() + 1, badge.top() + 1)), QColor(64, 21, 28)); // the badge kept
}

TEST(VideoSubWidget, BadgePlacement)
{
    AppTestEnv env;
    VideoSubWidget s;
    shown(s, 400, 300);
    s.setVideoEncryptionLabel("Video not encrypted — detail", QString(), false);
    auto* lock = s.findChild<QWidget*>("videoEncryptionBadge");
    ASSERT_NE(lock, nullptr);
    // The lock without a label is a 24-pixel square, 6 pixels from the top and right edges: 400 -
    // 24 - 6 = 370.
    EXPECT_EQ(lock->geometry(), QRect(370, 6, 24, 24));
    EXPECT_TRUE(lock->isVisible());
    EXPECT_EQ(lock->accessibleName(), QString::fromUtf8("Video not encrypted — detail"));

    s.setVideoEncryptionLabel("d", "RTP", false);
    // A label adds its text width to 28 fixed pixels, and the badge grows to the left because its
    // right margin stays 6. A text 30 pixels wide would give a width of 58 and x = 336.
    const int b = textPixels(lock, "RTP") + 28;
    EXPECT_EQ(lock->geometry(), QRect(400 - b - 6, 6, b, 24));

    s.setRecordingBadge(true);
    auto* rec = s.findChild<QWidget*>("localRecordingBadge");
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->isVisible());
    // QRect::right() is the last column inside the rectangle, hence the + 1. REC ends 6 pixels
    // before the lock, so its place depends on the lock's current width.
    EXPECT_EQ(rec->geometry().right() + 1 + 6, lock->x());

    s.setLiveChannelName("Lobby");
    s.setLiveStatus("Connecting", QColor(255, 208, 128));
    auto* name = s.findChild<QWidget*>("liveChannelName");
    auto* status = s.findChild<QWidget*>("liveStreamStatus");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(name->pos(), QPoint(6, 6));
    // bottom() is also the last row inside, so + 1 gives the first row below the name and 4 is the
    // gap.
    EXPECT_EQ(status->y(), name->geometry().bottom() + 1 + 4);

    // Badges shown on hover only: the lock and the name hide, REC and the status stay.
    s.setInfoBadgesVisible(false);
    EXPECT_FALSE(lock->isVisible());
    EXPECT_FALSE(name->isVisible());
    EXPECT_TRUE(rec->isVisible());
    EXPECT_TRUE(status->isVisible());

    // An empty description withdraws the lock. Allowing the info badges again must not bring it
    // back, so its visibility needs both a description and the permission.
    s.setVideoEncryptionLabel(QString(), QString(), true);
    s.setInfoBadgesVisible(true);
    EXPECT_FALSE(lock->isVisible());

    // The badges are made on first need: empty texts on a new surface create no child widgets at
    // all.
    VideoSubWidget idle;
    idle.setLiveChannelName(QString());
    idle.setVideoEncryptionLabel(QString(), QString(), true);
    EXPECT_EQ(idle.findChild<QWidget*>("liveChannelName"), nullptr);
    EXPECT_EQ(idle.findChild<QWidget*>("videoEncryptionBadge"), nullptr);
}

// Labels and badges made on a tile that already shows are measured in the font
// the sheet gives them, so a text that fits is never elided or cut; a labelled
// badge gives way to the lock alone only where it would crowd the tile.
TEST(VideoSubWidget, OverlayTextsMeasuredInPaintedFont)
{
    AppTestEnv env;
    ConsoleLook look;
    const char* states[] = {"Connecting", "Waiting for video", "Reconnecting", "Paused", "No video",
        "Authentication rejected", "Could not play"};
    for (const char* state : states) {
        VideoSubWidget s;
        // Shown before the labels are set, so that they are created on a visible tile.
        shown(s, 480, 270);
        s.setLiveChannelName(QStringLiteral("Front door / Channel 1"));
        s.setLiveStatus(QString::fromUtf8(state), QColor(255, 208, 128));
        for (const char* name : {"liveChannelName", "liveStreamStatus"}) {
            auto* label = s.findChild<QWidget*>(name);
            ASSERT_NE(label, nullptr) << name;
            ASSERT_TRUE(label->isVisible()) << name;
            const QString text = label->accessibleName();
            // The label keeps 14 pixels of its width free of text. elidedText() returns the text
            // unchanged when it fits, so equality means that nothing was cut; the accessible name
            // supplies the full text.
            EXPECT_EQ(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width() - 14), text)
                << name << " " << state << " in " << label->width() << " px";
        }
    }

    struct BadgeCase {
        int width, height;
        const char* label;
        bool labelled;
    };
    const BadgeCase badges[] = {
        {480, 270, "RTP", true},    // 4 tiles
        {480, 270, "RTSPS", true},
        {237, 133, "RTP", true},    // 16 tiles
        {118, 66, "RTP", false},    // 64 tiles: the lock alone
        {118, 66, "SRTP", false},
    };
    for (const BadgeCase& c : badges) {
        VideoSubWidget s;
        shown(s, c.width, c.height);
        s.setVideoEncryptionLabel(QStringLiteral("Video not encrypted — detail"), QString::fromUtf8(c.label), false);
        auto* lock = s.findChild<QWidget*>("videoEncryptionBadge");
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->isVisible()) << c.width << " " << c.label;
        // The full width is worked out from the badge's own font, whether or not the label is
        // expected to show.
        const int full = textPixels(lock, QString::fromUtf8(c.label)) + 28;
        EXPECT_EQ(lock->width(), c.labelled ? full : 24) << c.width << " " << c.label;
        // A badge may take at most a quarter of the tile. On 118 pixels that is 29, which leaves 1
        // pixel for text after the fixed 28, so the 24-pixel lock stands alone (96 <= 118). On 237
        // pixels it is 59, leaving 31 for the text.
        EXPECT_LE(lock->width() * 4, c.width) << c.width << " " << c.label;
    }

    VideoSubWidget recording;
    shown(recording, 480, 270);
    recording.setRecordingBadge(true);
    auto* rec = recording.findChild<QWidget*>("localRecordingBadge");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->width(), textPixels(rec, QStringLiteral("REC")) + 22);
}

TEST(VideoSubWidget, HelpCard)
{
    AppTestEnv env;
    VideoSubWidget s;
    shown(s, 400, 300);
    // Empty help on a surface without a card must not create one.
    s.setPlaybackHelp(QString(), QString(), QString(), false);
    EXPECT_EQ(s.findChild<QWidget*>("playbackHelpCard"), nullptr);
    s.setPlaybackHelp("Lobby", "Camera offline", "The camera does not answer.", true);
    auto* card = s.findChild<QWidget*>("playbackHelpCard");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->x(), 8);
    // The card keeps 8 pixels free on both sides: 400 - 2 * 8 = 384. Its height follows from its
    // content, so the vertical place is checked against the height it got.
    EXPECT_EQ(card->width(), 384);
    EXPECT_EQ(card->y(), (300 - card->height()) / 2);
    // The card's title and detail also become the surface's accessible description, one per line;
    // the channel name is left out.
    EXPECT_EQ(s.accessibleDescription(), "Camera offline\nThe camera does not answer.");
    QSignalSpy check(&s, &VideoSubWidget::checkPlaybackSource);
    auto* button = card->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(check.count(), 1);

    // Too small: the card hides and the title is painted instead.
    s.resize(160, 120);
    QApplication::processEvents();
    EXPECT_FALSE(card->isVisible());
    const QImage grab = s.grab().toImage();
    // Looks for one pixel of the exact title colour in rows 50 to 69, around the middle of the 120
    // rows. Smoothed glyph edges blend with the background, so only full ink matches; the loops
    // stop at the first hit.
    bool titleInk = false;
    for (int x = 0; x < grab.width() && !titleInk; ++x)
        for (int y = 50; y < 70 && !titleInk; ++y)
            titleInk = QColor(grab.pixel(x, y)) == QColor(244, 205, 143);
    EXPECT_TRUE(titleInk);
}

TEST(VideoSubWidget, PickClicks)
{
    AppTestEnv env;
    struct Step {
        QPoint pos;
        Qt::MouseButton button;
    };
    struct Case {
        const char* name;
        bool zone;
        // With 400x200 on the 400x300 surface the picture covers rows 50 to 249, so the clicks at
        // rows 20 and 280 of the letterbox case fall into the bars and set no point.
        QSize frame;
        std::vector<Step> clicks;
        // How often each signal must have fired after all the clicks. A pick that is refused for
        // its size fires none of them and leaves the pick mode on, so the operator can try again.
        int lines, zones, cancels;
        bool stillPicking;
    };
    const std::vector<Case> cases = {
        {"line", false, {400, 300}, {{{100, 100}, Qt::LeftButton}, {{200, 100}, Qt::LeftButton}}, 1, 0, 0, false},
        {"line too short", false, {400, 300}, {{{100, 100}, Qt::LeftButton}, {{105, 100}, Qt::LeftButton}}, 0, 0, 0,
            true},
        {"zone", true, {400, 300}, {{{100, 100}, Qt::LeftButton}, {{200, 200}, Qt::LeftButton}}, 0, 1, 0, false},
        {"zone too narrow", true, {400, 300}, {{{100, 100}, Qt::LeftButton}, {{120, 200}, Qt::LeftButton}}, 0, 0, 0,
            true},
        {"letterbox ignored", false, {400, 200},
            {{{100, 20}, Qt::LeftButton}, {{100, 280}, Qt::LeftButton}}, 0, 0, 0, true},
        {"right click cancels", false, {400, 300}, {{{100, 100}, Qt::LeftButton}, {{150, 150}, Qt::RightButton}}, 0, 0,
            1, false},
    };
    for (const Case& c : cases) {
        // A new surface per case, so that a pick left unfinished by one case cannot take the
        // clicks of the next.
        VideoSubWidget s;
        shown(s, 400, 300);
        QSignalSpy lines(&s, &VideoSubWidget::countingLineSelected);
        QSignalSpy zones(&s, &VideoSubWidget::countingZoneSelected);
        QSignalSpy cancels(&s, &VideoSubWidget::countingAreaCancelled);
        QSignalSpy selects(&s, &VideoSubWidget::widgetSelecting);
        s.beginCountingLineSelection(c.frame, true, c.zone);
        for (const Step& step : c.clicks)
            QTest::mouseClick(&s, step.button, {}, step.pos);
        EXPECT_EQ(lines.count(), c.lines) << c.name;
        EXPECT_EQ(zones.count(), c.zones) << c.name;
        EXPECT_EQ(cancels.count(), c.cancels) << c.name;
        // Clicks during a pick belong to the pick, the cancelling right click included: none may
        // also select the tile.
        EXPECT_EQ(selects.count(), 0) << c.name;
        EXPECT_EQ(s.pickModeActive(), c.stillPicking) << c.name;
    }
    VideoSubWidget s;
    // With no pick running there is nothing to cancel, and the call says so by returning false.
    EXPECT_FALSE(s.cancelCountingLineSelection(true));
    QSignalSpy selects(&s, &VideoSubWidget::widgetSelecting);
    QSignalSpy menu(&s, &VideoSubWidget::contextMenu);
    shown(s, 400, 300);
    // Outside a pick the same right click has its ordinary effect: it selects the tile and asks
    // for the context menu, once each.
    QTest::mouseClick(&s, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(selects.count(), 1);
    EXPECT_EQ(menu.count(), 1);
}

TEST(VideoSubWidget, CountingMarksColour)
{
    AppTestEnv env;
    VideoSubWidget s;
    shown(s, 400, 300);
    // On a 400x300 picture the line runs from (40, 150) to (360, 150) and the zone covers columns
    // 100 to 300 and rows 75 to 225.
    s.setCountingOverlay("3 in · 1 out", QLineF(0.1, 0.5, 0.9, 0.5), QSize(400, 300), true, {},
        QRectF(0.25, 0.25, 0.5, 0.5), false);
    auto* marks = s.findChild<QWidget*>("countingPreviewMarks");
    ASSERT_NE(marks, nullptr);
    EXPECT_TRUE(marks->isVisible());
    const QImage grab = s.grab().toImage();
    EXPECT_EQ(QColor(grab.pixel(100, 120)), QColor(53, 225, 170)); // zone frame, left edge
    // Column 60 is on the line but left of the zone, so only the line can have coloured this
    // pixel.
    EXPECT_EQ(QColor(grab.pixel(60, 150)), QColor(53, 225, 170));  // the line
    EXPECT_EQ(QColor(grab.pixel(30, 30)), QColor(Qt::black));
    // The marks are a child widget cut to shape by a mask. Setting the same overlay again must
    // leave that shape as it was.
    const QRegion before = marks->mask();
    s.setCountingOverlay("3 in · 1 out", QLineF(0.1, 0.5, 0.9, 0.5), QSize(400, 300), true, {},
        QRectF(0.25, 0.25, 0.5, 0.5), false);
    EXPECT_EQ(marks->mask(), before);
}

TEST(UMSlider, JumpsAndShowsPercent)
{
    AppTestEnv env;
    UMSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    shown(slider, 200, 20);
    // A press moves the slider straight to the pointer: column 50 of 200 on a range of 0 to 100 is
    // 25.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(slider.sliderPosition(), 25);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(50, 10));
    // The button is released first, so this is a plain hover; the tooltip gives the value under
    // the pointer, 100 of 200 pixels being 50%.
    QTest::mouseMove(&slider, QPoint(100, 10));
    EXPECT_EQ(slider.toolTip(), "50%");
}

// Badges over the video are painted with every frame but drawn only when what they
// show changes; what they show stays the same.
TEST(VideoSubWidget, BadgesAreDrawnOnlyWhenTheyChange)
{
    AppTestEnv env;
    VideoSubWidget s;
    shown(s, 640, 360);
    s.setVideoEncryptionLabel("Protected — SRTP", "SRTP", true);
    s.setRecordingBadge(true);
    s.setLiveChannelName("Lobby entrance");
    s.setLiveStatus("Reconnecting", QColor(255, 208, 128));
    // Lets the pending paints finish before the draw counts are taken as the baseline.
    QApplication::processEvents();
    auto* lock = s.findChild<VideoEncryptionBadge*>("videoEncryptionBadge");
    auto* rec = s.findChild<RecordingBadge*>("localRecordingBadge");
    auto* name = s.findChild<LiveChannelName*>("liveChannelName");
    auto* status = s.findChild<LiveChannelName*>("liveStreamStatus");
    ASSERT_TRUE(lock && rec && name && status);
    ASSERT_TRUE(lock->isVisible() && rec->isVisible() && name->isVisible() && status->isVisible());
    // Grabbing renders the surface with its children, so each visible badge has its picture by the
    // time the counts are read.
    const QImage first = s.grab().toImage();
    const int lockDraws = lock->draws();
    const int recDraws = rec->draws();
    const int nameDraws = name->draws();
    const int statusDraws = status->draws();
    EXPECT_GE(lockDraws, 1);

    QSignalSpy painted(&s, &VideoSubWidget::videoSurfacePainted);
    for (int frame = 0; frame < 5; ++frame) {
        s.setMacVideoFrame(solid(640, 360, QColor(20, 40, 60)));
        s.setLiveChannelName("Lobby entrance");             // unchanged: nothing to draw
        s.setLiveStatus("Reconnecting", QColor(255, 208, 128));
        // Paints at once. With update() the five rounds could merge into a single paint, and the
        // test would say little about repeated frames.
        s.repaint();
    }
    EXPECT_GE(painted.count(), 5);
    EXPECT_EQ(lock->draws(), lockDraws);
    EXPECT_EQ(rec->draws(), recDraws);
    EXPECT_EQ(name->draws(), nameDraws);
    EXPECT_EQ(status->draws(), statusDraws);
    // The kept pictures show what a fresh draw shows.
    const QImage again = s.grab().toImage();
    for (QWidget* badge : {static_cast<QWidget*>(lock), static_cast<QWidget*>(rec), static_cast<QWidget*>(name)}) {
        const QRect r = badge->geometry();
        // The first grab was taken before any frame was set and the second has video behind the
        // badges, so equal pixels also show that the picture does not shine through.
        EXPECT_EQ(first.copy(r), again.copy(r)) << badge->objectName().toStdString();
    }

    // A change of text, state or size draws again.
    s.setLiveStatus("Stream lost", QColor(255, 161, 161));
    s.setVideoEncryptionLabel("Not protected", "Plain", false);
    s.repaint();
    // Exactly one more draw, although the lock's label, width and state changed together in one
    // call.
    EXPECT_EQ(status->draws(), statusDraws + 1);
    EXPECT_EQ(lock->draws(), lockDraws + 1);
    EXPECT_EQ(status->accessibleName(), "Stream lost");
}

// A new frame repaints the video around the overlays, not the overlays: they cover
// their area and keep their pixels on screen.
TEST(VideoSubWidget, ANewFrameLeavesTheOverlaysUnpainted)
{
    AppTestEnv env;
    VideoSubWidget s;
    shown(s, 640, 360);
    s.setMacVideoFrame(solid(640, 360, QColor(20, 40, 60)));
    s.setVideoEncryptionLabel("Protected — SRTP", "SRTP", true);
    s.setRecordingBadge(true);
    s.setLiveChannelName("Lobby entrance");
    s.setLiveStatus("Reconnecting", QColor(255, 208, 128));
    auto* lock = s.findChild<VideoEncryptionBadge*>("videoEncryptionBadge");
    auto* rec = s.findChild<RecordingBadge*>("localRecordingBadge");
    auto* name = s.findChild<LiveChannelName*>("liveChannelName");
    auto* status = s.findChild<LiveChannelName*>("liveStreamStatus");
    ASSERT_TRUE(lock && rec && name && status);
    // Overlays get their first paint from the event loop. Waiting for all four keeps those first
    // paints out of the baseline counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lock->paints() > 0 && rec->paints() > 0 && name->paints() > 0 &&
                                             status->paints() > 0; }, 10000));
    QApplication::processEvents();
    // The order is lock, REC, name, status; the comparisons after the loop rely on these indices.
    const int paints[] = {lock->paints(), rec->paints(), name->paints(), status->paints()};

    QSignalSpy painted(&s, &VideoSubWidget::videoSurfacePainted);
    const QColor last(200, 30, 30);
    for (int frame = 0; frame < 5; ++frame) {
        // Each frame has its own colour, with green going 40, 70, 100, 130 before the final red,
        // so a stale picture can be told from the newest.
        s.setMacVideoFrame(solid(640, 360, frame == 4 ? last : QColor(20, 40 + frame * 30, 60)));
        // Waits for each frame's paint before sending the next one, as updates queued together
        // would be merged. Nothing here forces a paint, because repaint() or grab() on the surface
        // could touch the overlays too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return painted.count() > frame; }, 10000)) << frame;
    }
    EXPECT_EQ(paints[0], lock->paints());
    EXPECT_EQ(paints[1], rec->paints());
    EXPECT_EQ(paints[2], name->paints());
    EXPECT_EQ(paints[3], status->paints());

    // What the window shows: the newest picture around the overlays, and each
    // overlay's own picture where it lies.
    const QImage screen = s.screen()->grabWindow(s.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // The checks below use widget coordinates on the screenshot, which holds only when one widget
    // pixel is one pixel of the image.
    ASSERT_EQ(QSize(640, 360), screen.size());
    EXPECT_EQ(last.rgb(), screen.pixel(320, 180));
    for (QWidget* overlay : {static_cast<QWidget*>(lock), static_cast<QWidget*>(rec), static_cast<QWidget*>(name),
             static_cast<QWidget*>(status)}) {
        const QRect r = overlay->geometry();
        // Grabbing renders the overlay anew, so it has to come after the paint counts were
        // compared.
        const QImage own = overlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The overlay grabbed alone has no video behind it, while on the screen it lies over the
        // red picture; they match only if the overlay covers its whole rectangle.
        EXPECT_EQ(own, screen.copy(r)) << overlay->objectName().toStdString();
    }
}
