// Channel rows of the device model: building them from a device's video sources,
// channel identity and look-up, aliases and locations, names and search text.
#include "app/device_model.h"

#include "app/device_data.h"
#include "app/device_labels.h"
#include "app/live_stream_select.h"
#include "app/p2p_camera_id.h"
#include "app/p2p_live_channels.h"
#include "app/text_field.h"
#include "base/net_addr.h"

#include <QSet>

namespace {

const QString kNamesMap = QStringLiteral("names");
const QString kLocationsMap = QStringLiteral("locations");
const QString kP2PPrefix = QStringLiteral("p2p://");

// Stores text (white space simplified, at most 80 characters; empty removes the
// key) under key in a copy of map, writes the copy as the settings map mapName and,
// when the settings store took it, makes it the map. False leaves the map as it was.
bool storeChannelText(QVariantMap& map, const QString& mapName, const QString& key, const QString& text)
{
    QVariantMap changed = map;
    const QString stored = leftWithoutSplitting(text.simplified(), 80);
    // Text made of white space alone simplifies to nothing, so it deletes the entry just as empty
    // text does.
    if (stored.isEmpty())
        changed.remove(key);
    else
        changed.insert(key, stored);
    if (!LiveWorkspace::write(mapName, changed))
        return false;
    map = changed;
    return true;
}

} // namespace

// Reconciles the child rows with the current source tokens, keeping the rows that still match.
// With children A and C and tokens A, B, D, row C goes, A stays, and B and D are appended as rows
// 1 and 2. Nothing happens while info_thread is set or when the device has no row.
void DeviceModel::syncVideoChannels(ONVIF_DEVICE_EX* device)
{
    if (device == nullptr || device->info_thread != 0)
        return;
    int row = -1;
    for (int r = 0; r < rootItem->childCount(); r++) {
        if (rootItem->child(r)->device == device) {
            row = r;
            break;
        }
    }
    if (row < 0)
        return;
    const QModelIndex deviceIndex = index(row, 0);
    TreeItem* deviceItem = rootItem->child(row);

    QStringList tokens = onvifVideoSourceTokens(DeviceFacts(device));
    const QHash<QString, QString> names = onvifVideoSourceNames(DeviceFacts(device));
    if (device->is_p2p) {
        for (const P2PLiveChannel& channel : p2pLiveChannels(device))
            if (!channel.sourceToken.isEmpty() && !tokens.contains(channel.sourceToken))
                tokens.append(channel.sourceToken);
    }

    // With one source or none the set stays empty, so the loop below removes every child row and
    // the device row stands alone.
    QSet<QString> wanted;
    if (tokens.size() > 1)
        wanted = QSet<QString>(tokens.begin(), tokens.end());
    // Runs from the end so that a removal does not shift the rows still to be visited. A token
    // found is struck off the set, which leaves only the tokens that need a new row; a second
    // child with the same token is removed.
    for (int i = deviceItem->childCount() - 1; i >= 0; i--) {
        const QString token = deviceItem->child(i)->sourceToken;
        if (wanted.contains(token))
            wanted.remove(token);
        else
            removeRows(i, 1, deviceIndex);
    }
    // beginInsertRows needs a range that is not empty, so it must not be reached without new
    // tokens.
    if (!wanted.isEmpty()) {
        const int first = deviceItem->childCount();
        beginInsertRows(deviceIndex, first, first + int(wanted.size()) - 1);
        // Walks the list and not the set, because a QSet has no order. remove is true once per
        // token, so a repeated token adds one row and the number of insertions equals the
        // announced range.
        for (const QString& token : tokens) {
            if (wanted.remove(token))
                deviceItem->insertChildren(deviceItem->childCount(), device, token);
        }
        endInsertRows();
    }

    // A single source has no child row, so its name goes on the device row; with several sources
    // that field is cleared and the names go to the children.
    deviceItem->sourceName = tokens.size() == 1 ? names.value(tokens.first()) : QString();
    for (int i = 0; i < deviceItem->childCount(); i++)
        deviceItem->child(i)->sourceName = names.value(deviceItem->child(i)->sourceToken);

    const QList<int> roles = {Qt::DisplayRole, Qt::ToolTipRole};
    emit dataChanged(deviceIndex, deviceIndex, roles);
    if (deviceItem->childCount() > 0)
        emit dataChanged(index(0, 0, deviceIndex), index(deviceItem->childCount() - 1, 0, deviceIndex), roles);
}

LiveWorkspace::Channel DeviceModel::displayChannelFor(const ONVIF_DEVICE_EX* device, const QString& source)
{
    if (device == nullptr || !device->is_p2p)
        return LiveWorkspace::channelFor(device, source);
    const QString host = textField(device->onvif_device.binfo.XAddr.host);
    if (source.isEmpty() || !host.startsWith(kP2PPrefix) || host.size() <= kP2PPrefix.size())
        return {};
    LiveWorkspace::Channel channel;
    channel.id = host;
    channel.host = host;
    channel.port = device->onvif_device.binfo.XAddr.port;
    channel.source = source;
    return channel;
}

