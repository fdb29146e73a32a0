// Tabs 1 to 7 of the network settings dialog: each Confirm writes what differs
// from the tab's last read, then reads the tab again.
#include "ui/config/network_setting.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "ui/kit/device_call.h"
#include "app/network_requests.h"
#include "ui_NetworkSetting.h"

namespace {

// One tab's write: the step that sends it (null: nothing to send) and the text
// of its failure.
struct ServiceWrite {
    // Runs in the first step of the call, so each tab gives it copies of the form's values and no
    // widget access.
    std::function<bool(ONVIF_DEVICE&)> send;
    QString failure;
    // Stays true when send is empty, so a Confirm with nothing changed gives no warning and simply
    // shows the fresh read.
    bool ok = true;
    // Set only after a failed send, when networkCallUnanswered says no reply came. For a port
    // change that is treated as possibly applied, not as a refusal.
    bool unanswered = false;
    QString reason;
};

} // namespace

// Turns the tab's form into at most one write, then runs the write and a new read of the tab as
// one call. Each case checks the input and builds its request here, while the widgets can be read.
// An early return, for bad input, a declined question or another tab number, comes before the
// button is disabled and leaves nothing to undo.
void NetworkSetting::confirmService(int tab)
{
    using namespace NetworkRequests;
    // Shared because both steps of the call use it after this function has returned: the first
    // fills in the outcome, the second reports it.
    auto write = std::make_shared<ServiceWrite>();
    // Filled only by the protocols tab, when the write changes the port the client itself uses.
    std::optional<Target> moveTo;
    bool cutOff = false;
    switch (tab) {
    case NetTabHostname: {
        const auto request = hostnameRequest(readHostname, ui->chkHostnameDHCP->isChecked(), ui->editHostname->text());
        write->failure = tr("Hostname settings failed! reason : %1");
        if (request && request->fromDHCP) {
            write->send = [](ONVIF_DEVICE& device) {
                tds_SetHostnameFromDHCP_REQ fromDhcp = 1;
                return onvif_tds_SetHostnameFromDHCP(&device, &fromDhcp, nullptr) != 0;
            };
        } else if (request) {
            // The name is converted now and owned by the step. The char array is built inside the
            // step, so it lives as long as the call that reads it.
            auto name = std::make_shared<QByteArray>(request->name.toUtf8());
            write->send = [name](ONVIF_DEVICE& device) {
                char field[100];
                copyTextField(field, *name);
                return onvif_tds_SetHostname(&device, field, nullptr) != 0;
            };
        }
        break;
    }
    case NetTabDNS: {
        const bool dhcp = ui->chkDNSDHCP->isChecked();
        // With a bad address the function ends here, so nothing is sent and the typed text stays
        // for correction.
        switch (checkDns(dhcp, ui->editDNSServer1->text(), ui->editDNSServer2->text())) {
        case DnsInput::Server1: return tips(tr("Invalid DNS Address."), ui->editDNSServer1);
        case DnsInput::Server2: return tips(tr("Invalid DNS Address."), ui->editDNSServer2);
        default: break;
        }
        const auto request = dnsRequest(readDNS, dhcp, ui->editSearchDomain1->text(), ui->editSearchDomain2->text(),
            ui->editDNSServer1->text(), ui->editDNSServer2->text());
        write->failure = tr("DNS settings failed! reason : %1");
        // The step keeps its own copy of the request. It is mutable because the call takes a
        // pointer to non-const data; the NTP, dynamic DNS, protocols, zero configuration and
        // discovery steps do the same.
        if (request)
            write->send = [sent = *request](ONVIF_DEVICE& device) mutable {
                return onvif_tds_SetDNS(&device, &sent, nullptr) != 0;
            };
        break;
    }
    case NetTabNTP: {
        const bool dhcp = ui->chkNTPDHCP->isChecked();
        // Only the first server is required, and only with DHCP off; the second may stay blank.
        if (!dhcp && ui->editNTPServer1->text().isEmpty())
            return tips(tr("Invalid NTP server address."), ui->editNTPServer1);
        const auto request = ntpRequest(readNTP, dhcp, ui->editNTPServer1->text(), ui->editNTPServer2->text());
        write->failure = tr("NTP settings failed! reason : %1");
        if (request)
            write->send = [sent = *request](ONVIF_DEVICE& device) mutable {
                return onvif_tds_SetNTP(&device, &sent, nullptr) != 0;
            };
        break;
    }
    case NetTabDynamicDNS: {
        const auto request = dynamicDnsRequest(readDynamicDNS, ui->cmbDynamicDNSType->currentData().toInt(),
            ui->editDynamicDNSName->text(), ui->editDynamicDNSTTL->text());
        write->failure = tr("Dynamic DNS settings failed! reason : %1");
        if (request)
            write->send = [sent = *request](ONVIF_DEVICE& device) mutable {
                return onvif_tds_SetDynamicDNS(&device, &sent, nullptr) != 0;
            };
        break;
    }
    case NetTabProtocols: {
        // Both arrays use the same order, 0 for HTTP, 1 for HTTPS and 2 for RTSP, and
        // protocolsRequest gets them as a pair, so a change here must keep them in step.
        ProtocolForm form;
        form.index[0] = ui->cmbHttpPort->currentIndex();
        form.index[1] = ui->cmbHttpsPort->currentIndex();
        form.index[2] = ui->cmbRtspPort->currentIndex();
        form.port[0] = ui->editHttpPort->text();
        form.port[1] = ui->editHttpsPort->text();
        form.port[2] = ui->editRtspPort->text();
        const auto request = protocolsRequest(readProtocols, form);
        write->failure = tr("Network protocols settings failed! reason : %1");
        if (request) {
            // Asked before the call starts, so declining sends nothing and leaves the form as
            // typed.
            if (!confirmProtocolsCutOff(*request, &moveTo))
                return;
            cutOff = moveTo.has_value();
            write->send = [sent = *request](ONVIF_DEVICE& device) mutable {
                return onvif_tds_SetNetworkProtocols(&device, &sent, nullptr) != 0;
            };
        }
        break;
    }
    case NetTabZeroConfiguration: {
        const auto request = zeroConfigurationRequest(readZeroConfiguration, ui->chkZeroEnable->isChecked());
        write->failure = tr("Zero configuration settings failed! reason : %1");
        if (request)
            write->send = [sent = *request](ONVIF_DEVICE& device) mutable {
                return onvif_tds_SetZeroConfiguration(&device, &sent, nullptr) != 0;
            };
        break;
    }
    case NetTabDiscoveryMode: {
        const auto request = discoveryModeRequest(readDiscoveryMode, ui->cmbDiscoveryMode->currentData().toInt());
        write->failure = tr("Discovery mode settings failed! reason : %1");
        if (request)
            write->send = [sent = *request](ONVIF_DEVICE& device) mutable {
                return onvif_tds_SetDiscoveryMode(&device, &sent, nullptr) != 0;
            };
        break;
    }
    default: return;
    }

    auto read = std::make_shared<NetworkRead>();
    ui->btnConfirm->setEnabled(false);
    const bool started = call_->start(DeviceCall::Write,
        [write, read, tab, cutOff](ONVIF_DEVICE_EX& working) {
            ONVIF_DEVICE& device = working.onvif_device;
            if (write->send) {
                write->ok = write->send(device);
                if (!write->ok) {
                    // Both values are taken straight after the failed send, before the read below
                    // makes further calls on the same device.
                    write->unanswered = networkCallUnanswered(device);
                    write->reason = QString::fromUtf8(onvif_GetErrString(&device));
                }
            }
            // After a port change the old address may not answer any more.
            if (cutOff && (write->ok || write->unanswered))
                return true;
            // Also reached after an ordinary failure, so the tab goes back to what the camera
            // really holds.
            readNetworkTabs(device, networkTabBit(tab), *read);
            // The result is true even when the write failed: the outcome travels in write, and the
            // next step ignores its bool.
            return true;
        },
        [this, write, read, moveTo](bool, ONVIF_DEVICE_EX&) {
            ui->btnConfirm->setEnabled(true);
            // A failed but unanswered write counts as sent only when there is a new address to
            // try. Without moveTo the same failure is shown as a warning.
            const bool sent = write->ok || (moveTo && write->unanswered);
            if (!sent)
                warning(write->failure.arg(write->reason));
            if (moveTo && sent) {
                registerMonitor();
                // A confirmed write moves the record at once and reads the tab again; an
                // unanswered one first has to wait for the new address.
                if (write->ok) {
                    moveRecord(*moveTo);
                    readTabs(networkTabBit(NetTabProtocols));
                } else {
                    waitFor(*moveTo);
                }
                // In this case the first step returned before reading, so read is still empty and
                // must not be applied.
                return;
            }
            applyRead(*read);
        });
    // When the call did not start, the step that enables the button again will not run.
    if (!started)
        ui->btnConfirm->setEnabled(true);
}

