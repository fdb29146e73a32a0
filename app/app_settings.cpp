// The flat settings keys with their getters and savers, and the address helpers.
#include "app/app_settings.h"

#include "app/app_state.h"
#include "base/net_addr.h"
#include "base/sys_log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QUrl>

#include <arpa/inet.h>

#include <cstring>
#include <mutex>

namespace {

// These names are the stored format. After a rename, values saved under the old name are no longer
// found and the getters return their defaults.
constexpr const char* kSnapshotPathKey = "snapshotPath";
constexpr const char* kRecordPathKey = "recordPath";
constexpr const char* kAudioDeviceKey = "audioDevice";
// A prefix rather than a whole key: the kind of dialog is appended to it.
constexpr const char* kFileDialogFolderGroup = "fileDialogs/";
constexpr const char* kRequireSrtpKey = "requireVextoraSrtp";
constexpr const char* kLiveTransportModeKey = "liveTransportMode";
constexpr const char* kInfoBadgesOnHoverKey = "liveWorkspace/v1/infoBadgesOnHover";
constexpr const char* kDevicePanelWidthKey = "liveWorkspace/v1/devicePanelWidth";
constexpr const char* kP2PSignalServerKey = "p2p/signalServer";
constexpr const char* kP2PStunServersKey = "p2p/stunServers";
constexpr const char* kP2PTurnServerKey = "p2p/turnServer";
constexpr const char* kP2PTurnUserKey = "p2p/turnUser";
constexpr const char* kP2PLoopbackOnlyKey = "p2p/loopbackOnly";
constexpr const char* kP2PPreferIpv4Key = "p2p/preferIpv4";
// A bad value is shown in its WARN line cut to this length.
constexpr int kShownValueChars = 24;

// The fallback covers a missing key only; a value that is present but unsuitable comes back as
// stored, for the caller to judge. Each call opens its own QSettings, so threads share no settings
// object.
QVariant readValue(const char* key, const QVariant& fallback)
{
    return QSettings().value(QLatin1String(key), fallback);
}

void writeValue(const char* key, const QVariant& value)
{
    QSettings().setValue(QLatin1String(key), value);
}

// The stored text as a log line may show it: short, printable ASCII only.
QByteArray shownValue(const QVariant& stored)
{
    // A list is joined first because QVariant gives an empty text for a list of several entries,
    // and QSettings reads an unquoted INI value with commas as such a list.
    const QString text =
        stored.userType() == QMetaType::QStringList ? stored.toStringList().join(QLatin1Char(',')) : stored.toString();
    QByteArray shown = text.left(kShownValueChars).toUtf8();
    // Works on bytes, so a two-byte UTF-8 letter shows as two question marks. Where char is signed
    // those bytes are negative and caught by the first test, otherwise by the second.
    for (char& c : shown) {
        if (c < 0x20 || c > 0x7e)
            c = '?';
    }
    return shown;
}

// One WARN per store, key and bad value, written once the log takes it: a read
// before the log file is open (the window reads the log level to open it) leaves
// the line to the next read.
void warnOutOfRange(const QString& store, const char* key, const QByteArray& shown, int fallback, int minimum,
    int maximum)
{
    static std::mutex mutex;
    static QSet<QString> warned;
    // The line feed keeps the parts apart: shownValue has replaced control characters, so the
    // shown text cannot contain one. Two long values that agree in their first 24 characters count
    // as the same.
    const QString id = store + QLatin1Char('\n') + QLatin1String(key) + QLatin1Char('\n') + QString::fromUtf8(shown);
    const std::lock_guard<std::mutex> lock(mutex);
    if (warned.contains(id))
        return;
    // The lock stays held during the call, so two threads reading the same bad value do not both
    // print it. The mutex is not recursive: logging must not come back here on the same thread.
    if (log_ios_print(LL_WARN, "[SETTINGS] %s=%s is outside %d..%d; the default %d is used\n", key,
            shown.constData(), minimum, maximum, fallback) > 0)
        warned.insert(id);
}

// Returns the stored number if it lies within the limits, both included. A missing key gives the
// fallback silently, a bad value gives it with a warning. Nothing is clamped: for 0..1 a stored 5
// yields the default, not 1. The store itself is left as it is.
int boundedValue(const char* key, int fallback, int minimum, int maximum)
{
    QSettings settings;
    const QVariant stored = settings.value(QLatin1String(key));
    if (!stored.isValid())
        return fallback;
    // toInt returns 0 for text that is no number, so without this flag a word would pass as 0
    // wherever 0 is allowed.
    bool isNumber = false;
    const int value = stored.toInt(&isNumber);
    if (isNumber && value >= minimum && value <= maximum)
        return value;
    warnOutOfRange(settings.fileName(), key, shownValue(stored), fallback, minimum, maximum);
    return fallback;
}

// Nothing is made here: the writer makes the folder (one level) at its first write,
// so starting the application leaves no empty folders behind.
QString folderSetting(const char* key, const char* folderName)
{
    const QString stored = readValue(key, QString()).toString();
    // A folder that does not exist yet is kept as long as its parent does, since the writer can
    // make that one level. If the parent is gone too, the default is returned, but the setting
    // stays stored and applies again once the parent is back.
    if (!stored.isEmpty() && (QFile::exists(stored) || QFileInfo(QFileInfo(stored).absolutePath()).isDir()))
        return stored;
    return applicationDataFolder(QLatin1String(folderName), false);
}

} // namespace

