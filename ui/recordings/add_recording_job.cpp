// The recording job editor: its lists, read on the window's workers, and the write.
#include "ui/recordings/add_recording_job.h"

#include "app/recorder_read.h"
#include "app/recorder_rows.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_list.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/recording/trc_req.h"
#include "onvif/services/recording/trc_res.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/editor_checks.h"
#include "ui_AddRecordingJob.h"

#include <algorithm>
#include <cstring>

namespace {

// Edits a recording job with three DeviceCalls: one reads the recordings, one reads the profiles
// or receivers, one writes. initDialog starts both reads, and each fills its combo box when it
// returns, so the stored recording and source can be selected only in those callbacks. slotAdd
// turns the controls into a request through configuration() and passes it to sendEditorWrite.
// Tokens are kept as bytes in the item data, and the shown text is only a fallback.
constexpr int kTokenRole = Qt::UserRole;

// Stores the token's bytes beside its text, because bytes that are not valid UTF-8 would not
// survive the way through QString and back. Clearing first keeps a second fill from doubling the
// items.
void fillTokens(QComboBox* box, const std::vector<QByteArray>& tokens)
{
    box->clear();
    for (const QByteArray& token : tokens)
        box->addItem(QString::fromUtf8(token), token);
}

// The data is invalid when no item is current or the item carries none; the shown text's UTF-8
// bytes are used then.
QByteArray currentToken(const QComboBox* box)
{
    const QVariant data = box->currentData(kTokenRole);
    return data.isValid() ? data.toByteArray() : box->currentText().toUtf8();
}

} // namespace

AddRecordingJob::AddRecordingJob(ONVIF_DEVICE_EX* device, const RecordingJobParams& params, WorkerRegistry& workers, QWidget* parent,
    Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_AddRecordingJob), params_(params)
{
    ui->setupUi(this);
    recordingCall_ = std::make_unique<DeviceCall>(device, workers, this, ui->labStatus);
    sourceCall_ = std::make_unique<DeviceCall>(device, workers, this);
    writeCall_ = std::make_unique<DeviceCall>(device, workers, this, ui->labStatus);
    // Connected before initDialog starts the reads, so listsRead reports the first ones as well.
    connect(recordingCall_.get(), &DeviceCall::ended, this, &AddRecordingJob::listsRead);
    connect(sourceCall_.get(), &DeviceCall::ended, this, &AddRecordingJob::listsRead);
    initDialog();
    connSignalSlot();
}

AddRecordingJob::~AddRecordingJob() = default;

bool AddRecordingJob::reading() const
{
    return recordingCall_->busy() || sourceCall_->busy();
}

void AddRecordingJob::setComboItem(QComboBox* box, const QByteArray& token)
{
    for (int index = 0; index < box->count(); index++) {
        // The mode and source type items are added without data, so they are compared by their
        // text.
        const QVariant data = box->itemData(index, kTokenRole);
        const QByteArray item = data.isValid() ? data.toByteArray() : box->itemText(index).toUtf8();
        if (item == token) {
            box->setCurrentIndex(index);
            return;
        }
    }
}

void AddRecordingJob::initDialog()
{
    initRecordingCombo();
    ui->cmbMode->addItem(QStringLiteral("Idle"));
    ui->cmbMode->addItem(QStringLiteral("Active"));
    ui->cmbSourceType->addItem(QString::fromLatin1(kProfileType));
    ui->cmbSourceType->addItem(QString::fromLatin1(kReceiverType));
    if (!params_.jobToken.isEmpty()) {
        setWindowTitle(tr("Modify Recording Job"));
        ui->btnAdd->setText(tr("Modify"));
        // A stored priority outside the usual range is shown and kept as it is.
        ui->spinPriority->setRange(std::min(0, params_.priority), std::max(100, params_.priority));
        // The range is widened before the value is set, or setValue would clamp it. A priority of
        // 150 gives the range 0 to 150, and -5 gives -5 to 100.
        ui->spinPriority->setValue(params_.priority);
        setComboItem(ui->cmbMode, params_.mode.toUtf8());
        setComboItem(ui->cmbSourceType, params_.sourceType.toUtf8());
        preselectSource_ = true;
    }
    // Called directly because connSignalSlot runs only after initDialog: the selections made above
    // start no read, and this call starts exactly one for the final type.
    slotSourceTypeChanged(ui->cmbSourceType->currentIndex());
}

void AddRecordingJob::initRecordingCombo()
{
    // Both callbacks share this vector: the read fills it on the worker, and the second one moves
    // its tokens into the combo box after this function has long returned.
    auto tokens = std::make_shared<std::vector<QByteArray>>();
    recordingCall_->start(DeviceCall::Read,
        [tokens](ONVIF_DEVICE_EX& working) {
            // The recordings' tokens only: no information read per row.
            trc_GetRecordings_RES reply {};
            const bool ok = onvif_trc_GetRecordings(&working.onvif_device, nullptr, &reply) != 0;
            for (_RecordingList* node = reply.Recordings; ok && node != nullptr; node = node->next)
                tokens->push_back(tokenBytes(node->Recording.RecordingToken));
            // Runs on success and on failure, so whatever the reply holds is released either way.
            onvif_free_Recordings(&reply.Recordings);
            return ok;
        },
        [this, tokens](bool ok, ONVIF_DEVICE_EX&) {
            if (!ok)
                return;
            // The list has to be filled first, since setComboItem can only select an item that
            // exists.
            fillTokens(ui->cmbRecording, *tokens);
            if (!params_.jobToken.isEmpty())
                setComboItem(ui->cmbRecording, params_.recordingToken);
        });
}

