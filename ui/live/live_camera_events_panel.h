// The camera events panel: the session's event history as a filterable table,
// newest first. Bursts of change requests cost one redraw (scheduleUpdate).
#pragma once

#include "app/live_camera_events.h"

#include <QString>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace LiveCameraEvents {

QString kindLabel(Kind kind);
QString stateLabel(const Event& event);

class Panel : public QWidget {
public:
    // history outlives the panel; the panel only reads it.
    Panel(const History& history, QWidget* parent);
    ~Panel() override;

    // Redraws within 160 ms; requests meanwhile merge into that one.
    void scheduleUpdate();
    void redraw();
    // Redraws done so far (tests read it instead of timing the panel).
    int redrawCount() const { return redraws; }

private:
    const History* history;
    QComboBox* category;
    QLineEdit* search;
    QTableWidget* table;
    QLabel* status;
    QTimer updateTimer;
    int redraws = 0;
};

} // namespace LiveCameraEvents
