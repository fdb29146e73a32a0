// What a row of the device model says and shows: values by role, header, the
// name, status and tooltip texts, the column values and the thumbnail.
#include "app/device_model.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_labels.h"
#include "app/device_row_roles.h"
#include "app/live_workspace.h"
#include "app/p2p_camera_id.h"
#include "app/p2p_registry_hook.h"
#include "app/p2p_session_texts.h"
#include "app/text_field.h"
#include "base/sys_log.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QRegularExpression>
#include <QSize>

// The resources of a static library are registered by hand, once.
static void ensurePanelResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function has to stay outside
    // the unnamed one below. The static initialiser runs on the first call only, also if several
    // threads arrive together.
    static const bool registered = [] {
        Q_INIT_RESOURCE(device_panel);
        return true;
    }();
    (void)registered;
}

namespace {

const QString kCameraIcon = QStringLiteral(":/res/Resources/camera.png");

QIcon cameraIcon()
{
    // The ":/res" path can be resolved only after the resources are registered, so this call must
    // come first.
    ensurePanelResources();
    return QIcon(kCameraIcon);
}

bool isRemote(const ONVIF_DEVICE_EX* device)
{
    // A null device counts as not remote, so a false result does not mean that the pointer can be
    // used.
    return device != nullptr && device->is_p2p != 0;
}

// Peer id of a remote device: the key of its endpoint reference.
std::string peerIdOf(const ONVIF_DEVICE_EX* device)
{
    return p2pCameraKey(textField(device->onvif_device.binfo.EndpointReference).toStdString());
}

} // namespace

// Gives the raw values by column, used for editing; getDisplayData turns them into text. Names and
// status are not among them, since they need the model.
QVariant TreeItem::data(int column) const
{
    if (device == nullptr)
        return {};
    const ONVIF_DEVICE& onvif = device->onvif_device;
    switch (column) {
    case 1:
    case 4: return textField(onvif.binfo.XAddr.host);
    case 2: return onvif.binfo.XAddr.port;
    case 3: return onvif.binfo.deviceType;
    case 5: return DeviceModel::liveRtspUrl(device);
    case 6: return textField(onvif.username);
    // Column 7 would be the ONVIF password; no view needs it, so none gets it.
    case 8: return device->flag;
    case 9: return device->state;
    // The value is narrowed to a signed byte, so 255 reads as -1, and widened again so that the
    // QVariant holds a plain int.
    case 10: return int(int8_t(device->login_required));
    default: return {};
    }
}

// Tries the stored RTSP address first, then the P2P forms, then the stream of the current profile.
// The device must not be null; an invalid QVariant means that no address is known.
QVariant DeviceModel::liveRtspUrl(const ONVIF_DEVICE_EX* device)
{
    const QString rtsp = textField(device->rtsp);
    if (!rtsp.isEmpty())
        return normalizeLiveStreamUrl(rtsp);
    if (device->is_p2p) {
        const QString full = textField(device->full_xaddr);
        if (full.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive))
            return full;
        if (full.startsWith(QLatin1String("p2p://"), Qt::CaseInsensitive))
            return QStringLiteral("rtsp://") + full;
        return QStringLiteral("rtsp://p2p://") + textField(device->onvif_device.binfo.XAddr.host);
    }
    if (device->onvif_device.curProfile != nullptr)
        return normalizeLiveStreamUrl(textField(device->onvif_device.curProfile->StreamUri));
    log_ios_print(LL_WARN, "[TreeItem] \xE2\x9A\xA0\xEF\xB8\x8F No RTSP URL available for device\r\n");
    return {};
}

QVariant DeviceModel::getEditData(const QModelIndex& index) const
{
    return getItem(index)->data(index.column());
}

QString DeviceModel::getTypeString(int type)
{
    switch (type) {
    case 1: return QStringLiteral("NVT");
    case 2: return QStringLiteral("NVD");
    case 3: return QStringLiteral("NVS");
    case 4: return QStringLiteral("NVA");
    default: return QStringLiteral("Unknown");
    }
}

