/*
 * Turns a camera's replay address into the text the replay tile plays, and decides whether the
 * device's login may go with it. For a device reached directly, forDevice checks the length and
 * the device's host, then lets onHost split the address, exchange the host and join the parts
 * again. An empty result means different things: from onHost that there is no rebuilt address,
 * from forDevice that nothing is to be played. Devices behind a remote agent take the separate
 * path of wrapRtspForP2P. No state is kept between calls.
 */
#include "app/replay_address.h"

#include "app/play_stream_url.h"

#include "base/net_addr.h"
#include "base/url_util.h"

#include <QByteArray>
#include <QUrl>

#include <cstring>
#include <strings.h>

QString wrapRtspForP2P(const char* uri)
{
    QString rest = QString::fromUtf8(uri != nullptr ? uri : "");
    if (rest.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive))
        rest.remove(0, 7);
    if (rest.startsWith(QLatin1String("p2p://"), Qt::CaseInsensitive))
        return QStringLiteral("rtsp://") + rest;
    return QStringLiteral("rtsp://p2p://") + rest;
}

namespace ReplayAddress {

namespace {

QString encoded(const char* text)
{
    // The percent-encoded form is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(text)));
}

// The user name of a user information without a password ("user@host"), decoded;
// empty when there is none. url_split reads user information only with a colon.
QByteArray bareUser(const char* address)
{
    const char* start = strstr(address, "://");
    if (start == nullptr)
        return {};
    start += 3;
    // The search ends at the first "/" or "?", so an "@" in the path or query is not taken for the
    // end of a user name.
    const char* end = start + strcspn(start, "/?");
    const char* at = nullptr;
    for (const char* p = start; p < end; p++)
        if (*p == '@')
            at = p;
    if (at == nullptr || at == start || memchr(start, ':', size_t(at - start)) != nullptr)
        return {};
    // Decoded here because onHost encodes the name again; without this step "%40" would turn into
    // "%2540".
    return QByteArray::fromPercentEncoding(QByteArray(start, int(at - start)));
}

} // namespace

QString onHost(const char* address, const char* host)
{
    if (address == nullptr || host == nullptr || host[0] == '\0')
        return {};
    // Buffers as long as any address a tile takes, so that no part is cut.
    if (strnlen(address, kMaxBytes + 1) > size_t(kMaxBytes))
        return {};
    char scheme[32] = {}, user[kMaxBytes + 1] = {}, password[kMaxBytes + 1] = {}, urlHost[kMaxBytes + 1] = {},
         path[kMaxBytes + 1] = {};
    int port = -1;
    url_split(address, scheme, sizeof(scheme), user, sizeof(user), password, sizeof(password), urlHost,
        sizeof(urlHost), &port, path, sizeof(path));
    // When the host is already the wanted one, the result is empty, and forDevice then plays the
    // address as it was written and not a re-encoded copy.
    if (urlHost[0] == '\0' || strcasecmp(urlHost, host) == 0)
        return {};
    QString rebuilt = QString::fromUtf8(scheme) + QStringLiteral("://");
    // A user name without a password stays: the camera's challenge then asks
    // for the password as any login does.
    if (user[0] != '\0' && password[0] != '\0')
        rebuilt += encoded(user) + QLatin1Char(':') + encoded(password) + QLatin1Char('@');
    else if (user[0] != '\0')
        rebuilt += encoded(user) + QLatin1Char('@');
    else if (const QByteArray bare = bareUser(address); !bare.isEmpty())
        rebuilt += encoded(bare.constData()) + QLatin1Char('@');
    const QString h = QString::fromUtf8(host);
    // Without the brackets, the colons of an IPv6 host would run into the one before the port.
    rebuilt += is_ipv6_address(host) ? QLatin1Char('[') + h + QLatin1Char(']') : h;
    if (port > 0)
        rebuilt += QLatin1Char(':') + QString::number(port);
    rebuilt += QString::fromUtf8(path);
    return rebuilt;
}

QString forDevice(const QString& address, const char* deviceHost, const IsLocal& isLocal)
{
    const QByteArray bytes = address.toUtf8();
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return {};
    // isLocal may be an empty function, and calling that would throw, so it is tested first;
    // without it the host counts as not local.
    if (deviceHost == nullptr || deviceHost[0] == '\0' || (isLocal && isLocal(deviceHost)))
        return address;
    const QString rebuilt = onHost(bytes.constData(), deviceHost);
    if (rebuilt.isEmpty())
        return address;
    // The length is checked again because the rebuilt text can be longer than the original: the
    // new host may be longer, and an encoded "@" takes three bytes instead of one.
    return rebuilt.toUtf8().size() > kMaxBytes ? QString() : rebuilt;
}

bool getsLogin(const QString& address, const QStringList& hosts)
{
    const QUrl url(address, QUrl::TolerantMode);
    // An address that does not parse gets no login.
    return url.isValid() && PlayStreamUrl::getsLogin(url, hosts);
}

} // namespace ReplayAddress