// Builds a getter and saver pair for one flag. The saver does not check its value: after saving 2,
// the next read warns and returns def.
#define VX_DEFINE_FLAG_SETTING(getter, saver, key, def)                                            \
    signed char getter()                                                                           \
    {                                                                                              \
        return static_cast<signed char>(boundedValue(key, def, 0, 1));                             \
    }                                                                                              \
    void saver(signed char value)                                                                  \
    {                                                                                              \
        writeValue(key, static_cast<int>(value));                                                  \
    }
#define VX_DEFINE_INT_SETTING(getter, saver, key, def, minimum, maximum)                           \
    int getter()                                                                                   \
    {                                                                                              \
        return boundedValue(key, def, minimum, maximum);                                           \
    }                                                                                              \
    void saver(int value)                                                                          \
    {                                                                                              \
        writeValue(key, value);                                                                    \
    }
// Each list calls its macro once per setting, so a setting added to a list gets its functions here
// without further code.
VX_FLAG_SETTINGS(VX_DEFINE_FLAG_SETTING)
VX_INT_SETTINGS(VX_DEFINE_INT_SETTING)
#undef VX_DEFINE_FLAG_SETTING
#undef VX_DEFINE_INT_SETTING

QString getSnapshotPath()
{
    return folderSetting(kSnapshotPathKey, "snapshot");
}

void saveSnapshotPath(const QString& path)
{
    writeValue(kSnapshotPathKey, path);
}

QString getRecordPath()
{
    return folderSetting(kRecordPathKey, "record");
}

void saveRecordPath(const QString& path)
{
    writeValue(kRecordPathKey, path);
}

QString getFileDialogFolder(const QString& kind)
{
    // Empty when no folder was saved for this kind; whether the folder still exists is not
    // checked.
    return QSettings().value(QLatin1String(kFileDialogFolderGroup) + kind).toString();
}

void saveFileDialogFolder(const QString& kind, const QString& folder)
{
    QSettings().setValue(QLatin1String(kFileDialogFolderGroup) + kind, folder);
}

QString getAudioDevice()
{
    return readValue(kAudioDeviceKey, QString()).toString();
}

void saveAudioDevice(const QString& name)
{
    writeValue(kAudioDeviceKey, name);
}

QString getP2PSignalServer()
{
    // Trimmed on reading, not on saving, so spaces in a hand-edited file are dropped as well.
    return readValue(kP2PSignalServerKey, QString()).toString().trimmed();
}

void saveP2PSignalServer(const QString& url)
{
    writeValue(kP2PSignalServerKey, url);
}

QStringList getP2PStunServers()
{
    QStringList servers;
    // A hand-edited file may hold one text with commas instead of a list.
    for (const QString& entry : readValue(kP2PStunServersKey, QStringList()).toStringList()) {
        for (const QString& part : entry.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The text "a, b, ,c" gives a, b and c: the split skips empty parts, and this test
            // drops those made of spaces alone.
            if (!part.trimmed().isEmpty())
                servers.append(part.trimmed());
        }
    }
    return servers;
}

void saveP2PStunServers(const QStringList& servers)
{
    writeValue(kP2PStunServersKey, servers);
}

QString getP2PTurnServer()
{
    return readValue(kP2PTurnServerKey, QString()).toString().trimmed();
}

void saveP2PTurnServer(const QString& server)
{
    writeValue(kP2PTurnServerKey, server);
}

QString getP2PTurnUser()
{
    // Unlike the server, the user name is not trimmed, so spaces at its ends count.
    return readValue(kP2PTurnUserKey, QString()).toString();
}

void saveP2PTurnUser(const QString& user)
{
    writeValue(kP2PTurnUserKey, user);
}

// Hands out only the name of the key; reading and storing the password under it is left to the
// caller.
QString p2pTurnPasswordKey()
{
    return QStringLiteral("p2p/turnPassword");
}

bool getP2PLoopbackOnly()
{
    return readValue(kP2PLoopbackOnlyKey, false).toBool();
}

void saveP2PLoopbackOnly(bool loopbackOnly)
{
    writeValue(kP2PLoopbackOnlyKey, loopbackOnly);
}

bool getP2PPreferIpv4()
{
    return readValue(kP2PPreferIpv4Key, false).toBool();
}

void saveP2PPreferIpv4(bool preferIpv4)
{
    writeValue(kP2PPreferIpv4Key, preferIpv4);
}

bool getRequireVextoraSrtp()
{
    return readValue(kRequireSrtpKey, false).toBool();
}

void saveRequireVextoraSrtp(signed char required)
{
    // Stored as a bool, so any value other than 0 reads back as true.
    writeValue(kRequireSrtpKey, required != 0);
}

bool getInfoBadgesOnHover()
{
    return readValue(kInfoBadgesOnHoverKey, true).toBool();
}