QVariant DeviceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 1: return tr("IP");
    case 2: return tr("PORT");
    case 3: return tr("Type");
    case 4: return tr("Host");
    case 5: return tr("Rtspuri");
    case 9: return tr("State");
    default: return {};
    }
}

// Answers in stages: colour first, then the two compact roles that both kinds of row share, then
// device rows and channel rows apart. An empty sourceToken marks a device row. The ownership check
// has to precede getItem, and an invalid QVariant leaves the view to its default.
QVariant DeviceModel::data(const QModelIndex& index, int role) const
{
    if (!isOwnIndex(index))
        return {};
    const TreeItem* item = getItem(index);
    const int column = index.column();
    if (role == Qt::ForegroundRole && compactRows && (column == 0 || column == 9))
        return foregroundData(index);

    if (compactRows && column == 0 && (role == DeviceRowRole::Name || role == DeviceRowRole::Location)) {
        // The fallback lets a channel row without a location of its own report that of its device.
        if (role == DeviceRowRole::Location)
            return channelLocation(LiveWorkspace::channelFor(item->device, item->sourceToken), true);
        return item->sourceToken.isEmpty() ? getDisplayData(index, false) : QVariant(deviceRowName(index));
    }
    if (item->sourceToken.isEmpty()) {
        switch (role) {
        case Qt::DisplayRole:
            // A compact row adds the location to the name, so "Gate" at "North" reads "Gate ·
            // North". The wider layout shows the name text alone.
            if (compactRows && column == 0) {
                const QString location = channelLocation(LiveWorkspace::channelFor(item->device, QString()), true);
                if (!location.isEmpty())
                    return tr("%1 · %2").arg(getDisplayData(index, false).toString(), location);
            }
            return getDisplayData(index, false);
        case Qt::DecorationRole:
            if (compactRows && column == 0)
                return compactRowIcon();
            return getDecorationData(index);
        case Qt::EditRole: return getEditData(index);
        case Qt::ToolTipRole: return getToolTipData(index);
        case Qt::SizeHintRole:
            if (column == 0)
                return compactRows ? QSize(140, 26) : QSize(300, 66);
            return {};
        default: return {};
        }
    }

    // Channel rows have content in column 0 only; status and address belong to the device row
    // above them.
    if (column != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = deviceRowName(index);
        if (compactRows) {
            const QString location = channelLocation(LiveWorkspace::channelFor(item->device, item->sourceToken), true);
            if (!location.isEmpty())
                return tr("%1 · %2").arg(name, location);
        }
        return name;
    }
    case Qt::DecorationRole:
        if (compactRows)
            return compactRowIcon();
        return {};
    case Qt::ToolTipRole:
        // Names can hold markup characters, so each part is escaped before it enters the rich
        // text. Passing all three to one arg call also keeps a "%2" inside a name from being taken
        // for a placeholder.
        return QStringLiteral("<qt>%1<br>%2<br>%3</qt>")
            .arg(data(index, Qt::DisplayRole).toString().toHtmlEscaped(),
                deviceRowName(index.parent()).toHtmlEscaped(),
                tr("Double-click to open this channel, or drag it onto a live tile.").toHtmlEscaped());
    case Qt::SizeHintRole: return compactRows ? QSize(120, 26) : QSize(120, 28);
    default: return {};
    }
}

