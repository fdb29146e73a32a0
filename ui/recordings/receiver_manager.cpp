// The receiver manager: the table, its read, and create, change and delete.
#include "ui/recordings/receiver_manager.h"

#include "app/recorder_read.h"
#include "app/recorder_rows.h"
#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/services/receiver/trv_req.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui/recordings/add_receiver.h"
#include "ui/recordings/editor_checks.h"
#include "ui_ReceiverManager.h"

#include <QTableWidgetItem>

#include <cstring>
#include <vector>

namespace {

// Shows a device's receivers in a table and sends the create, change and delete requests for them.
// Device work goes through one DeviceCall: the first function handed to it talks to the device,
// the second handles the result, and a successful change ends by reading the table again. No
// separate receiver list is kept, so the row's texts are parsed back when the editor opens, while
// the token bytes sit under this role in the column 0 item. The slots return at once while a call
// runs, and the three buttons are disabled during a write.
constexpr int kTokenRole = Qt::UserRole;

QString reasonOf(ONVIF_DEVICE_EX& working)
{
    return deviceReason(working.onvif_device);
}

} // namespace

ReceiverManager::ReceiverManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_ReceiverManager)
{
    ui->setupUi(this);
    // The label passed here exists only after setupUi, and initDialog below needs the call for
    // both the caption and the first read, so this order must stay.
    call_ = std::make_unique<DeviceCall>(device, workers, this, ui->labStatus);
    // Reads end here as well as writes. Buttons that edit or slotDelete disabled come back at this
    // point, whether the call succeeded or not.
    connect(call_.get(), &DeviceCall::ended, this, [this] {
        for (QPushButton* button : {ui->btnCreate, ui->btnModify, ui->btnDelete})
            button->setEnabled(true);
        emit callEnded();
    });
    initDialog();
    connSignalSlot();
}

// Defined here because the header only forward-declares the types its unique_ptr members delete;
// they are complete in this file.
ReceiverManager::~ReceiverManager() = default;

bool ReceiverManager::busy() const
{
    return call_->busy();
}

void ReceiverManager::initDialog()
{
    setWindowTitle(tr("Receiver manager") + QStringLiteral(" - %1").arg(call_->caption()));
    // The token column is hidden, not dropped: slotModify and slotDelete still take the token from
    // its item.
    ui->tableReceiver->setColumnHidden(0, true);
    // Wide enough for a whole camera address.
    ui->tableReceiver->setColumnWidth(1, 280);
    refreshReceiverTable();
}

void ReceiverManager::connSignalSlot()
{
    connect(ui->btnCreate, &QPushButton::clicked, this, &ReceiverManager::slotCreate);
    connect(ui->btnModify, &QPushButton::clicked, this, &ReceiverManager::slotModify);
    connect(ui->btnDelete, &QPushButton::clicked, this, &ReceiverManager::slotDelete);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &ReceiverManager::close);
    connect(ui->tableReceiver, &QTableWidget::itemDoubleClicked, this, &ReceiverManager::slotModify);
}

void ReceiverManager::refreshReceiverTable()
{
    // Shared by both lambdas, so the vector outlives this function and lasts until the later of
    // them is gone.
    auto receivers = std::make_shared<std::vector<onvif_Receiver>>();
    call_->start(DeviceCall::Read,
        [receivers](ONVIF_DEVICE_EX& working) { return readReceivers(working.onvif_device, *receivers); },
        [this, receivers](bool ok, ONVIF_DEVICE_EX&) {
            if (!ok)
                return; // the table keeps its rows
            // Old rows go only once a good answer is there, and the new ones replace them in the
            // same step.
            ui->tableReceiver->setRowCount(0);
            for (const onvif_Receiver& receiver : *receivers)
                addReceiver(receiver);
        });
}

void ReceiverManager::addReceiver(const onvif_Receiver& receiver)
{
    const int row = ui->tableReceiver->rowCount();
    ui->tableReceiver->insertRow(row);
    const onvif_ReceiverConfiguration& config = receiver.Configuration;
    // The order is a contract with slotModify, which reads the address from column 1 and parses
    // mode, stream type and protocol from columns 2, 3 and 4. A new column needs its text here, a
    // higher loop bound and a matching index there.
    const QString texts[] = {textField(receiver.Token), textField(config.MediaUri),
        QString::fromLatin1(onvif_ReceiverModeToString(config.Mode)),
        QString::fromLatin1(onvif_StreamTypeToString(config.StreamSetup.Stream)),
        QString::fromLatin1(onvif_TransportProtocolToString(config.StreamSetup.Protocol))};
    for (int column = 0; column < 5; column++) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (column == 0)
            item->setData(kTokenRole, tokenBytes(receiver.Token));
        ui->tableReceiver->setItem(row, column, item);
    }
}

void ReceiverManager::tip(const QString& text)
{
    showTip(this, text);
}

