// The track editor: form, check and the write.
#include "ui/recordings/add_track.h"

#include "app/recorder_rows.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/services/recording/trc_req.h"
#include "onvif/services/recording/trc_res.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/editor_checks.h"
#include "ui_AddTrack.h"

#include <cstring>

namespace {

// Edits a track's type and description and writes them through one DeviceCall. An empty trackToken
// means create and a set one means modify, both in initDialog and in slotAdd. The type's enum
// value is the combo item's data, while a stored type is found by the item's text. slotAdd builds
// the request on the UI thread and sendEditorWrite runs the closure that sends it.
constexpr int kDescriptionBytes = 99;

} // namespace

AddTrack::AddTrack(ONVIF_DEVICE_EX* device, const TrackParams& params, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_AddTrack), params_(params)
{
    ui->setupUi(this);
    // Push buttons in a QDialog are auto-default, so Enter in the description could press this
    // one; that is switched off.
    ui->btnAdd->setAutoDefault(false);
    call_ = std::make_unique<DeviceCall>(device, workers, this, ui->labStatus);
    initDialog();
    connSignalSlot();
}

AddTrack::~AddTrack() = default;

void AddTrack::initDialog()
{
    ui->cmbTrackType->addItem(QStringLiteral("Video"), int(TrackType_Video));
    ui->cmbTrackType->addItem(QStringLiteral("Audio"), int(TrackType_Audio));
    ui->cmbTrackType->addItem(QStringLiteral("Metadata"), int(TrackType_Metadata));
    if (params_.trackToken.isEmpty())
        return;
    setWindowTitle(tr("Modify Track"));
    ui->btnAdd->setText(tr("Modify"));
    // An Extended track keeps its type: it gets an item of its own.
    if (params_.trackType == QLatin1String("Extended"))
        ui->cmbTrackType->addItem(QStringLiteral("Extended"), int(TrackType_Extended));
    // The match is exact and case-sensitive: "Video" is found, "video" is not. An unlisted type
    // gives -1 and leaves the current item selected.
    const int index = ui->cmbTrackType->findText(params_.trackType, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->cmbTrackType->setCurrentIndex(index);
    ui->editDescription->setText(params_.description);
}

void AddTrack::connSignalSlot()
{
    connect(ui->btnAdd, &QPushButton::clicked, this, &AddTrack::slotAdd);
    connect(ui->btnCancel, &QPushButton::clicked, this, &AddTrack::close);
}

void AddTrack::slotAdd()
{
    if (call_->busy())
        return;
    if (!fitsField(ui->editDescription->text(), kDescriptionBytes)) {
        refuseTooLong(this, ui->editDescription, ui->label_2->text(), kDescriptionBytes);
        return;
    }
    const bool modify = !params_.trackToken.isEmpty();
    auto request = std::make_shared<trc_SetTrackConfiguration_REQ>();
    memset(request.get(), 0, sizeof(*request));
    // The recording's token is needed in both cases, the track's only for a change. If a copy
    // fails, nothing is sent.
    if (!copyTokenBytes(request->RecordingToken, params_.recordingToken)
        || (modify && !copyTokenBytes(request->TrackToken, params_.trackToken)))
        return;
    request->TrackConfiguration.TrackType = static_cast<onvif_TrackType>(ui->cmbTrackType->currentData().toInt());
    copyTextField(request->TrackConfiguration.Description, ui->editDescription->text());
    sendEditorWrite(this, *call_, ui->btnAdd,
        [request, modify](ONVIF_DEVICE& device) {
            if (modify)
                return onvif_trc_SetTrackConfiguration(&device, request.get(), nullptr) != 0;
            trc_CreateTrack_REQ create;
            memset(&create, 0, sizeof(create));
            // Copies as many bytes as the target array holds, so the source array must be at least
            // that large.
            memcpy(create.RecordingToken, request->RecordingToken, sizeof(create.RecordingToken));
            create.TrackConfiguration = request->TrackConfiguration;
            // The reply is local to the closure, so what the device returns for the new track is
            // not passed on; the editor learns only success or failure.
            trc_CreateTrack_RES reply;
            memset(&reply, 0, sizeof(reply));
            return onvif_trc_CreateTrack(&device, &create, &reply) != 0;
        },
        modify ? tr("Modify Track failed!!! reason : %1") : tr("Add Track failed!!! reason : %1"));
}
