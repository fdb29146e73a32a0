// The preset dialog: the list read, and add, remove and go to.
#include "ui/config/preset_manager.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"
#include "ui/kit/close_button.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui_PresetManager.h"

#include <QList>
#include <QStringList>
#include <QPair>

#include <cstring>
#include <optional>

namespace {

// Shows the presets of one PTZ profile and lets the user add, remove or go to one. The list is
// read from the camera once, when the dialog is built; later a successful add or remove changes
// the shown list directly, without a new read. Each entry shows the name and carries the token,
// which is what remove and go to send. Every action fills a request, disables the buttons and
// hands two steps to call_: the first talks to the camera, the second updates the widgets. Without
// a profile token the slots do nothing.
QString lastError(ONVIF_DEVICE_EX& working)
{
    return QString::fromUtf8(onvif_GetErrString(&working.onvif_device));
}

} // namespace

// Starts at the count plus one and goes up until a name is free. With "Preset 1" and "Preset 3"
// taken it tries 3, finds it used and returns "Preset 4". The loop ends because a finite list
// cannot hold every number.
QString PresetManager::defaultPresetName(const QStringList& taken)
{
    for (qsizetype n = taken.size() + 1;; n++) {
        const QString name = tr("Preset %1").arg(n);
        if (!taken.contains(name))
            return name;
    }
}

PresetManager::PresetManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DeviceDialog(device, workers, parent, flags), ui(new Ui_PresetManager)
{
    ui->setupUi(this);
    addCloseButton(*this);
    setStatusLabel(ui->labStatus);
    // The token is copied, so the dialog does not depend on curProfile later. Without a device or
    // a current profile it stays empty, which the other methods test.
    if (device != nullptr && device->onvif_device.curProfile != nullptr)
        profileToken = QByteArray(device->onvif_device.curProfile->token);
    initDialog();
    connect(ui->btnSetPreset, &QPushButton::clicked, this, &PresetManager::slotSetPreset);
    connect(ui->btnRemovePreset, &QPushButton::clicked, this, &PresetManager::slotRemovePreset);
    connect(ui->btnGotoPreset, &QPushButton::clicked, this, &PresetManager::slotGotoPreset);
}

// Defined here because the header only declares Ui_PresetManager, and unique_ptr needs the
// complete type to delete it.
PresetManager::~PresetManager() = default;

void PresetManager::setButtonsEnabled(bool enabled)
{
    for (QPushButton* button : {ui->btnSetPreset, ui->btnRemovePreset, ui->btnGotoPreset})
        button->setEnabled(enabled);
}

void PresetManager::information(const QString& title, const QString& text)
{
    inform(title, text);
}

// Passing the list to the item's constructor appends the item and makes the list its owner. The
// token goes into the item data because two presets may share a name.
void PresetManager::addPreset(const char* name, const char* token)
{
    auto* item = new QListWidgetItem(QString::fromUtf8(name), ui->listPreset);
    item->setData(Qt::UserRole, QString::fromUtf8(token));
}

void PresetManager::initDialog()
{
    setWindowTitle(tr("Preset manager") + QStringLiteral(" - %1").arg(call_->caption()));
    if (profileToken.isEmpty())
        return;
    using Preset = QPair<QByteArray, QByteArray>;
    // Carries the result from the camera step to the widget step, and stays alive for as long as
    // either step holds it.
    auto presets = std::make_shared<QList<Preset>>();
    // A local copy, so the camera step does not reach into the dialog.
    const QByteArray profile = profileToken;
    setButtonsEnabled(false);
    const bool started = call_->start(DeviceCall::Read,
        [presets, profile](ONVIF_DEVICE_EX& working) {
            ptz_GetPresets_REQ request {};
            snprintf(request.ProfileToken, sizeof(request.ProfileToken), "%s", profile.constData());
            ptz_GetPresets_RES reply {};
            const bool ok = onvif_ptz_GetPresets(&working.onvif_device, &request, &reply) != 0;
            // A failed call adds nothing, since ok is part of the loop condition. Names and tokens
            // are copied into byte arrays because the reply's list is freed right after, whether
            // the call worked or not.
            for (_PTZPresetList* p = reply.PTZPresets; ok && p != nullptr; p = p->next)
                presets->append(Preset(QByteArray(p->PTZPreset.Name), QByteArray(p->PTZPreset.token)));
            onvif_free_PTZPresets(&reply.PTZPresets);
            return ok;
        },
        [this, presets](bool ok, ONVIF_DEVICE_EX&) {
            // Comes before the test of ok, so a failed read still leaves the user able to add a
            // preset.
            setButtonsEnabled(true);
            if (!ok)
                return; // a failed read leaves the list empty
            for (const Preset& preset : *presets)
                addPreset(preset.first.constData(), preset.second.constData());
        });
    if (!started)
        setButtonsEnabled(true);
}

