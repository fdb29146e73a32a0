// "Play stream URL…": the offered address, the check of a typed one, and the hosts
// that may receive the device's login. A typed address may name any host; the
// device's password goes only to hosts the device itself stands for.
#include "app/play_stream_url.h"

#include "app/app_settings.h"

#include <cstring>

namespace {

// The length search stops at N, so a field filled to its last byte without a NUL is not read past
// its end.
template <size_t N> QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, qsizetype(strnlen(field, N)));
}

// Gives the one form in which hosts are compared. addHost stores it and getsLogin looks it up, so
// a change here applies to both sides at once.
QString hostKey(const QString& host)
{
    QString text = host.trimmed();
    // The brackets of an IPv6 literal come off before the normalisation, so "[FE80::1]" and
    // "fe80::1" lead to the same key.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    return normalizedCameraHost(text).toCaseFolded();
}

void addHost(QStringList* hosts, const QString& host)
{
    const QString key = hostKey(host);
    // An empty key is never stored, and a host named by several profiles is stored once.
    if (!key.isEmpty() && !hosts->contains(key))
        hosts->append(key);
}

void addStreamHost(QStringList* hosts, const QString& address)
{
    if (address.isEmpty())
        return;
    // The address passes through the same normalisation as a typed one in parse, so both yield
    // their host in the same way.
    const QUrl url(normalizeLiveStreamUrl(address), QUrl::TolerantMode);
    if (url.isValid())
        addHost(hosts, url.host(QUrl::FullyDecoded));
}

} // namespace

namespace PlayStreamUrl {

QString defaultText(const ONVIF_DEVICE_EX* device, const DeviceData::LanAddresses& lan)
{
    if (device == nullptr || device->onvif_device.curProfile == nullptr)
        return QString();
    const QString address = normalizeLiveStreamUrl(fieldText(device->onvif_device.curProfile->StreamUri));
    QUrl url(DeviceData::lanLiveUrl(address, lan), QUrl::TolerantMode);
    if (!url.isValid())
        return QString();
    // parse refuses an address with a user name or password, so the offered text would be turned
    // down unchanged if the device's stream address carried them.
    url.setUserInfo(QString());
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QUrl> parse(const QString& answer)
{
    const QUrl url(normalizeLiveStreamUrl(answer), QUrl::StrictMode);
    // A login typed into the address is refused rather than dropped. Whether the device's own
    // login goes along is decided apart from this, by getsLogin.
    if (!url.isValid() || url.host(QUrl::FullyDecoded).isEmpty() || url.hasFragment()
        || !url.userName().isEmpty() || !url.password().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("rtsp") && scheme != QLatin1String("rtsps") && scheme != QLatin1String("http")
        && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

QStringList loginHosts(const ONVIF_DEVICE_EX* device, const DeviceData::LanAddresses& lan)
{
    QStringList hosts;
    if (device == nullptr)
        return hosts;
    const ONVIF_DEVICE& onvif = device->onvif_device;
    addHost(&hosts, fieldText(onvif.binfo.XAddr.host));
    addHost(&hosts, fieldText(lan.ipv4.host));
    addHost(&hosts, fieldText(lan.ipv6.host));
    // The device record keeps two separate profile lists, and the stream hosts of both count as
    // the device's own.
    for (const ONVIF_PROFILE* p = onvif.profiles; p != nullptr; p = p->next)
        addStreamHost(&hosts, fieldText(p->StreamUri));
    for (const _MediaProfileList* p = onvif.MediaProfiles; p != nullptr; p = p->next)
        addStreamHost(&hosts, fieldText(p->MediaProfile.StreamUri));
    return hosts;
}

bool getsLogin(const QUrl& url, const QStringList& hosts)
{
    const QString key = hostKey(url.host(QUrl::FullyDecoded));
    // hosts must hold keys made by hostKey, as loginHosts returns them. The comparison is exact,
    // so a raw host name with capitals would not match.
    return !key.isEmpty() && hosts.contains(key);
}

} // namespace PlayStreamUrl
