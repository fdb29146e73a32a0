// The camera connection dialog and its checks of what was typed.
#include "ui/devices/add_device.h"

#include "app/device_text_check.h"
#include "app/text_field.h"
#include "base/net_addr.h"
#include "base/net_conn.h"
#include "ui/kit/prompt.h"
#include "ui_adddevice.h"

#include <QIntValidator>

#include <algorithm>

namespace {

// fe80::/10 with no zone: the camera cannot be reached without the interface.
bool linkLocalWithoutZone(const ZR_SOCKADDR& address)
{
    // Without an IPv6 result the address bytes below would have no meaning.
    if (!address.has_ipv6)
        return false;
    const uint8_t* bytes = address.addr6.sin6_addr.s6_addr;
    // The prefix is ten bits long: the whole first byte and the top two bits of the second. So
    // fe80 to febf match, for instance 0x90 & 0xC0 = 0x80, while fec0 gives 0xC0 and does not.
    // Scope id 0 means that no interface was named.
    return bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80 && address.addr6.sin6_scope_id == 0;
}

} // namespace

AddDevice::AddDevice(ONVIF_DEVICE* device, QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_AddDevice), device_(device)
{
    ui->setupUi(this);
    initDialog();
    // Makes the layout measure the widgets by their real rectangles instead of the margins a
    // platform style may report.
    for (QWidget* widget : ui->connectionGroup->findChildren<QWidget*>())
        widget->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    ui->formLayout->setVerticalSpacing(std::max(13, ui->formLayout->verticalSpacing()));
    setMinimumSize(minimumSize().expandedTo(sizeHint()));
    resize(size().expandedTo(minimumSize()));
    // Connected last on purpose: ticking HTTPS while filling the form would otherwise run the port
    // rule, and a stored HTTPS camera on port 80 would show 443.
    connSignalSlot();
}

AddDevice::~AddDevice() = default;

void AddDevice::initDialog()
{
    ui->cmbAuthMethod->clear();
    // The positions are the values of authMethod: 0 for Digest, 1 for the user name token, so the
    // order must not change.
    ui->cmbAuthMethod->addItem(tr("HTTP Digest"));
    ui->cmbAuthMethod->addItem(tr("WS-Username Token"));
    ui->cmbAuthMethod->setCurrentIndex(1);
    // These limits count characters; the tighter limits in UTF-8 bytes are checked when the
    // operator confirms.
    ui->editIp->setMaxLength(253);
    ui->editUser->setMaxLength(255);
    ui->editPass->setMaxLength(255);
    // The edit field owns the validator. It limits typing but still lets unfinished text such as
    // an empty field stand, so the port is checked again on confirm.
    ui->editPort->setValidator(new QIntValidator(1, 65535, ui->editPort));

    if (device_ != nullptr) {
        const onvif_XAddr& address = device_->binfo.XAddr;
        const QString host = textField(address.host);
        setWindowTitle(tr("Modify device - ") + host);
        ui->btnConfirm->setText(tr("Modify"));
        ui->labelTitle->setText(tr("Edit camera connection"));
        ui->labelDescription->setText(tr("Update the ONVIF address or credentials for this camera."));
        ui->editIp->setText(host);
        ui->editPort->setText(QString::number(address.port));
        ui->editUser->setText(textField(device_->username));
        ui->editPass->setText(textField(device_->password));
        ui->chkHttps->setChecked(address.https != 0);
        if (device_->wsSecurity == 0)
            ui->cmbAuthMethod->setCurrentIndex(0);
        // Set only for an existing record, which is why slotConfirm may use device_ without a null
        // check when remote_ is true.
        remote_ = host.startsWith(QLatin1String("p2p://"), Qt::CaseInsensitive);
        ui->editIp->setReadOnly(remote_);
        ui->editPort->setReadOnly(remote_);
        ui->chkHttps->setEnabled(!remote_);
    } else {
        setWindowTitle(tr("Add device"));
        ui->btnConfirm->setText(tr("Add camera"));
        ui->editPort->setText(QStringLiteral("80"));
    }
    ui->editIp->setFocus();
}

