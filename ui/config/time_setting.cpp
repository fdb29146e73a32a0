// The date and time dialog: the clock read and its tick, the time zone, and the
// three ways of setting the camera's clock.
#include "ui/config/time_setting.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_clock_set.h"
#include "onvif/model/onvif_util.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui_TimeSetting.h"

#include <cstring>

namespace {

// Shows a camera's clock beside the computer's and sends a new setting to the camera. The
// constructor fills the widgets, starts a read through call_ and then connects the signals. The
// reply reaches applyClockReading, which stores deviceTime; from there a one-second timer advances
// that copy without asking the camera again. Confirm gathers the widgets into a request through
// buildRequest, and the dialog closes once the write succeeds. The computer's time comes from one
// replaceable clock that all instances share.
TimeSetting::Clock& clockSlot()
{
    static TimeSetting::Clock clock;
    return clock;
}

QString twoDigits(int value)
{
    // The width is a minimum: 7 gives "07", while a value above 99 would keep all its digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void information(QWidget* parent, const QString& title, const QString& text)
{
    PromptRequest request;
    request.title = title;
    request.text = text;
    Prompt::message(parent, request);
}

} // namespace

void TimeSetting::setClock(Clock clock)
{
    // The slot serves the whole process, so a replacement also reaches dialogs already open; an
    // empty Clock brings the system time back in now().
    clockSlot() = std::move(clock);
}

QDateTime TimeSetting::now()
{
    return clockSlot() ? clockSlot()() : QDateTime::currentDateTime();
}

bool TimeSetting::isLeapYear(int year)
{
    return onvif_clock_is_leap_year(year) != 0;
}

int TimeSetting::getDaysInMonth(int year, int month)
{
    return onvif_clock_days_in_month(year, month);
}

onvif_DateTime TimeSetting::tick(onvif_DateTime time)
{
    return onvif_clock_tick(time);
}

std::optional<tds_SetSystemDateAndTime_REQ> TimeSetting::buildRequest(int mode, const std::optional<QString>& zone,
    bool daylight, const QDateTime& manualLocal, const QDateTime& nowUtc)
{
    // The bytes stay in a named local because the builder gets a bare pointer into them. No zone
    // at all is passed as null, which differs from an empty zone text.
    const QByteArray tz = zone.has_value() ? zone->toUtf8() : QByteArray();
    // Seconds since the epoch name an instant, so a local and a UTC QDateTime need no conversion
    // here: 10:00 entered in a UTC+2 zone gives the same number as 08:00 UTC. Only mode 0 uses the
    // computer's time; modes 1 and 2 both pass the manual field.
    const time_t utc = time_t((mode == 0 ? nowUtc : manualLocal).toSecsSinceEpoch());
    tds_SetSystemDateAndTime_REQ request;
    if (!onvif_clock_build_request(&request, mode == 1, zone.has_value() ? tz.constData() : nullptr, daylight, utc))
        return std::nullopt;
    return request;
}

TimeSetting::TimeSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DeviceDialog(device, workers, parent, flags), ui(new Ui_TimeSetting)
{
    ui->setupUi(this);
    setStatusLabel(ui->labStatus);
    // Runs before the signals are connected, so filling the combo box does not call
    // slotOptionsChanged.
    initDialog();
    connSignalSlot();
}

TimeSetting::~TimeSetting()
{
    // Stops the tick first, so that no timeout reaches a slot while the members are being
    // destroyed.
    timer.stop();
}

void TimeSetting::initDialog()
{
    setWindowTitle(tr("Time settings - ") + call_->caption());
    initOptions();
    timer.setInterval(1000);
    // The manual field starts from the computer's time and is not changed by the camera's reply.
    ui->dtSetting->setDateTime(now());
    initDevTime();
    timer.start();
}

void TimeSetting::initOptions()
{
    // The order is a contract: slotOptionsChanged, slotTimeout, applyClockReading and buildRequest
    // all test these positions as 0, 1 and 2.
    ui->cmbOptions->addItem(tr("Synchronize with computer time"));
    ui->cmbOptions->addItem(tr("Synchronize with NTP server"));
    ui->cmbOptions->addItem(tr("Set manually"));
}

void TimeSetting::connSignalSlot()
{
    connect(ui->cmbOptions, qOverload<int>(&QComboBox::currentIndexChanged), this, &TimeSetting::slotOptionsChanged);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TimeSetting::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &TimeSetting::slotConfirm);
    connect(ui->btnTimezone, &QToolButton::clicked, this, &TimeSetting::slotTimezone);
    connect(&timer, &QTimer::timeout, this, &TimeSetting::slotTimeout);
}

