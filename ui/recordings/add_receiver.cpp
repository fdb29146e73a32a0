// The receiver editor: its choices and the checks of a confirmed run.
#include "ui/recordings/add_receiver.h"

#include "app/text_field.h"
#include "ui/recordings/editor_checks.h"
#include "ui_AddReceiver.h"

#include <cstring>

// Fills three combo boxes with labelled enum values, selects an existing receiver's values if one
// is given, and on confirmation copies the form into receiverConfig. Each item carries its enum
// value as item data: setComboBox searches by it to show a value and slotConfirm reads it back.
// The items must therefore exist before setEntered runs, as the order in initDialog ensures.
AddReceiver::AddReceiver(const onvif_Receiver* receiver, QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_AddReceiver)
{
    ui->setupUi(this);
    ui->labStatus->hide();
    initDialog(receiver);
    connSignalSlot();
}

AddReceiver::~AddReceiver() = default;

void AddReceiver::initDialog(const onvif_Receiver* receiver)
{
    const struct {
        QComboBox* box;
        const char* text;
        int value;
    } items[] = {
        {ui->cmbMode, "Auto Connect", ReceiverMode_AutoConnect},
        {ui->cmbMode, "Always Connect", ReceiverMode_AlwaysConnect},
        {ui->cmbMode, "Never Connect", ReceiverMode_NeverConnect},
        {ui->cmbStreamType, "RTP Unicast", StreamType_RTP_Unicast},
        {ui->cmbStreamType, "RTP Multicast", StreamType_RTP_Multicast},
        {ui->cmbProtocol, "UDP", TransportProtocol_UDP},
        {ui->cmbProtocol, "TCP", TransportProtocol_TCP},
        {ui->cmbProtocol, "RTSP", TransportProtocol_RTSP},
        {ui->cmbProtocol, "HTTP", TransportProtocol_HTTP},
    };
    for (const auto& item : items)
        item.box->addItem(QString::fromLatin1(item.text), item.value);
    if (receiver == nullptr)
        return;
    setWindowTitle(tr("Modify receiver"));
    setEntered(receiver->Configuration);
}

void AddReceiver::setEntered(const onvif_ReceiverConfiguration& config)
{
    ui->editMediaUri->setText(textField(config.MediaUri));
    setComboBox(ui->cmbMode, config.Mode);
    setComboBox(ui->cmbStreamType, config.StreamSetup.Stream);
    setComboBox(ui->cmbProtocol, config.StreamSetup.Protocol);
}

// Selects the first item whose data equals value; if none matches, the current selection stays.
void AddReceiver::setComboBox(QComboBox* box, int value)
{
    for (int index = 0; index < box->count(); index++) {
        if (box->itemData(index, Qt::UserRole).toInt() == value) {
            box->setCurrentIndex(index);
            return;
        }
    }
}

void AddReceiver::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &AddReceiver::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &AddReceiver::slotConfirm);
}

void AddReceiver::slotConfirm()
{
    const QString uri = ui->editMediaUri->text();
    // Both checks return before receiverConfig is touched, so a refused run leaves it and the
    // entered text as they were.
    if (uri.isEmpty()) {
        ui->editMediaUri->setFocus(Qt::OtherFocusReason);
        showTip(this, tr("Media Uri can not be empty!"));
        return;
    }
    // A cut address would name another stream: refused instead.
    if (!fitsField(uri, kMaxUriBytes)) {
        // The limit counts UTF-8 bytes, not characters: 200 two-byte characters make 400 bytes and
        // are refused.
        ui->editMediaUri->setFocus(Qt::OtherFocusReason);
        showTip(this, tr("Media Uri is too long (at most %1 bytes).").arg(kMaxUriBytes));
        return;
    }
    // Zeroing first leaves nothing of an earlier confirmed run in the fields that are not set
    // below.
    memset(&receiverConfig, 0, sizeof(receiverConfig));
    copyTextField(receiverConfig.MediaUri, uri);
    receiverConfig.Mode = static_cast<onvif_ReceiverMode>(ui->cmbMode->currentData().toInt());
    receiverConfig.StreamSetup.Stream = static_cast<onvif_StreamType>(ui->cmbStreamType->currentData().toInt());
    receiverConfig.StreamSetup.Protocol = static_cast<onvif_TransportProtocol>(ui->cmbProtocol->currentData().toInt());
    // Comes last, because the caller reads receiverConfig once the dialog is accepted.
    accept();
}