void AddDevice::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &AddDevice::slotConfirm);
    connect(ui->chkShowPassword, &QCheckBox::toggled, this, [this](bool checked) {
        ui->editPass->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(ui->chkHttps, &QCheckBox::toggled, this, [this](bool checked) {
        const QString port = ui->editPort->text().trimmed();
        // Only an empty port or one of the two defaults follows the HTTPS box; a port such as 8080
        // was chosen by the operator and stays.
        if (port.isEmpty() || port == QLatin1String("80") || port == QLatin1String("443"))
            ui->editPort->setText(checked ? QStringLiteral("443") : QStringLiteral("80"));
    });
}

void AddDevice::refuse(const QString& title, const QString& text)
{
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = title;
    request.text = text;
    Prompt::message(this, request);
}

void AddDevice::slotConfirm()
{
    // The public fields are filled before the checks, so after a refusal they hold rejected
    // values; the opener may use them only after Accepted.
    ip = ui->editIp->text().trimmed();
    bool portRead = false;
    const qlonglong typedPort = ui->editPort->text().toLongLong(&portRead, 10);
    // The range is checked before narrowing to int. Without it 4294967376 could wrap to 80 and
    // pass as a valid port; now it counts as unread and is refused later.
    portRead = portRead && typedPort >= INT32_MIN && typedPort <= INT32_MAX;
    port = portRead ? static_cast<int>(typedPort) : 0;
    // Unlike the host, the login is not trimmed, since spaces may belong to it.
    user = ui->editUser->text();
    pass = ui->editPass->text();
    https = ui->chkHttps->isChecked() ? 1 : 0;
    authMethod = static_cast<uint8_t>(std::max(0, ui->cmbAuthMethod->currentIndex()));

    // These texts go into request and header lines: a line break or another
    // control character there is refused, never sent.
    QLineEdit* controlled = nullptr;
    // The first offending field in form order gets the focus. A remote host is skipped because it
    // was not typed and is taken from the record below.
    if (!remote_ && hasControlCharacter(ip))
        controlled = ui->editIp;
    else if (hasControlCharacter(user))
        controlled = ui->editUser;
    else if (hasControlCharacter(pass))
        controlled = ui->editPass;
    if (controlled != nullptr) {
        refuse(controlled == ui->editIp ? tr("Invalid camera address") : tr("Invalid camera login"),
            tr("The camera address, username and password cannot contain line breaks, tabs or other control characters."));
        controlled->setFocus();
        controlled->selectAll();
        return;
    }
    // Remote cameras bypass the host and port checks, which would refuse the slashes in their
    // address.
    if (remote_) {
        // The remote agent's address is not typed: it stays as the record has it.
        ip = textField(device_->binfo.XAddr.host);
        port = device_->binfo.XAddr.port;
        https = device_->binfo.XAddr.https != 0 ? 1 : 0;
    } else if (!hostAndPortAccepted(portRead)) {
        return;
    }
    // The ONVIF record keeps 31 bytes of each; a cut login would fail at the
    // camera with no hint why.
    const bool userTooLong = user.toUtf8().size() > kMaxLoginBytes;
    // Measured in UTF-8 bytes, not characters: 16 letters of two bytes each make 32 and are
    // refused although the field shows only 16.
    if (userTooLong || pass.toUtf8().size() > kMaxLoginBytes) {
        refuse(tr("Invalid camera login"), tr("The camera username or password is too long for this client."));
        // When both are too long the user name comes first; the password is pointed out on the
        // next try.
        QLineEdit* field = userTooLong ? ui->editUser : ui->editPass;
        field->setFocus();
        field->selectAll();
        return;
    }
    accept();
}

bool AddDevice::hostAndPortAccepted(bool portRead)
{
    const QString badAddress = tr("Invalid camera address");
    const QString hostOnly = tr("Enter a host name or a valid IPv4 or IPv6 address. Enter the port separately.");
    if (ip.isEmpty()) {
        refuse(badAddress, tr("Enter the camera IP address or host name."));
        ui->editIp->setFocus();
        return false;
    }
    if (ip.contains(QLatin1Char('/')) || ip.contains(QLatin1Char(' '))) {
        refuse(badAddress, tr("Enter only the host name or IP address, without a URL path."));
        ui->editIp->setFocus();
        ui->editIp->selectAll();
        return false;
    }
    // Brackets are the URL form of an IPv6 address. "[fe80::10%2512]" loses them and its zone
    // separator is decoded, leaving "fe80::10%12" in ip for the opener.
    if (ip.startsWith(QLatin1Char('[')) && ip.endsWith(QLatin1Char(']'))) {
        QByteArray latin1 = ip.mid(1, ip.size() - 2).toLatin1();
        decode_ipv6_uri_scope(latin1.data());
        // Read back as a terminated string, because the decoding works in place and can shorten
        // the text.
        ip = QString::fromLatin1(latin1.constData());
    }
    const QByteArray host = ip.toUtf8();
    // Checked after the brackets are gone, so "[]" is caught here as empty.
    if (host.isEmpty() || host.size() > kMaxHostBytes) {
        refuse(badAddress, hostOnly);
        ui->editIp->setFocus();
        return false;
    }
    if (is_ipv6_address(host.constData())) {
        ZR_SOCKADDR address;
        // An IPv6 literal must also resolve on this computer. A failed lookup and a link-local
        // address without a zone get the same message.
        if (!get_address_by_name(host.constData(), ZR_LOOKUP_TCP, &address) || linkLocalWithoutZone(address)) {
            refuse(tr("Invalid IPv6 interface"),
                tr("A link-local IPv6 address needs the local interface, for example fe80::10%12."));
            ui->editIp->setFocus();
            return false;
        }
    } else if (ip.contains(QLatin1Char(':')) || ip.contains(QLatin1Char('%')) || ip.contains(QLatin1Char('[')) ||
               ip.contains(QLatin1Char(']'))) {
        refuse(badAddress, hostOnly);
        ui->editIp->setFocus();
        return false;
    }
    // Covers text that was not a number as well as numbers out of range; slotConfirm set port to 0
    // for the former.
    if (!portRead || port < 1 || port > 65535) {
        refuse(tr("Invalid ONVIF port"), tr("Enter a port number between 1 and 65535."));
        ui->editPort->setFocus();
        ui->editPort->selectAll();
        return false;
    }
    return true;
}
