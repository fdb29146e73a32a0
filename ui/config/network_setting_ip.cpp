// Tab 0 of the network settings dialog: interfaces, addresses and default
// gateway, the reboot a change may need, and following the camera when a change
// takes it away from the address the client uses.
#include "ui/config/network_setting.h"

#include "app/text_field.h"
#include "app/thread_hand_off.h"
#include "base/net_addr.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/discovery/onvif_probe_cb.h"
#include "ui/kit/device_call.h"
#include "app/network_requests.h"
#include "ui/kit/prompt.h"
#include "ui_NetworkSetting.h"

#include <QCoreApplication>
#include <QSignalBlocker>

#include <sys/socket.h>

namespace {

// Runs on the discovery thread under its monitor lock: only hands the Hello's
// address to the dialog's thread. The destructor's unregistration waits for
// this, and a posted call dies with the dialog.
void networkMonitorHello(DEVICE_BINFO* info, int, void* owner)
{
    // The owner is the dialog that registerMonitor passed in. Host and port are copied out here,
    // so the posted call no longer needs info.
    auto* dialog = static_cast<NetworkSetting*>(owner);
    const QString host = textField(info->XAddr.host);
    const int port = info->XAddr.port;
    handOffTo(dialog, [dialog, host, port] { dialog->monitorCallback(host, port); });
}

QString hostPort(const QString& host, int port)
{
    return (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2")).arg(host).arg(port);
}

// Carries one Confirm of tab 0 to the worker and its outcome back. An unset optional means that
// part is not sent, and the tried flags tell a step that was skipped from one that failed.
struct InterfaceWrite {
    std::optional<onvif_NetworkInterface> request;
    std::optional<onvif_NetworkGateway> gateway;
    bool cutOff = false;
    bool interfaceOk = false;
    bool interfaceUnanswered = false;
    bool gatewayTried = false;
    bool gatewayOk = false;
    bool rebootTried = false;
    bool rebootOk = false;
    QString interfaceReason;
    QString gatewayReason;
    QString rebootReason;
};

} // namespace

void NetworkSetting::initNetworkInterfaces(const std::vector<onvif_NetworkInterface>& read)
{
    // Stored first, because slotInterfaceChanged looks the chosen interface up in this member and
    // not in the argument.
    interfaces = read;
    {
        // Clearing and refilling would otherwise run the slot on half-built lists; it is called
        // once below instead.
        const QSignalBlocker blocker(ui->cmbInterfaceName);
        ui->cmbInterfaceName->clear();
        int unnamed = 0;
        for (const onvif_NetworkInterface& interface : interfaces) {
            QString name = interface.InfoFlag ? textField(interface.Info.Name) : QString();
            // Only nameless interfaces are counted: eth0 followed by two without a name are listed
            // as eth0, em1 and em2. The made-up name is for show, and the token in the item data
            // identifies the interface.
            if (name.isEmpty())
                name = QStringLiteral("em%1").arg(++unnamed);
            ui->cmbInterfaceName->addItem(name, textField(interface.token));
        }
    }
    // Shows the first interface. With an empty list the token is empty and this returns without
    // touching the address boxes, so the calls below bring the masks and the enabling in line with
    // whatever those boxes hold.
    slotInterfaceChanged(0);
    slotIPv4AddressChanged(ui->cmbIPv4Address->currentIndex());
    slotIPv6AddressChanged(ui->cmbIPv6Address->currentIndex());
    slotIPDHCPChanged(ui->chkIPDHCP->checkState());
}

void NetworkSetting::initNetworkDefaultGateway(const onvif_NetworkGateway& gateway)
{
    readGateway = gateway;
    ui->editIPv4Gateway->setText(textField(gateway.IPv4Address[0]));
    ui->editIPv6Gateway->setText(textField(gateway.IPv6Address[0]));
}

void NetworkSetting::slotInterfaceChanged(int index)
{
    const QString token = ui->cmbInterfaceName->itemData(index).toString();
    const onvif_NetworkInterface* found = nullptr;
    // Matches by token, not by position, and an empty token matches nothing. There is no break, so
    // of two equal tokens the last one wins. The pointer leads into the vector and holds only
    // until the next read replaces it.
    for (const onvif_NetworkInterface& interface : interfaces)
        if (!token.isEmpty() && textField(interface.token) == token)
            found = &interface;
    if (found == nullptr)
        return;
    showInterface(found);
}

void NetworkSetting::slotIPv4AddressChanged(int index)
{
    // The index is -1 when the list is empty, and a mask left from another interface must not
    // remain.
    if (index < 0) {
        ui->editIPv4Mask->clear();
        return;
    }
    char mask[32] = {0};
    // The item data is the prefix length that showInterface stored with the address, so an entry
    // with 24 is shown as 255.255.255.0. The zeroed buffer reads as empty text if nothing is
    // written to it.
    get_mask_by_length(AF_INET, ui->cmbIPv4Address->itemData(index).toInt(), mask, int(sizeof(mask)));
    ui->editIPv4Mask->setText(QString::fromLatin1(mask));
}

void NetworkSetting::slotIPv6AddressChanged(int index)
{
    if (index < 0) {
        ui->editIPv6Mask->clear();
        return;
    }
    char mask[64] = {0};
    get_mask_by_length(AF_INET6, ui->cmbIPv6Address->itemData(index).toInt(), mask, int(sizeof(mask)));
    ui->editIPv6Mask->setText(QString::fromLatin1(mask));
}

void NetworkSetting::showInterface(const onvif_NetworkInterface* interface)
{
    {
        const QSignalBlocker enable(ui->chkIPEnable);
        const QSignalBlocker dhcp(ui->chkIPDHCP);
        ui->chkIPEnable->setChecked(interface->Enabled != 0);
        // One box stands for both families: it is checked as soon as either is reported, enabled
        // and using DHCP. IPv6 has several DHCP modes, and each one other than Off counts.
        ui->chkIPDHCP->setChecked((interface->IPv4Flag && interface->IPv4.Enabled && interface->IPv4.DHCP) ||
            (interface->IPv6Flag && interface->IPv6.Enabled && interface->IPv6.DHCP != IPv6DHCPConfiguration_Off));
    }
    ui->editIPv4Mask->clear();
    ui->editIPv6Mask->clear();
    {
        const QSignalBlocker v4(ui->cmbIPv4Address);
        const QSignalBlocker v6(ui->cmbIPv6Address);
        ui->cmbIPv4Address->clear();
        ui->cmbIPv6Address->clear();
        // The count comes from the camera, so the loop also stops at 4: a count of 6 lists the
        // first four. A family that was not reported leaves its list empty.
        for (uint32_t i = 0; interface->IPv4Flag && i < interface->IPv4.ManualCount && i < 4; i++)
            ui->cmbIPv4Address->addItem(textField(interface->IPv4.Manual[i].Address), interface->IPv4.Manual[i].PrefixLength);
        for (uint32_t i = 0; interface->IPv6Flag && i < interface->IPv6.ManualCount && i < 4; i++)
            ui->cmbIPv6Address->addItem(textField(interface->IPv6.Manual[i].Address), interface->IPv6.Manual[i].PrefixLength);
    }
    // The lists were filled with signals blocked, so masks and enabling are brought up to date by
    // hand. The index is 0 if an address was added and -1 if none was.
    slotIPv4AddressChanged(ui->cmbIPv4Address->currentIndex());
    slotIPv6AddressChanged(ui->cmbIPv6Address->currentIndex());
    slotIPDHCPChanged(ui->chkIPDHCP->checkState());
}

void NetworkSetting::confirmInterfaces()
{
    using namespace NetworkRequests;
    InterfaceForm form;
    form.ipv4 = ui->cmbIPv4Address->currentText();
    form.ipv6 = ui->cmbIPv6Address->currentText();
    form.mask4 = ui->editIPv4Mask->text();
    form.mask6 = ui->editIPv6Mask->text();
    form.ipv4Index = ui->cmbIPv4Address->currentIndex();
    form.ipv6Index = ui->cmbIPv6Address->currentIndex();
    form.dhcp = ui->chkIPDHCP->isChecked();
    form.enabled = ui->chkIPEnable->isChecked();

    // Every input is checked before anything is sent: a refused one ends Confirm.
    const InterfaceInput input = checkInterface(form);
    // Results other than these four go on. One that is neither named here nor Ok builds no
    // interface request further down, but a gateway can still be sent.
    switch (input) {
    case InterfaceInput::IPv4Address: return tips(tr("Invalid IPv4 Address."), ui->cmbIPv4Address);
    case InterfaceInput::IPv4Mask: return tips(tr("Invalid IPv4 Subnet mask."), ui->editIPv4Mask);
    case InterfaceInput::IPv6Address: return tips(tr("Invalid IPv6 Address."), ui->cmbIPv6Address);
    case InterfaceInput::IPv6Mask: return tips(tr("Invalid IPv6 Subnet mask."), ui->editIPv6Mask);
    default: break;
    }
    auto write = std::make_shared<InterfaceWrite>();
    // With DHCP the gateway edits are disabled, so their text is neither checked nor sent.
    if (!form.dhcp) {
        const QString v4 = ui->editIPv4Gateway->text();
        const QString v6 = ui->editIPv6Gateway->text();
        switch (checkGateway(v4, v6)) {
        case GatewayInput::IPv4: return tips(tr("Invalid gateway."), ui->editIPv4Gateway);
        case GatewayInput::IPv6: return tips(tr("Invalid gateway."), ui->editIPv6Gateway);
        default: break;
        }
        write->gateway = gatewayRequest(readGateway, v4, v6);
    }

    const QString token = ui->cmbInterfaceName->currentData().toString();
    const onvif_NetworkInterface* read = nullptr;
    for (const onvif_NetworkInterface& interface : interfaces)
        if (!token.isEmpty() && textField(interface.token) == token)
            read = &interface;
    // A request exists only if the interface was found, which is what lets the code below
    // dereference read after testing the request alone.
    if (read != nullptr && input == InterfaceInput::Ok)
        write->request = interfaceRequest(*read, form);

    // Taken now and not from the opening of the dialog, since an earlier Confirm may already have
    // moved the record.
    const Target client = recordAddress();
    QString movedTo;
    // Asks only if the edited interface carries the address the client uses and the change affects
    // reaching it. A No ends Confirm with nothing sent and the button still enabled.
    if (write->request && holdsHost(*read, client.host) && changesReach(*read, *write->request)) {
        if (!askCutOff())
            return;
        write->cutOff = true;
        movedTo = movedAddress(*read, *write->request, client.host);
    }
    const bool toDhcp = write->cutOff && form.dhcp;

    ui->btnConfirm->setEnabled(false);
    // The worker lambda captures just the shared write and leaves the widgets alone; messages are
    // shown in the finishing lambda.
    const bool started = call_->start(DeviceCall::Write,
        [write](ONVIF_DEVICE_EX& working) {
            ONVIF_DEVICE& device = working.onvif_device;
            tds_SetNetworkInterfaces_RES reply {};
            if (write->request) {
                write->interfaceOk = onvif_tds_SetNetworkInterfaces(&device, &*write->request, &reply) != 0;
                if (!write->interfaceOk) {
                    // Keeps a refusal apart from silence: a camera that changes its address may
                    // have accepted the request and be unable to answer from the old one.
                    write->interfaceUnanswered = networkCallUnanswered(device);
                    write->interfaceReason = QString::fromUtf8(onvif_GetErrString(&device));
                }
            }
            // A change the camera may have taken without answering leaves the old
            // address: nothing more is sent there.
            if (write->cutOff && !write->interfaceOk)
                return true;
            // A refused interface change without a cut-off does not hold the gateway back; the two
            // are sent and reported separately.
            if (write->gateway) {
                write->gatewayTried = true;
                write->gatewayOk = onvif_tds_SetNetworkDefaultGateway(&device, &*write->gateway, nullptr) != 0;
                if (!write->gatewayOk)
                    write->gatewayReason = QString::fromUtf8(onvif_GetErrString(&device));
            }
            // Comes last, so that the gateway is sent before the camera goes down. It needs an
            // answered change, as the reply says whether a reboot is wanted.
            if (write->interfaceOk && reply.RebootNeeded) {
                write->rebootTried = true;
                write->rebootOk = onvif_tds_SystemReboot(&device, nullptr, nullptr) != 0;
                if (!write->rebootOk)
                    write->rebootReason = QString::fromUtf8(onvif_GetErrString(&device));
            }
            // True even if the camera refused something, because the outcome of each step travels
            // in write.
            return true;
        },
        [this, write, movedTo, client, toDhcp](bool, ONVIF_DEVICE_EX&) {
            ui->btnConfirm->setEnabled(true);
            // Silence counts as sent only for a change that was expected to cut the client off.
            // The same silence on any other change is reported as a failure.
            const bool sent = write->interfaceOk || (write->cutOff && write->interfaceUnanswered);
            if (write->request && !sent)
                warning(tr("Network settings failed! reason : %1").arg(write->interfaceReason));
            if (write->gatewayTried && !write->gatewayOk)
                warning(tr("Default gateway settings failed! reason : %1").arg(write->gatewayReason));
            if (write->rebootTried && !write->rebootOk) {
                PromptRequest request;
                request.title = QCoreApplication::translate("OnvifClient", "Tips");
                request.text = QCoreApplication::translate("OnvifClient", "Reboot device %1 failed. reason : %2")
                                   .arg(call_->host(), write->rebootReason);
                Prompt::message(this, request);
            }
            // Registered before the returns below, so a Hello can refresh the tab or end the wait
            // whichever way this Confirm went.
            registerMonitor();
            if (!write->cutOff || !sent)
                return;
            // With DHCP the new address is chosen elsewhere and is not known here, so the record
            // is neither moved nor waited for.
            if (toDhcp) {
                tips(tr("Find the camera with discovery and correct its address with Modify device."), nullptr);
                return;
            }
            if (movedTo.isEmpty())
                return;
            // An interface change alters the host only, so the port the client used is kept.
            const Target to {movedTo, client.port};
            // An answered change is certain, so the record follows at once. An unanswered one may
            // not have happened: the record keeps the old address until a Hello from the new one
            // proves it.
            if (write->interfaceOk) {
                moveRecord(to);
                refreshInterfaces();
            } else {
                waitFor(to);
            }
        });
    if (!started)
        ui->btnConfirm->setEnabled(true);
}

bool NetworkSetting::askCutOff()
{
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Warning");
    request.text = tr("This change moves %1 away from the address the client uses. Continue?")
                       .arg(call_->caption());
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    // Anything but an explicit Yes counts as a refusal, and No is the default button.
    return Prompt::message(this, request) == QMessageBox::Yes;
}

NetworkSetting::Target NetworkSetting::recordAddress() const
{
    const ONVIF_DEVICE_EX* stored = call_->stored();
    // The stored record is preferred because moveRecord changes it, while the snapshot serves when
    // no stored record is found.
    const onvif_XAddr& address = (stored != nullptr ? *stored : call_->snapshot()).onvif_device.binfo.XAddr;
    return Target {textField(address.host), address.port};
}

QString NetworkSetting::waitingAddress() const
{
    return waiting_ ? hostPort(waiting_->host, waiting_->port) : QString();
}

void NetworkSetting::waitFor(const Target& to)
{
    // There is one waiting place, so a later change replaces the address of an earlier one.
    waiting_ = to;
    ui->labStatus->setText(tr("Waiting for the camera at %1…").arg(hostPort(to.host, to.port)));
}

void NetworkSetting::moveRecord(const Target& to)
{
    ONVIF_DEVICE_EX* stored = call_->stored();
    if (stored == nullptr)
        return;
    if (mover_) {
        mover_(stored, to.host, to.port);
        return;
    }
    // Without a mover just the two address fields change, and nothing here has the record read
    // again.
    copyTextField(stored->onvif_device.binfo.XAddr.host, to.host);
    stored->onvif_device.binfo.XAddr.port = to.port;
}

void NetworkSetting::registerMonitor()
{
    if (endpoint_.isEmpty())
        return; // a record without an endpoint reference can not be told apart in a Hello
    set_monitor_cb(endpoint_.constData(), ONVIF_PROBE_HELLO, networkMonitorHello, this);
    monitored_ = true;
}

void NetworkSetting::refreshInterfaces()
{
    if (call_->busy()) {
        // A flag and not a queue: several Hellos during one call lead to a single read after it.
        refreshPending_ = true;
        return;
    }
    refreshPending_ = false;
    readTabs(networkTabBit(NetTabIP));
}

void NetworkSetting::monitorCallback(const QString& host, int port)
{
    // Tested before the record's own address, because the record still holds the old one and the
    // check below would discard this Hello. Host case is ignored, but the port must match too.
    if (waiting_ && host.compare(waiting_->host, Qt::CaseInsensitive) == 0 && port == waiting_->port) {
        // Copied out first, as the reset destroys the value that moveRecord still needs.
        const Target to = *waiting_;
        waiting_.reset();
        ui->labStatus->clear();
        moveRecord(to);
        refreshInterfaces();
        return;
    }
    const Target client = recordAddress();
    // A Hello naming another address is not this record's camera as the client knows it.
    if (host.compare(client.host, Qt::CaseInsensitive) != 0 || port != client.port)
        return;
    // The camera announced itself at the address already in use, for instance after a reboot, so
    // its settings may have changed and tab 0 is read again.
    refreshInterfaces();
}