QString DeviceModel::channelAlias(const LiveWorkspace::Channel& channel) const
{
    const QString key = channel.key();
    return key.isEmpty() ? QString() : channelNames.value(key).toString();
}

QString DeviceModel::channelLocation(const LiveWorkspace::Channel& channel, bool fallback) const
{
    const QString key = channel.key();
    if (key.isEmpty())
        return {};
    QString location = channelLocations.value(key).toString();
    // Clearing the source in a copy gives the key of the device itself, whose location then serves
    // its channels.
    if (location.isEmpty() && fallback && !channel.source.isEmpty()) {
        LiveWorkspace::Channel device = channel;
        device.source.clear();
        location = channelLocations.value(device.key()).toString();
    }
    return location;
}

// False means that the channel has no key or the settings did not take the text. A stored alias
// returns true even if no row shows the channel now.
bool DeviceModel::setChannelAlias(const LiveWorkspace::Channel& channel, const QString& text)
{
    const QString key = channel.key();
    if (key.isEmpty() || !storeChannelText(channelNames, kNamesMap, key, text))
        return false;
    const QModelIndex row = indexForDisplayChannel(channel);
    if (row.isValid())
        emit dataChanged(row, row, {Qt::DisplayRole, Qt::ToolTipRole});
    return true;
}

bool DeviceModel::setChannelLocation(const LiveWorkspace::Channel& channel, const QString& text)
{
    const QString key = channel.key();
    if (key.isEmpty() || !storeChannelText(channelLocations, kLocationsMap, key, text))
        return false;
    emit channelLocationsChanged();
    const QModelIndex row = indexForChannel(channel, true);
    if (row.isValid()) {
        const QList<int> roles = {Qt::DisplayRole, Qt::ToolTipRole};
        emit dataChanged(row, row, roles);
        // Channel rows without a location of their own show their device's.
        const int channels = rowCount(row);
        if (channel.source.isEmpty() && channels > 0)
            emit dataChanged(index(0, 0, row), index(channels - 1, 0, row), roles);
    }
    return true;
}

// Finds the row that stands for a channel, or an invalid index when there is none or the choice is
// ambiguous. With deviceFallback, a channel without a source means the device row itself.
QModelIndex DeviceModel::indexForChannel(const LiveWorkspace::Channel& channel, bool deviceFallback) const
{
    if (!channel.isValid())
        return {};
    QList<int> matches;
    QList<int> addressMatches;
    for (int r = 0; r < rootItem->childCount(); r++) {
        const LiveWorkspace::Channel own = LiveWorkspace::channelFor(rootItem->child(r)->device, QString());
        if (!own.isValid())
            continue;
        const bool sameAddress = own.port == channel.port && own.host.compare(channel.host, Qt::CaseInsensitive) == 0;
        // An id outranks the address: once the channel has one, a device at the same address with
        // another id is no match.
        const bool match = !channel.id.isEmpty() ? own.id == channel.id : sameAddress;
        if (!match)
            continue;
        matches.append(r);
        if (sameAddress)
            addressMatches.append(r);
    }
    // Several devices may share an id, and then the address decides. Of two with the same id on
    // ports 80 and 8080, a channel with port 8080 and the same host picks the second; if both also
    // share the address, neither is chosen.
    const int row = matches.size() == 1 ? matches.first() : addressMatches.size() == 1 ? addressMatches.first() : -1;
    if (row < 0)
        return {};
    const QModelIndex deviceIndex = index(row, 0);
    if (deviceFallback && channel.source.isEmpty())
        return deviceIndex;
    const TreeItem* item = rootItem->child(row);
    // Without child rows the device row stands for its source, provided the device knows that
    // token. While info_thread is set no answer is given, just as syncVideoChannels leaves the
    // rows alone then.
    if (item->childCount() == 0) {
        if (item->device->info_thread != 0)
            return {};
        if (channel.source.isEmpty() || onvifVideoSourceTokens(DeviceFacts(item->device)).contains(channel.source))
            return deviceIndex;
        return {};
    }
    for (int i = 0; i < item->childCount(); i++)
        if (item->child(i)->sourceToken == channel.source)
            return index(i, 0, deviceIndex);
    return {};
}

