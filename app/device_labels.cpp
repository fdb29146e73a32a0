// Device category, the maker's brand test and the labels of devices and channels.
#include "app/device_labels.h"

#include "app/live_stream_select.h"
#include "app/text_field.h"
#include "base/net_addr.h"
#include "base/sys_log.h"

#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <exception>

namespace {

// Whether one of the device's discovery scopes, with "%20" read as a space and
// case ignored, contains needle.
bool scopeContains(const DEVICE_BINFO& binfo, const QString& needle)
{
    // QString::contains finds an empty text in every string, so an empty needle would match any
    // scope.
    if (needle.isEmpty())
        return false;
    const QString lowered = needle.toLower();
    // Clamped to the array, so a negative or too large ScopeCount cannot lead the loop outside
    // Scopes.
    const int count = qBound(0, int(binfo.ScopeCount), int(MAX_SCOPE_NUMS));
    for (int i = 0; i < count; i++) {
        QString scope = textField(binfo.Scopes[i].ScopeItem);
        scope.replace(QLatin1String("%20"), QLatin1String(" "));
        if (scope.toLower().contains(lowered))
            return true;
    }
    return false;
}

// Candidate names of each source token, held once per case-folded spelling; of
// several spellings the one first in UTF-16 order stays.
class NameCandidates {
public:
    void add(const QString& token, const QString& name)
    {
        if (token.isEmpty() || name.isEmpty())
            return;
        // "Cam A" and "CAM A" share one folded key. "CAM A" stays whichever comes first, because
        // 'A' sorts before 'a', so the result does not depend on list order.
        QMap<QString, QString>& byFolded = names_[token];
        const QString folded = name.toCaseFolded();
        auto it = byFolded.find(folded);
        if (it == byFolded.end())
            byFolded.insert(folded, name);
        else if (name < it.value())
            it.value() = name;
    }
    // The single name of token, or empty when it has none or several.
    QString single(const QString& token) const
    {
        auto it = names_.find(token);
        // Counts folded names: two spellings of one name are still single, while "Lobby" and
        // "Yard" for one token are ambiguous and give nothing.
        if (it == names_.end() || it->size() != 1)
            return {};
        return it->first();
    }

private:
    QHash<QString, QMap<QString, QString>> names_;
};

} // namespace

QString leftWithoutSplitting(const QString& text, qsizetype maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    qsizetype cut = maxUnits;
    // With a limit of 80 and a surrogate pair in units 79 and 80, the cut moves back to 79 so that
    // no half character is left. Unit cut exists, since the text is longer than the limit.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        cut--;
    return text.left(cut);
}

// Makes device text fit for one line: control characters become spaces, format characters vanish,
// runs of white space shrink to one and at most 80 UTF-16 units stay. "Front", a tab and "Door"
// give "Front Door".
QString cleanOnvifLabel(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control)
            out.append(QLatin1Char(' '));
        else if (category != QChar::Other_Format)
            out.append(c);
    }
    out = out.simplified();
    // Text holding a URL is no label. Tested after the clean-up, so format characters inside "://"
    // do not hide it.
    if (out.contains(QLatin1String("://")))
        return {};
    return leftWithoutSplitting(out, 80);
}

