// The live stream usage window: every LAN stream of the live view with its own
// received bitrate and decoded frame rate, highest bitrate first, refreshed every
// second from the growth of the tiles' counters.
#pragma once

#include "ui/kit/dialog_title_bar.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <memory>

class LiveOpener;
class VideoWidget;
class Ui_LiveMediaUsage;

namespace LiveMediaUsageRate {

// What one refresh saw of a tile.
struct Baseline {
    QPointer<VideoWidget> tile;
    uint64_t generation = 0;
    int64_t bytes = 0;
    int64_t frames = 0;
    bool hasPlayer = false;
};

// One table line.
struct Row {
    int tileNumber = 0; // grid position from 1; 0 for a hidden tile
    QString name;
    QString profile;
    double rxMbps = 0;
    double fps = 0;
    bool valid = false;
};

// The rate of a tile between its previous baseline (null: none) and now, elapsedMs
// apart. Not valid when the stream restarted, a player is missing on either side,
// a counter went back or no time passed.
bool rate(const Baseline* previous, const VideoWidget* tile, const Baseline& now, int64_t elapsedMs, Row& row);

// Valid rates first, higher RX first, then lower tile number; stable.
void sortRows(QList<Row>& rows);

} // namespace LiveMediaUsageRate

class LiveMediaUsage : public DialogTitleBar {
    Q_OBJECT

public:
    // opener outlives the usage window; parent: the main window.
    LiveMediaUsage(LiveOpener* opener, QWidget* parent);
    ~LiveMediaUsage() override;

    void refresh();

private:
    std::unique_ptr<Ui_LiveMediaUsage> ui;
    LiveOpener* opener;
    QHash<const VideoWidget*, LiveMediaUsageRate::Baseline> baselines;
    QElapsedTimer clock;
    QTimer refreshTimer;
};
