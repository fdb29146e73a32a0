// TimeSetting: the camera's clock (read once, then advanced by a one-second tick),
// its POSIX time zone and daylight-saving flag, and setting its clock from the
// computer, by NTP or by hand.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/services/device/tds_req.h"
#include "ui/kit/device_dialog.h"

#include <QDateTime>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class Ui_TimeSetting;

class TimeSetting : public DeviceDialog {
    Q_OBJECT

public:
    TimeSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~TimeSetting() override;

    // The computer's clock the dialog reads (local time); tests set their own.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    static QDateTime now();

    // The one-second tick: each carry decided on the value before its increment.
    static onvif_DateTime tick(onvif_DateTime time);
    static bool isLeapYear(int year);
    static int getDaysInMonth(int year, int month); // 0 outside 1..12

    // The request Confirm sends for the dialog's state (mode index, TZ text of the
    // current zone item or none, daylight flag, manual local time); refused (empty)
    // when the time zone is too long.
    static std::optional<tds_SetSystemDateAndTime_REQ> buildRequest(int mode, const std::optional<QString>& zone,
        bool daylight, const QDateTime& manualLocal, const QDateTime& nowUtc);

    QString getDeviceTimeString() const;
    QString getLocalTimeString() const;

public slots:
    void slotOptionsChanged(int index);
    void slotTimezone();
    void slotTimeout();
    void slotConfirm();

private:
    void initDialog();
    void initOptions();
    void initDevTime();
    void connSignalSlot();
    void applyClockReading(bool ok, const tds_SetSystemDateAndTime_REQ& reply, const QString& reason);

    std::unique_ptr<Ui_TimeSetting> ui;
    onvif_DateTime deviceTime {};
    bool deviceTimeIsUtc = false;
    bool deviceTimeRead = false;
    QTimer timer;
};
