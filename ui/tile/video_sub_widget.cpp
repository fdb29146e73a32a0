// Video surface of a tile: frame painting, overlay badges, help card, counting
// overlay and pick mode; and the toolbar's click-to-position slider.
#include "ui/tile/video_sub_widget.h"

#include "ui/tile/frame_paint_tick.h"
#include "ui/tile/picture_blit.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// A labelled lock badge may take this share of the tile's width at most (1/4).
constexpr int kLabelledBadgeShare = 4;

// Mouse events pass through an overlay to the surface, so clicks on a badge still select the tile
// or pick a point. The overlay starts hidden; the matching position method gives it a place and
// shows it once there is something to show and room for it.
void makeOverlay(QWidget* widget, const QString& objectName)
{
    widget->setObjectName(objectName);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->hide();
}

// An overlay whose every paint fills its whole rectangle: nothing beneath it needs
// painting, and the surface leaves its area out of a new frame's repaint.
void makeOpaqueOverlay(QWidget* widget, const QString& objectName)
{
    makeOverlay(widget, objectName);
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
}

// The font an overlay paints with: the style sheet sets it at polish time, which
// comes only with the first show, so measuring before that would size the
// overlay for a font it never uses.
QFontMetrics paintedMetrics(QWidget* widget)
{
    widget->ensurePolished();
    return widget->fontMetrics();
}

// The whole pixels a text takes in the overlay's painted font. The integer advance
// is rounded and may fall short of the real width, which elision then cuts.
int textWidth(QWidget* widget, const QString& text)
{
    widget->ensurePolished();
    return static_cast<int>(std::ceil(QFontMetricsF(widget->font()).horizontalAdvance(text)));
}

// Qt's raster engine hands a copy or fill of more than about 96 rows to its
// thread pool in 64-row pieces and waits for them. For a tile-sized picture the
// copy or fill takes less time than waking those threads, and with every tile painting
// every frame the wake-ups cost more than the copies; a picture is therefore
// copied, and its bars filled, in bands that stay on the painting thread.
constexpr int kPaintBandRows = 64;

// QRect::bottom() is the last row inside the area, hence the + 1. An area 100 rows high is filled
// as 64 rows and then 36; an empty area fills nothing.
void fillInBands(QPainter& p, const QRect& area, const QColor& colour)
{
    for (int top = area.top(); top <= area.bottom(); top += kPaintBandRows)
        p.fillRect(QRect(area.left(), top, area.width(), std::min(kPaintBandRows, area.bottom() + 1 - top)), colour);
}

void drawPictureInBands(QPainter& p, QPoint topLeft, const QImage& image)
{
    // Each band is a view of the picture's rows, drawn at a point: the engine's
    // plain row copy, which a source rectangle would turn into its general path.
    for (int top = 0; top < image.height(); top += kPaintBandRows) {
        const int rows = std::min(kPaintBandRows, image.height() - top);
        // The band borrows the picture's memory without copying it, so image must stay alive and
        // unchanged until the draw returns. A picture of 150 rows gives bands of 64, 64 and 22.
        const QImage band(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
        p.drawImage(QPoint(topLeft.x(), topLeft.y() + top), band);
    }
}

// Asks whether the badge was hidden explicitly, not whether it is on screen: the layout must also
// come out right while the tile's window is not shown yet, when isVisible() is still false.
bool visibleBadge(const QWidget* widget)
{
    return widget && !widget->isHidden();
}

// 2-pixel frame of a rectangle.
QRegion frameRegion(const QRect& rect)
{
    return QRegion(rect).subtracted(QRegion(rect.adjusted(2, 2, -2, -2)));
}

// Turns fractions of the video picture into surface pixels. With the video at (0, 60) sized
// 640×360, a rectangle at (0.25, 0.5) sized 0.5×0.25 lands at (160, 240) sized 320×90.
QRectF mapNormalised(const QRectF& video, const QRectF& r)
{
    return QRectF(video.left() + r.left() * video.width(), video.top() + r.top() * video.height(),
        r.width() * video.width(), r.height() * video.height());
}

QPointF mapNormalised(const QRectF& video, const QPointF& p)
{
    return QPointF(video.left() + p.x() * video.width(), video.top() + p.y() * video.height());
}

} // namespace

// ---- overlay widgets ----

VideoEncryptionBadge::VideoEncryptionBadge(QWidget* parent)
    : QWidget(parent)
{
    makeOpaqueOverlay(this, QStringLiteral("videoEncryptionBadge"));
}

void VideoEncryptionBadge::paintEvent(QPaintEvent*)
{
    // The key is made of the two fields that draw reads. A new field that changes the picture
    // belongs in the key too.
    m_cache.paint(this, QStringLiteral("%1|%2").arg(int(protectedVideo)).arg(label),
        [this](QPainter& p) { draw(p); });
}