// Returns an empty text for names that say nothing about the channel. With the suffix stripped,
// "Entrance_main stream" gives "Entrance"; "Profile_1", "MainStream" and "12" give nothing, while
// "Camera 1" stays because "camera" is not among the generic words.
QString channelLabel(const QString& text, bool stripQualitySuffix)
{
    static const QRegularExpression qualitySuffix(
        QStringLiteral("[\\s_:/-]+(?:main|sub|primary|secondary)(?:[\\s_-]*stream)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression generic(
        QStringLiteral("^(?:(?:default|main|sub|primary|secondary|high|low|video|media|source|stream|profile|encoder|"
                       "configuration|config|vs|vsc|h26[45]|mjpeg|hd|sd)[\\s_.:/-]*)+[0-9]*$|^\\d+$"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = cleanOnvifLabel(text);
    if (stripQualitySuffix) {
        // The suffix needs a separator before it, so a word that merely ends in "main" keeps its
        // ending.
        s.remove(qualitySuffix);
        s = s.trimmed();
    }
    if (generic.match(s).hasMatch())
        return {};
    return s;
}

// Takes the first sign that decides: the discovered device type, then the scopes, then the number
// of video sources. A null view or an exception during the scope search gives Unknown.
DeviceCategory detectDeviceCategory(const DeviceFacts& device)
{
    if (device.isNull())
        return DeviceCategory::Unknown;
    const ONVIF_DEVICE* d = device.onvif;
    if (d->binfo.deviceType == ODT_NVS)
        return DeviceCategory::Nvr;
    try {
        for (const char* needle : {"onvif.org/type/network video recorder", "onvif.org/type/nvr", "network video recorder"})
            if (scopeContains(d->binfo, QString::fromLatin1(needle)))
                return DeviceCategory::Nvr;
    } catch (const std::exception& e) {
        log_ios_print(LL_ERROR, "[DEVUTILS][EXCEPTION] %s\n", e.what());
        return DeviceCategory::Unknown;
    } catch (...) {
        log_ios_print(LL_ERROR, "[DEVUTILS][EXCEPTION] unknown\n");
        return DeviceCategory::Unknown;
    }
    int sources = 0;
    for (const _VideoSourceList* s = d->VideoSources; s != nullptr; s = s->next)
        sources++;
    // Four sources make a recorder; a device with three, or whose sources have not been loaded,
    // counts as a camera.
    return sources > 3 ? DeviceCategory::Nvr : DeviceCategory::IpCamera;
}

QString deviceCategoryToText(DeviceCategory category)
{
    switch (category) {
    case DeviceCategory::IpCamera: return QObject::tr("IP Camera");
    case DeviceCategory::Nvr: return QObject::tr("NVR");
    default: return QObject::tr("Unknown");
    }
}

bool hasVextoraDeviceBrand(const DeviceFacts& device)
{
    // The brand must be the whole first word: end of text, white space, "_" or "-" has to follow
    // it, so a longer word that begins the same way does not match.
    static const QRegularExpression vendor(QStringLiteral("^Vextora(?:$|[\\s_-])"),
        QRegularExpression::CaseInsensitiveOption);
    if (device.isNull())
        return false;
    const onvif_DeviceInformation& info = device.onvif->DeviceInformation;
    return vendor.match(textField(info.Manufacturer).trimmed()).hasMatch() ||
           vendor.match(textField(info.Model).trimmed()).hasMatch();
}

bool isVextoraOnvifDevice(const DeviceFacts& device)
{
    if (device.isNull() || device.remote)
        return false;
    // A view built from the ONVIF record alone has remote false and no stream address, so the host
    // prefix written by setRemoteIdentity is what still reveals a remote device.
    if (textField(device.onvif->binfo.XAddr.host).startsWith(QLatin1String("p2p://"), Qt::CaseInsensitive))
        return false;
    if (device.rtsp.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive) ||
        device.rtsp.startsWith(QLatin1String("p2prtp://"), Qt::CaseInsensitive))
        return false;
    return hasVextoraDeviceBrand(device);
}

// Gives the first name scope that tells the operator something. One ending in "Front%20Door" gives
// "Front Door"; a name equal to the maker, the model or a stock name is passed over and the search
// goes on.
QString onvifDeviceScopeName(const DeviceFacts& device)
{
    static const QRegularExpression generic(
        QStringLiteral("^(?:Vextora(?:\\s+(?:Vextora\\s+)?(?:IP\\s*Cam(?:era)?|Pro|Lite|Free|Client))?|ONVIF(?:\\s+Device)?|"
                       "IP\\s*Camera|Network Video Transmitter|localhost(?:\\.localdomain)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (device.isNull() || device.remote)
        return {};
    const ONVIF_DEVICE* d = device.onvif;
    const QString maker = cleanOnvifLabel(textField(d->DeviceInformation.Manufacturer));
    const QString model = cleanOnvifLabel(textField(d->DeviceInformation.Model));
    static const QByteArray prefix("onvif://www.onvif.org/name/");
    const int count = qBound(0, int(d->binfo.ScopeCount), int(MAX_SCOPE_NUMS));
    for (int i = 0; i < count; i++) {
        const QByteArray scope = textField(d->binfo.Scopes[i].ScopeItem).toUtf8();
        // Only the prefix is lowered for the comparison; the name itself is taken from the
        // untouched scope and keeps its case.
        if (!scope.left(prefix.size()).toLower().startsWith(prefix) || scope.size() < prefix.size())
            continue;
        // Percent codes are decoded before the clean-up, so encoded control characters are turned
        // into spaces too.
        const QString name = cleanOnvifLabel(QUrl::fromPercentEncoding(scope.mid(prefix.size())));
        if (name.isEmpty() || name.compare(maker, Qt::CaseInsensitive) == 0 ||
            name.compare(model, Qt::CaseInsensitive) == 0 || generic.match(name).hasMatch())
            continue;
        return name;
    }
    return {};
}

QString onvifHostnameLabel(const QString& hostText)
{
    static const QRegularExpression hostname(QStringLiteral("^[A-Za-z0-9_](?:[A-Za-z0-9_.-]{0,78}[A-Za-z0-9_])?$"));
    QString host = hostText.trimmed();
    // Drops the root dot of a fully qualified name: "cam1.local." becomes "cam1.local". A second
    // trailing dot remains and fails the pattern, which allows 1 to 80 characters.
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (!hostname.match(host).hasMatch())
        return {};
    // The pattern also accepts digits with dots, so an IPv4 address has to be ruled out
    // separately.
    if (is_ip_address(host.toUtf8().constData()))
        return {};
    for (const char* reserved : {"localhost", "localhost.localdomain", "Vextora", "ONVIF"})
        if (host.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return {};
    return host;
}

// Names video sources in three steps: collect candidates from the configurations and from the
// profiles, pick one per source, then drop names that do not tell sources apart. Sources without a
// clear name are missing from the result.
QHash<QString, QString> onvifVideoSourceNames(const DeviceFacts& device)
{
    QHash<QString, QString> out;
    if (device.isNull())
        return out;
    const ONVIF_DEVICE* d = device.onvif;

    NameCandidates configurationNames;
    auto addConfiguration = [&](const onvif_VideoSourceConfiguration& c) {
        const QString label = channelLabel(textField(c.Name), false);
        const QString source = textField(c.SourceToken);
        // A label that only repeats the configuration's or the source's token is no name; empty
        // labels are refused by add.
        if (label.compare(textField(c.token), Qt::CaseInsensitive) != 0 && label.compare(source, Qt::CaseInsensitive) != 0)
            configurationNames.add(source, label);
    };
    for (const _VideoSourceConfigurationList* c = d->VideoSourceConfigurations; c != nullptr; c = c->next)
        addConfiguration(c->VideoSourceConfiguration);
    // A profile may carry a configuration already seen in the list above. The same name is then
    // added twice but counts once, so it does not become ambiguous.
    for (const ONVIF_PROFILE* p = d->profiles; p != nullptr; p = p->next)
        if (p->VideoSourceConfiguration != nullptr)
            addConfiguration(p->VideoSourceConfiguration->VideoSourceConfiguration);

    NameCandidates profileNames;
    for (const ONVIF_PROFILE* p = d->profiles; p != nullptr; p = p->next) {
        if (p->VideoSourceConfiguration == nullptr)
            continue;
        // The quality suffix is stripped here because one source often has several profiles: "Yard
        // main" and "Yard sub" both give "Yard" and so agree on a single name.
        const QString label = channelLabel(textField(p->Name), true);
        const QString source = textField(p->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken);
        if (label.compare(textField(p->token), Qt::CaseInsensitive) != 0 && label.compare(source, Qt::CaseInsensitive) != 0)
            profileNames.add(source, label);
    }

    QHash<QString, int> uses; // case-folded name -> sources given it
    for (const QString& token : collectOnvifVideoSourceTokens(device)) {
        // Configuration names come first. Profile names serve when the configurations give none or
        // contradict each other.
        QString name = configurationNames.single(token);
        if (name.isEmpty())
            name = profileNames.single(token);
        if (name.isEmpty())
            continue;
        out.insert(token, name);
        uses[name.toCaseFolded()]++;
    }
    for (auto it = out.begin(); it != out.end();) {
        // The counts are not lowered while erasing, so every holder of a shared name loses it:
        // "Lobby" on one source and "LOBBY" on another both go, and a "Yard" used once stays.
        if (uses.value(it.value().toCaseFolded()) > 1)
            it = out.erase(it);
        else
            ++it;
    }
    return out;
}
