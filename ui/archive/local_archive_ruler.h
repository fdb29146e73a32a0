// The day ruler of the local playback window: one camera's recordings of a day as
// bars on a track, the export range as an overlay, the playhead and five time labels.
// A click asks to play the recording under the pointer, a drag selects a range. The
// window writes the public fields and installs the two callbacks; the ruler only maps
// pixels to times, hit-tests and paints.
#pragma once

#include "archive/local_recording_catalog.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class LocalArchiveRuler : public QWidget {
    Q_OBJECT

public:
    explicit LocalArchiveRuler(QWidget* parent = nullptr);
    ~LocalArchiveRuler() override;

    // The bar of one recording; a null rectangle when it lies outside the view.
    QRectF recordingBar(const LocalRecordingCatalog::Segment& segment) const;
    // The wall time to play for a click at x whose axis time is t; 0 when no bar is near.
    qint64 playbackTime(double x, qint64 t) const;

    double xOf(qint64 t) const;
    qint64 timeAt(double x) const;

    qint64 dayStartMs = 0;
    qint64 dayEndMs = 0;
    qint64 selectionStartMs = 0;
    qint64 selectionEndMs = 0;
    qint64 playheadMs = 0;
    QList<LocalRecordingCatalog::Segment> segments;
    std::function<void(qint64 from, qint64 to)> onSelect;
    std::function<void(qint64 wallMs)> onPlay;
    qint64 pressMs = 0;
    qint64 viewStartMs = 0;
    qint64 viewEndMs = 0;
    qint64 spanMs = 0;
    double pressX = 0;

    // The tool tip a click away from every bar shows (the test seam reads it).
    QString missText(qint64 t) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double usable() const;
};
