// Layout file logins: the password kept out of the file and found again on opening.
#include "app/layout_login.h"

#include "app/app_settings.h"
#include "app/text_field.h"
#include "base/url_util.h"

#include <QUrl>

namespace LayoutLogin {
namespace {

// Takes the scheme in lower case, as streamEndpoint passes it. Zero means a scheme without a
// default here, and streamEndpoint then gives no endpoint even when the address names a port.
int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("rtsp"))
        return 554;
    if (scheme == QLatin1String("rtsps"))
        return 322;
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return 0;
}

// The form in which hosts are compared. Every Endpoint built in this file gets its host from here,
// so an IPv6 host in brackets from an address equals the bare one in a device field.
QString hostKey(const QString& host)
{
    QString text = host.trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    return normalizedCameraHost(text).toCaseFolded();
}

// Adds one place at most once. An empty host or a port of zero or less is passed over, so callers
// can hand in unfilled device fields without testing them first.
void addEndpoint(QList<Endpoint>& endpoints, const QString& host, int port)
{
    const Endpoint endpoint {hostKey(host), port};
    if (!endpoint.host.isEmpty() && port > 0 && !endpoints.contains(endpoint))
        endpoints.append(endpoint);
}

} // namespace

AddressUserInfo splitUserInfo(const QString& url)
{
    AddressUserInfo split;
    split.address = url;
    const qsizetype schemeEnd = url.indexOf(QLatin1Char(':'));
    if (schemeEnd < 0)
        return split;
    qsizetype authority = schemeEnd + 1;
    for (int slash = 0; slash < 2 && authority < url.size() && url.at(authority) == QLatin1Char('/'); ++slash)
        ++authority;
    qsizetype authorityEnd = authority;
    while (authorityEnd < url.size() && url.at(authorityEnd) != QLatin1Char('/') && url.at(authorityEnd) != QLatin1Char('?'))
        ++authorityEnd;
    // The search runs backwards from the last character before the path or query, so an "@"
    // further on is not taken for a login. The start index cannot be negative, which Qt would
    // count from the end, because a colon was found before it.
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    if (at < authority)
        return split;
    // Each "...@" part in turn, as the kit's splitter reads them: the last one
    // with a colon is the login.
    const QStringList parts = url.mid(authority, at - authority).split(QLatin1Char('@'));
    for (const QString& part : parts) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            split.hasPassword = true;
            split.user = QUrl::fromPercentEncoding(part.left(colon).toUtf8());
        }
    }
    if (split.hasPassword)
        split.address = url.left(authority) + url.mid(at + 1);
    return split;
}

// The address's user replaces acct only when it is not empty: ":secret@" still loses its login,
// but the zone keeps the acct it had.
LayoutZone withoutPassword(const LayoutZone& zone)
{
    LayoutZone kept = zone;
    const AddressUserInfo split = splitUserInfo(zone.url);
    if (split.hasPassword) {
        kept.url = split.address;
        if (!split.user.isEmpty())
            kept.acct = split.user;
    }
    kept.pass.clear();
    return kept;
}

// A login inside the address counts as a password here, even when pass is empty.
bool lacksPassword(const LayoutZone& zone)
{
    return !zone.url.isEmpty() && zone.pass.isEmpty() && !zone.acct.isEmpty() && !splitUserInfo(zone.url).hasPassword;
}

std::optional<Endpoint> streamEndpoint(const QString& url)
{
    const QString normalized = normalizeLiveStreamUrl(url.trimmed());
    if (normalized.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive))
        return std::nullopt;
    // The kit's own splitter: the host and port the player connects to.
    const QByteArray utf8 = normalized.toUtf8();
    char scheme[16] = {};
    char host[256] = {};
    int port = -1;
    url_split(utf8.constData(), scheme, sizeof(scheme), nullptr, 0, nullptr, 0, host, sizeof(host), &port, nullptr, 0);
    const int fallback = defaultPort(QString::fromLatin1(scheme).toLower());
    if (fallback == 0 || host[0] == '\0')
        return std::nullopt;
    const Endpoint endpoint {hostKey(QString::fromUtf8(host)), port > 0 ? port : fallback};
    if (endpoint.host.isEmpty() || endpoint.port > 65535)
        return std::nullopt;
    return endpoint;
}

QList<Endpoint> deviceEndpoints(const ONVIF_DEVICE_EX& device, const DeviceData::LanAddresses& lan)
{
    QList<Endpoint> endpoints;
    const ONVIF_DEVICE& onvif = device.onvif_device;
    addEndpoint(endpoints, textField(onvif.binfo.XAddr.host), onvif.binfo.XAddr.port);
    addEndpoint(endpoints, textField(lan.ipv4.host), lan.ipv4.port);
    addEndpoint(endpoints, textField(lan.ipv6.host), lan.ipv6.port);
    QList<QString> streams;
    for (const ONVIF_PROFILE* p = onvif.profiles; p != nullptr; p = p->next)
        streams.append(textField(p->StreamUri));
    for (const _MediaProfileList* p = onvif.MediaProfiles; p != nullptr; p = p->next)
        streams.append(textField(p->MediaProfile.StreamUri));
    streams.append(textField(device.rtsp));
    for (const QString& stream : streams) {
        const std::optional<Endpoint> endpoint = streamEndpoint(stream);
        if (!endpoint)
            continue;
        // The stream's port is paired with the LAN hosts as well: a stream on port 8554 adds that
        // port for its own host and for each remembered LAN host.
        addEndpoint(endpoints, endpoint->host, endpoint->port);
        // A tile may play the address moved to a remembered LAN address of the device.
        addEndpoint(endpoints, textField(lan.ipv4.host), endpoint->port);
        addEndpoint(endpoints, textField(lan.ipv6.host), endpoint->port);
    }
    return endpoints;
}

// The device records are read between lock and unlock, and the result holds its own strings, so it
// stays valid afterwards. The loop ends through its condition rather than a return, so the unlock
// is always reached; keep it so when adding cases.
std::optional<Login> deviceLogin(const LayoutZone& zone, DeviceData& store)
{
    const std::optional<Endpoint> wanted = streamEndpoint(zone.url);
    if (!wanted || zone.acct.isEmpty())
        return std::nullopt;
    std::optional<Login> found;
    store.lockDevicesUsedList();
    const int count = store.getDeviceNums();
    for (int row = 0; row < count && !found; ++row) {
        const ONVIF_DEVICE_EX* device = store.getDeviceByUIIndex(row);
        if (device == nullptr || device->is_p2p != 0)
            continue;
        // User names are compared exactly, including case, and before the endpoints are built,
        // which is the costlier test.
        const QString user = textField(device->onvif_device.username);
        if (user != zone.acct || !deviceEndpoints(*device, store.lanAddresses(device)).contains(*wanted))
            continue;
        found = Login {user, textField(device->onvif_device.password)};
    }
    store.unlockDevicesUsedList();
    return found;
}

} // namespace LayoutLogin
