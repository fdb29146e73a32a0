// The relay outputs dialog: the list read, the editor, Set and the state switches.
#include "ui/config/relay_output_setting.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/device/tds_req.h"
#include "onvif/services/device/tds_res.h"
#include "ui/kit/close_button.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui_RelayOutputSetting.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace {

// Lists the camera's relay outputs, edits the settings of the selected one and switches it on or
// off. A read stores mode, idle state and delay in each list entry; selecting an entry copies them
// into the editor, and Set sends the editor's values and then reads the list again. The token in
// labRelayToken ties the editor to its relay: Set and the switches send that text and do nothing
// while it is empty. Camera calls go through call_, and the buttons are off while one runs.
constexpr int kDelayMaximum = 1000; // seconds, unless a relay reports more

QString lastError(ONVIF_DEVICE_EX& working)
{
    return QString::fromUtf8(onvif_GetErrString(&working.onvif_device));
}

} // namespace

RelayOutputSetting::RelayOutputSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DeviceDialog(device, workers, parent, flags), ui(new Ui_RelayOutputSetting)
{
    ui->setupUi(this);
    addCloseButton(*this);
    setStatusLabel(ui->labStatus);
    setWindowTitle(tr("Relay Output Setting") + QStringLiteral(" - %1").arg(call_->caption()));
    initRelays();
    connSignalSlot();
}

// Ui_RelayOutputSetting is complete only in this file, and unique_ptr needs that to delete it.
RelayOutputSetting::~RelayOutputSetting() = default;

void RelayOutputSetting::connSignalSlot()
{
    connect(ui->btnSet, &QPushButton::clicked, this, &RelayOutputSetting::slotSet);
    connect(ui->btnActivate, &QPushButton::clicked, this, &RelayOutputSetting::slotActivate);
    connect(ui->btnDeactivate, &QPushButton::clicked, this, &RelayOutputSetting::slotDeactivate);
    connect(ui->listRelays, &QListWidget::currentItemChanged, this, &RelayOutputSetting::slotItemChanged);
}

// Disabling is unconditional, but enabling works only with a relay selected. Callers can therefore
// pass true after a call without looking at the selection.
void RelayOutputSetting::setButtonsEnabled(bool enabled)
{
    const bool relay = enabled && ui->listRelays->currentItem() != nullptr;
    for (QPushButton* button : {ui->btnSet, ui->btnActivate, ui->btnDeactivate})
        button->setEnabled(relay);
}

void RelayOutputSetting::tips(const QString& text)
{
    inform(tr("Tips"), text);
}

// Reads the relays in one step and rebuilds the list in the next, keeping the selected row where
// it still exists. Runs when the dialog is built and after each successful Set.
void RelayOutputSetting::initRelays()
{
    auto relays = std::make_shared<QList<onvif_RelayOutput>>();
    setButtonsEnabled(false);
    const bool started = call_->start(DeviceCall::Read,
        [relays](ONVIF_DEVICE_EX& working) {
            tds_GetRelayOutputs_RES reply {};
            const bool ok = onvif_tds_GetRelayOutputs(&working.onvif_device, nullptr, &reply) != 0;
            // Each relay is copied whole, because the reply's list is freed below before the
            // widget step runs.
            for (_RelayOutputList* r = reply.RelayOutputs; ok && r != nullptr; r = r->next)
                relays->append(r->RelayOutput);
            onvif_free_RelayOutputs(&reply.RelayOutputs);
            return ok;
        },
        [this, relays](bool ok, ONVIF_DEVICE_EX&) {
            if (!ok) {
                setButtonsEnabled(true); // the list stays as it was
                return;
            }
            // Has to be read before the list is cleared, which resets the current row to -1.
            const int row = ui->listRelays->currentRow();
            {
                // Keeps clear from reporting a lost selection, which would empty the editor. The
                // block ends with these braces, so the selection made further down is reported and
                // fills the editor with the new values.
                const QSignalBlocker blocker(ui->listRelays);
                ui->listRelays->clear();
            }
            for (const onvif_RelayOutput& relay : *relays) {
                auto* item = new QListWidgetItem(QString::fromUtf8(relay.token), ui->listRelays);
                item->setData(ModeRole, int(relay.Properties.Mode));
                item->setData(IdleStateRole, int(relay.Properties.IdleState));
                // A negative delay is raised to 0 before the cast; as an unsigned number -1 would
                // become 4294967295.
                item->setData(DelayRole, uint(std::max(0, relay.Properties.DelayTime)));
            }
            // Row 2 is selected again if at least three relays remain, otherwise nothing is. On
            // the first read the row is -1, so the user has to pick a relay.
            ui->listRelays->setCurrentRow(row >= 0 && row < ui->listRelays->count() ? row : -1);
            // The list was emptied with its signals blocked, so going from no selection to no
            // selection reports nothing; the editor is cleared by hand instead.
            if (ui->listRelays->currentItem() == nullptr)
                slotItemChanged(nullptr, nullptr);
            // Comes last because slotItemChanged sets the buttons from call_->busy(), and this
            // call settles their state.
            setButtonsEnabled(true);
        });
    if (!started)
        setButtonsEnabled(true);
}