void TimeSetting::initDevTime()
{
    // Both lambdas hold the reply, so it outlives this function; zeroed, it has every flag off
    // until the read fills it.
    auto reply = std::make_shared<tds_SetSystemDateAndTime_REQ>();
    memset(reply.get(), 0, sizeof(*reply));
    // Confirm stays off until the reading is applied, so the operator cannot send settings that
    // the reply is about to overwrite.
    ui->btnConfirm->setEnabled(false);
    const bool started = call_->start(DeviceCall::Read,
        [reply](ONVIF_DEVICE_EX& working) {
            return onvif_tds_GetSystemDateAndTime(&working.onvif_device, nullptr, reply.get()) != 0;
        },
        [this, reply](bool ok, ONVIF_DEVICE_EX& working) {
            applyClockReading(ok, *reply, QString::fromUtf8(onvif_GetErrString(&working.onvif_device)));
        });
    // When the call was not started, applyClockReading is not relied on to enable the button
    // again.
    if (!started)
        ui->btnConfirm->setEnabled(true);
}

void TimeSetting::applyClockReading(bool ok, const tds_SetSystemDateAndTime_REQ& reply, const QString& reason)
{
    ui->btnConfirm->setEnabled(true);
    if (!ok) {
        information(this, tr("Time settings"), tr("Get time settings failed! reason : %1").arg(reason));
        return;
    }
    // Local time wins when the camera reports both, and the suffix in the label follows this same
    // choice.
    deviceTimeIsUtc = !reply.LocalDateTimeFlag;
    deviceTime = reply.LocalDateTimeFlag ? reply.LocalDateTime : (reply.UTCDateTimeFlag ? reply.UTCDateTime : onvif_DateTime {});
    deviceTimeRead = true;
    ui->labDevTime->setText(getDeviceTimeString());
    ui->chkDaylight->setChecked(reply.DaylightSavings != 0);
    // Only NTP selects index 1; a manually set camera shows index 0, so index 2 is reached only by
    // the operator's choice.
    const int mode = reply.DateTimeType == SetDateTimeType_NTP ? 1 : 0;
    {
        // Setting an unchanged index emits no signal and a changed one does. With the signal
        // blocked, the direct call below runs the slot exactly once in both cases.
        const QSignalBlocker blocker(ui->cmbOptions);
        ui->cmbOptions->setCurrentIndex(mode);
    }
    slotOptionsChanged(mode);
    if (reply.TimeZoneFlag) {
        char plain[sizeof(reply.TZ)];
        onvif_clock_plain_tz(reply.TZ, plain, int(sizeof(plain)));
        const QString zone = QString::fromUtf8(plain);
        // The lookup goes by the item's data, not its visible text. A zone the list does not have
        // is put on top with the zone as both, so that it can be selected and sent back unchanged.
        int index = ui->cmbTimezone->findData(zone, Qt::UserRole);
        if (index < 0) {
            ui->cmbTimezone->insertItem(0, zone, zone);
            index = 0;
        }
        ui->cmbTimezone->setCurrentIndex(index);
    }
}