void saveInfoBadgesOnHover(bool onHover)
{
    writeValue(kInfoBadgesOnHoverKey, onHover);
}

int getDevicePanelWidth(int fallback)
{
    // The fallback serves a missing key only. Stored text that is no number gives 0, and no limits
    // are applied, so the caller has to bound the width.
    return readValue(kDevicePanelWidthKey, fallback).toInt();
}

void saveDevicePanelWidth(int width)
{
    writeValue(kDevicePanelWidthKey, width);
}

LiveTransportMode getLiveTransportMode()
{
    // While no mode is stored, the RTSP over HTTP flag decides; once one is stored, the flag no
    // longer matters here.
    const int fallback = getRtspOverHttp() != 0 ? LiveTransportHttpTunnel : LiveTransportAutomatic;
    const int value = readValue(kLiveTransportModeKey, fallback).toInt();
    // The cast turns a negative value into a very large one, so a single comparison refuses both
    // ends. It relies on LiveTransportHttpTunnel being the highest mode; a mode added after it
    // would be read as automatic.
    if (static_cast<unsigned>(value) > static_cast<unsigned>(LiveTransportHttpTunnel))
        return LiveTransportAutomatic;
    // Required SRTP overrides these two modes on reading only. The stored choice is kept and
    // applies again when the requirement is switched off.
    if (getRequireVextoraSrtp() && (value == LiveTransportRtsp || value == LiveTransportHttpTunnel))
        return LiveTransportAutomatic;
    return static_cast<LiveTransportMode>(value);
}

void saveLiveTransportMode(LiveTransportMode mode)
{
    writeValue(kLiveTransportModeKey, static_cast<int>(mode));
}

QString normalizeLiveStreamUrl(const QString& url)
{
    if (url.startsWith(QLatin1String("rtsps\\://"), Qt::CaseInsensitive)) {
        QString repaired = url;
        repaired.remove(5, 1);
        return repaired;
    }
    return url;
}

// Reduces a typed address to the bare host, so that different spellings of one host come out
// alike: camera:554/live gives camera, and FE80:0:0:0:0:0:0:1%eth0 gives fe80::1%eth0.
QString normalizedCameraHost(const QString& host)
{
    QString text = host.trimmed();
    if (text.contains(QLatin1String("://")) || text.startsWith(QLatin1Char('['))) {
        const QString urlText = text.startsWith(QLatin1Char('[')) ? QStringLiteral("http://") + text : text;
        const QUrl url(urlText, QUrl::TolerantMode);
        const QString urlHost = url.host(QUrl::FullyDecoded);
        if (url.isValid() && !urlHost.isEmpty())
            text = urlHost;
    }

    const QByteArray bytes = text.toUtf8();
    if (is_ipv6_address(bytes.constData())) {
        // inet_pton does not take a scope such as %eth0, so it is cut off here and put back after
        // the address has been rewritten in its canonical form.
        const qsizetype percent = text.indexOf(QLatin1Char('%'));
        const QString address = percent < 0 ? text : text.left(percent);
        const QString scope = percent < 0 ? QString() : text.mid(percent);
        in6_addr parsed {};
        if (inet_pton(AF_INET6, address.toLatin1().constData(), &parsed) != 1)
            return text;
        char canonical[INET6_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET6, &parsed, canonical, sizeof(canonical)) == nullptr)
            return text;
        return QString::fromLatin1(canonical) + scope;
    }

    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text.truncate(slash);
    // IPv6 addresses have already returned above, so cutting at the first colon removes a port and
    // cannot split an address.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        text.truncate(colon);
    return text;
}

// Fits the host of a stream URL to an IPv6 reference address: the host takes over the reference's
// scope where inherit_ipv6_scope allows it, and an IPv4 host is replaced by the reference itself.
// In every other case, such as a host name or a URL that does not parse, url comes back exactly as
// given, without the repair made for parsing.
QString scopedIpv6StreamUrl(const QString& url, const char* referenceAddress)
{
    if (referenceAddress == nullptr || !is_ipv6_address(referenceAddress))
        return url;
    QUrl parsed(normalizeLiveStreamUrl(url), QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    const QByteArray host = parsed.host().toLatin1();
    // At most 127 bytes pass, which leaves room in copy for the terminating zero that its
    // initialiser supplies and memcpy does not.
    if (host.size() >= 128)
        return url;

    char copy[128] = {};
    memcpy(copy, host.constData(), static_cast<size_t>(host.size()));
    QString newHost;
    // The scope is written into copy, so the IPv4 test below still sees the original host.
    if (inherit_ipv6_scope(copy, sizeof(copy), referenceAddress))
        newHost = QString::fromLatin1(copy);
    else if (is_ipv4_address(host.constData()))
        newHost = QString::fromLatin1(referenceAddress);
    else
        return url;

    // DecodedMode takes the % in front of a scope literally; otherwise it could be read as the
    // start of an escape.
    parsed.setHost(newHost, QUrl::DecodedMode);
    if (!parsed.isValid())
        return url;
    return parsed.toString(QUrl::FullyEncoded);
}