// Puts the editor back to its defaults with the given upper bound for the delay. Each choice
// carries its enum value as item data, which slotItemChanged searches for and slotSet sends, so
// the order and the translated texts are free to change.
void RelayOutputSetting::initRelayOptions(int delayMaximum)
{
    ui->cmbRelayMode->clear();
    ui->cmbIdleState->clear();
    ui->spinDelayTime->setRange(1, delayMaximum);
    ui->spinDelayTime->setValue(10);
    ui->cmbRelayMode->addItem(tr("bistable"), int(RelayMode_Bistable));
    ui->cmbRelayMode->addItem(tr("monostable"), int(RelayMode_Monostable));
    ui->cmbIdleState->addItem(tr("open"), int(RelayIdleState_open));
    ui->cmbIdleState->addItem(tr("closed"), int(RelayIdleState_closed));
}

// Fills the editor from the entry's stored data, without asking the camera. It runs on a change of
// selection, and directly from initRelays when no relay is selected; then it empties the editor
// and the token, which also stops Set and the switches.
void RelayOutputSetting::slotItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    if (current == nullptr) {
        ui->labRelayToken->clear();
        ui->cmbRelayMode->clear();
        ui->cmbIdleState->clear();
        ui->spinDelayTime->setValue(10);
        for (QPushButton* button : {ui->btnSet, ui->btnActivate, ui->btnDeactivate})
            button->setEnabled(false);
        return;
    }
    const uint delay = current->data(DelayRole).toUInt();
    // A delay longer than the usual bound widens it, so Set writes it back unchanged.
    const int most = int(std::min<uint>(std::max<uint>(delay, kDelayMaximum), uint(INT32_MAX)));
    // A delay of 30 gives the usual bound of 1000, one of 5000 gives 5000. The range must be set
    // before the value, as the spin box would cut 5000 to the old bound.
    initRelayOptions(most);
    // The selection can change while a call is running, and the buttons must not come back on
    // before it ends.
    setButtonsEnabled(!call_->busy());
    ui->labRelayToken->setText(current->text());
    ui->spinDelayTime->setValue(int(std::min<uint>(delay, uint(most))));
    // findData gives -1 for a mode that is not among the choices; the box then keeps its first
    // entry.
    const int mode = ui->cmbRelayMode->findData(current->data(ModeRole));
    if (mode >= 0)
        ui->cmbRelayMode->setCurrentIndex(mode);
    const int idle = ui->cmbIdleState->findData(current->data(IdleStateRole));
    if (idle >= 0)
        ui->cmbIdleState->setCurrentIndex(idle);
}

void RelayOutputSetting::slotSet()
{
    // Uses the token shown in the editor, so the values sent belong to the relay they were loaded
    // for.
    if (ui->labRelayToken->text().isEmpty() || call_->busy())
        return;
    auto request = std::make_shared<tds_SetRelayOutputSettings_REQ>();
    memset(request.get(), 0, sizeof(*request));
    snprintf(request->token, sizeof(request->token), "%s", ui->labRelayToken->text().toUtf8().constData());
    // An empty box has no current data, so 0 is used instead.
    request->Properties.Mode = onvif_RelayMode(ui->cmbRelayMode->count() > 0 ? ui->cmbRelayMode->currentData().toInt() : 0);
    request->Properties.DelayTime = ui->spinDelayTime->value();
    request->Properties.IdleState =
        onvif_RelayIdleState(ui->cmbIdleState->count() > 0 ? ui->cmbIdleState->currentData().toInt() : 0);
    setButtonsEnabled(false);
    call_->start(DeviceCall::Write,
        [request](ONVIF_DEVICE_EX& working) {
            return onvif_tds_SetRelayOutputSettings(&working.onvif_device, request.get(), nullptr) != 0;
        },
        [this](bool ok, ONVIF_DEVICE_EX& working) {
            setButtonsEnabled(true);
            if (!ok) {
                tips(tr("Set relay output failed! reason : %1").arg(lastError(working)));
                return;
            }
            // The new read keeps the row, which loads the editor again and replaces what was typed
            // with the reported values.
            initRelays(); // shows what the camera now reports
        });
}

// Sends only the token and the wanted state, so edits not yet sent with Set have no part in it.
// Success changes nothing on screen, as the entries store no on or off state.
void RelayOutputSetting::setState(bool active)
{
    if (ui->labRelayToken->text().isEmpty() || call_->busy())
        return;
    auto request = std::make_shared<tds_SetRelayOutputState_REQ>();
    memset(request.get(), 0, sizeof(*request));
    snprintf(request->RelayOutputToken, sizeof(request->RelayOutputToken), "%s",
        ui->labRelayToken->text().toUtf8().constData());
    request->LogicalState = active ? RelayLogicalState_active : RelayLogicalState_inactive;
    setButtonsEnabled(false);
    call_->start(DeviceCall::Write,
        [request](ONVIF_DEVICE_EX& working) {
            return onvif_tds_SetRelayOutputState(&working.onvif_device, request.get(), nullptr) != 0;
        },
        [this](bool ok, ONVIF_DEVICE_EX& working) {
            setButtonsEnabled(true);
            if (!ok)
                tips(tr("Switch relay output failed! reason : %1").arg(lastError(working)));
        });
}

void RelayOutputSetting::slotActivate()
{
    setState(true);
}

void RelayOutputSetting::slotDeactivate()
{
    setState(false);
}
