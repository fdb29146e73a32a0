// Toolbar icons painted from vector shapes (see toolbar_glyph.h).
#include "ui/tile/toolbar_glyph.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <memory>
#include <mutex>

namespace {

// Paints the toolbar's icons with QPainter and keeps them as one shared set. toolbarIcon is the
// cached way in: its first valid request runs drawToolbarIcon for the whole set, which calls
// paintGlyph once per pixel ratio and mode, passing normalColour's choice or kDisabledColour.
// g_iconMutex guards the set while it is built, looked up and released. Building the set also
// registers releaseToolbarIcons, so the pixmaps go away together with the application object.
const QColor kDisabledColour(0x6f, 0x6f, 0x7f);

QColor normalColour(Glyph glyph)
{
    switch (glyph) {
    case Glyph::MicrophoneOn:
    case Glyph::MotionAlertOn: return QColor(0xe3, 0xa9, 0xff);
    case Glyph::RecordPending: return QColor(0xe6, 0xae, 0x68);
    case Glyph::Recording: return QColor(0xff, 0x6f, 0x7d);
    default: return QColor(0xe6, 0xe4, 0xf1);
    }
}

// QPainter joins the last point back to the first, so callers leave the closing point out.
void drawPolygon(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolygon(points.begin(), static_cast<int>(points.size()));
}

void drawMicrophone(QPainter& p, bool filled, const QColor& colour)
{
    p.setBrush(filled ? QBrush(colour) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
    // starting at 180° and sweeping 180° gives the lower half. The arc's box ends at y 5 + 13 =
    // 18, where the stem begins.
    p.drawArc(QRectF(6, 5, 12, 13), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 18), QPointF(12, 21));
    p.drawLine(QPointF(9, 21), QPointF(15, 21));
}

void drawSpeaker(QPainter& p)
{
    drawPolygon(p, {{3.5, 9}, {7, 9}, {12, 5}, {12, 19}, {7, 15}, {3.5, 15}});
}

// The outline ends on its own starting point, so it needs no closing call. The dome's control
// points lie at y 3, but the curve peaks at (9 + 3·3 + 3·3 + 9) / 8 = 4.5.
QPainterPath bellPath()
{
    QPainterPath path(QPointF(5, 17));
    path.lineTo(19, 17);
    path.cubicTo(QPointF(16, 15), QPointF(17, 13), QPointF(17, 9));
    path.cubicTo(QPointF(17, 3), QPointF(7, 3), QPointF(7, 9));
    path.cubicTo(QPointF(7, 13), QPointF(8, 15), QPointF(5, 17));
    return path;
}

// Paints one glyph on the 24×24 design grid with pen and brush in colour.
void paintGlyph(QPainter& p, Glyph glyph, const QColor& colour)
{
    const QPen pen(colour, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen stays off for the rest of the call, so a glyph's outlines must be drawn before this
    // runs.
    const auto noPenFill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
    };
    switch (glyph) {
    case Glyph::Play:
        p.setBrush(colour);
        drawPolygon(p, {{7, 4.5}, {19, 12}, {7, 19.5}});
        break;
    case Glyph::Pause:
        noPenFill();
        p.drawRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
        p.drawRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
        break;
    case Glyph::Stop:
        p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 2, 2);
        break;
    case Glyph::Microphone:
        drawMicrophone(p, false, colour);
        break;
    case Glyph::MicrophoneOn:
        drawMicrophone(p, true, colour);
        break;
    case Glyph::Snapshot:
        drawPolygon(p, {{3, 7}, {7.5, 7}, {9, 4.5}, {15, 4.5}, {16.5, 7}, {21, 7}, {21, 19}, {3, 19}});
        p.drawEllipse(QRectF(9, 9.75, 6, 6));
        break;
    case Glyph::Record:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        noPenFill();
        p.drawEllipse(QRectF(8.6, 8.6, 6.8, 6.8));
        break;
    // The two states share one shape and differ by normalColour alone, so their Disabled icons
    // look the same.
    case Glyph::RecordPending:
    case Glyph::Recording:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        noPenFill();
        p.drawRoundedRect(QRectF(8.5, 8.5, 7, 7), 1, 1);
        break;
    case Glyph::Volume:
        drawSpeaker(p);
        // Both arcs are centred on (13.5, 12), from 10 + 7/2 and 6 + 15/2, and the negative start
        // angle opens them evenly above and below the speaker's axis.
        p.drawArc(QRectF(10, 8, 7, 8), -55 * 16, 110 * 16);
        p.drawArc(QRectF(6, 4.5, 15, 15), -50 * 16, 100 * 16);
        break;
    case Glyph::Muted:
        drawSpeaker(p);
        p.drawLine(QPointF(15.5, 9.5), QPointF(20.5, 14.5));
        p.drawLine(QPointF(20.5, 9.5), QPointF(15.5, 14.5));
        break;
    case Glyph::StreamDetails:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        // A point takes the size of the pen, so the round 1.9 pen makes it a visible dot.
        p.drawPoint(QPointF(12, 8));
        p.drawLine(QPointF(12, 11), QPointF(12, 16));
        break;
    case Glyph::LocalPlayback:
        p.drawRoundedRect(QRectF(3, 4, 18, 13), 2, 2);
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
        noPenFill();
        drawPolygon(p, {{10, 7}, {15.5, 10.5}, {10, 14}});
        break;
    case Glyph::MotionAlertOff:
    case Glyph::MotionAlertOn:
        if (glyph == Glyph::MotionAlertOn)
            p.setBrush(colour);
        p.drawPath(bellPath());
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(11, 20), QPointF(13, 20));
        break;
    }
}

using IconSet = std::array<QIcon, kGlyphCount>;

std::mutex g_iconMutex;
std::unique_ptr<IconSet> g_icons;

// Runs while the application object is destroyed, before static destruction.
void releaseToolbarIcons()
{
    std::lock_guard<std::mutex> lock(g_iconMutex);
    g_icons.reset();
}

} // namespace

QIcon drawToolbarIcon(Glyph glyph)
{
    QIcon icon;
    for (int ratio = 1; ratio <= 3; ++ratio) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            QPixmap pixmap(18 * ratio, 18 * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            // The device pixel ratio leaves 18 logical units at each pixmap size, and 24 × 0.75 =
            // 18 fits the design grid to them.
            p.scale(0.75, 0.75);
            paintGlyph(p, glyph, mode == QIcon::Disabled ? kDisabledColour : normalColour(glyph));
            // Painting must end before the pixmap is copied into the icon.
            p.end();
            icon.addPixmap(pixmap, mode, QIcon::Off);
        }
    }
    return icon;
}

const QIcon& toolbarIcon(Glyph glyph)
{
    static const QIcon none;
    const int index = static_cast<int>(glyph);
    // Checked before the lock and the build: pixmaps need a running application, and the index
    // goes straight into the array.
    if (index < 0 || index >= kGlyphCount || QCoreApplication::instance() == nullptr)
        return none;
    std::lock_guard<std::mutex> lock(g_iconMutex);
    if (!g_icons) {
        auto icons = std::make_unique<IconSet>();
        // Relies on the Glyph values running from 0 to kGlyphCount - 1 without gaps.
        for (int i = 0; i < kGlyphCount; ++i)
            (*icons)[i] = drawToolbarIcon(static_cast<Glyph>(i));
        g_icons = std::move(icons);
        // Registered once per build. After a release g_icons is null again, so a later application
        // object gets a new set and a new registration.
        qAddPostRoutine(releaseToolbarIcons);
    }
    return (*g_icons)[index];
}