QModelIndex DeviceModel::indexForDisplayChannel(const LiveWorkspace::Channel& channel) const
{
    if (!channel.id.startsWith(kP2PPrefix))
        return indexForChannel(channel, true);
    for (int r = 0; r < rootItem->childCount(); r++) {
        const TreeItem* item = rootItem->child(r);
        if (item->device == nullptr || !item->device->is_p2p)
            continue;
        // Rebuilds the id the way displayChannelFor makes it and compares. An empty source yields
        // an empty id, which cannot equal one with the prefix, so such a channel finds no row.
        if (displayChannelFor(item->device, channel.source).id != channel.id)
            continue;
        const QModelIndex deviceIndex = index(r, 0);
        for (int i = 0; i < item->childCount(); i++)
            if (item->child(i)->sourceToken == channel.source)
                return index(i, 0, deviceIndex);
        // The first device with this id settles the result: if it has child rows but none with the
        // token, later devices are not tried.
        if (item->childCount() > 0)
            return {};
        // A remote device without child rows answers only if it advertises exactly one channel and
        // that is the one asked for.
        const QList<P2PLiveChannel> advertised = p2pLiveChannels(item->device);
        if (advertised.size() == 1 && advertised.first().sourceToken == channel.source)
            return deviceIndex;
        return {};
    }
    return {};
}

QModelIndex DeviceModel::indexForRemoteHost(const QString& host) const
{
    // The prefix has 6 characters, so a bare prefix without an id is refused. The rest is compared
    // with the endpoint reference, not with the host field.
    if (!host.startsWith(QLatin1String("p2p://"), Qt::CaseInsensitive) || host.size() <= 6)
        return {};
    const std::string uuid = host.mid(6).toStdString();
    for (int r = 0; r < rootItem->childCount(); r++) {
        const ONVIF_DEVICE_EX* device = rootItem->child(r)->device;
        if (device != nullptr && device->is_p2p != 0
            && p2pSameCamera(device->onvif_device.binfo.EndpointReference, uuid))
            return index(r, 0);
    }
    return {};
}

QString DeviceModel::deviceRowName(const QModelIndex& index) const
{
    if (!isOwnIndex(index))
        return {};
    const TreeItem* item = getItem(index);
    if (item->sourceToken.isEmpty())
        return getDisplayData(index.siblingAtColumn(0), false).toString();
    const QString alias = channelAlias(displayChannelFor(item->device, item->sourceToken));
    if (!alias.isEmpty())
        return alias;
    if (!item->sourceName.isEmpty())
        return item->sourceName;
    // Rows count from 0, so row 2 reads "Channel 3". The number follows the position and changes
    // when a row above is removed.
    return tr("Channel %1").arg(index.row() + 1);
}

// The alias is looked up first and needs no row, so a channel whose device is not listed can still
// have a name.
QString DeviceModel::channelName(const LiveWorkspace::Channel& channel) const
{
    const QString alias = channelAlias(channel);
    if (!alias.isEmpty())
        return alias;
    const bool remote = channel.id.startsWith(kP2PPrefix);
    const QModelIndex row = remote ? indexForDisplayChannel(channel) : indexForChannel(channel, false);
    if (!row.isValid())
        return {};
    // A remote row without a parent stands here for its only channel, so the source name is
    // preferred to the device name.
    if (remote && !row.parent().isValid() && !getItem(row)->sourceName.isEmpty())
        return getItem(row)->sourceName;
    return deviceRowName(row);
}

QString DeviceModel::searchableText(const QModelIndex& index, bool withLocation) const
{
    if (!isOwnIndex(index))
        return {};
    const ONVIF_DEVICE_EX* device = getItem(index)->device;
    QStringList parts;
    parts << getDisplayData(index.siblingAtColumn(0), true).toString();
    parts << getDisplayData(index.siblingAtColumn(9), false).toString();
    // The empty source asks for the location of the device, also when the index is a channel row.
    if (withLocation)
        parts << channelLocation(LiveWorkspace::channelFor(device, QString()), true);
    // The addresses come from the parent object; if that is not a DeviceData, the text is built
    // without them.
    DeviceData* store = qobject_cast<DeviceData*>(QObject::parent());
    if (store != nullptr && device != nullptr) {
        const DeviceData::LanAddresses lan = store->lanAddresses(device);
        parts << (lan.ipv4.host[0] != '\0' ? DeviceData::displayLanAddress(lan.ipv4) : QString());
        parts << (lan.ipv6.host[0] != '\0' ? DeviceData::displayLanAddress(lan.ipv6) : QString());
    }
    return parts.join(QLatin1Char(' '));
}

// Remote devices always give false. The address store decides where there is one; otherwise the
// address the device is listed under is tested.
bool DeviceModel::hasIpv6LanAddress(const ONVIF_DEVICE_EX* device) const
{
    if (device == nullptr || device->is_p2p)
        return false;
    DeviceData* store = qobject_cast<DeviceData*>(QObject::parent());
    if (store != nullptr)
        return store->lanAddresses(device).ipv6.host[0] != '\0';
    return is_ipv6_address(device->onvif_device.binfo.XAddr.host) != 0;
}