// A failed send leads back into this method with the same token and with the entered configuration
// set, so the operator can correct and resend until it succeeds or the editor is cancelled.
void ReceiverManager::edit(const QByteArray& token, const onvif_Receiver* shown,
    const std::optional<onvif_ReceiverConfiguration>& entered)
{
    AddReceiver editor(shown, nullptr, Qt::WindowFlags());
    if (entered.has_value())
        editor.setEntered(*entered);
    if (Prompt::exec(editor) != QDialog::Accepted)
        return;
    // Copied out because the editor is a local and is gone before the answer arrives.
    const onvif_ReceiverConfiguration config = editor.receiverConfig;
    const bool create = token.isEmpty();
    // In slotModify the receiver behind the pointer is a local of the caller. The retry runs after
    // that slot has returned, so it needs a copy of its own; an empty optional stands for create.
    std::optional<onvif_Receiver> shownCopy;
    if (shown != nullptr)
        shownCopy = *shown;
    for (QPushButton* button : {ui->btnCreate, ui->btnModify, ui->btnDelete})
        button->setEnabled(false);
    const bool started = call_->start(DeviceCall::Write,
        [config, token, create](ONVIF_DEVICE_EX& working) {
            // Drops the reason of an earlier request, so that the text shown after a failure
            // belongs to this one.
            clearDeviceReason(working.onvif_device);
            if (create) {
                trv_CreateReceiver_REQ request;
                memset(&request, 0, sizeof(request));
                // A create carries no token. The answer is not taken either (null last argument);
                // the new receiver's token arrives with the table read that follows.
                request.Configuration = config;
                return onvif_trv_CreateReceiver(&working.onvif_device, &request, nullptr) != 0;
            }
            trv_ConfigureReceiver_REQ request;
            memset(&request, 0, sizeof(request));
            request.Configuration = config;
            // If the token cannot be copied, the && stops here: nothing is sent and the call
            // counts as failed.
            return copyTokenBytes(request.ReceiverToken, token)
                && onvif_trv_ConfigureReceiver(&working.onvif_device, &request, nullptr) != 0;
        },
        [this, config, token, create, shownCopy](bool ok, ONVIF_DEVICE_EX& working) {
            if (ok) {
                refreshReceiverTable();
                return;
            }
            // Both values go into one arg call, so a token that itself contains %2 is not taken
            // for a place marker. The editor is reopened through the event queue because it runs a
            // modal loop, which would otherwise run inside this completion step.
            tip(create ? tr("Add new receiver failed! reason : %1").arg(reasonOf(working))
                       : tr("Modify receiver %1 failed! reason : %2").arg(QString::fromUtf8(token), reasonOf(working)));
            // What was entered is not lost: the editor opens again with it.
            QMetaObject::invokeMethod(
                this, [this, token, shownCopy, config] { edit(token, shownCopy ? &*shownCopy : nullptr, config); },
                Qt::QueuedConnection);
        });
    // With no call started there is no end to wait for, so the buttons are enabled again here.
    if (!started)
        for (QPushButton* button : {ui->btnCreate, ui->btnModify, ui->btnDelete})
            button->setEnabled(true);
}

void ReceiverManager::slotCreate()
{
    if (call_->busy())
        return;
    edit(QByteArray(), nullptr, std::nullopt);
}

void ReceiverManager::slotModify()
{
    // A double click on a row also leads here, and disabled buttons do not stop it, so this test
    // has to.
    if (call_->busy())
        return;
    const int row = ui->tableReceiver->currentRow();
    QTableWidgetItem* tokenItem = row >= 0 ? ui->tableReceiver->item(row, 0) : nullptr;
    QTableWidgetItem* uriItem = row >= 0 ? ui->tableReceiver->item(row, 1) : nullptr;
    if (tokenItem == nullptr || uriItem == nullptr)
        return;
    // Rebuilt from the row's cells. Fields without a column stay zero from the memset, so the
    // editor is given nothing for them.
    onvif_Receiver shown;
    memset(&shown, 0, sizeof(shown));
    const QByteArray token = tokenItem->data(kTokenRole).toByteArray();
    copyTokenBytes(shown.Token, token);
    copyTextField(shown.Configuration.MediaUri, uriItem->text());
    // A missing cell gives an empty QByteArray, whose constData is still a valid empty string, so
    // the parsers below are not handed a null pointer.
    const auto textOf = [&](int column) {
        QTableWidgetItem* item = ui->tableReceiver->item(row, column);
        return item != nullptr ? item->text().toUtf8() : QByteArray();
    };
    shown.Configuration.Mode = onvif_StringToReceiverMode(textOf(2).constData());
    shown.Configuration.StreamSetup.Stream = onvif_StringToStreamType(textOf(3).constData());
    shown.Configuration.StreamSetup.Protocol = onvif_StringToTransportProtocol(textOf(4).constData());
    edit(token, &shown, std::nullopt);
}

void ReceiverManager::slotDelete()
{
    if (call_->busy())
        return;
    const int row = ui->tableReceiver->currentRow();
    QTableWidgetItem* tokenItem = row >= 0 ? ui->tableReceiver->item(row, 0) : nullptr;
    if (tokenItem == nullptr)
        return;
    // Taken before the confirmation, whose event loop could let the table be refilled and this
    // item deleted.
    const QByteArray token = tokenItem->data(kTokenRole).toByteArray();
    if (!Prompt::confirmDestructive(this, tr("Delete receiver"),
            tr("Delete receiver %1 on %2?").arg(tokenItem->text(), call_->caption())))
        return;
    for (QPushButton* button : {ui->btnCreate, ui->btnModify, ui->btnDelete})
        button->setEnabled(false);
    const bool started = call_->start(DeviceCall::Write,
        [token](ONVIF_DEVICE_EX& working) {
            clearDeviceReason(working.onvif_device);
            trv_DeleteReceiver_REQ request;
            memset(&request, 0, sizeof(request));
            // The request names the receiver by its token alone, so a token that fails to copy
            // must keep it from being sent.
            return copyTokenBytes(request.ReceiverToken, token)
                && onvif_trv_DeleteReceiver(&working.onvif_device, &request, nullptr) != 0;
        },
        [this, token](bool ok, ONVIF_DEVICE_EX& working) {
            if (ok) {
                refreshReceiverTable();
                return;
            }
            tip(tr("Delete receiver %1 failed! reason : %2").arg(QString::fromUtf8(token), reasonOf(working)));
        });
    if (!started)
        for (QPushButton* button : {ui->btnCreate, ui->btnModify, ui->btnDelete})
            button->setEnabled(true);
}
