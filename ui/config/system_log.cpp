// The system log dialog: reading the log on a worker and saving it.
#include "ui/config/system_log.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/services/device/tds_res.h"
#include "onvif/device_state/onvif_transfer_reads.h"
#include "ui/kit/close_button.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui_SystemLog.h"

#include <QSaveFile>

namespace {

// Reads the camera's system or access log as text and saves the shown text to a file. A read
// starts as soon as the dialog opens and again on each press of Get. A successful read sets the
// text, logTime and logType together, and saving uses these, not the current choice in the box. A
// failed read leaves all three as they were, so the log shown before can still be saved.
void information(QWidget* parent, const QString& title, const QString& text)
{
    PromptRequest request;
    request.title = title;
    request.text = text;
    Prompt::message(parent, request);
}

QString typeText(int type)
{
    return QString::fromLatin1(onvif_SystemLogTypeToString(type));
}

} // namespace

// Builds the name from the host, the time and the type's text. The host "cam:80" becomes "cam_80",
// and 09:07 becomes "9-7", as the numbers are not padded.
QString SystemLog::suggestedFileName(const QString& host, const QDateTime& time, int type)
{
    QString safe = host.left(128);
    for (QChar& c : safe) {
        // The limit of 128 is needed because isLetterOrNumber also accepts letters outside ASCII,
        // such as "é".
        const bool kept = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
            c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!kept)
            c = QLatin1Char('_');
    }
    const QDate d = time.date();
    const QTime t = time.time();
    // The cleaned host holds no percent sign, so the later arg calls cannot mistake part of it for
    // a place to fill.
    return QStringLiteral("%1-%2-%3-%4-%5-%6-%7.txt")
        .arg(safe)
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(typeText(type));
}

SystemLog::SystemLog(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DeviceDialog(device, workers, parent, flags), ui(new Ui_SystemLog)
{
    ui->setupUi(this);
    addCloseButton(*this);
    setStatusLabel(ui->labTips);
    initDialog();
    connSignalSlot();
    // Must follow initDialog, which fills the type box this reads; the first log fetched is the
    // first entry, System.
    slotGet();
}

SystemLog::~SystemLog() = default;

void SystemLog::initDialog()
{
    setWindowTitle(tr("System Log") + QStringLiteral(" - %1").arg(call_->caption()));
    // The item data is the number that slotGet casts to onvif_SystemLogType.
    ui->cmbLogType->addItem(QStringLiteral("System"), 0);
    ui->cmbLogType->addItem(QStringLiteral("Access"), 1);
}

void SystemLog::connSignalSlot()
{
    connect(ui->btnGet, &QPushButton::clicked, this, &SystemLog::slotGet);
    connect(ui->btnSave, &QPushButton::clicked, this, &SystemLog::slotSave);
}

void SystemLog::slotGet()
{
    if (call_->busy())
        return;
    // Kept for both steps, so the label and the file name match the log that was asked for even if
    // the box is changed during the read.
    const int type = ui->cmbLogType->currentData().toInt();
    auto text = std::make_shared<QString>();
    // Tells a log that is empty from a reply without any log; the text alone would be empty in
    // both cases.
    auto gotText = std::make_shared<bool>(false);
    // labTips is also the dialog's status label, so its text is kept here and put back if the read
    // fails.
    const QString shownTips = ui->labTips->text();
    ui->btnGet->setEnabled(false);
    const bool started = call_->start(DeviceCall::Read,
        [type, text, gotText](ONVIF_DEVICE_EX& working) {
            tds_GetSystemLog_REQ request = static_cast<onvif_SystemLogType>(type);
            tds_GetSystemLog_RES reply {};
            const bool ok = onvif_tds_GetSystemLog(&working.onvif_device, &request, &reply) != 0;
            // Depends on the pointer and not on ok, so text that came with a failed call is freed
            // too. It is copied first.
            if (reply.String != nullptr) {
                *gotText = true;
                *text = QString::fromUtf8(reply.String);
                free(reply.String);
            }
            return ok;
        },
        [this, type, text, gotText, shownTips](bool ok, ONVIF_DEVICE_EX& working) {
            ui->btnGet->setEnabled(true);
            if (ok && *gotText) {
                logTime = QDateTime::currentDateTime();
                logType = type;
                const QDate d = logTime.date();
                const QTime t = logTime.time();
                ui->labTips->setText(QStringLiteral("%1 log at %2:%3 on %4/%5/%6")
                                         .arg(typeText(type))
                                         .arg(t.hour())
                                         .arg(t.minute())
                                         .arg(d.year())
                                         .arg(d.month())
                                         .arg(d.day()));
                ui->editLog->clear();
                ui->editLog->setPlainText(*text);
                return;
            }
            ui->labTips->setText(shownTips);
            // A call can succeed without bringing a log; there is no error to quote then, so a
            // fixed text is used.
            const QString reason =
                ok ? tr("The camera sent no log.") : QString::fromUtf8(onvif_GetErrString(&working.onvif_device));
            information(this, tr("Tips"), tr("Get system log failed! reason : %1").arg(reason));
        });
    if (!started)
        ui->btnGet->setEnabled(true);
}

void SystemLog::slotSave()
{
    // Nothing has been read yet, so there is no text to save and no time for the name.
    if (!logTime.isValid())
        return;
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Export;
    request.caption = tr("Save system log");
    request.directory = suggestedFileName(call_->host(), logTime, logType);
    request.filter = tr("Text files (*.txt);;All files (*.*)");
    const QString path = Prompt::fileName(nullptr, request);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so an existing
    // file survives a failed write. The conditions run in order and stop at the first failure, so
    // commit is reached only after all bytes were accepted.
    QSaveFile file(path);
    const QByteArray utf8 = ui->editLog->toPlainText().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(utf8) != utf8.size() || !file.commit())
        information(this, tr("Tips"), tr("Save system log failed!"));
}
