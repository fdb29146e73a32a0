// The device information dialog and its one read of the camera.
#include "ui/config/device_info.h"

#include "app/device_caption.h"
#include "app/device_data.h"
#include "app/text_field.h"
#include "base/net_addr.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/services/device/tds_res.h"
#include "ui/kit/device_call.h"
#include "ui_DeviceInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char kNameScope[] = "onvif://www.onvif.org/name/";
const char kLocationScope[] = "onvif://www.onvif.org/location/";
const char kRemoteName[] = "P2P Vextora IPCam";

} // namespace

// What the worker read, handed to the dialog by value.
struct DeviceInfoRead {
    // Each flag vouches for the fields that follow it up to the next flag, except that name and
    // location have none: empty means no such scope was found. Without identity nothing else was
    // read.
    bool identity = false;
    onvif_DeviceInformation information {};
    QString name, location;
    bool capabilities = false;
    onvif_Capabilities caps {};
    bool interfaces = false;
    QStringList addresses, macs;
};

// Starts from the service's own version, so an empty list still gives a result. Major and minor
// are compared as numbers, not as text: 2.5 against 2.42 gives 2.42. The list must hold at least
// the smaller of count and 10 entries.
QString DeviceInfo::highestVersion(const onvif_Version& service, const onvif_Version* supported, int count)
{
    onvif_Version best = service;
    for (int i = 0; i < count && i < 10; i++) {
        const onvif_Version& v = supported[i];
        if (v.Major > best.Major || (v.Major == best.Major && v.Minor > best.Minor))
            best = v;
    }
    return QStringLiteral("%1.%2").arg(best.Major).arg(best.Minor);
}

