// A tile's picture copied by rows into a raster image gives the pixels a painter
// gives, only within the asked region and the image, and refuses what a plain copy
// cannot show.
#include "ui/tile/picture_blit.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage pattern(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y + seed) & 0xff, (y * 5 + seed) & 0xff, (x ^ y) & 0xff));
    return image;
}

// What the tile's painter gives: black over the region, the picture at target,
// both clipped to the region, with the surface at origin.
QImage painted(QImage device, QPoint origin, const QRegion& region, const QImage& picture, const QRect& target)
{
    QPainter p(&device);
    p.translate(origin);
    p.setClipRegion(region);
    p.fillRect(region.boundingRect(), Qt::black);
    p.drawImage(target.topLeft(), picture);
    p.end();
    return device;
}

} // namespace

TEST(PictureBlit, RowsMatchThePainterWithinTheRegionAndTheImage)
{
    // A 300 x 200 surface placed in a 400 x 280 window image.
    struct Case {
        const char* name;
        QImage::Format deviceFormat;
        QPoint origin;
        QRegion region;
        QRect target;
    } cases[] = {
        {"whole surface, bars above and below", QImage::Format_RGB32, {40, 30}, QRegion(0, 0, 300, 200),
            QRect(0, 16, 300, 168)},
        {"bars left and right", QImage::Format_RGB32, {40, 30}, QRegion(0, 0, 300, 200), QRect(61, 0, 178, 200)},
        {"a badge's hole and a second rectangle", QImage::Format_RGB32, {10, 10},
            QRegion(0, 0, 300, 200).subtracted(QRegion(230, 6, 64, 24)), QRect(0, 16, 300, 168)},
        {"only part of a bar asked", QImage::Format_RGB32, {10, 10}, QRegion(20, 2, 50, 10), QRect(0, 16, 300, 168)},
        {"surface over the image's left and top edges", QImage::Format_RGB32, {-50, -40}, QRegion(0, 0, 300, 200),
            QRect(0, 16, 300, 168)},
        {"surface over the right and bottom edges", QImage::Format_RGB32, {200, 150}, QRegion(0, 0, 300, 200),
            QRect(0, 16, 300, 168)},
        {"premultiplied window image", QImage::Format_ARGB32_Premultiplied, {40, 30}, QRegion(0, 0, 300, 200),
            QRect(0, 16, 300, 168)},
    };
    for (const Case& c : cases) {
        QImage device = pattern(QSize(400, 280), 99).convertToFormat(c.deviceFormat);
        const QImage picture = pattern(c.target.size(), 3);
        const QImage expected = painted(device, c.origin, c.region, picture, c.target);
        ASSERT_TRUE(blitTilePicture(device, c.origin, c.region, picture, c.target)) << c.name;
        EXPECT_EQ(expected, device) << c.name;
    }
}

// The rows are copied in aligned vector stores with single pixels before and
// after: every alignment of the surface in the window image, with pictures of
// every length around a store's 4 and 8 pixels, gives the painter's pixels.
TEST(PictureBlit, RowsAtEveryAlignmentAndLength)
{
    const int widths[] = {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 239, 241};
    for (int left = 0; left < 9; ++left) {
        for (int width : widths) {
            const QRect target(2, 1, width, 5);
            const QRegion region(0, 0, width + 4, 7);
            QImage device = pattern(QSize(300, 12), 99);
            const QImage picture = pattern(target.size(), left + width);
            const QImage expected = painted(device, QPoint(left, 2), region, picture, target);
            ASSERT_TRUE(blitTilePicture(device, QPoint(left, 2), region, picture, target));
            EXPECT_EQ(expected, device) << "left " << left << ", width " << width;
        }
    }
}

TEST(PictureBlit, RefusesWhatAPlainCopyCannotShowAndWritesNothing)
{
    const QRect target(0, 0, 120, 80);
    const QImage picture = pattern(target.size(), 1);
    QImage withAlpha = picture.convertToFormat(QImage::Format_ARGB32);
    QImage doubled = picture;
    doubled.setDevicePixelRatio(2.0);
    struct Case {
        const char* name;
        QImage device;
        QImage picture;
        QRect target;
    } cases[] = {
        {"picture with alpha", pattern(QSize(200, 100), 9), withAlpha, target},
        {"16-bit window image", pattern(QSize(200, 100), 9).convertToFormat(QImage::Format_RGB16), picture, target},
        {"picture not at the target's size", pattern(QSize(200, 100), 9), picture, QRect(0, 0, 100, 80)},
        {"high-density picture", pattern(QSize(200, 100), 9), doubled, target},
        {"no picture", pattern(QSize(200, 100), 9), QImage(), target},
    };
    for (Case& c : cases) {
        const QImage before = c.device.copy();
        EXPECT_FALSE(blitTilePicture(c.device, QPoint(0, 0), QRegion(0, 0, 120, 80), c.picture, c.target)) << c.name;
        EXPECT_EQ(before, c.device) << c.name;
    }

    // A window image whose pixels another image shares is left alone: writing
    // into it would change the other one too.
    QImage device = pattern(QSize(200, 100), 9);
    const QImage sharer = device;
    EXPECT_FALSE(blitTilePicture(device, QPoint(0, 0), QRegion(0, 0, 120, 80), picture, target));
    EXPECT_EQ(pattern(QSize(200, 100), 9), sharer);
}