// Reached for columns 0 and 9 of compact rows; an invalid result keeps the normal text colour.
QVariant DeviceModel::foregroundData(const QModelIndex& index) const
{
    const TreeItem* item = getItem(index);
    const ONVIF_DEVICE_EX* device = item->device;
    if (device == nullptr)
        return {};
    // A pending login colours the status cell only. The return comes before the test of state, so
    // the name is not greyed out even when state is 0.
    if (!isRemote(device) && device->login_required) {
        if (index.column() == 9)
            return QBrush(QColor(QStringLiteral("#efc378")));
        return {};
    }
    if (device->state == 0) {
        // The pending check is kept on the device row, so a channel row has to ask its parent.
        // Until the check ends the row is not shown as offline.
        const QModelIndex deviceRow = item->sourceToken.isEmpty() ? index : index.parent();
        if (!lanCheckPending(deviceRow))
            return QBrush(QColor(QStringLiteral("#a3a3ac")));
    }
    return {};
}

// The value passed in is ignored: the rows read the device record directly, and this call only
// tells the views to read it again.
bool DeviceModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != Qt::DecorationRole && role != Qt::EditRole && role != Qt::CheckStateRole)
        return false;
    if (!isOwnIndex(index))
        return false;
    TreeItem* item = getItem(index);
    const bool deviceRow = !index.parent().isValid();
    // An update of the status column counts as the outcome of the LAN check and ends "Checking…".
    if (deviceRow && index.column() == 9)
        item->lanCheckPending = 0;
    if (!compactRows || index.column() != 9 || !deviceRow) {
        emit dataChanged(index, index);
        return true;
    }
    // In compact rows the state also sets the colour of the name and of the channel rows, so a
    // status change has to refresh columns 0 to 9 and then the children.
    emit dataChanged(index.siblingAtColumn(0), index);
    const int channels = item->childCount();
    if (channels > 0)
        emit dataChanged(this->index(0, 0, index.siblingAtColumn(0)), this->index(channels - 1, 0, index.siblingAtColumn(0)),
            {Qt::ForegroundRole});
    return true;
}

// Builds the name in three shapes: one line for compact rows, several lines for the wider layout,
// and with full the longest form, used for tooltips and search. The compact LAN case returns
// early; the other cases run on to the end.
QString DeviceModel::nameText(const TreeItem* item, bool full) const
{
    const ONVIF_DEVICE_EX* device = item->device;
    if (device == nullptr)
        return tr("Unknown Device");
    const ONVIF_DEVICE& onvif = device->onvif_device;
    const bool remote = isRemote(device);
    const QString L = item->sourceName;
    const QString M = textField(onvif.DeviceInformation.Manufacturer);
    const QString Mo = textField(onvif.DeviceInformation.Model);
    const QString H = textField(onvif.binfo.XAddr.host);
    const QString HP = QStringLiteral("%1:%2").arg(H).arg(onvif.binfo.XAddr.port);
    // Remote devices take no alias here, so the alias branches below concern LAN devices only.
    const QString A = remote ? QString() : channelAlias(LiveWorkspace::channelFor(device, QString()));
    const bool compactLine = compactRows && !full;

    QString N;
    if (remote) {
        const QString D = textField(device->name);
        if (!D.isEmpty())
            N = M.isEmpty() ? D : D + QLatin1Char(' ') + M;
        else
            N = M.isEmpty() ? tr("P2P IP Camera") : M;
    } else {
        N = !M.isEmpty() && !Mo.isEmpty() ? M + QLatin1Char(' ') + Mo : !Mo.isEmpty() ? Mo : tr("Unknown Model");
        const DeviceFacts facts(device);
        const bool B = isVextoraOnvifDevice(facts);
        // Some models already begin with the manufacturer. "Acme" with model "Acme X1" would read
        // "Acme Acme X1", so the model is used alone.
        if (B && !M.isEmpty() && Mo.startsWith(M + QLatin1Char(' '), Qt::CaseInsensitive))
            N = Mo;
        QString S = onvifDeviceScopeName(facts);
        // Without a scope name, the host name known to the device data is tried, and then a label
        // made from the address.
        if (B && S.isEmpty()) {
            if (g_pDevData != nullptr)
                S = g_pDevData->onvifHostname(device);
            if (S.isEmpty())
                S = onvifHostnameLabel(H);
        }
        if (compactLine) {
            if (!A.isEmpty())
                return B ? tr("%1 (LAN)").arg(A) : A;
            // Last resort for a compact name. When B holds, the model is joined with host and
            // port; otherwise the model is used if the device gave a manufacturer or model, and
            // host and port if it gave neither.
            if (S.isEmpty())
                S = B && !H.isEmpty() ? tr("%1 · %2").arg(N, HP) : !M.isEmpty() || !Mo.isEmpty() ? N : HP;
            if (!B)
                return S;
            // With S "Yard" and L "Left" the line becomes "Yard · Left (LAN)".
            if (!L.isEmpty())
                S = tr("%1 · %2").arg(S, L);
            return tr("%1 (LAN)").arg(S);
        }
        // The scope name gets a line of its own above the model unless they differ only in case,
        // which would show the same name twice.
        if (!S.isEmpty() && S.compare(N, Qt::CaseInsensitive) != 0)
            N = S + QLatin1Char('\n') + N;
        if (!L.isEmpty())
            N += QLatin1Char('\n') + tr("Channel: %1").arg(L);
    }
    // The full text keeps the model lines below the alias; the shorter one lets the alias replace
    // them.
    if (!A.isEmpty())
        N = full ? A + QLatin1Char('\n') + N : A;
    if (remote && compactLine)
        return tr("%1 (P2P)").arg(L.isEmpty() ? N : tr("%1 · %2").arg(N, L));
    QString text = N + QLatin1Char('\n') + HP + QLatin1Char('\n') + deviceCategoryToText(detectDeviceCategory(DeviceFacts(device)));
    if (full)
        text += QLatin1Char('\n') + (remote ? tr("Connection: P2P") : tr("Connection: LAN"));
    if (device->login_required)
        text += QLatin1Char('\n') + (remote ? tr("Not authentication") : tr("Login required"));
    return text;
}

