// The network settings dialog: building it, the reads and the fills of tabs 1 to
// 7, the enabling rules and the Confirm dispatch.
#include "ui/config/network_setting.h"

#include "app/text_field.h"
#include "onvif/discovery/onvif_probe_cb.h"
#include "ui/kit/device_call.h"
#include "app/onvif_value_labels.h"
#include "ui/kit/prompt.h"
#include "ui_NetworkSetting.h"

#include <QSignalBlocker>

namespace {

// Check-box states: unchecked enables the controls, checked disables them, partly
// checked leaves them.
void applyDhcpRule(int state, std::initializer_list<QWidget*> controls)
{
    if (state == Qt::PartiallyChecked)
        return;
    for (QWidget* control : controls)
        control->setEnabled(state == Qt::Unchecked);
}

void setChecked(QCheckBox* box, bool checked)
{
    // With signals blocked, the box's DHCP slot does not run from here, so a fill has to call that
    // slot itself once the box is set.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

} // namespace

NetworkSetting::NetworkSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DeviceDialog(device, workers, parent, flags), ui(new Ui_NetworkSetting)
{
    ui->setupUi(this);
    setStatusLabel(ui->labStatus);
    // Keeps an own copy of the endpoint text, so registerMonitor and the destructor name the same
    // key to the discovery monitor.
    endpoint_ = QByteArray(call_->snapshot().onvif_device.binfo.EndpointReference);
    // Filling the boxes comes before connecting them: the first addItem on an empty combo box
    // already changes its current index, and no slot should answer to that.
    initDialog();
    connSignalSlot();
}

NetworkSetting::~NetworkSetting()
{
    // Waits for a running Hello: none reaches this dialog once this returns.
    if (monitored_)
        set_monitor_cb(endpoint_.constData(), ONVIF_PROBE_HELLO, nullptr, nullptr);
}

void NetworkSetting::initDialog()
{
    setWindowTitle(tr("Network settings - ") + call_->caption());
    // The position of these three items must match the numeric Type, because initDynamicDNS uses
    // that number directly as the index.
    ui->cmbDynamicDNSType->addItem(onvifValueLabel("NoUpdate"), 0);
    ui->cmbDynamicDNSType->addItem(onvifValueLabel("ClientUpdates"), 1);
    ui->cmbDynamicDNSType->addItem(onvifValueLabel("ServerUpdates"), 2);
    // Index 0 means enabled and 1 disabled; initNetworkProtocols and the three port slots depend
    // on this order.
    for (QComboBox* box : {ui->cmbHttpPort, ui->cmbHttpsPort, ui->cmbRtspPort}) {
        box->addItem(tr("Enable"));
        box->addItem(tr("Disable"));
    }
    ui->cmbDiscoveryMode->addItem(onvifValueLabel("Discoverable"), 0);
    ui->cmbDiscoveryMode->addItem(onvifValueLabel("NonDiscoverable"), 1);
    ui->tabWidget->setCurrentIndex(0);

    const onvif_DevicesCapabilities& caps = call_->snapshot().onvif_device.Capabilities.Device;
    unsigned tabs = 0;
    for (int tab = 0; tab < NetTabCount; tab++)
        tabs |= networkTabBit(tab);
    // An unsupported service is greyed out and also taken out of the mask, so it is not asked for.
    // Its bit in failedTabs_ then stays set, which has no effect in slotConfirm because a disabled
    // tab is turned away there first.
    if (!caps.DynDNS) {
        ui->tabWidget->setTabEnabled(NetTabDynamicDNS, false);
        tabs &= ~networkTabBit(NetTabDynamicDNS);
    }
    if (!caps.ZeroConfiguration) {
        ui->tabWidget->setTabEnabled(NetTabZeroConfiguration, false);
        tabs &= ~networkTabBit(NetTabZeroConfiguration);
    }
    readTabs(tabs);
}

void NetworkSetting::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &NetworkSetting::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &NetworkSetting::slotConfirm);
    // This signal also fires when code changes the index, not just the user, which is why the
    // fills block it and then call the slots once by hand.
    connect(ui->cmbInterfaceName, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &NetworkSetting::slotInterfaceChanged);
    connect(ui->cmbIPv4Address, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &NetworkSetting::slotIPv4AddressChanged);
    connect(ui->cmbIPv6Address, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &NetworkSetting::slotIPv6AddressChanged);
    connect(ui->chkIPDHCP, &QCheckBox::stateChanged, this, &NetworkSetting::slotIPDHCPChanged);
    connect(ui->chkHostnameDHCP, &QCheckBox::stateChanged, this, &NetworkSetting::slotHostnameDHCPChanged);
    connect(ui->chkDNSDHCP, &QCheckBox::stateChanged, this, &NetworkSetting::slotDNSDHCPChanged);
    connect(ui->chkNTPDHCP, &QCheckBox::stateChanged, this, &NetworkSetting::slotNTPDHCPChanged);
    connect(ui->cmbHttpPort, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &NetworkSetting::slotHttpPortChanged);
    connect(ui->cmbHttpsPort, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &NetworkSetting::slotHttpsPortChanged);
    connect(ui->cmbRtspPort, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &NetworkSetting::slotRtspPortChanged);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &NetworkSetting::showTabNote);
    // A Hello that came while a call ran refreshes tab 0 once the call is over.
    connect(call_.get(), &DeviceCall::ended, this, [this] {
        // If another call is already running by now, the flag stays set and the next ended signal
        // tries again.
        if (refreshPending_ && !call_->busy())
            refreshInterfaces();
    });
}

