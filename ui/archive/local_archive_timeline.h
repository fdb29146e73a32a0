// The Local Playback window: one day of one camera's local recordings on a ruler and
// in a table, the embedded player, and the export of a selected range as a clip.
// The day is read by a scan on the global pool; exports run there too. Both report
// back by one queued call that checks the window still exists and the job is current.
#pragma once

#include "archive/local_clip_export.h"
#include "archive/local_recording_catalog.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class LocalArchiveRuler;
class LocalArchivePlayback;
namespace Ui {
class LocalArchiveTimeline;
}

class LocalArchiveTimeline : public QDialog {
    Q_OBJECT

public:
    LocalArchiveTimeline(QWidget* parent, QStringList cameraKeys);
    ~LocalArchiveTimeline() override;

    void scan();
    void showCamera();
    void updateZoom();
    void setRange(qint64 from, qint64 to);
    void updateSelection();
    void startExport();
    void finishExport(const LocalClipExport::Result& result);

    std::unique_ptr<Ui::LocalArchiveTimeline> ui;
    LocalArchiveRuler* ruler = nullptr;
    LocalArchivePlayback* playback = nullptr;
    QList<LocalRecordingCatalog::Segment> daySegments;
    QList<LocalRecordingCatalog::Segment> exportSegments;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    bool exporting = false;
    bool scanning = false;
    QStringList cameraKeys;

    // The folders a scan reads (the playback roots unless a test sets others).
    std::function<QStringList()> roots;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyScan(const QString& rememberedKey, const QList<LocalRecordingCatalog::Segment>& list);
    void recentre(qint64 centre, qint64 span);
    void playbackMoved(qint64 p);
    QString currentCamera() const;
    void setExportControlsEnabled(bool enabled);
};
