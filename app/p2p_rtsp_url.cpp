// Remote stream addresses: their parts and the camera they name.
#include "app/p2p_rtsp_url.h"

#include <vector>

namespace {

// Takes remote stream addresses apart and finds the camera they name. parseP2pRtspUrl splits the
// address, takes a copy of the merged device list and lets matchP2PDeviceHost search it for the
// host. The matching works on the caller's records and returns a pointer into them, so it is valid
// only as long as they are.
constexpr const char* kRtspPrefix = "rtsp://";
constexpr const char* kP2PPrefix = "p2p://";

QString fieldText(const char* field, size_t width)
{
    // The length is bounded by the width, so a field filled to its end without a NUL is not read
    // past.
    return QString::fromUtf8(field, static_cast<int>(qstrnlen(field, width)));
}

template <size_t N>
QString fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

} // namespace

bool splitP2pRtspUrl(const QString& address, QString* host, QString* path)
{
    if (host)
        host->clear();
    if (path)
        path->clear();
    QString rest = address;
    if (rest.startsWith(QLatin1String(kRtspPrefix), Qt::CaseInsensitive))
        rest = rest.mid(int(qstrlen(kRtspPrefix)));
    if (!rest.startsWith(QLatin1String(kP2PPrefix), Qt::CaseInsensitive))
        return false;
    rest = rest.mid(int(qstrlen(kP2PPrefix)));
    const int slash = rest.indexOf(QLatin1Char('/'));
    // Covers both a missing slash (-1) and an empty host (0).
    if (rest.isEmpty() || slash <= 0)
        return false;
    const int second = rest.indexOf(QLatin1Char('/'), slash + 1);
    if (second < 0 || second == slash + 1)
        return false;
    if (host)
        *host = rest.left(slash);
    if (path)
        *path = rest.mid(slash + 1, second - slash - 1);
    return true;
}

QString p2pAddressHost(const QString& address)
{
    QString rest = address;
    if (rest.startsWith(QLatin1String(kRtspPrefix), Qt::CaseInsensitive))
        rest = rest.mid(int(qstrlen(kRtspPrefix)));
    if (!rest.startsWith(QLatin1String(kP2PPrefix), Qt::CaseInsensitive))
        return QString();
    rest = rest.mid(int(qstrlen(kP2PPrefix)));
    return rest.section(QLatin1Char('/'), 0, 0);
}

const p2p_device_info* matchP2PDeviceHost(const p2p_device_info* devices, int count, const QString& host)
{
    // An empty host must be refused here: unused address fields also yield an empty host, so it
    // would match the first device having one.
    if (devices == nullptr || host.isEmpty())
        return nullptr;
    for (int i = 0; i < count; i++) {
        const p2p_device_info& d = devices[i];
        // A record without a uuid could not name a camera, so it must not hide a later match.
        if (fieldText(d.uuid).isEmpty())
            continue;
        if (QStringLiteral("%1:%2").arg(fieldText(d.ip)).arg(d.port) == host)
            return &d;
        if (p2pAddressHost(fieldText(d.xaddr)) == host)
            return &d;
        for (const QString& advertised : {fieldText(d.first_uri), fieldText(d.stream_uri[0]),
                 fieldText(d.stream_uri[1]), fieldText(d.stream_uri[2]), fieldText(d.main_uri), fieldText(d.sub_uri)}) {
            if (p2pAddressHost(advertised) == host)
                return &d;
        }
    }
    return nullptr;
}

bool parseP2pRtspUrl(const QString& address, QString* uuid, QString* path)
{
    if (uuid)
        uuid->clear();
    if (path)
        path->clear();
    QString host;
    QString segment;
    if (!splitP2pRtspUrl(address, &host, &segment))
        return false;
    // The list may grow between the count and the copy: the copy says how many it took.
    const int length = p2p_list_devices(nullptr, 0);
    if (length <= 0)
        return false;
    std::vector<p2p_device_info> devices(static_cast<size_t>(length));
    const int count = p2p_list_devices(devices.data(), length);
    // Searches count records, not length, since the list may have shrunk between the two calls.
    const p2p_device_info* match = matchP2PDeviceHost(devices.data(), count, host);
    if (match == nullptr)
        return false;
    if (uuid)
        *uuid = fieldText(match->uuid);
    if (path)
        *path = segment;
    return true;
}
