// TileAnalytics: one tile's analytics on its live picture. Counting: the line or
// zone the operator picks, the options and the model package, the AI or contrast
// preview, the tick that hands the tap's frames to the counting pool and draws the
// overlay, stopping and the CSV export. The face-masked snapshot: the face model,
// the wait for the next decoded frame, the masking on the face pool, the review and
// saving. It reads its tile through the Tile view the tile hands in. User interface
// thread only; analysis runs on the analytics pools.
#pragma once

#include <QLineF>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class CVideoPlayer;
class QMenu;
class QWidget;
class VideoSubWidget;
namespace VextoraAnalytics {
class LiveCountingPreview;
struct FaceSnapshot;
struct NativeModelManifest;
} // namespace VextoraAnalytics

class TileAnalytics : public QObject {
    Q_OBJECT

public:
    // What the analytics ask of their tile.
    class Tile {
    public:
        virtual ~Tile() = default;
        // The tile: it parents the prompts and takes the focus for a pick.
        virtual QWidget* widget() const = 0;
        virtual VideoSubWidget* surface() const = 0;
        // The tile's player, or null.
        virtual CVideoPlayer* player() const = 0;
        // Changes whenever the tile's video is closed or its hidden stream suspended.
        virtual uint64_t generation() const = 0;
        // The picture keeps its aspect ratio (else it fills the tile).
        virtual bool keepAspect() const = 0;
        // The channel's caption (empty: none), the name of a counting run's lane.
        virtual QString caption() const = 0;
        virtual int64_t steadyNowMs() const = 0;
        virtual int64_t wallNowMs() const = 0;
    };

    struct Timing {
        int faceSnapshotPollMs = 40;       // a face-masked snapshot looks for its frame this often
        int faceSnapshotDeadlineMs = 3000; // and gives up when none arrived within this time
        // Called on the face pool's thread before a snapshot is computed (null: nothing).
        std::function<void()> faceSnapshotJobStarted;
    };

    TileAnalytics(std::unique_ptr<Tile> tile, QObject* parent = nullptr);
    ~TileAnalytics() override;

    void setTiming(const Timing& timing) { m_timing = timing; }

    // ---- counting ----
    void editCountingArea(bool zone, bool startAiAfterwards);
    void configureAiCounting();
    void chooseCountingModel();
    void startCountingPreview(bool ai);
    void updateCountingPreview();
    void stopCountingPreviewAt(unsigned long long steadyMicroseconds);
    void stopCountingPreview();
    void exportCountingPreview(bool stopAfterSave);
    bool countingRunning() const { return m_countingTimer.isActive(); }
    int countingTickMs() const { return m_countingTimer.interval(); }
    bool countingUsesModel() const { return m_aiCounting; }
    // The last run, kept after it stops for its export (null before the first).
    std::shared_ptr<VextoraAnalytics::LiveCountingPreview> countingPreview() const { return m_countingPreview; }
    QLineF countingLine() const { return m_countingLine; }
    QRectF countingZone() const { return m_countingZone; }

    // ---- face-masked snapshot ----
    // The menu's action: the face model, the next decoded frame, the masking on the
    // face pool, then review and saving.
    void requestFaceSnapshot();
    bool faceSnapshotBusy() const { return m_faceSnapshotBusy; }

    // ---- what the tile hands on ----
    // Adds the "AI Analytics" submenu to the tile's context menu.
    void addMenu(QMenu& menu);
    // The surface's picks of a counting area.
    void onPickCancelled() { m_startAfterPick = false; }
    void onLineSelected(const QLineF& line);
    void onZoneSelected(const QRectF& zone);
    // The tile lets its player go: a running count stops feeding from it.
    void playerClosing();
    // The tile's video closed: the area and the run end (the run stays for its export).
    void videoClosed();
    // A new player is the tile's: it takes over the counting and a face snapshot
    // waiting for its frame.
    void rearmForNewPlayer(CVideoPlayer* player);

private:
    QSize playerVideoSize() const;
    void startAiAfterCountingArea();
    void addCountingExport(QMenu& sub);
    bool writeCountingCsv(const QString& path, bool stopAfterSave);
    void enableCountingTap(CVideoPlayer* player, uint32_t fps);
    void disableCountingTap(CVideoPlayer* player);
    void clearCountingOverlay();
    void pollFaceSnapshot(QTimer* timer, const QPointer<CVideoPlayer>& player, uint64_t epoch, int64_t deadlineMs,
        const VextoraAnalytics::NativeModelManifest& manifest);
    void finishFaceSnapshot(const VextoraAnalytics::FaceSnapshot& shot, const QPointer<CVideoPlayer>& player,
        uint64_t epoch);

    std::unique_ptr<Tile> m_tileView;
    Tile& m_tile;
    Timing m_timing;

    // counting
    QTimer m_countingTimer;
    QLineF m_countingLine;
    QRectF m_countingZone;
    int m_analyticsOptions[4] = {50, 10, 0, -1};
    bool m_startAfterPick = false;
    bool m_showBoxes = true;
    bool m_aiCounting = false;
    uint64_t m_countingGeneration = 0;
    int m_countingRate = 10;
    std::shared_ptr<VextoraAnalytics::LiveCountingPreview> m_countingPreview;
    unsigned long long m_countingStopUs = 0;
    QLineF m_activeCountingLine;
    QRectF m_activeCountingZone;
    QString m_countingClassModel;
    uint32_t m_countingFpsLimit = 0;
    uint32_t m_countingOccupancyLimit = 0;
    QString m_activeClassLabel;
    bool m_activeClassPreview = false;
    int m_activeCountingMode = 0;
    uint32_t m_activeOccupancyLimit = 0;
    int64_t m_countingStartedMs = 0;

    // face-masked snapshot
    bool m_faceSnapshotBusy = false;
    bool m_facePolling = false; // a face snapshot waits for its frame
};
