// RecordingReplay: lists the recordings a camera or NVR keeps (its search
// service), lets the operator choose one and a time range (fields, calendar,
// timeline, quick ranges) and plays it on the window's own tile. On the LAN path
// every camera call runs through the device call seam on a working copy; the
// remote path polls on the UI thread.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/services/search/tse_res.h"
#include "ui/kit/dialog_title_bar.h"
#include "app/replay_address.h"
#include "app/replay_timing.h"

#include <QDate>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

class DeviceCall;
class WorkerRegistry;
class QPushButton;
class QTableWidgetItem;
class ReplayVideoWidget;
class Ui_RecordingReplay;

class RecordingReplay : public DialogTitleBar {
    Q_OBJECT

public:
    RecordingReplay(ONVIF_DEVICE* device, ONVIF_DEVICE_EX* deviceEx, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags,
        const ReplayTiming& timing = ReplayTiming());
    ~RecordingReplay() override;

    // Hosts the device's login may go to (PlayStreamUrl::loginHosts); other
    // replay hosts play without it.
    void setLoginHosts(const QStringList& hosts) { m_loginHosts = hosts; }
    // Whether a host lies in a local network (tests replace it).
    void setIsLocal(ReplayAddress::IsLocal isLocal) { m_isLocal = std::move(isLocal); }
    // Stops the running job (device removal, shutdown): it ends at its next check.
    void stopJob();
    bool jobRunning() const { return static_cast<bool>(m_work); }
    const ONVIF_DEVICE_EX* deviceEx() const { return m_deviceEx; }
    // The record the window talks through (LAN: its own copy).
    const ONVIF_DEVICE* device() const { return m_device; }
    ReplayVideoWidget* tile() const { return m_tile; }
    // The timeline's start and end, seconds since the epoch.
    qint64 timelineStart() const { return m_timelineStart; }
    qint64 timelineEnd() const { return m_timelineEnd; }

    // What requestLanPlayback or the remote path handed to the tile last (tests).
    struct Handed {
        QString address, user, password;
        qint64 from = 0, to = 0;
        int count = 0;
    };
    const Handed& handed() const { return m_handed; }

public slots:
    void slotRefresh();
    void slotTimeout();
    void slotItemDoubleClicked(QTableWidgetItem* item);
    void slotPlaySelectedRange();
    void applyAutoRange(const QDate& date);
    void applyTimelineSelection(int value);

signals:
    // A LAN job ended and its result was shown (tests wait for it).
    void jobFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initDialog();
    void connSignalSlot();
    void initRecordingResult();
    void initRecordingSummary();
    void startFindRecording();
    void stopFindRecording();
    void setRecordingResult(const onvif_RecordingInformation* info);
    void setupDateRangeWithHighlight(qint64 from, qint64 to);
    void highlightCalendarRange(const QDate& first, const QDate& last);
    void initTimeline(qint64 start, qint64 end);
    void setActivePresetButton(QPushButton* button);
    void applyQuickRange(int seconds, QPushButton* button);
    void setLanBusy(bool busy, const QString& text);
    void loadLanRecordings();
    void requestLanPlayback(const QString& token, qint64 from, qint64 to, bool wholeRecording);
    void handOver(const QString& uri, const QString& user, const QString& password, qint64 from, qint64 to,
        bool remote);
    void showHint(const QString& text);
    void information(const QString& title, const QString& text, bool warning = false);
    void resizeVideoWidget();
    bool remotePath() const { return m_remote; }
    int tableRows() const;

    std::unique_ptr<Ui_RecordingReplay> ui;
    ONVIF_DEVICE* m_device = nullptr; // remote: borrowed; LAN: &m_copy.onvif_device
    ONVIF_DEVICE_EX* m_deviceEx = nullptr;
    ONVIF_DEVICE_EX m_copy{};
    bool m_remote = false;
    ReplayTiming m_timing;
    ReplayVideoWidget* m_tile = nullptr;
    std::unique_ptr<DeviceCall> m_call;
    std::shared_ptr<std::atomic<bool>> m_work;
    int m_tick = 0;
    QString m_searchToken;
    QTimer m_pollTimer;
    bool m_rangeInitialised = false;
    QPushButton* m_activePreset = nullptr;
    qint64 m_timelineStart = 0;
    qint64 m_timelineEnd = 0;
    int m_quickRange = 300;
    QStringList m_loginHosts;
    ReplayAddress::IsLocal m_isLocal;
    Handed m_handed;
};