// The first case that applies wins. A remote device is judged by its session alone, so its state
// and login fields play no part here.
QString DeviceModel::statusText(const TreeItem* item) const
{
    const ONVIF_DEVICE_EX* device = item->device;
    if (device == nullptr)
        return tr("Offline");
    if (isRemote(device)) {
        // The session's own state, also while it reconnects; no session: offline.
        const std::shared_ptr<P2PPeerLink> peer = p2p_get_peer_for_uuid(peerIdOf(device));
        if (peer)
            return p2pSessionStateLabel(peer->overallSessionState());
        return tr("Offline");
    }
    // Precedes the pending check, so a compact row that needs a login says so even while the check
    // runs.
    if (compactRows && device->login_required)
        return tr("Login required");
    // Only top-level rows carry a pending check, hence the test of the parent.
    if (item->parentItem == rootItem && item->lanCheckPending)
        return tr("Checking…");
    if (device->state != 0)
        return compactRows ? tr("Reachable") : tr("Online");
    return tr("Offline");
}

QVariant DeviceModel::getDisplayData(const QModelIndex& index, bool full) const
{
    const TreeItem* item = getItem(index);
    // Name and status have a text even for a null device, so these columns are handled before the
    // null test that guards the others.
    switch (index.column()) {
    case 0: return nameText(item, full);
    case 9: return statusText(item);
    default: break;
    }
    if (item->device == nullptr)
        return {};
    const onvif_XAddr& address = item->device->onvif_device.binfo.XAddr;
    switch (index.column()) {
    case 1:
    case 4: return textField(address.host);
    case 2: return QString::number(address.port);
    case 3: return getTypeString(item->device->onvif_device.binfo.deviceType);
    case 5: return item->data(5);
    default: return {};
    }
}

