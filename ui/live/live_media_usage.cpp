// The live stream usage window and the rates it shows.
#include "ui/live/live_media_usage.h"

#include "app/media_rate.h"
#include "ui/kit/raise_or_create.h"
#include "ui/live/live_window_timing.h"
#include "ui/live/live_opener.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_LiveMediaUsage.h"

#include <QHeaderView>
#include <QLocale>

#include <algorithm>

namespace LiveMediaUsageRate {

// Turns the tiles' running byte and frame counters into rates by comparing two successive
// refreshes. refresh samples each tile, passes its old and new Baseline to rate, keeps the new
// ones for the next round, then sorts and draws the rows. One clock, restarted at each refresh,
// gives the interval for all tiles, so clock and baselines must always advance together. The first
// refresh has nothing to compare with and shows dashes; figures can appear from the second one.
bool rate(const Baseline* previous, const VideoWidget* tile, const Baseline& now, int64_t elapsedMs, Row& row)
{
    row.valid = false;
    row.rxMbps = 0;
    row.fps = 0;
    // The QPointer becomes null when its tile is destroyed, so a new tile at the same address does
    // not inherit the old counters. Equal counters pass: a stalled stream is still measured, not
    // treated as unknown.
    if (previous == nullptr || previous->tile.data() != tile || !previous->hasPlayer || !now.hasPlayer ||
        previous->generation != now.generation || now.bytes < previous->bytes || now.frames < previous->frames ||
        elapsedMs <= 0)
        return false;
    const MediaRate rate = mediaRate(previous->bytes, now.bytes, previous->frames, now.frames, elapsedMs);
    row.rxMbps = rate.rxMbps;
    row.fps = rate.fps;
    row.valid = true;
    return true;
}

void sortRows(QList<Row>& rows)
{
    // For example, tile 3 at 2.0, tile 1 at 5.0 and tile 2 without a rate sort as 1, 3, 2. On a
    // tie a hidden tile, numbered 0, comes before the visible ones.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.valid != b.valid)
            return a.valid;
        if (a.valid && a.rxMbps != b.rxMbps)
            return a.rxMbps > b.rxMbps;
        return a.tileNumber < b.tileNumber;
    });
}

} // namespace LiveMediaUsageRate

LiveMediaUsage::LiveMediaUsage(LiveOpener* opener, QWidget* parent)
    : DialogTitleBar(parent, Qt::Dialog), ui(new Ui_LiveMediaUsage), opener(opener)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(700, 445);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);
    QTableWidget* table = ui->liveMediaUsageTable;
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({tr("Camera / channel"), tr("Tile"), tr("Profile"), tr("RX (Mb/s)"), tr("FPS (decoded)")});
    for (int c = 0; c < 5; c++)
        table->horizontalHeader()->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // Starts the clock and takes the first baselines at once, so the first timer tick can already
    // show rates.
    refresh();
    connect(&refreshTimer, &QTimer::timeout, this, &LiveMediaUsage::refresh);
    refreshTimer.start(liveWindowTiming().usageRefreshMs);
}

LiveMediaUsage::~LiveMediaUsage() = default;

void LiveMediaUsage::refresh()
{
    using namespace LiveMediaUsageRate;
    int64_t elapsed = 0;
    if (clock.isValid())
        elapsed = clock.restart();
    else
        clock.start();

    QList<Row> rows;
    QHash<const VideoWidget*, Baseline> seen;
    for (const auto& [number, tile] : opener->wall()->liveMediaTiles()) {
        const std::optional<LiveMediaSample> sample = tile->liveMediaSample();
        // A tile without a sample gets no row and no baseline, so after it returns it needs two
        // refreshes to show a rate.
        if (!sample)
            continue;
        Baseline now;
        now.tile = tile;
        now.generation = sample->openAttempts;
        now.bytes = sample->payloadBytes;
        now.frames = sample->decodedFrames;
        now.hasPlayer = sample->playerPresent;
        Row row;
        const auto previous = baselines.constFind(tile);
        rate(previous != baselines.constEnd() ? &previous.value() : nullptr, tile, now, elapsed, row);
        seen.insert(tile, now);
        row.tileNumber = number;
        row.name = tile->source().shown.channelCaption;
        if (row.name.isEmpty())
            row.name = tr("Unnamed LAN source");
        row.profile = tile->liveMediaProfile();
        rows.append(row);
    }
    // Replaced as a whole, not merged, so tiles that left the wall drop out and their raw pointer
    // keys do not pile up.
    baselines = seen;
    sortRows(rows);
    ui->labelEmpty->setVisible(rows.isEmpty());

    const QLocale locale;
    const QString dash = QStringLiteral("\u2014");
    QTableWidget* table = ui->liveMediaUsageTable;
    table->setUpdatesEnabled(false);
    // Existing rows keep their items, which are reused below; clearing the table first would lose
    // selection and scroll position on each tick.
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); r++) {
        const Row& row = rows[r];
        // A dash marks a rate that could not be measured, as distinct from a measured zero.
        const QString cells[5] = {
            row.name,
            row.tileNumber < 1 ? tr("Hidden") : locale.toString(row.tileNumber),
            row.profile,
            row.valid ? locale.toString(row.rxMbps, 'f', 2) : dash,
            row.valid ? locale.toString(row.fps, 'f', 1) : dash,
        };
        for (int c = 0; c < 5; c++) {
            QTableWidgetItem* item = table->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                if (c >= 3)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table->setItem(r, c, item);
            }
            // Unchanged cells are left alone, so they raise no change signals.
            if (item->text() != cells[c])
                item->setText(cells[c]);
        }
    }
    table->setUpdatesEnabled(true);
}