void PresetManager::slotSetPreset()
{
    // The buttons are already off during a call of this dialog; the busy test also covers a slot
    // reached in another way.
    if (profileToken.isEmpty() || call_->busy())
        return;
    QStringList taken;
    // Collects the names as shown, including those added since the read, so the offered name does
    // not repeat one in the list.
    for (int row = 0; row < ui->listPreset->count(); row++)
        taken.append(ui->listPreset->item(row)->text());
    TextRequest ask;
    ask.title = tr("Add preset");
    ask.label = tr("Name of the preset at the camera's present position:");
    ask.text = defaultPresetName(taken);
    // No value means the prompt was cancelled, while a blank answer is a value; only the second
    // gets a message.
    const std::optional<QString> answer = Prompt::text(this, ask);
    if (!answer)
        return; // cancelled: nothing is added
    if (answer->trimmed().isEmpty()) {
        information(tr("Tips"), tr("A preset needs a name; nothing was added."));
        return;
    }
    // Request and reply are shared because start may return before the camera has answered, and
    // the steps use both after this slot has ended.
    auto request = std::make_shared<ptz_SetPreset_REQ>();
    memset(request.get(), 0, sizeof(*request));
    snprintf(request->ProfileToken, sizeof(request->ProfileToken), "%s", profileToken.constData());
    // Marks the name as present in the request.
    request->PresetNameFlag = 1;
    // A name too long for the request is cut whole characters at a time; the list shows what was sent.
    copyTextField(request->PresetName, answer->trimmed());
    // Read back from the request field, not from the answer, so the new entry carries the name as
    // it was cut.
    const QByteArray name(request->PresetName);
    auto reply = std::make_shared<ptz_SetPreset_RES>();
    memset(reply.get(), 0, sizeof(*reply));
    setButtonsEnabled(false);
    call_->start(DeviceCall::Write,
        [request, reply](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_SetPreset(&working.onvif_device, request.get(), reply.get()) != 0;
        },
        [this, name, reply](bool ok, ONVIF_DEVICE_EX& working) {
            setButtonsEnabled(true);
            if (!ok) {
                information(tr("Tips"), tr("Set preset failed! reason : %1").arg(lastError(working)));
                return;
            }
            // Set only once the camera has accepted the change, so a failed attempt does not make
            // the opener refresh.
            changed = true;
            // The reply's token identifies the new preset, so it can be removed or used at once
            // without reading the list again.
            addPreset(name.constData(), reply->PresetToken);
        });
}

void PresetManager::slotRemovePreset()
{
    QListWidgetItem* item = ui->listPreset->currentItem();
    if (item == nullptr || profileToken.isEmpty() || call_->busy())
        return;
    // Taken before the question is shown, so the request is for the preset that was selected when
    // the button was pressed.
    const QByteArray token = item->data(Qt::UserRole).toString().toUtf8();
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls a preset named "%2" would have the camera's caption put into its name.
    if (!Prompt::confirmDestructive(this, tr("Remove preset"),
            tr("Remove preset %1 from %2?").arg(item->text(), call_->caption())))
        return;
    auto request = std::make_shared<ptz_RemovePreset_REQ>();
    memset(request.get(), 0, sizeof(*request));
    snprintf(request->ProfileToken, sizeof(request->ProfileToken), "%s", profileToken.constData());
    snprintf(request->PresetToken, sizeof(request->PresetToken), "%s", token.constData());
    setButtonsEnabled(false);
    call_->start(DeviceCall::Write,
        [request](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_RemovePreset(&working.onvif_device, request.get(), nullptr) != 0;
        },
        [this, request](bool ok, ONVIF_DEVICE_EX& working) {
            setButtonsEnabled(true);
            if (!ok) {
                information(tr("Tips"), tr("Remove preset failed! reason : %1").arg(lastError(working)));
                return;
            }
            changed = true;
            // The entry of the removed token (the selection may have moved meanwhile).
            for (int row = 0; row < ui->listPreset->count(); row++) {
                // Looks for the token that was sent, not the name, as names may repeat. takeItem
                // gives up the list's ownership, so the item has to be deleted here.
                if (ui->listPreset->item(row)->data(Qt::UserRole).toString() == QString::fromUtf8(request->PresetToken)) {
                    delete ui->listPreset->takeItem(row);
                    break;
                }
            }
        });
}

// Moves the camera and leaves the list alone, so success is silent and changed is not touched.
void PresetManager::slotGotoPreset()
{
    QListWidgetItem* item = ui->listPreset->currentItem();
    if (item == nullptr || profileToken.isEmpty() || call_->busy())
        return;
    auto request = std::make_shared<ptz_GotoPreset_REQ>();
    memset(request.get(), 0, sizeof(*request));
    snprintf(request->ProfileToken, sizeof(request->ProfileToken), "%s", profileToken.constData());
    // The temporary byte array lives to the end of the statement, long enough for snprintf to copy
    // from it.
    snprintf(request->PresetToken, sizeof(request->PresetToken), "%s",
        item->data(Qt::UserRole).toString().toUtf8().constData());
    setButtonsEnabled(false);
    call_->start(DeviceCall::Write,
        [request](ONVIF_DEVICE_EX& working) {
            return onvif_ptz_GotoPreset(&working.onvif_device, request.get(), nullptr) != 0;
        },
        [this](bool ok, ONVIF_DEVICE_EX& working) {
            setButtonsEnabled(true);
            if (!ok)
                information(tr("Preset error"), tr("Could not move to the preset. Reason: %1").arg(lastError(working)));
        });
}
