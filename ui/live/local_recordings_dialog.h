// The Local recordings dialog: the recording folder and how full its volume is, the
// FIFO storage policy, every tile that can record with its recording state, start
// and stop for the selected tile or all tiles, the REC strip's session switches,
// and the entries to the folder, the timeline and the deletion of recordings.
// Modeless, owned by the main window, deleted when closed; at most one exists
// (LiveRecordingControls opens it).
#pragma once

#include "archive/local_recording_volume.h"
#include "ui/kit/dialog_title_bar.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class LiveRecordingControls;
class QPushButton;
class VideoWidget;
class Ui_LocalRecordingsDialog;

class LocalRecordingsDialog : public DialogTitleBar {
    Q_OBJECT

public:
    // controls: the recording controls it reads and drives; parent: the main
    // window. Both outlive the dialog.
    LocalRecordingsDialog(LiveRecordingControls* controls, QWidget* parent);
    ~LocalRecordingsDialog() override;

    // The volume line for a measurement: the figures with their suffixes, or the
    // unavailable text when the volume has no figures.
    static QString volumeText(const LocalRecordingStorage::VolumeSnapshot& snapshot);

    // Starts a disk-usage job unless one of this dialog runs.
    void refreshDiskUsage();
    // Brings the tile table, the summary, the FIFO note and the commands up to date.
    void refreshTable();
    // Whether a disk-usage job of this dialog runs.
    bool diskUsageBusy() const;
    QPushButton* deleteButton() const { return deleteButton_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QPushButton* openFolderButton() const { return openFolderButton_; }
    QPushButton* timelineButton() const { return timelineButton_; }
    // The folder "Open folder" opens; empty when none exists.
    QString openFolderPath() const;

signals:
    // A disk-usage result was shown (or dropped for a changed policy).
    void diskUsageShown();

private:
    // Shared with the disk-usage job, which may outlive the dialog.
    struct Shared {
        bool busy = false;
        QString openFolderPath;
    };

    void showDiskUsage(const LocalRecordingStorage::VolumeSnapshot& snapshot);
    void updateSelectionButton();
    VideoWidget* currentTile() const;
    void toggleSelected();
    void recordAll();
    void stopAll();
    void applyStorageSettings();
    void openFolder();
    void mirrorSwitches();

    std::unique_ptr<Ui_LocalRecordingsDialog> ui;
    LiveRecordingControls* controls_;
    std::shared_ptr<Shared> shared_;
    QList<QPointer<VideoWidget>> rows_;
    QPushButton* openFolderButton_ = nullptr;
    QPushButton* timelineButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QTimer tableTimer_;
    QTimer diskTimer_;
};