DeviceInfo::DeviceInfo(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DeviceDialog(device, workers, parent, flags), ui(new Ui_DeviceInfo), device_(device)
{
    ui->setupUi(this);
    // The caption is cut to 160 characters to bound the title's length.
    setWindowTitle(tr("Device Information") + QStringLiteral(" - %1").arg(deviceCaption(device_).left(160)));
    setStatusLabel(ui->labStatus);
    initDialog();
    connSignalSlot();
}

DeviceInfo::~DeviceInfo() = default;

void DeviceInfo::connSignalSlot()
{
    connect(ui->btnConfirm, &QPushButton::clicked, this, &DeviceInfo::close);
}

// The first request decides whether the rest are made: if it fails, the result goes back with
// every flag false. A later failure loses only its own fields, and the remaining requests still
// run.
static DeviceInfoRead readDevice(ONVIF_DEVICE_EX& working)
{
    DeviceInfoRead read;
    ONVIF_DEVICE* device = &working.onvif_device;
    if (GetDeviceInformation(device) == 0)
        return read;
    read.identity = true;
    read.information = device->DeviceInformation;

    auto scopes = std::make_unique<tds_GetScopes_RES>();
    memset(scopes.get(), 0, sizeof(*scopes));
    if (onvif_tds_GetScopes(device, nullptr, scopes.get()) != 0) {
        // Bounded by the reported count and by the array's capacity, as the count comes from the
        // response. If several scopes carry the same prefix, the last one wins.
        for (uint32_t i = 0; i < scopes->sizeScopes && i < MAX_SCOPE_NUMS; i++) {
            const QString item = textField(scopes->Scopes[i].ScopeItem);
            // The prefix ends with its slash, so the rest is the bare value: a name scope ending
            // in name/Door gives Door.
            if (item.startsWith(QLatin1String(kNameScope)))
                read.name = item.mid(int(strlen(kNameScope)));
            else if (item.startsWith(QLatin1String(kLocationScope)))
                read.location = item.mid(int(strlen(kLocationScope)));
        }
    }
    if (GetCapabilities(device) != 0) {
        read.capabilities = true;
        read.caps = device->Capabilities;
    }
    tds_GetNetworkInterfaces_RES interfaces {};
    if (onvif_tds_GetNetworkInterfaces(device, nullptr, &interfaces) != 0) {
        read.interfaces = true;
        for (_NetworkInterfaceList* node = interfaces.NetworkInterfaces; node != nullptr; node = node->next) {
            const onvif_NetworkInterface& nic = node->NetworkInterface;
            // At most one address per interface: the first manual IPv4 one, or the first manual
            // IPv6 one when there is none. An interface may add an address, a MAC, both or
            // neither, so the two lists need not match by position.
            if (nic.IPv4Flag && nic.IPv4.ManualCount > 0)
                read.addresses << textField(nic.IPv4.Manual[0].Address);
            else if (nic.IPv6Flag && nic.IPv6.ManualCount > 0)
                read.addresses << textField(nic.IPv6.Manual[0].Address);
            if (nic.InfoFlag)
                read.macs << textField(nic.Info.HwAddress);
        }
    }
    // Released only after the loop has taken its strings out of the nodes, and also when the
    // request failed; the zeroed response makes the list pointer null from the start.
    onvif_free_NetworkInterfaces(&interfaces.NetworkInterfaces);
    return read;
}

// The address fields come from the stored record and are shown without asking the camera, so an
// offline one still gets them. The rest arrives later through fill().
void DeviceInfo::initDialog()
{
    if (device_ == nullptr)
        return;
    const onvif_XAddr& address = device_->onvif_device.binfo.XAddr;
    const QString host = textField(address.host);
    const QString path = textField(address.path);
    ui->editIp->setText(host);
    ui->editPort->setText(QString::number(address.port));
    if (host.startsWith(QLatin1String("p2p://"))) {
        ui->editURI->setText(path.startsWith(QLatin1Char('/')) ? host + path : host + QLatin1Char('/') + path);
    } else {
        const QString scheme = (address.https & 1) != 0 ? QStringLiteral("https://") : QStringLiteral("http://");
        // An IPv6 host needs brackets, or its own colons could not be told from the one before the
        // port.
        const QString form = is_ipv6_address(address.host) ? QStringLiteral("%1[%2]:%3%4") : QStringLiteral("%1%2:%3%4");
        // All four values go in with one arg() call, which substitutes in a single pass; chained
        // calls would also replace a percent sign and digit that happened to stand in the host or
        // path.
        ui->editURI->setText(form.arg(scheme, host, QString::number(address.port), path));
    }
    if (device_->state != 1)
        return; // an offline camera is not asked

    // Filled by the read and used by fill() afterwards; both callbacks hold it, so it outlives
    // this method.
    auto result = std::make_shared<DeviceInfoRead>();
    call_->start(DeviceCall::Read,
        [result](ONVIF_DEVICE_EX& working) {
            *result = readDevice(working);
            return result->identity;
        },
        [this, result](bool, ONVIF_DEVICE_EX&) { fill(*result); });
}

// Without identity the dialog keeps what initDialog showed. Otherwise the basic fields are
// overwritten, even with empty text, while location, version and network fields change only when
// there was something to show.
void DeviceInfo::fill(const DeviceInfoRead& read)
{
    if (!read.identity)
        return;
    const bool remoteDevice = call_->snapshot().is_p2p != 0;
    ui->editManufacturer->setText(textField(read.information.Manufacturer));
    ui->editModel->setText(textField(read.information.Model));
    ui->editFirmware->setText(textField(read.information.FirmwareVersion));
    ui->editSerialNumber->setText(textField(read.information.SerialNumber));
    ui->editHardware->setText(textField(read.information.HardwareId));
    // A LAN camera without a name scope has no name; only remote ones get the agent's.
    ui->editName->setText(read.name.isEmpty() && remoteDevice ? QString::fromLatin1(kRemoteName) : read.name);
    if (!read.location.isEmpty())
        ui->editLocation->setText(read.location);
    if (read.capabilities) {
        const onvif_DevicesCapabilities& caps = read.caps.Device;
        // The count is limited while still unsigned; converting first could turn a huge count
        // negative, and the list would then be skipped.
        ui->editOnvifVersion->setText(
            highestVersion(caps.Version, caps.SupportedVersions, int(std::min<uint32_t>(caps.sizeSupportedVersions, 10))));
    }
    if (read.interfaces) {
        ui->editIPAddress->setText(read.addresses.join(QLatin1Char(',')));
        ui->editMACAddress->setText(read.macs.join(QLatin1Char(',')));
    }
    // The store keeps what the camera just said, unless a device read runs on it.
    if (ONVIF_DEVICE_EX* stored = call_->storedIdle()) {
        // Capabilities are stored only if that request succeeded, so a failed one does not wipe
        // the earlier values.
        stored->onvif_device.DeviceInformation = read.information;
        if (read.capabilities)
            stored->onvif_device.Capabilities = read.caps;
    }
    if (remoteDevice && g_pDevData != nullptr) {
        // The array holds its own copy of the identifier, so the pointer given to the lookup stays
        // valid throughout the call.
        const QByteArray uuid(call_->snapshot().onvif_device.binfo.EndpointReference);
        if (ONVIF_DEVICE_EX* remote = g_pDevData->findP2PDeviceByUuid(uuid.constData())) {
            // Runs after the name was set above and so overrides it: for a remote device a name in
            // the store wins over the name scope. An unnamed p2p entry shows the fixed remote
            // name.
            if (remote->name[0] != '\0')
                ui->editName->setText(textField(remote->name));
            else if (remote->is_p2p != 0)
                ui->editName->setText(QString::fromLatin1(kRemoteName));
            printf("[UI] ex=%p is_p2p=%d display_name='%s'\n", static_cast<void*>(remote), int(remote->is_p2p), remote->name);
        }
    }
}
