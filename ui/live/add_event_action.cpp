// The add-event-action dialog.
#include "ui/live/add_event_action.h"

#include "app/device_model.h"
#include "app/event_action_texts.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"
#include "ui/kit/prompt.h"

#include "ui_AddEventAction.h"

AddEventAction::AddEventAction(DeviceModel* model, ONVIF_DEVICE* device, QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_AddEventAction), m_model(model), m_device(device)
{
    ui->setupUi(this);
    // Filled before the signals are connected: the first device added becomes current, which would
    // otherwise run slotDeviceChanged() and fetch its presets a second time beside initPresets().
    initDialog();
    connSignalSlot();
}

AddEventAction::~AddEventAction() = default;

void AddEventAction::initDialog()
{
    // The codes travel as item data, since row and code differ here: row 0 carries 1.
    ui->cmbEventType->addItem(eventTypeToString(1), 1);
    ui->cmbEventType->addItem(eventTypeToString(0), 0);
    ui->cmbActionType->addItem(actionTypeToString(0), 0);
    ui->cmbActionType->addItem(actionTypeToString(1), 1);
    // Action type 0 is current at first and no slot has run yet, so the program row is hidden by
    // hand.
    ui->winFile->hide();
    initDevices();
    initPresets();
}

void AddEventAction::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &AddEventAction::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &AddEventAction::slotConfirm);
    connect(ui->btnBrowse, &QPushButton::clicked, this, &AddEventAction::slotBrowse);
    connect(ui->cmbActionType, &QComboBox::currentIndexChanged, this, &AddEventAction::slotActionTypeChanged);
    connect(ui->cmbDevice, &QComboBox::currentIndexChanged, this, &AddEventAction::slotDeviceChanged);
}

void AddEventAction::initDevices()
{
    if (m_model == nullptr)
        return;
    for (int row = 0; row < m_model->rowCount(); row++) {
        ONVIF_DEVICE_EX* device = m_model->getOrgData(m_model->index(row, 0));
        // Rows without a device, or whose state is not 1, are not offered.
        if (device == nullptr || device->state != 1)
            continue;
        const QString text = QStringLiteral("%1:%2")
                                 .arg(textField(device->onvif_device.binfo.XAddr.host))
                                 .arg(device->onvif_device.binfo.XAddr.port);
        // The item holds the model's pointer, not a copy, and later slots dereference it, so the
        // entry must outlive the dialog's use of it.
        ui->cmbDevice->addItem(text, QVariant::fromValue(static_cast<void*>(device)));
    }
}

void AddEventAction::initPresets()
{
    if (ui->cmbDevice->count() > 0)
        setupDevicePresets(static_cast<ONVIF_DEVICE_EX*>(ui->cmbDevice->itemData(0).value<void*>()));
}

// Asks the device for its presets; a failing call leaves the list empty.
void AddEventAction::setupDevicePresets(ONVIF_DEVICE_EX* device)
{
    // Cleared before the early returns, so a device without a profile or PTZ support does not keep
    // the previous device's presets.
    ui->cmbPreset->clear();
    if (device == nullptr)
        return;
    ONVIF_DEVICE& onvif = device->onvif_device;
    if (onvif.curProfile == nullptr || !onvif.Capabilities.PTZ.support)
        return;
    ptz_GetPresets_REQ request {};
    copyTextField(request.ProfileToken, textField(onvif.curProfile->token));
    ptz_GetPresets_RES reply {};
    if (onvif_ptz_GetPresets(&onvif, &request, &reply))
        setupPresets(reply.PTZPresets);
    // Freed after success and failure alike, so the combo box must not keep pointers into the
    // list.
    onvif_free_PTZPresets(&reply.PTZPresets);
}

void AddEventAction::setupPresets(const _PTZPresetList* presets)
{
    // The name is what the user sees; the token goes along as item data for slotConfirm() to
    // store.
    for (const _PTZPresetList* p = presets; p != nullptr; p = p->next)
        ui->cmbPreset->addItem(textField(p->PTZPreset.Name), textField(p->PTZPreset.token));
}

void AddEventAction::slotActionTypeChanged(int index)
{
    const bool program = ui->cmbActionType->itemData(index).toInt() == 1;
    ui->winFile->setVisible(program);
    ui->winDevice->setVisible(!program);
    ui->winPreset->setVisible(!program);
}

void AddEventAction::slotDeviceChanged(int index)
{
    // When no item is current, index is -1, the item data converts to a null pointer and the
    // preset list is just cleared.
    setupDevicePresets(static_cast<ONVIF_DEVICE_EX*>(ui->cmbDevice->itemData(index).value<void*>()));
}

void AddEventAction::slotBrowse()
{
    // The kind stays Open and the directory empty, so the Program kind decides the start folder.
    FileRequest request;
    request.files = FileKind::Program;
    request.caption = tr("Please select external program");
    request.filter = tr("Execute Files (*.*)");
    const QString path = Prompt::fileName(this, request);
    if (!path.isEmpty())
        ui->editPath->setText(path);
}

void AddEventAction::slotConfirm()
{
    const int actionType = ui->cmbActionType->currentData().toInt();
    // These stay empty and 0 for a program, which belongs to no device.
    QString host;
    int port = 0;
    QString name;
    QString data;
    if (actionType == 1) {
        name = ui->editPath->text();
    } else {
        auto* device = static_cast<ONVIF_DEVICE_EX*>(ui->cmbDevice->currentData().value<void*>());
        if (device != nullptr) {
            host = textField(device->onvif_device.binfo.XAddr.host);
            port = device->onvif_device.binfo.XAddr.port;
        }
        name = ui->cmbPreset->currentText();
        data = ui->cmbPreset->currentData().toString();
    }
    // Without a program path or preset name the dialog stays open and m_action keeps its former
    // value.
    if (name.isEmpty())
        return;
    m_action = EventAction {};
    m_action.used = 1;
    m_action.eventType = ui->cmbEventType->currentData().toInt();
    m_action.actionType = actionType;
    copyTextField(m_action.device, host);
    m_action.port = port;
    // The meaning of name follows actionType: for 1 it is the program's path, with device and data
    // empty and port 0; for 0 it is the preset's name, with its token in data.
    copyTextField(m_action.name, name);
    copyTextField(m_action.data, data);
    // Comes last, so m_action is complete by the time the dialog reports acceptance.
    accept();
}