void NetworkSetting::readTabs(unsigned tabs, std::function<void()> after)
{
    // Shared by both lambdas, since they outlive this function: the worker fills it and the
    // finishing step on the dialog's side reads it afterwards.
    auto read = std::make_shared<NetworkRead>();
    ui->btnConfirm->setEnabled(false);
    const bool started = call_->start(DeviceCall::Read,
        [read, tabs](ONVIF_DEVICE_EX& working) {
            readNetworkTabs(working.onvif_device, tabs, *read);
            // One failed tab makes the whole call count as failed, yet the finishing step ignores
            // that result and lets applyRead judge tab by tab, so the tabs that were read are
            // still filled.
            return read->failed == 0;
        },
        [this, read, after](bool, ONVIF_DEVICE_EX&) {
            ui->btnConfirm->setEnabled(true);
            applyRead(*read);
            // Runs after the fill even when tabs failed, so a caller that needs fresh values has
            // to look at failedTabs_.
            if (after)
                after();
        });
    // A refused start brings no finishing step, so the button is released here; neither applyRead
    // nor after takes place.
    if (!started)
        ui->btnConfirm->setEnabled(true);
}

void NetworkSetting::applyRead(const NetworkRead& read)
{
    // Only tabs named in read.tabs are touched. If tabs 1 and 2 were asked for and 2 failed, tab 1
    // loses its failed bit and is filled, tab 2 gains the bit and a reason, and the other tabs
    // keep their state.
    for (int tab = 0; tab < NetTabCount; tab++) {
        if (!(read.tabs & networkTabBit(tab)))
            continue;
        const bool ok = !(read.failed & networkTabBit(tab));
        failedTabs_ = ok ? (failedTabs_ & ~networkTabBit(tab)) : (failedTabs_ | networkTabBit(tab));
        failedReason_[tab] = ok ? QString() : read.reason[tab];
        // A failed read leaves the controls and the kept copy as they were.
        if (tab == NetTabZeroConfiguration) {
            // The exception to the rule above: this fill also runs after a failure, to drop the
            // old address instead of leaving it on show.
            initZeroConfiguration(read.zeroConfiguration, ok);
            continue;
        }
        if (!ok)
            continue;
        switch (tab) {
        case NetTabIP:
            initNetworkInterfaces(read.interfaces);
            initNetworkDefaultGateway(read.gateway);
            break;
        case NetTabHostname: initHostName(read.hostname); break;
        case NetTabDNS: initDNS(read.dns); break;
        case NetTabNTP: initNTP(read.ntp); break;
        case NetTabDynamicDNS: initDynamicDNS(read.dynamicDns); break;
        case NetTabProtocols: initNetworkProtocols(read.protocols); break;
        case NetTabDiscoveryMode: initDiscoveryMode(read.discoveryMode); break;
        default: break;
        }
    }
    // The tab in view may just have failed or recovered, and no currentChanged signal comes for
    // that.
    showTabNote();
}