QString TimeSetting::getDeviceTimeString() const
{
    const onvif_DateTime& t = deviceTime;
    return tr("Current time : ") +
        QStringLiteral("%1-%2-%3 %4:%5:%6")
            .arg(QStringLiteral("%1").arg(t.Date.Year, 4, 10, QLatin1Char('0')), twoDigits(t.Date.Month),
                twoDigits(t.Date.Day), twoDigits(t.Time.Hour), twoDigits(t.Time.Minute), twoDigits(t.Time.Second)) +
        (deviceTimeIsUtc ? QStringLiteral(" (UTC)") : QStringLiteral(" (Local)"));
}

QString TimeSetting::getLocalTimeString() const
{
    return tr("New time : ") + now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" (Local)");
}

void TimeSetting::slotOptionsChanged(int index)
{
    if (index == 0) {
        ui->labTips->setText(getLocalTimeString());
        ui->labTips->show();
        ui->winSetting->hide();
    } else if (index == 1) {
        ui->labTips->setText(tr("Please go to Network settings to setup NTP servers"));
        ui->labTips->show();
        ui->winSetting->hide();
    } else {
        ui->labTips->hide();
        ui->winSetting->show();
    }
}

void TimeSetting::slotTimeout()
{
    // Without a reading there is nothing to advance: the label stays empty.
    if (deviceTimeRead) {
        deviceTime = tick(deviceTime);
        ui->labDevTime->setText(getDeviceTimeString());
    }
    // Index 0 shows the computer's running time, so its tip is rewritten at each tick even when
    // the camera was never read.
    if (ui->cmbOptions->currentIndex() == 0)
        ui->labTips->setText(getLocalTimeString());
}

void TimeSetting::slotTimezone()
{
    const int index = ui->cmbTimezone->currentIndex();
    if (index < 0)
        return;
    TextRequest request;
    request.label = tr("Posix TZ");
    request.text = ui->cmbTimezone->itemData(index, Qt::UserRole).toString();
    const std::optional<QString> answer = Prompt::text(this, request);
    // Cancel and an empty answer both keep the old zone. Only the item's data changes, not its
    // visible text, and slotConfirm reads the data.
    if (answer.has_value() && !answer->isEmpty())
        ui->cmbTimezone->setItemData(index, *answer, Qt::UserRole);
}

void TimeSetting::slotConfirm()
{
    if (call_->busy())
        return;
    // Stays without a value when no zone is selected, which buildRequest passes on as no time
    // zone.
    std::optional<QString> zone;
    if (ui->cmbTimezone->currentIndex() >= 0)
        zone = ui->cmbTimezone->currentData(Qt::UserRole).toString();
    const std::optional<tds_SetSystemDateAndTime_REQ> request = buildRequest(ui->cmbOptions->currentIndex(), zone,
        ui->chkDaylight->isChecked(), ui->dtSetting->dateTime(), now().toUTC());
    if (!request.has_value()) {
        information(this, tr("Time settings"), tr("The time zone is too long for the camera (at most 127 bytes)."));
        return;
    }
    // A heap copy, since the write may still need the request after this function has returned.
    auto sent = std::make_shared<tds_SetSystemDateAndTime_REQ>(*request);
    ui->btnConfirm->setEnabled(false);
    call_->start(DeviceCall::Write,
        [sent](ONVIF_DEVICE_EX& working) {
            return onvif_tds_SetSystemDateAndTime(&working.onvif_device, sent.get(), nullptr) != 0;
        },
        [this](bool ok, ONVIF_DEVICE_EX& working) {
            ui->btnConfirm->setEnabled(true);
            // Success closes the dialog; a failure leaves it open with the entries intact for
            // another try.
            if (ok) {
                accept();
                return;
            }
            information(this, tr("Time settings"),
                tr("Time settings failed! reason : %1").arg(QString::fromUtf8(onvif_GetErrString(&working.onvif_device))));
        });
}