// Returns false only when the user declines. True with moveTo left empty means the write does not
// move the client. With the client on port 80 and the camera reporting 80, a request that keeps 80
// enabled passes without a question, while one with 8080 asks and then sets moveTo to the same
// host with 8080.
bool NetworkSetting::confirmProtocolsCutOff(const onvif_NetworkProtocol& request, std::optional<Target>* moveTo)
{
    const Target client = recordAddress();
    // The lowest bit tells whether the client talks HTTPS, which selects the pair of settings
    // compared below. Only the first port of each protocol is looked at.
    const bool https = (call_->snapshot().onvif_device.binfo.XAddr.https & 1) != 0;
    const int readPort = https ? readProtocols.HTTPSPort[0] : readProtocols.HTTPPort[0];
    const bool present = https ? readProtocols.HTTPSFlag : readProtocols.HTTPFlag;
    const bool enabled = https ? request.HTTPSEnabled : request.HTTPEnabled;
    const int port = https ? request.HTTPSPort[0] : request.HTTPPort[0];
    // Only the port the camera says the client reaches it through counts.
    if (!present || readPort != client.port || (enabled && port == client.port))
        return true;
    if (!askCutOff())
        return false;
    // A disabled protocol or a port outside 1 to 65535 gives no address to move to, so moveTo
    // stays empty.
    if (enabled && port > 0 && port <= 65535)
        *moveTo = Target {client.host, port};
    return true;
}