void NetworkSetting::showTabNote()
{
    const int tab = ui->tabWidget->currentIndex();
    // The range test has to come first, as the index is -1 without a current tab and is then used
    // on failedReason_. A tab that has not been read yet has its failed bit but no reason, so it
    // shows no note.
    if (tab >= 0 && tab < NetTabCount && (failedTabs_ & networkTabBit(tab)) && !failedReason_[tab].isEmpty())
        ui->labTabNote->setText(tr("Could not read this tab: %1").arg(failedReason_[tab]));
    else
        ui->labTabNote->clear();
}

void NetworkSetting::initHostName(const tds_GetHostname_RES& hostname)
{
    // The kept copy is the camera's own answer, separate from the edits, so that Confirm has
    // something to compare the controls with.
    readHostname = hostname;
    setChecked(ui->chkHostnameDHCP, hostname.FromDHCP != 0);
    ui->editHostname->setText(textField(hostname.Name));
    // Called by hand because setChecked blocked the signal; without it the edit would keep the
    // enabling of the previous read.
    slotHostnameDHCPChanged(ui->chkHostnameDHCP->checkState());
}

void NetworkSetting::initDNS(const tds_GetDNS_RES& dns)
{
    readDNS = dns;
    setChecked(ui->chkDNSDHCP, dns.FromDHCP != 0);
    // The tab has room for two search domains and two manual servers; further entries of the reply
    // live on only in readDNS.
    ui->editSearchDomain1->setText(textField(dns.SearchDomain[0]));
    ui->editSearchDomain2->setText(textField(dns.SearchDomain[1]));
    ui->editDNSServer1->setText(textField(dns.DNSManual[0]));
    ui->editDNSServer2->setText(textField(dns.DNSManual[1]));
    slotDNSDHCPChanged(ui->chkDNSDHCP->checkState());
}

void NetworkSetting::initNTP(const tds_GetNTP_RES& ntp)
{
    readNTP = ntp;
    setChecked(ui->chkNTPDHCP, ntp.FromDHCP != 0);
    ui->editNTPServer1->setText(textField(ntp.NTPManual[0]));
    ui->editNTPServer2->setText(textField(ntp.NTPManual[1]));
    slotNTPDHCPChanged(ui->chkNTPDHCP->checkState());
}

void NetworkSetting::initDynamicDNS(const tds_GetDynamicDNS_RES& dynamicDns)
{
    readDynamicDNS = dynamicDns;
    // A type outside 0 to 2 has no item, so the selection stays as it was while readDynamicDNS
    // still holds the reported number.
    if (int(dynamicDns.Type) >= 0 && int(dynamicDns.Type) <= 2)
        ui->cmbDynamicDNSType->setCurrentIndex(int(dynamicDns.Type));
    // An unflagged field is shown empty, which keeps a TTL that was not reported apart from a
    // reported TTL of 0.
    ui->editDynamicDNSName->setText(dynamicDns.NameFlag ? textField(dynamicDns.Name) : QString());
    ui->editDynamicDNSTTL->setText(dynamicDns.TTLFlag ? QString::number(dynamicDns.TTL) : QString());
}

