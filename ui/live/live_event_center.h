// The live event centre: the session's camera events (the events panel) and the
// connection incidents of monitored LAN channels, refreshed while open.
#pragma once

#include "app/live_diagnostics.h"
#include "ui/kit/dialog_title_bar.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class CameraEventIntake;
class Ui_LiveEventCenter;

namespace LiveEventCenterText {
// "%1 s" under a minute, else "%1 min %2 s"; "Unknown" for a negative duration.
QString duration(qint64 ms);
// "Ongoing", "Video restored", "Monitoring stopped", "Previous session ended"; empty otherwise.
QString outcome(int outcome);
// The cameras of the history in first-met order, sorted stably by name; a camera
// without a name gets "Unavailable camera or channel %1", numbered as met.
QStringList cameras(const LiveDiagnostics::History& history, QHash<QString, QString>& names);
} // namespace LiveEventCenterText

class LiveEventCenter : public DialogTitleBar {
    Q_OBJECT

public:
    // intake outlives the centre; parent: the window it belongs to.
    LiveEventCenter(CameraEventIntake* intake, QWidget* parent);
    ~LiveEventCenter() override;

    void refreshConnections();

private:
    std::unique_ptr<Ui_LiveEventCenter> ui;
    CameraEventIntake* intake;
    QTimer refreshTimer;
};
