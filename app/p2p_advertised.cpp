// Advertised remote streams: numbers, recording and choice.
#include "app/p2p_advertised.h"

#include "app/text_field.h"

#include <QRegularExpression>

namespace {

// Sorts advertised stream addresses into the fields of a device's record and picks from them
// later. Recording files one address under each field it fits, first come first kept; choosing
// reads those fields and falls back from named to numbered streams. The uuid variants look the
// record up first and then use the same choices.
const QLatin1String kAdvertisedPrefix("rtsp://p2p://");

bool storeIfEmpty(char (&field)[256], const QByteArray& utf8)
{
    if (field[0] != '\0')
        return false;
    copyTextField(field, utf8);
    return true;
}

} // namespace

int p2pAdvertisedStreamIndex(const QString& address)
{
    if (address.size() <= 13)
        return 0;
    const qsizetype slash = address.indexOf(QLatin1Char('/'), 13);
    if (slash < 0)
        return 0;
    QString path = address.mid(slash);
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    // The digit must end its path segment: "/live-stream2?x=1" gives 2 once the query is cut,
    // "/stream12" gives 0.
    static const QRegularExpression stream(QStringLiteral("(?:/|-)stream([1-3])(?:/|$)"));
    const QRegularExpressionMatch match = stream.match(path);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void rememberP2PAdvertisedStream(p2p_device_info& info, const QString& address, const QString& profileName)
{
    if (!address.startsWith(kAdvertisedPrefix, Qt::CaseInsensitive))
        return;
    const QByteArray utf8 = address.toUtf8();
    // 255 bytes leave room for the terminator in a 256-byte field; an embedded zero would cut the
    // stored text short.
    if (utf8.size() > 255 || utf8.contains('\0'))
        return;

    storeIfEmpty(info.first_uri, utf8);
    const int number = p2pAdvertisedStreamIndex(address);
    if (number >= 1 && number <= 3)
        storeIfEmpty(info.stream_uri[number - 1], utf8);

    // Spaces, underscores and hyphens are dropped after case folding, so "Main_Stream" and "main
    // stream" both become "mainstream".
    static const QRegularExpression separators(QStringLiteral("[\\s_-]+"));
    QString folded = profileName.toCaseFolded();
    folded.remove(separators);
    if (folded == QLatin1String("mainstream") || folded == QLatin1String("main"))
        storeIfEmpty(info.main_uri, utf8);
    if (folded == QLatin1String("substream") || folded == QLatin1String("sub"))
        storeIfEmpty(info.sub_uri, utf8);
}

QString selectP2PAdvertisedStream(const p2p_device_info& info, int streamNumber, bool fallbackToFirst)
{
    // A number outside 1 to 3 never reaches the array and goes to the fallback.
    if (streamNumber >= 1 && streamNumber <= 3 && info.stream_uri[streamNumber - 1][0] != '\0')
        return textField(info.stream_uri[streamNumber - 1]);
    return fallbackToFirst ? textField(info.first_uri) : QString();
}

P2PLiveProfiles p2pLiveProfiles(const p2p_device_info& info)
{
    P2PLiveProfiles profiles;
    profiles.mainUri = info.main_uri[0] != '\0' ? textField(info.main_uri) : textField(info.stream_uri[0]);
    profiles.subUri = info.sub_uri[0] != '\0' ? textField(info.sub_uri) : textField(info.stream_uri[1]);
    // The same address under both roles would offer one stream twice, so only main keeps it.
    if (!profiles.subUri.isEmpty() && profiles.subUri == profiles.mainUri)
        profiles.subUri.clear();
    profiles.firstUri = textField(info.first_uri);
    return profiles;
}

const p2p_device_info* advertisedP2PDevice(const QString& uuid)
{
    QString bare = uuid;
    if (bare.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        bare.remove(0, 9);
    return p2p_find_ui_device(bare.toUtf8().constData());
}

QString selectP2PAdvertisedStream(const QString& uuid, int streamNumber, bool fallbackToFirst)
{
    const p2p_device_info* info = advertisedP2PDevice(uuid);
    return info != nullptr ? selectP2PAdvertisedStream(*info, streamNumber, fallbackToFirst) : QString();
}

P2PLiveProfiles p2pLiveProfiles(const QString& uuid)
{
    const p2p_device_info* info = advertisedP2PDevice(uuid);
    return info != nullptr ? p2pLiveProfiles(*info) : P2PLiveProfiles();
}