void AddRecordingJob::connSignalSlot()
{
    connect(ui->btnAdd, &QPushButton::clicked, this, &AddRecordingJob::slotAdd);
    connect(ui->btnCancel, &QPushButton::clicked, this, &AddRecordingJob::close);
    connect(ui->cmbSourceType, &QComboBox::currentIndexChanged, this, &AddRecordingJob::slotSourceTypeChanged);
}

void AddRecordingJob::slotSourceTypeChanged(int index)
{
    // Both source types use the same DeviceCall, so a read for the previous type is cancelled
    // before the next one starts.
    sourceCall_->cancelRead();
    // Emptied at once, so that a token of the previous type cannot be sent with the new type;
    // until the new list arrives, slotAdd finds no source token and refuses.
    ui->cmbSourceToken->clear();
    // Relies on the order in initDialog, where the profile type is added first. Any other index
    // reads receivers.
    const bool profiles = index == 0;
    auto tokens = std::make_shared<std::vector<QByteArray>>();
    sourceCall_->start(DeviceCall::Read,
        [tokens, profiles](ONVIF_DEVICE_EX& working) {
            if (profiles)
                return readProfileTokens(working.onvif_device, *tokens);
            std::vector<onvif_Receiver> receivers;
            const bool ok = readReceivers(working.onvif_device, receivers);
            for (const onvif_Receiver& receiver : receivers)
                tokens->push_back(tokenBytes(receiver.Token));
            return ok;
        },
        [this, tokens](bool ok, ONVIF_DEVICE_EX&) {
            if (!ok)
                return;
            fillTokens(ui->cmbSourceToken, *tokens);
            if (preselectSource_)
                setComboItem(ui->cmbSourceToken, params_.sourceToken);
            // Reached only after a successful read. If the first read fails, the flag stays set
            // and the next list still tries the stored token; later type changes leave the choice
            // to the user.
            preselectSource_ = false;
        });
}

onvif_RecordingJobConfiguration AddRecordingJob::configuration() const
{
    onvif_RecordingJobConfiguration config;
    memset(&config, 0, sizeof(config));
    // The last read configuration is the base for a change; a new job, or one without such a
    // reading, starts from zeros.
    if (!params_.jobToken.isEmpty() && params_.lastRead.has_value())
        config = *params_.lastRead;
    copyTokenBytes(config.RecordingToken, currentToken(ui->cmbRecording));
    copyTextField(config.Mode, ui->cmbMode->currentText());
    config.Priority = ui->spinPriority->value();
    // A count of 0 or above 5 is replaced by one cleared source. With a count of 3, entries 1 and
    // 2 pass through unchanged, and entry 0 changes only in the fields set below.
    if (config.SourceCount == 0 || config.SourceCount > 5) {
        config.SourceCount = 1;
        memset(&config.Source[0], 0, sizeof(config.Source[0]));
    }
    onvif_RecordingJobSource& source = config.Source[0];
    source.SourceTokenFlag = 1;
    source.SourceToken.TypeFlag = 1;
    copyTextField(source.SourceToken.Type, ui->cmbSourceType->currentText());
    copyTokenBytes(source.SourceToken.Token, currentToken(ui->cmbSourceToken));
    return config;
}

void AddRecordingJob::slotAdd()
{
    if (writeCall_->busy())
        return;
    // The index is -1 while the box is empty, for instance before the recordings have been read.
    if (ui->cmbRecording->currentIndex() < 0) {
        showTip(this, tr("Please select recording"));
        ui->cmbRecording->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (ui->cmbSourceToken->currentText().isEmpty()) {
        showTip(this, tr("Please select source token"));
        ui->cmbSourceToken->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool modify = !params_.jobToken.isEmpty();
    auto request = std::make_shared<trc_SetRecordingJobConfiguration_REQ>();
    memset(request.get(), 0, sizeof(*request));
    if (modify && !copyTokenBytes(request->JobToken, params_.jobToken))
        return;
    // Built here because configuration() reads widgets, which belong to the UI thread; the closure
    // on the worker sees only the finished request.
    request->JobConfiguration = configuration();
    sendEditorWrite(this, *writeCall_, ui->btnAdd,
        [request, modify](ONVIF_DEVICE& device) {
            if (modify)
                return onvif_trc_SetRecordingJobConfiguration(&device, request.get(), nullptr) != 0;
            trc_CreateRecordingJob_REQ create;
            memset(&create, 0, sizeof(create));
            create.JobConfiguration = request->JobConfiguration;
            return onvif_trc_CreateRecordingJob(&device, &create, nullptr) != 0;
        },
        modify ? tr("Modify Recording Job failed!!! reason : %1") : tr("Add Recording Job failed!!! reason : %1"));
}
