// The drawing surface of a video tile: the newest frame in proportion or
// stretched, a tip text, small overlay badges made on first use (stream
// protection, REC, channel name, live status), a playback help card and the
// counting overlay with its pick mode. It knows nothing of streams or devices;
// the tile drives it. User interface thread only.
#pragma once

#include "ui/tile/badge_pixmap_cache.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QSlider>
#include <QWidget>

class QLabel;
class QPainter;
class QToolButton;

// Lock badge: whether the video is protected in transit; its accessible name holds the description.
class VideoEncryptionBadge : public QWidget {
    Q_OBJECT
public:
    explicit VideoEncryptionBadge(QWidget* parent);
    QString label;
    bool protectedVideo = true;
    // Times the badge was drawn (not painted from its kept picture), for checks.
    int draws() const { return m_cache.draws(); }
    int paints() const { return m_cache.paints(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void draw(QPainter& p);
    BadgePixmapCache m_cache;
};

// "REC" badge of a local recording.
class RecordingBadge : public QWidget {
    Q_OBJECT
public:
    explicit RecordingBadge(QWidget* parent);
    int draws() const { return m_cache.draws(); }
    int paints() const { return m_cache.paints(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void draw(QPainter& p);
    BadgePixmapCache m_cache;
};

// A one-line text label (channel name, live status, counting status); the text is
// its accessible name.
class LiveChannelName : public QWidget {
    Q_OBJECT
public:
    LiveChannelName(const QString& objectName, QWidget* parent);
    QColor colour;
    int draws() const { return m_cache.draws(); }
    int paints() const { return m_cache.paints(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void draw(QPainter& p);
    BadgePixmapCache m_cache;
};

// Counting marks: covers the surface and shows through its mask in one colour.
class CountingMarks : public QWidget {
    Q_OBJECT
public:
    explicit CountingMarks(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class VideoSubWidget : public QWidget {
    Q_OBJECT

public:
    explicit VideoSubWidget(QWidget* parent = nullptr);

    // Takes over the image and repaints it with the other tiles' new pictures at the
    // end of the running paint tick; a null image clears the picture.
    void setMacVideoFrame(QImage image);
    // Repaints the picture now (the paint tick calls it).
    void repaintNewFrame();
    void setMacVideoKeepAspect(bool keep);
    void setTips(const QString& tips);
    void setVideoEncryptionLabel(const QString& description, const QString& label, bool protectedVideo);
    void setRecordingBadge(bool recording);
    void setInfoBadgesVisible(bool visible);
    void setLiveChannelName(const QString& name);
    void setLiveStatus(const QString& text, const QColor& colour);
    void setPlaybackHelp(const QString& context, const QString& title, const QString& explanation, bool showCheckSource);
    void setCountingOverlay(const QString& status, const QLineF& line, const QSize& frameSize, bool keepAspect,
        const QList<QRectF>& boxes, const QRectF& zone, bool limitReached);
    void beginCountingLineSelection(const QSize& frameSize, bool keepAspect, bool zoneMode);
    // Leaves pick mode; notify emits countingAreaCancelled. Returns whether pick mode was active.
    bool cancelCountingLineSelection(bool notify);
    // Where the picture lies on the surface for the stored counting frame size.
    QRectF countingVideoRect() const;
    // Where a frame of imageSize is painted (the paint's integer centring).
    static QRect frameTargetRect(const QSize& imageSize, const QSize& surface, bool keepAspect);

    // Read-only views for the tile and its tests.
    const QImage& frameImage() const { return m_image; }
    QString tips() const { return m_tips; }
    bool keepAspect() const { return m_keepAspect; }
    bool pickModeActive() const { return m_pickMode; }
    // Whether the last paint copied the picture by rows (see paintPictureByRows).
    bool paintedByRows() const { return m_paintedByRows; }

signals:
    void widgetSelecting();
    void contextMenu(QPoint globalPos);
    void doubleClicked();
    void sizeChanged(QSize size);
    void videoSurfacePainted();
    void checkPlaybackSource();
    void countingLineSelected(const QLineF& line);
    void countingZoneSelected(const QRectF& zone);
    void countingAreaCancelled();
    // Pick mode began (true) or ended: while it lasts, clicks on the picture are the
    // pick's, so the tile's toolbar steps aside.
    void countingPickChanged(bool active);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void positionBadges();
    // Whether the paint draws a help title or tips over the picture.
    bool textOnPicture() const;
    // Whether the help card is folded away and its title drawn over the picture instead.
    bool helpTitleOnPicture() const;
    // Paints the picture and its bars within region by row copies into the
    // window's raster image, when the paint goes there plainly (no painter shared
    // with a render, no scaling, nothing drawn over it). Returns false otherwise.
    bool paintPictureByRows(const QRegion& region);
    // The surface less the overlays that cover their area: a new frame repaints
    // only this, so the overlays keep their pixels instead of being painted again.
    QRegion uncoveredRegion() const;
    // Whether an overlay that covers part of the surface is shown.
    bool coveringOverlayShown() const;
    void positionEncryptionBadge();
    void positionRecordingBadge();
    void positionLiveChannelName();
    void positionLiveStatus();
    void positionPlaybackHelp();
    void positionCountingOverlay();
    bool toVideoPoint(const QPointF& pos, QPointF* normalised) const;
    void showPickInstruction(bool first, const QLineF& line, const QRectF& zone);

    QString m_tips;
    QImage m_image;
    bool m_keepAspect = true;
    bool m_paintedByRows = false;
    VideoEncryptionBadge* m_lockBadge = nullptr;
    RecordingBadge* m_recBadge = nullptr;
    bool m_recording = false;
    bool m_infoBadgesVisible = true;
    LiveChannelName* m_channelName = nullptr;
    LiveChannelName* m_liveStatus = nullptr;
    LiveChannelName* m_countingStatus = nullptr;
    CountingMarks* m_countingMarks = nullptr;
    QList<QRectF> m_boxes;
    QSize m_frameSize{-1, -1};
    QLineF m_line;
    QRectF m_zone;
    bool m_countingKeepAspect = true;
    bool m_pickMode = false;
    bool m_zoneMode = false;
    bool m_savedMouseTracking = false;
    // The pick's hint sits in the half of the picture the pointer is not in, so it
    // never covers the point about to be clicked.
    bool m_pickHintOnTop = false;
    void placePickHint(const QPointF& pointer);
    QPointF m_firstPoint;
    bool m_firstPointSet = false;
    QWidget* m_helpCard = nullptr;
    QLabel* m_helpContext = nullptr;
    QLabel* m_helpTitle = nullptr;
    QLabel* m_helpExplanation = nullptr;
    QToolButton* m_helpButton = nullptr;
    bool m_showCheckSource = false;
};

// The slider of the tile toolbar: jumps to the clicked position and shows the
// pointer's position as a percentage tool tip.
class UMSlider : public QSlider {
    Q_OBJECT
public:
    explicit UMSlider(QWidget* parent = nullptr);
    UMSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