void VideoEncryptionBadge::draw(QPainter& p)
{
    p.fillRect(rect(), protectedVideo ? QColor(24, 37, 37) : QColor(57, 38, 23));
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = protectedVideo ? QColor(133, 237, 187) : QColor(255, 207, 136);
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath shackle(QPointF(9, 11));
    shackle.lineTo(9, 8.5);
    shackle.cubicTo(QPointF(9, 4.5), QPointF(15, 4.5), QPointF(15, 8.5));
    // An unprotected stream leaves out the right leg: the shackle then stops at y 8.5, above the
    // body that starts at y 11, and the lock looks open.
    if (protectedVideo)
        shackle.lineTo(15, 11);
    p.drawPath(shackle);
    p.drawRoundedRect(QRectF(7, 11, 10, 8), 1.5, 1.5);
    p.drawPoint(QPointF(12, 15));
    // 24 is the width of the badge without its label. positionEncryptionBadge adds 28 to the
    // label's width, which matches the 23 pixels kept free on the left and the 5 on the right
    // here.
    if (width() > 24) {
        p.setPen(ink);
        p.drawText(QRect(23, 0, width() - 5 - 23, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

RecordingBadge::RecordingBadge(QWidget* parent)
    : QWidget(parent)
{
    makeOpaqueOverlay(this, QStringLiteral("localRecordingBadge"));
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    setFont(bold);
    setAccessibleName(tr("Recording to this PC"));
}

void RecordingBadge::paintEvent(QPaintEvent*)
{
    m_cache.paint(this, tr("REC"), [this](QPainter& p) { draw(p); });
}

void RecordingBadge::draw(QPainter& p)
{
    p.fillRect(rect(), QColor(64, 21, 28));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 98, 112));
    // A badge of 16 pixels holds the dot alone, centred: 16 / 2 - 3 = 5 pixels from the left.
    // positionRecordingBadge picks that width when the text does not fit.
    const int x = width() <= 16 ? width() / 2 - 3 : 6;
    p.drawEllipse(QRect(x, height() / 2 - 3, 6, 6));
    if (width() > 16) {
        p.setPen(QColor(255, 237, 239));
        p.drawText(QRect(17, 0, width() - 6 - 17, height()), Qt::AlignLeft | Qt::AlignVCenter, tr("REC"));
    }
}

LiveChannelName::LiveChannelName(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    makeOpaqueOverlay(this, objectName);
}

void LiveChannelName::paintEvent(QPaintEvent*)
{
    // The shown text lives in the accessible name, so screen readers get the same words and the
    // setters compare against it. An invalid colour goes into the key as an empty string and is
    // painted in the default ink.
    m_cache.paint(this, QStringLiteral("%1|%2").arg(colour.isValid() ? colour.name() : QString(), accessibleName()),
        [this](QPainter& p) { draw(p); });
}

void LiveChannelName::draw(QPainter& p)
{
    p.fillRect(rect(), QColor(24, 32, 39));
    p.setPen(colour.isValid() ? colour : QColor(238, 244, 250));
    // The text box is as wide as the elision width, so a text that fits is never cut.
    const QString text = fontMetrics().elidedText(accessibleName(), Qt::ElideRight, width() - 14);
    p.drawText(QRect(7, 0, width() - 14, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

CountingMarks::CountingMarks(QWidget* parent)
    : QWidget(parent)
{
    makeOverlay(this, QStringLiteral("countingPreviewMarks"));
}

void CountingMarks::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The fill below covers the whole widget; the marks get their shape from the mask that
    // positionCountingOverlay sets.
    p.setClipRegion(event->region().intersected(mask()));
    p.fillRect(rect(), QColor(53, 225, 170));
}

// ---- the surface ----

VideoSubWidget::VideoSubWidget(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
    // Every paint covers the whole surface: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// Centres by the last pixel index, as QRect::center() does. A 1920×1080 picture on a 640×480
// surface becomes 640×360 at top 239 - 179 = 60. With an odd remainder the larger share goes
// above: 50 rows on a surface of 101 start at 50 - 24 = 26.
QRect VideoSubWidget::frameTargetRect(const QSize& imageSize, const QSize& surface, bool keepAspect)
{
    if (!keepAspect)
        return QRect(QPoint(0, 0), surface);
    const QSize target = imageSize.scaled(surface, Qt::KeepAspectRatio);
    const int left = (surface.width() - 1) / 2 - (target.width() - 1) / 2;
    const int top = (surface.height() - 1) / 2 - (target.height() - 1) / 2;
    return QRect(QPoint(left, top), target);
}

// Text needs a QPainter on top of the picture, so paintPictureByRows gives way when this is true.
bool VideoSubWidget::textOnPicture() const
{
    return helpTitleOnPicture() || !m_tips.isEmpty();
}

bool VideoSubWidget::helpTitleOnPicture() const
{
    // True when there is a title but positionPlaybackHelp found no room for the card; the title is
    // then painted straight onto the picture. The card and its labels are created together, so the
    // card's pointer vouches for the title's.
    return m_helpCard && !m_helpTitle->text().isEmpty() && m_helpCard->isHidden();
}

// Returns false without painting when the direct route does not apply, and paintEvent then goes on
// with QPainter. The direct route needs a picture, no text over it, no painter shared with the
// parent, and a QImage as the paint target.
bool VideoSubWidget::paintPictureByRows(const QRegion& region)
{
    if (m_image.isNull() || textOnPicture() || sharedPainter() != nullptr)
        return false;
    // While the window's image is painted this surface is redirected into it, at
    // the negated offset of its place there.
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    if (device == nullptr || device->devType() != QInternal::Image)
        return false;
    return blitTilePicture(*static_cast<QImage*>(device), -offset, region, m_image,
        frameTargetRect(m_image.size(), size(), m_keepAspect));
}

// Both routes end with videoSurfacePainted, so listeners hear of a paint whichever one ran.
// m_paintedByRows keeps which route it was.
void VideoSubWidget::paintEvent(QPaintEvent* event)
{
    m_paintedByRows = paintPictureByRows(event->region());
    if (m_paintedByRows) {
        emit videoSurfacePainted();
        return;
    }
    // The paint system already clips to the updated region; this runs for every
    // frame of every tile, so it sets up no clip or region of its own.
    QPainter p(this);
    if (m_image.isNull()) {
        fillInBands(p, rect(), Qt::black);
    } else {
        const QRect target = frameTargetRect(m_image.size(), size(), m_keepAspect);
        // An opaque picture covers its target: black goes only to the bars around it.
        if (m_image.hasAlphaChannel()) {
            // The picture may let its ground show through, so black goes under all of it and not
            // just into the bars.
            fillInBands(p, rect(), Qt::black);
        } else {
            const QRect whole = rect();
            // The upper and lower bars span the full width, while the side bars below take just
            // the picture's rows, so no pixel is filled twice. For a 640×360 picture at top 60 on
            // 640×480, the bars are rows 0 to 59 and 420 to 479.
            if (target.top() > 0)
                fillInBands(p, QRect(0, 0, whole.width(), target.top()), Qt::black);
            if (target.bottom() < whole.bottom())
                fillInBands(p, QRect(0, target.bottom() + 1, whole.width(), whole.bottom() - target.bottom()),
                    Qt::black);
            if (target.left() > 0)
                fillInBands(p, QRect(0, target.top(), target.left(), target.height()), Qt::black);
            if (target.right() < whole.right())
                fillInBands(p, QRect(target.right() + 1, target.top(), whole.right() - target.right(), target.height()),
                    Qt::black);
        }
        // A picture converted at the tile's size is copied row by row at its place;
        // only a resized one is filtered.
        if (target.size() == m_image.size()) {
            drawPictureInBands(p, target.topLeft(), m_image);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, m_image);
        }
    }
    const int w = width();
    const int h = height();
    // The help title takes precedence over the tips; the two are not painted together.
    if (helpTitleOnPicture()) {
        p.setPen(QColor(244, 205, 143));
        const QString title = fontMetrics().elidedText(m_helpTitle->text(), Qt::ElideRight, w - 10);
        p.drawText(QRect(5, 0, w - 6 - 5, h), Qt::AlignCenter, title);
    } else if (!m_tips.isEmpty()) {
        p.setPen(QPen(Qt::red, 5, Qt::SolidLine));
        // A long message wraps within the tile instead of running past its edges.
        p.drawText(QRect(8, 0, std::max(1, w - 16), h), Qt::AlignCenter | Qt::TextWordWrap, m_tips);
    }
    // The painter is closed before the signal, so a slot does not run while it is still active on
    // this widget.
    p.end();
    emit videoSurfacePainted();
}

// Keeps the newest picture alone: a frame that arrives before the last one was painted replaces
// it. No update() is called here; the repaint is requested from the shared FramePaintTick. A null
// image is accepted and paints black.
void VideoSubWidget::setMacVideoFrame(QImage image)
{
    m_image = std::move(image);
    FramePaintTick::instance().request(this);
}

void VideoSubWidget::repaintNewFrame()
{
    // Most tiles show no overlay: the whole surface is then updated as a plain
    // rectangle, without building a region for every frame.
    if (coveringOverlayShown())
        update(uncoveredRegion());
    else
        update();
}

// Keep this list the same as the one in uncoveredRegion. It holds overlays made with
// makeOpaqueOverlay; the counting marks and the rounded help card do not fill their rectangles, so
// the picture beneath them has to be painted.
bool VideoSubWidget::coveringOverlayShown() const
{
    for (const QWidget* overlay : {static_cast<const QWidget*>(m_lockBadge), static_cast<const QWidget*>(m_recBadge),
             static_cast<const QWidget*>(m_channelName), static_cast<const QWidget*>(m_liveStatus),
             static_cast<const QWidget*>(m_countingStatus)}) {
        if (overlay != nullptr && overlay->isVisible())
            return true;
    }
    return false;
}

// Leaves the visible opaque overlays out of the update, so a new frame does not make them paint
// again. An overlay that lets the picture show through must not be listed, or it would keep an old
// frame beneath it.
QRegion VideoSubWidget::uncoveredRegion() const
{
    QRegion region(rect());
    for (const QWidget* overlay : {static_cast<const QWidget*>(m_lockBadge), static_cast<const QWidget*>(m_recBadge),
             static_cast<const QWidget*>(m_channelName), static_cast<const QWidget*>(m_liveStatus),
             static_cast<const QWidget*>(m_countingStatus)}) {
        if (overlay != nullptr && overlay->isVisible())
            region -= overlay->geometry();
    }
    return region;
}

void VideoSubWidget::setMacVideoKeepAspect(bool keep)
{
    if (keep == m_keepAspect)
        return;
    m_keepAspect = keep;
    update();
}

void VideoSubWidget::setTips(const QString& tips)
{
    if (tips == m_tips)
        return;
    m_tips = tips;
    update();
}

// The badge is created with the first non-empty description. A later empty description keeps the
// object, and positionEncryptionBadge hides it.
void VideoSubWidget::setVideoEncryptionLabel(const QString& description, const QString& label, bool protectedVideo)
{
    if (description.isEmpty() && !m_lockBadge)
        return;
    if (!m_lockBadge)
        m_lockBadge = new VideoEncryptionBadge(this);
    if (m_lockBadge->accessibleName() == description && m_lockBadge->label == label
        && m_lockBadge->protectedVideo == protectedVideo)
        return;
    m_lockBadge->setAccessibleName(description);
    m_lockBadge->label = label;
    m_lockBadge->protectedVideo = protectedVideo;
    m_lockBadge->update();
    // The lock's width decides where the recording badge and the texts may go, so all of them are
    // placed again.
    positionBadges();
}

void VideoSubWidget::setRecordingBadge(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    if (!m_recBadge)
        m_recBadge = new RecordingBadge(this);
    // Recording also changes the room that the lock badge must leave free, so the whole row is
    // placed again and not this badge alone.
    positionBadges();
}

// Governs the lock badge and the channel name. The recording badge and the live status do not look
// at this flag and stay.
void VideoSubWidget::setInfoBadgesVisible(bool visible)
{
    if (visible == m_infoBadgesVisible)
        return;
    m_infoBadgesVisible = visible;
    positionBadges();
}

void VideoSubWidget::setLiveChannelName(const QString& name)
{
    if (!m_channelName) {
        if (name.isEmpty())
            return;
        m_channelName = new LiveChannelName(QStringLiteral("liveChannelName"), this);
    }
    if (m_channelName->accessibleName() == name)
        return; // nothing to draw again
    // The name must be stored before the positioning, which measures it. The live status sits
    // below the name, so it moves along.
    m_channelName->setAccessibleName(name);
    positionLiveChannelName();
    positionLiveStatus();
    m_channelName->update();
}

void VideoSubWidget::setLiveStatus(const QString& text, const QColor& colour)
{
    if (!m_liveStatus) {
        if (text.isEmpty())
            return;
        m_liveStatus = new LiveChannelName(QStringLiteral("liveStreamStatus"), this);
    }
    if (m_liveStatus->accessibleName() == text && m_liveStatus->colour == colour)
        return; // nothing to draw again
    m_liveStatus->setAccessibleName(text);
    m_liveStatus->colour = colour;
    positionLiveStatus();
    m_liveStatus->update();
}

// The order matters, because a later step reads where the earlier badges ended up: the lock takes
// the right corner, the recording badge goes left of it, the channel name gets the width that
// remains, and the live status goes below the name.
void VideoSubWidget::positionBadges()
{
    positionEncryptionBadge();
    positionRecordingBadge();
    positionLiveChannelName();
    positionLiveStatus();
}

void VideoSubWidget::positionEncryptionBadge()
{
    if (!m_lockBadge)
        return;
    const int w = width();
    const int h = height();
    // 28 is the space that draw keeps free around the label, 23 pixels before it and 5 after.
    int b = m_lockBadge->label.isEmpty() ? 24 : textWidth(m_lockBadge, m_lockBadge->label) + 28;
    // A labelled badge takes at most a quarter of the tile; on smaller tiles the
    // lock alone says it.
    if (b > w / kLabelledBadgeShare)
        b = 24;
    // While recording, 34 is a margin of 6 at both ends, a gap of 6 and the 16-pixel recording
    // dot; otherwise 12 is the two margins. The lock alone thus needs 36 pixels of width, or 58
    // while recording. The height of 36 is the badge plus 6 above and below.
    const bool fits = w >= b + (m_recording ? 34 : 12) && h >= 36;
    if (m_infoBadgesVisible && !m_lockBadge->accessibleName().isEmpty() && fits) {
        m_lockBadge->setGeometry(w - b - 6, 6, b, 24);
        m_lockBadge->show();
        m_lockBadge->raise();
    } else {
        m_lockBadge->hide();
    }
}

void VideoSubWidget::positionRecordingBadge()
{
    if (!m_recBadge)
        return;
    // The right limit is the lock's left edge, or the tile's edge when the lock is hidden, so the
    // lock must have been placed first.
    const int a = visibleBadge(m_lockBadge) ? m_lockBadge->x() : width();
    const QFontMetrics fm = paintedMetrics(m_recBadge);
    const int t = textWidth(m_recBadge, tr("REC"));
    const int fh = fm.height();
    if (m_recording) {
        // With REC 26 pixels wide, the text is shown in a 48-pixel badge once a reaches 86; below
        // that the badge shrinks to the 16-pixel dot.
        const int b = a - 12 < t + 48 ? 16 : t + 22;
        if (a - 12 >= b && height() >= qMax(fh, 16) + 16) {
            m_recBadge->setGeometry(a - b - 6, 6, b, qMax(fh, 16) + 4);
            m_recBadge->show();
            m_recBadge->raise();
            return;
        }
    }
    // Reached both when nothing is being recorded and when not even the dot fits.
    m_recBadge->hide();
}

void VideoSubWidget::positionLiveChannelName()
{
    if (!m_channelName)
        return;
    int m = width() - 12;
    for (QWidget* badge : {static_cast<QWidget*>(m_lockBadge), static_cast<QWidget*>(m_recBadge)})
        if (visibleBadge(badge))
            m = qMin(m, badge->x() - 12);
    const QFontMetrics fm = paintedMetrics(m_channelName);
    const QString text = m_channelName->accessibleName();
    // The 14 extra pixels are the 7 that LiveChannelName::draw keeps free on either side. A name
    // cut short by m is elided there.
    const int w = qMin(m, textWidth(m_channelName, text) + 14);
    // At 25 pixels or less, no more than 11 would remain for the text, so the name is hidden
    // instead.
    if (m_infoBadgesVisible && !text.isEmpty() && w > 25 && height() >= fm.height() + 18) {
        m_channelName->setGeometry(6, 6, w, fm.height() + 6);
        m_channelName->show();
        m_channelName->raise();
    } else {
        m_channelName->hide();
    }
}

void VideoSubWidget::positionLiveStatus()
{
    if (!m_liveStatus)
        return;
    // bottom() is the last row of the name, so + 1 steps below it and + 4 is the gap. With a font
    // height of 14 the name covers rows 6 to 25 and the status starts at 30; without a name it
    // moves up to 6.
    const int y = visibleBadge(m_channelName) ? m_channelName->geometry().bottom() + 1 + 4 : 6;
    int m = width() - 12;
    for (QWidget* badge : {static_cast<QWidget*>(m_lockBadge), static_cast<QWidget*>(m_recBadge)})
        if (visibleBadge(badge) && badge->geometry().bottom() + 1 >= y)
            m = qMin(m, badge->x() - 12);
    const QFontMetrics fm = paintedMetrics(m_liveStatus);
    const QString text = m_liveStatus->accessibleName();
    const int w = qMin(m, textWidth(m_liveStatus, text) + 14);
    // Keeps the status within the upper half of the tile: with a font height of 14 and y 30 it
    // ends at 50, so the tile must be at least 100 high.
    if (!text.isEmpty() && w > 35 && height() >= 2 * (fm.height() + y + 6)) {
        m_liveStatus->setGeometry(6, y, w, fm.height() + 6);
        m_liveStatus->show();
        m_liveStatus->raise();
    } else {
        m_liveStatus->hide();
    }
}

bool VideoSubWidget::event(QEvent* e)
{
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) {
        // A new style sheet or font resizes the texts: measure the overlays again.
        const bool handled = QWidget::event(e);
        positionBadges();
        positionCountingOverlay();
        return handled;
    }
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // The overlays let mouse events through, so the tool tip request arrives here and the
        // badge under the pointer is looked up by its geometry. Passing that geometry on makes the
        // tip vanish once the pointer leaves the badge.
        for (QWidget* w : {static_cast<QWidget*>(m_lockBadge), static_cast<QWidget*>(m_recBadge),
                 static_cast<QWidget*>(m_countingStatus)}) {
            if (w && w->isVisible() && w->geometry().contains(help->pos())) {
                QToolTip::showText(help->globalPos(), w->accessibleName(), this, w->geometry());
                return true;
            }
        }
    }
    return QWidget::event(e);
}

// ---- help card ----

void VideoSubWidget::setPlaybackHelp(const QString& context, const QString& title, const QString& explanation,
    bool showCheckSource)
{
    if (!m_helpCard && title.isEmpty())
        return;
    // The card is built once, on the first call with a title. Later calls just change its texts,
    // and an empty title hides it.
    if (!m_helpCard) {
        m_helpCard = new QWidget(this);
        m_helpCard->setObjectName(QStringLiteral("playbackHelpCard"));
        m_helpCard->setAttribute(Qt::WA_StyledBackground);
        m_helpCard->setStyleSheet(QStringLiteral(
            "#playbackHelpCard {background:#1d2631; border:1px solid #404d5d; border-radius:8px;} "
            "#playbackHelpCard QLabel {background: transparent; color:#edf1f6;}"));
        auto* layout = new QVBoxLayout(m_helpCard);
        layout->setContentsMargins(12, 9, 12, 9);
        layout->setSpacing(4);
        // positionPlaybackHelp sets the card's size itself; the layout must not force a minimum
        // size on it.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        auto makeLabel = [&](bool bold) {
            auto* label = new QLabel(m_helpCard);
            // Markup characters in a message are shown as they are and not interpreted.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignCenter);
            if (bold) {
                QFont f = label->font();
                f.setWeight(QFont::Bold);
                label->setFont(f);
            }
            layout->addWidget(label);
            return label;
        };
        m_helpContext = makeLabel(false);
        m_helpTitle = makeLabel(true);
        m_helpExplanation = makeLabel(false);
        m_helpButton = new QToolButton(m_helpCard);
        m_helpButton->setText(tr("Check source…"));
        layout->addWidget(m_helpButton, 0, Qt::AlignHCenter);
        connect(m_helpButton, &QToolButton::clicked, this, &VideoSubWidget::checkPlaybackSource);
        m_helpCard->hide();
    }
    m_helpContext->setText(context);
    m_helpTitle->setText(title);
    m_helpExplanation->setText(explanation);
    m_showCheckSource = showCheckSource;
    setAccessibleDescription(title.isEmpty() ? QString() : title + QLatin1Char('\n') + explanation);
    positionPlaybackHelp();
    // The title may have moved between the card and the picture, so the surface itself needs
    // painting too.
    update();
}

void VideoSubWidget::positionPlaybackHelp()
{
    if (!m_helpCard)
        return;
    const int w = width();
    const int h = height();
    // With a title set, hiding the card here makes helpTitleOnPicture true, and the title appears
    // on the picture instead.
    if (m_helpTitle->text().isEmpty() || w < 170 || h < 68) {
        m_helpCard->hide();
        return;
    }
    // The card is 16 pixels narrower than cw, so at most 400. On a 640-pixel tile it starts at
    // (640 - 416 + 16) / 2 = 120 and leaves 120 on the right as well.
    const int cw = qMin(w, 416);
    // An earlier pass on a smaller tile may have hidden these parts, so measuring starts again
    // from the full card.
    m_helpExplanation->setVisible(true);
    m_helpContext->setVisible(!m_helpContext->text().isEmpty());
    m_helpButton->setVisible(m_showCheckSource);
    QLayout* layout = m_helpCard->layout();
    auto measure = [&] {
        // The layout keeps its computed sizes; without this the height could still count a label
        // that was just hidden.
        layout->invalidate();
        return layout->totalHeightForWidth(cw - 16);
    };
    int ch = measure();
    // Sheds the least needed text first: the explanation goes, then the context, measuring after
    // each. The title and, if asked for, the button remain. 12 pixels of the tile's height stay
    // free.
    if (ch > h - 12) {
        m_helpExplanation->setVisible(false);
        ch = measure();
        if (ch > h - 12) {
            m_helpContext->setVisible(false);
            ch = measure();
        }
    }
    if (ch < 1 || ch > h - 12) {
        m_helpCard->hide();
        return;
    }
    m_helpCard->setGeometry((w - cw + 16) / 2, (h - ch) / 2, cw - 16, ch);
    m_helpCard->show();
}

// ---- counting overlay ----

QRectF VideoSubWidget::countingVideoRect() const
{
    // An unknown frame size gives an empty rectangle, which positionCountingOverlay takes as
    // nothing to draw and toVideoPoint as no point to pick.
    if (m_frameSize.width() <= 0 || m_frameSize.height() <= 0)
        return QRectF(0, 0, 0, 0);
    const int w = width();
    const int h = height();
    if (!m_countingKeepAspect)
        return QRectF(0, 0, w, h);
    const QSize scaled = m_frameSize.scaled(w, h, Qt::KeepAspectRatio);
    return QRectF((w - scaled.width()) / 2, (h - scaled.height()) / 2, scaled.width(), scaled.height());
}

void VideoSubWidget::setCountingOverlay(const QString& status, const QLineF& line, const QSize& frameSize,
    bool keepAspect, const QList<QRectF>& boxes, const QRectF& zone, bool limitReached)
{
    const bool zoneEmpty = !(zone.width() > 0 && zone.height() > 0);
    // Clearing an overlay that was never shown does not create its widgets.
    if (status.isEmpty() && line.length() == 0 && zoneEmpty && boxes.isEmpty() && !m_countingStatus)
        return;
    if (!m_countingStatus) {
        m_countingStatus = new LiveChannelName(QStringLiteral("countingPreviewStatus"), this);
        m_countingMarks = new CountingMarks(this);
    }
    const QColor colour = limitReached ? QColor(255, 207, 136) : QColor(133, 237, 187);
    const bool textChanged = m_countingStatus->accessibleName() != status || m_countingStatus->colour != colour;
    auto sameRect = [](const QRectF& a, const QRectF& b) {
        return a.topLeft() == b.topLeft() && a.bottomRight() == b.bottomRight();
    };
    // The same overlay may be set again and again, so an unchanged one returns before the mask is
    // worked out. A newly created status has no valid colour yet, which makes textChanged true and
    // carries the first call past this check.
    bool same = !textChanged && m_line.p1() == line.p1() && m_line.p2() == line.p2()
        && m_frameSize == frameSize && m_countingKeepAspect == keepAspect && m_boxes.size() == boxes.size()
        && sameRect(m_zone, zone);
    for (qsizetype i = 0; same && i < boxes.size(); ++i)
        same = sameRect(m_boxes[i], boxes[i]);
    if (same)
        return;
    if (textChanged) {
        m_countingStatus->setAccessibleName(status);
        m_countingStatus->colour = colour;
    }
    // The fields must be stored before positionCountingOverlay, which works from them and takes no
    // arguments.
    m_line = line;
    m_zone = zone;
    m_frameSize = frameSize;
    m_countingKeepAspect = keepAspect;
    m_boxes = boxes;
    positionCountingOverlay();
    if (textChanged)
        m_countingStatus->update();
}

// Builds the zone, line and boxes as one region in surface pixels and gives it to the marks widget
// as its mask, then places the status text. It runs for new data, a resize, a font change and a
// moved pick hint.
void VideoSubWidget::positionCountingOverlay()
{
    if (!m_countingStatus)
        return;
    const int w = width();
    const int h = height();
    const QFontMetrics fm = paintedMetrics(m_countingStatus);
    QRegion region;
    // With a font height of 14, the overlay needs a tile of at least 64×60 pixels.
    const bool room = !(w < 64 || h < 3 * (fm.height() + 6));
    const QRectF video = countingVideoRect();
    if (room && !video.isEmpty()) {
        if (m_zone.width() > 0 && m_zone.height() > 0) {
            const QRect r = mapNormalised(video, m_zone).toAlignedRect();
            if (r.width() > 3 && r.height() > 3)
                region += frameRegion(r);
        }
        if (m_line.length() != 0) {
            const QPointF a = mapNormalised(video, m_line.p1());
            const QPointF b = mapNormalised(video, m_line.p2());
            QPainterPath path(a);
            path.lineTo(b);
            const QLineF mapped(a, b);
            // Adds a small arrow from the middle of the line towards one side, which follows from
            // the order of its ends. For (100, 200) to (300, 200), u is (1, 0) and n is (0, 1):
            // the tip lies at (200, 213) and the barbs start at (196, 208) and (204, 208).
            // Swapping the ends turns the arrow round. It is left out while picking and on lines
            // of 32 pixels or less.
            if (!m_pickMode && mapped.length() > 32) {
                const QPointF u = (b - a) / mapped.length();
                const QPointF n(-u.y(), u.x());
                const QPointF mid = (a + b) / 2;
                const QPointF t = mid + 13 * n;
                path.moveTo(mid);
                path.lineTo(t);
                path.moveTo(t - 5 * n - 4 * u);
                path.lineTo(t);
                path.lineTo(t - 5 * n + 4 * u);
            }
            QPainterPathStroker stroker;
            stroker.setWidth(2);
            const QPainterPath stroke = stroker.createStroke(path);
            for (const QPolygonF& polygon : stroke.toFillPolygons())
                region += QRegion(polygon.toPolygon(), Qt::OddEvenFill);
        }
        for (const QRectF& box : m_boxes) {
            // A box is cut to the surface before its frame is made, so one that runs past the edge
            // still shows a closed frame along that edge.
            const QRect r = mapNormalised(video, box).toAlignedRect().intersected(rect());
            if (r.width() > 3 && r.height() > 3)
                region += frameRegion(r);
        }
    }
    region &= QRegion(rect());
    m_countingMarks->setGeometry(rect());
    // Qt takes an empty mask as no mask at all, so with nothing to show the widget is hidden and
    // the mask left alone.
    if (region.isEmpty()) {
        m_countingMarks->hide();
    } else {
        if (m_countingMarks->mask() != region) {
            m_countingMarks->setMask(region);
            m_countingMarks->update();
        }
        m_countingMarks->show();
    }
    const QString status = m_countingStatus->accessibleName();
    if (!room || status.isEmpty()) {
        m_countingStatus->hide();
        return;
    }
    const int t = qMax(fm.horizontalAdvance(status), fm.boundingRect(status).width()) + 24;
    const int lh = fm.height() + 6;
    const int bottom = h - fm.height() - 13;
    // Normally near the bottom: with height 360 and font height 14 the text covers rows 314 to
    // 333. While picking it moves to the top when placePickHint asks for that.
    const int top = m_pickMode && m_pickHintOnTop ? 6 : bottom - lh + 1;
    m_countingStatus->setGeometry(6, top, qMin(w - 12, t), lh);
    if (m_countingStatus->isHidden()) {
        m_countingStatus->show();
        m_countingStatus->raise();
    }
}

// ---- pick mode ----

void VideoSubWidget::showPickInstruction(bool first, const QLineF& line, const QRectF& zone)
{
    QString text;
    if (first)
        text = m_zoneMode ? tr("Click the first corner · Esc to cancel")
                          : tr("Click the start of the counting line · Esc to cancel");
    else
        text = m_zoneMode ? tr("Click the opposite corner · Esc to cancel")
                          : tr("Click the end of the counting line · Esc to cancel");
    // The instruction takes the place of the counting status, and the detected boxes are cleared
    // while a pick is going on. Frame size and aspect are passed back unchanged.
    setCountingOverlay(text, line, m_frameSize, m_countingKeepAspect, {}, zone, false);
}

// Keeps the instruction out of the pointer's way: with the pointer in the lower half it goes to
// the top, otherwise, or with the pointer outside the surface, to the bottom. On a 360-pixel tile
// the switch comes at y 180.
void VideoSubWidget::placePickHint(const QPointF& pointer)
{
    const bool onTop = rect().contains(pointer.toPoint()) && pointer.y() >= height() / 2.0;
    if (onTop == m_pickHintOnTop)
        return;
    m_pickHintOnTop = onTop;
    positionCountingOverlay();
}

void VideoSubWidget::beginCountingLineSelection(const QSize& frameSize, bool keepAspect, bool zoneMode)
{
    const bool began = !m_pickMode;
    // Saved on a fresh start alone. A restart during a pick would store the tracking switched on
    // below, and cancelling would then leave it on.
    if (!m_pickMode)
        m_savedMouseTracking = hasMouseTracking();
    m_pickMode = true;
    m_pickHintOnTop = false;
    m_zoneMode = zoneMode;
    m_firstPointSet = false;
    m_firstPoint = QPointF();
    // Without tracking, moves arrive only while a button is held, and the preview could not follow
    // the pointer between the clicks.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    m_frameSize = frameSize;
    m_countingKeepAspect = keepAspect;
    showPickInstruction(true, QLineF(), QRectF());
    // The pointer may already rest in the lower half, so the hint is placed before the first move.
    placePickHint(mapFromGlobal(QCursor::pos()));
    if (began)
        emit countingPickChanged(true);
}

// Ends a pick for a finished selection as well as a cancelled one; notify is false after a
// selection, so countingAreaCancelled stays silent. Returns false when no pick was going on.
bool VideoSubWidget::cancelCountingLineSelection(bool notify)
{
    if (!m_pickMode)
        return false;
    // The pick state is cleared before the overlay and the signals, so the positioning code and
    // the slots find the pick already over.
    m_pickMode = false;
    m_zoneMode = false;
    m_firstPointSet = false;
    m_firstPoint = QPointF();
    setMouseTracking(m_savedMouseTracking);
    unsetCursor();
    setCountingOverlay(QString(), QLineF(), QSize(), true, {}, QRectF(), false);
    emit countingPickChanged(false);
    if (notify)
        emit countingAreaCancelled();
    return true;
}

// Turns a surface position into fractions of the picture, and leaves the output untouched when it
// returns false. With the video at (0, 60) sized 640×360, (320, 240) gives (0.5, 0.5), while y 30
// lies in the black bar and is refused.
bool VideoSubWidget::toVideoPoint(const QPointF& pos, QPointF* normalised) const
{
    const QRectF video = countingVideoRect();
    if (video.isEmpty() || !video.contains(pos))
        return false;
    *normalised = QPointF((pos.x() - video.left()) / video.width(), (pos.y() - video.top()) / video.height());
    return true;
}

void VideoSubWidget::mousePressEvent(QMouseEvent* event)
{
    // During a pick a press belongs to the pick alone: it neither selects the tile nor opens the
    // menu.
    if (m_pickMode) {
        event->accept();
        placePickHint(event->position());
        if (event->button() == Qt::RightButton) {
            cancelCountingLineSelection(true);
            return;
        }
        QPointF p;
        if (event->button() != Qt::LeftButton || !toVideoPoint(event->position(), &p))
            return;
        if (!m_firstPointSet) {
            m_firstPoint = p;
            m_firstPointSet = true;
            showPickInstruction(false, QLineF(), QRectF());
        } else if (m_zoneMode) {
            // The corners may be clicked in either order. Both sides must cover at least 0.06 of
            // the picture, about 38×22 pixels at 640×360; a smaller zone is ignored and the first
            // corner stays for another try.
            const QRectF zone = QRectF(m_firstPoint, p).normalized();
            if (zone.width() >= 0.06 && zone.height() >= 0.06) {
                // Cancelling clears the overlay, so it comes before the signal; the other way
                // round it would wipe out whatever a slot had just set. The zone is a local copy
                // and survives the reset of m_firstPoint.
                cancelCountingLineSelection(false);
                emit countingZoneSelected(zone);
            }
        } else {
            // The line keeps the order of the clicks, since its direction decides the side the
            // arrow points to. The minimum length is in fractions of the picture: 0.025 is 16
            // pixels along a width of 640 but 9 along a height of 360.
            const QLineF line(m_firstPoint, p);
            if (line.length() >= 0.025) {
                cancelCountingLineSelection(false);
                emit countingLineSelected(line);
            }
        }
        return;
    }
    emit widgetSelecting();
    if (event->button() == Qt::RightButton)
        emit contextMenu(event->globalPosition().toPoint());
}

// Qt sends the second press of a double click here and not to mousePressEvent, so during a pick it
// sets no point.
void VideoSubWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_pickMode)
        emit doubleClicked();
}

void VideoSubWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pickMode)
        placePickHint(event->position());
    if (m_pickMode && m_firstPointSet) {
        QPointF p;
        // Outside the picture the preview disappears, but the first point is kept and the preview
        // returns with the pointer.
        const bool inside = toVideoPoint(event->position(), &p);
        if (m_zoneMode)
            showPickInstruction(false, QLineF(), inside ? QRectF(m_firstPoint, p).normalized() : QRectF());
        else
            showPickInstruction(false, inside ? QLineF(m_firstPoint, p) : QLineF(), QRectF());
    }
    QWidget::mouseMoveEvent(event);
}

// Follows the order of positionBadges, as later overlays depend on earlier ones. sizeChanged goes
// out last, when the overlays are in their new places.
void VideoSubWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    positionEncryptionBadge();
    positionRecordingBadge();
    positionLiveChannelName();
    positionLiveStatus();
    positionCountingOverlay();
    positionPlaybackHelp();
    emit sizeChanged(size());
}

// ---- UMSlider ----

UMSlider::UMSlider(QWidget* parent)
    : QSlider(parent)
{
    // Lets the percentage tool tip follow the pointer without a pressed button.
    setMouseTracking(true);
}

UMSlider::UMSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    setMouseTracking(true);
}

void UMSlider::mousePressEvent(QMouseEvent* event)
{
    // The base class may move the slider by a page step on a click beside the handle. Its signals
    // are held back during that, so listeners hear just of the position set below; the earlier
    // blocking state is then restored.
    const bool blocked = blockSignals(true);
    QSlider::mousePressEvent(event);
    blockSignals(blocked);
    // The click's share of the width is applied to the range: x 50 on a slider 200 wide with a
    // range of 0 to 1000 gives 250. Fractions are cut off.
    const double x = std::round(event->position().x());
    if (width() > 0)
        setSliderPosition(int(minimum() + x / width() * (maximum() - minimum())));
}

void UMSlider::mouseMoveEvent(QMouseEvent* event)
{
    // The tip shows the pointer's place along the width, not the slider's value: x 50 of 200 reads
    // 25%. The check keeps a zero width out of the division.
    if (width() > 0)
        setToolTip(QStringLiteral("%1%").arg(int(std::round(event->position().x()) * 100 / width())));
    QSlider::mouseMoveEvent(event);
}