void NetworkSetting::initNetworkProtocols(const onvif_NetworkProtocol& protocols)
{
    readProtocols = protocols;
    // One row per protocol, so the three are filled by the same steps. Just the first port of each
    // is shown; the others remain in readProtocols.
    const struct {
        QComboBox* box;
        QLineEdit* edit;
        bool enabled;
        int port;
    } rows[] = {
        {ui->cmbHttpPort, ui->editHttpPort, protocols.HTTPEnabled != 0, protocols.HTTPPort[0]},
        {ui->cmbHttpsPort, ui->editHttpsPort, protocols.HTTPSEnabled != 0, protocols.HTTPSPort[0]},
        {ui->cmbRtspPort, ui->editRtspPort, protocols.RTSPEnabled != 0, protocols.RTSPPort[0]},
    };
    for (const auto& row : rows) {
        {
            const QSignalBlocker blocker(row.box);
            row.box->setCurrentIndex(row.enabled ? 0 : 1);
        }
        // Does what the blocked port slot would have done. A disabled protocol still shows its
        // port, greyed out.
        row.edit->setEnabled(row.enabled);
        row.edit->setText(QString::number(row.port));
    }
}

void NetworkSetting::initZeroConfiguration(const onvif_NetworkZeroConfiguration& zero, bool ok)
{
    if (!ok) {
        // Clears the kept copy along with the shown address; the check mark itself is not changed.
        memset(&readZeroConfiguration, 0, sizeof(readZeroConfiguration));
        ui->chkZeroEnable->setText(tr("No address"));
        return;
    }
    readZeroConfiguration = zero;
    // Needs no blocker, as connSignalSlot connects nothing to this box.
    ui->chkZeroEnable->setChecked(zero.Enabled != 0);
    ui->chkZeroEnable->setText(zero.AddressCount > 0 ? textField(zero.Addresses[0]) : tr("No address"));
}

void NetworkSetting::initDiscoveryMode(int mode)
{
    readDiscoveryMode = mode;
    // Any mode other than 0 is shown as NonDiscoverable, so a 2 selects index 1 while
    // readDiscoveryMode keeps the 2.
    ui->cmbDiscoveryMode->setCurrentIndex(mode == 0 ? 0 : 1);
}

void NetworkSetting::slotHostnameDHCPChanged(int state)
{
    applyDhcpRule(state, {ui->editHostname});
}

void NetworkSetting::slotDNSDHCPChanged(int state)
{
    applyDhcpRule(state, {ui->editSearchDomain1, ui->editSearchDomain2, ui->editDNSServer1, ui->editDNSServer2});
}

void NetworkSetting::slotNTPDHCPChanged(int state)
{
    applyDhcpRule(state, {ui->editNTPServer1, ui->editNTPServer2});
}

void NetworkSetting::slotIPDHCPChanged(int state)
{
    // One box governs the masks and gateways of both address families. The address lists are not
    // part of the rule and stay as they are.
    applyDhcpRule(state, {ui->editIPv4Mask, ui->editIPv6Mask, ui->editIPv4Gateway, ui->editIPv6Gateway});
}

void NetworkSetting::slotHttpPortChanged(int index)
{
    // Index 0 is Enable; both Disable and the -1 of an empty box grey out the port.
    ui->editHttpPort->setEnabled(index == 0);
}

void NetworkSetting::slotHttpsPortChanged(int index)
{
    ui->editHttpsPort->setEnabled(index == 0);
}

void NetworkSetting::slotRtspPortChanged(int index)
{
    ui->editRtspPort->setEnabled(index == 0);
}

void NetworkSetting::slotConfirm()
{
    const int tab = ui->tabWidget->currentIndex();
    // The range is tested before the index is used for a tab or a bit. A click during a running
    // call is dropped, not queued.
    if (tab < 0 || tab >= NetTabCount || !ui->tabWidget->isTabEnabled(tab) || call_->busy())
        return;
    // A tab whose read failed holds no camera values to compare with: read it again.
    if (failedTabs_ & networkTabBit(tab)) {
        // This click only reads. Once the read succeeds the bit is cleared, and a further Confirm
        // can write.
        readTabs(networkTabBit(tab));
        return;
    }
    if (tab == NetTabIP)
        confirmInterfaces();
    else
        confirmService(tab);
}

void NetworkSetting::tips(const QString& text, QWidget* focus)
{
    inform(tr("Tips"), text);
    // Null is allowed for messages that concern no single input, such as the discovery hint after
    // a switch to DHCP.
    if (focus != nullptr)
        focus->setFocus();
}

void NetworkSetting::warning(const QString& text)
{
    inform(tr("Warning"), text);
}
