// The recording editor: form, checks and the write.
#include "ui/recordings/add_recording.h"

#include "app/recorder_rows.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/recording/trc_req.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/editor_checks.h"
#include "ui_AddRecording.h"

#include <QTime>

#include <cstring>

namespace {

// Edits a recording's source, content and retention and writes them through one DeviceCall. The
// constructor fills the form from params_; slotAdd checks it, packs it into a request and hands
// that to sendEditorWrite. An empty recordingToken means create and a set one means modify, both
// in initDialog and in slotAdd. Retention is shown as days plus a time of day, which initDialog
// splits and retentionSeconds joins again.
constexpr int kSecondsPerDay = 86400;

} // namespace

AddRecording::AddRecording(ONVIF_DEVICE_EX* device, const RecordingParams& params, WorkerRegistry& workers, QWidget* parent,
    Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_AddRecording), params_(params)
{
    ui->setupUi(this);
    // Made after setupUi, which creates the status label passed here.
    call_ = std::make_unique<DeviceCall>(device, workers, this, ui->labStatus);
    initDialog();
    connSignalSlot();
}

AddRecording::~AddRecording() = default;

void AddRecording::initDialog()
{
    ui->timeRetentionTime->setDisplayFormat(tr("H:mm:ss"));
    ui->timeRetentionTime->setTime(QTime(0, 0, 0));
    if (!params_.recordingToken.isEmpty()) {
        setWindowTitle(tr("Modify Recording"));
        ui->btnAdd->setText(tr("Modify"));
        ui->editSourceId->setText(params_.sourceId);
        ui->editName->setText(params_.name);
        ui->editLocation->setText(params_.location);
        ui->editDescription->setText(params_.description);
        ui->editAddress->setText(params_.address);
        ui->editContent->setText(params_.content);
    }
    // A retention of a day or more shows in days, so an untouched change keeps it.
    const int32_t seconds = parseRetentionText(params_.maxRetentionTime).value_or(0);
    // For example, 100000 seconds become 1 day and 13600 seconds, shown as 3:46:40. A text that
    // does not parse counts as 0.
    const int days = seconds / kSecondsPerDay;
    // The maximum is raised before setValue, which would otherwise clamp a longer stored retention
    // to the spin box's range.
    if (days > ui->spinRetentionDays->maximum())
        ui->spinRetentionDays->setMaximum(days);
    ui->spinRetentionDays->setValue(days);
    ui->timeRetentionTime->setTime(QTime(0, 0).addSecs(seconds % kSecondsPerDay));
}

void AddRecording::connSignalSlot()
{
    connect(ui->btnAdd, &QPushButton::clicked, this, &AddRecording::slotAdd);
    connect(ui->btnCancel, &QPushButton::clicked, this, &AddRecording::close);
}

int32_t AddRecording::retentionSeconds() const
{
    // Summed in 64 bits, since 24856 days are already 2147558400 seconds and exceed int32_t.
    // Larger totals are held at INT32_MAX, which is 24855 days and 3:14:07.
    const int64_t total = int64_t(ui->spinRetentionDays->value()) * kSecondsPerDay
        + ui->timeRetentionTime->time().msecsSinceStartOfDay() / 1000;
    return total > INT32_MAX ? INT32_MAX : int32_t(total);
}

void AddRecording::tip(const QString& text)
{
    showTip(this, text);
}

void AddRecording::slotAdd()
{
    if (call_->busy())
        return;
    if (ui->editSourceId->text().isEmpty()) {
        tip(tr("Please input source id"));
        ui->editSourceId->setFocus(Qt::OtherFocusReason);
        return;
    }
    const struct {
        QLineEdit* edit;
        QLabel* label;
        int maxBytes;
    } fields[] = {
        {ui->editSourceId, ui->label, 127},
        {ui->editName, ui->label_2, 99},
        {ui->editLocation, ui->label_3, 99},
        {ui->editDescription, ui->label_4, 127},
        {ui->editAddress, ui->label_5, 127},
        {ui->editContent, ui->label_6, 255},
    };
    // Stops at the first text that is too long, so one message names one field and the focus goes
    // there.
    for (const auto& field : fields) {
        if (!fitsField(field.edit->text(), field.maxBytes)) {
            refuseTooLong(this, field.edit, field.label->text(), field.maxBytes);
            return;
        }
    }
    const bool modify = !params_.recordingToken.isEmpty();
    // Shared ownership keeps the request alive for the closure, which runs on a worker and may
    // outlast this function.
    auto request = std::make_shared<trc_SetRecordingConfiguration_REQ>();
    memset(request.get(), 0, sizeof(*request));
    if (modify && !copyTokenBytes(request->RecordingToken, params_.recordingToken))
        return;
    onvif_RecordingConfiguration& config = request->RecordingConfiguration;
    copyTextField(config.Source.SourceId, ui->editSourceId->text());
    copyTextField(config.Source.Name, ui->editName->text());
    copyTextField(config.Source.Location, ui->editLocation->text());
    copyTextField(config.Source.Description, ui->editDescription->text());
    copyTextField(config.Source.Address, ui->editAddress->text());
    copyTextField(config.Content, ui->editContent->text());
    // Set unconditionally, so a retention of 0 is marked as given too.
    config.MaximumRetentionTimeFlag = 1;
    config.MaximumRetentionTime = retentionSeconds();
    sendEditorWrite(this, *call_, ui->btnAdd,
        [request, modify](ONVIF_DEVICE& device) {
            if (modify)
                return onvif_trc_SetRecordingConfiguration(&device, request.get(), nullptr) != 0;
            // Creating reuses only the configuration; the request's RecordingToken stayed zeroed
            // and is not passed on.
            trc_CreateRecording_REQ create;
            memset(&create, 0, sizeof(create));
            create.RecordingConfiguration = request->RecordingConfiguration;
            return onvif_trc_CreateRecording(&device, &create, nullptr) != 0;
        },
        modify ? tr("Modify Recording failed!!! reason : %1") : tr("Add Recording failed!!! reason : %1"));
}