QVariant DeviceModel::getToolTipData(const QModelIndex& index) const
{
    const TreeItem* item = getItem(index);
    const ONVIF_DEVICE_EX* device = item->device;
    if (!compactRows) {
        if (index.column() != 0 || device == nullptr)
            return {};
        QString text = textField(device->onvif_device.binfo.XAddr.host) +
                       QStringLiteral(":%1").arg(device->onvif_device.binfo.XAddr.port);
        if (device->login_required)
            text += QLatin1Char('\n') + tr("Not authentication");
        return text;
    }
    if (index.column() == 9) {
        const QString status = statusText(item);
        // The hint about playback is left out for remote devices, whose status already is that of
        // the session.
        if (device == nullptr || isRemote(device))
            return status;
        return QStringLiteral("<qt>%1<br>%2</qt>")
            .arg(status.toHtmlEscaped(), tr("Device status is separate from video playback.").toHtmlEscaped());
    }
    if (index.column() != 0)
        return {};
    QString text = nameText(item, true);
    const QString location = channelLocation(LiveWorkspace::channelFor(device, QString()), true);
    if (!location.isEmpty())
        text += QLatin1Char('\n') + tr("Location: %1").arg(location);
    DeviceData* store = qobject_cast<DeviceData*>(QObject::parent());
    if (store != nullptr && device != nullptr && !isRemote(device)) {
        const DeviceData::LanAddresses lan = store->lanAddresses(device);
        if (lan.ipv4.host[0] != '\0')
            text += QLatin1Char('\n') + tr("IPv4: %1").arg(DeviceData::displayLanAddress(lan.ipv4));
        if (lan.ipv6.host[0] != '\0')
            text += QLatin1Char('\n') + tr("IPv6: %1").arg(DeviceData::displayLanAddress(lan.ipv6));
    }
    // Escaping must come before the line breaks are replaced; in the other order the <br> tags
    // would be escaped and shown as text.
    return QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

const QIcon& DeviceModel::compactRowIcon() const
{
    // Loaded on first use and then shared by all compact rows. Callers get a reference to the
    // member, so it lives as long as the model.
    if (compactIcon.isNull())
        compactIcon = cameraIcon();
    return compactIcon;
}

// Caches the picture in the item and builds it again only when the snapshot changed or no
// thumbnail exists. Although const, it writes to both the item and the device record.
QVariant DeviceModel::getDecorationData(const QModelIndex& index) const
{
    if (index.column() != 0)
        return {};
    TreeItem* item = getItem(index);
    ONVIF_DEVICE_EX* device = item->device;
    if (device == nullptr)
        return {};
    if (device->snapshot_changed || item->thumbnail.isNull()) {
        QImage image;
        if (device->snapshot_data != nullptr && device->snapshot_len > 0)
            image.loadFromData(reinterpret_cast<const uchar*>(device->snapshot_data), device->snapshot_len, "JPEG");
        else {
            ensurePanelResources();
            image.load(kCameraIcon);
        }
        // Fits the picture into 72 by 48 without distortion: 640 by 480 becomes 64 by 48, and 1920
        // by 1080 becomes 72 by 40.
        if (!image.isNull())
            image = image.scaled(72, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (isRemote(device) && !image.isNull()) {
            // QPainter cannot draw on every image format, an indexed one for instance, so the
            // picture is first brought into one that it supports.
            if (image.format() != QImage::Format_ARGB32_Premultiplied)
                image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            painter.setPen(Qt::white);
            painter.setBrush(Qt::NoBrush);
            QFont font(QStringLiteral("Segoe UI"), 7);
            font.setWeight(QFont::Bold);
            painter.setFont(font);
            // A strip 10 pixels high, 3 pixels from the right and bottom edges: on a 72 by 40
            // picture it spans (0, 28) to (69, 37). The painter ends with this block, before the
            // image is stored.
            painter.drawText(QRect(QPoint(0, image.height() - 12), QPoint(image.width() - 3, image.height() - 3)),
                Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("P2P"));
        }
        item->thumbnail = image;
        // Cleared once the snapshot has been used. If no picture could be loaded, the thumbnail
        // stays null and the next call tries again.
        device->snapshot_changed = 0;
    }
    return item->thumbnail;
}
