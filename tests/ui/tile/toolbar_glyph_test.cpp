// The toolbar icons from their pixels at device pixel ratios 1, 2 and 3: fill
// colours, the disabled colour, transparent corners and outlined centres, and a
// disabled button as a grab shows it.
#include "ui/tile/toolbar_glyph.h"

#include "ui/tile/float_widget.h"
#include "ui_FloatWidget.h"

#include "tests/app/app_test_env.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// The pixel under a point of the 24×24 design grid, at that ratio.
QColor designPixel(const QImage& image, double x, double y, int ratio)
{
    // Icons are 18 logical pixels wide for a grid of 24, hence the factor 0.75. Grid point (10,
    // 12) at ratio 2 is pixel (15, 18); at ratio 1 it is (7.5, 9), cut to (7, 9).
    return image.pixelColor(static_cast<int>(x * 0.75 * ratio), static_cast<int>(y * 0.75 * ratio));
}

// Asks for 18 by 18 logical pixels, so the returned image measures 18 times the ratio in real
// pixels, for example 54 by 54 at ratio 3. Pixel positions must be computed in that larger size.
QImage glyphImage(Glyph glyph, int ratio, QIcon::Mode mode)
{
    return toolbarIcon(glyph).pixmap(QSize(18, 18), ratio, mode).toImage();
}

} // namespace

// Samples one chosen point per glyph in normal and disabled mode. Colours are compared exactly, so
// a point must lie well inside a filled area or well inside an empty outline at all three ratios;
// a point near a smoothed edge would give a blended colour.
TEST(ToolbarGlyph, FillsCornersAndOutlinesAtEveryRatio)
{
    AppTestEnv env;
    struct Case {
        Glyph glyph;
        double x, y;
        QColor fill; // invalid: the point lies inside an outline and stays transparent
    };
    // The on and off forms of the microphone and motion glyphs are sampled at the same point, so
    // the filled form must show its colour exactly where the outlined one is transparent.
    const std::vector<Case> cases = {
        {Glyph::Play, 10, 12, QColor(0xe6, 0xe4, 0xf1)},
        {Glyph::Pause, 8, 12, QColor(0xe6, 0xe4, 0xf1)},
        {Glyph::MicrophoneOn, 12, 8.5, QColor(0xe3, 0xa9, 0xff)},
        {Glyph::MotionAlertOn, 12, 11, QColor(0xe3, 0xa9, 0xff)},
        {Glyph::RecordPending, 12, 12, QColor(0xe6, 0xae, 0x68)},
        {Glyph::Recording, 12, 12, QColor(0xff, 0x6f, 0x7d)},
        {Glyph::Record, 12, 12, QColor(0xe6, 0xe4, 0xf1)},
        {Glyph::LocalPlayback, 11.5, 10.5, QColor(0xe6, 0xe4, 0xf1)},
        {Glyph::Stop, 12, 12, QColor()},
        {Glyph::Microphone, 12, 8.5, QColor()},
        {Glyph::MotionAlertOff, 12, 11, QColor()},
        {Glyph::Snapshot, 12, 12.75, QColor()},
    };
    for (int ratio = 1; ratio <= 3; ++ratio) {
        for (const Case& c : cases) {
            const int g = static_cast<int>(c.glyph);
            const QImage normal = glyphImage(c.glyph, ratio, QIcon::Normal);
            const QImage disabled = glyphImage(c.glyph, ratio, QIcon::Disabled);
            ASSERT_EQ(normal.size(), QSize(18 * ratio, 18 * ratio)) << g << " @" << ratio;
            ASSERT_EQ(disabled.size(), QSize(18 * ratio, 18 * ratio)) << g << " @" << ratio;
            for (const QImage* image : {&normal, &disabled}) {
                const int last = 18 * ratio - 1;
                for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
                    EXPECT_EQ(image->pixelColor(corner).alpha(), 0) << g << " @" << ratio;
            }
            // A filled glyph must turn the same grey when disabled, whatever its normal colour
            // was. An outlined centre must stay transparent in both modes, so disabling may not
            // fill it in.
            if (c.fill.isValid()) {
                EXPECT_EQ(designPixel(normal, c.x, c.y, ratio), c.fill) << g << " @" << ratio;
                EXPECT_EQ(designPixel(disabled, c.x, c.y, ratio), QColor(0x6f, 0x6f, 0x7f)) << g << " @" << ratio;
            } else {
                EXPECT_EQ(designPixel(normal, c.x, c.y, ratio).alpha(), 0) << g << " @" << ratio;
                EXPECT_EQ(designPixel(disabled, c.x, c.y, ratio).alpha(), 0) << g << " @" << ratio;
            }
        }
    }
}

// Covers the glyphs that have no sample point above. It relies on the glyph values running from 0
// to kGlyphCount - 1 without gaps.
TEST(ToolbarGlyph, EveryGlyphPaintsSomething)
{
    AppTestEnv env;
    for (int g = 0; g < kGlyphCount; ++g) {
        const QImage image = glyphImage(static_cast<Glyph>(g), 2, QIcon::Normal);
        // Counts only fully opaque pixels, so faint smoothed edges do not pass for a drawing. More
        // than 20 are required out of the 36 by 36 image.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += image.pixelColor(x, y).alpha() == 255;
        EXPECT_GT(opaque, 20) << g;
    }
    // The set is shared: the same icon on every request; outside the set, none.
    EXPECT_EQ(toolbarIcon(Glyph::Stop).cacheKey(), toolbarIcon(Glyph::Stop).cacheKey());
    // The count itself is the first value past the end, so this checks the upper bound of the
    // lookup.
    EXPECT_TRUE(toolbarIcon(static_cast<Glyph>(kGlyphCount)).isNull());
}

// Looks at the pause button as it is really painted in the toolbar, to check that the button picks
// the disabled form of its icon and does not just dim the normal one.
TEST(ToolbarGlyph, DisabledButtonGrabShowsTheDisabledColour)
{
    AppTestEnv env;
    QWidget surface;
    surface.resize(800, 200);
    auto* bar = new FloatWidget("127.0.0.1", 80, &surface, QString(), QString(), QString());
    // The bar is laid out for the surface before anything is shown, and the test stops here if it
    // does not fit, since the grabs below need a button that has been placed.
    ASSERT_TRUE(bar->fitToVideo(surface.size(), false, false, false, false, false, false));
    surface.show();
    QApplication::processEvents();
    QPushButton* pause = bar->form()->btnPause;
    // Counts exact colour matches, so blended edge pixels are left out. The thresholds of 20
    // therefore refer to solid icon area.
    auto count = [](const QImage& image, QColor colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    const QImage enabled = pause->grab().toImage();
    EXPECT_GT(count(enabled, QColor(0xe6, 0xe4, 0xf1)), 20);
    pause->setEnabled(false);
    // Grabbing paints the widget directly, so the new state shows without running the event loop
    // first. No pixel of the normal colour may remain.
    const QImage grabbed = pause->grab().toImage();
    EXPECT_GT(count(grabbed, QColor(0x6f, 0x6f, 0x7f)), 20);
    EXPECT_EQ(count(grabbed, QColor(0xe6, 0xe4, 0xf1)), 0);
}
