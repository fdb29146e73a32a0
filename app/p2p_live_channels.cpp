// Advertised channels of remote devices.
#include "app/p2p_live_channels.h"

#include "app/device_labels.h"
#include "app/live_stream_select.h"
#include "app/p2p_control_profile.h"
#include "app/p2p_registry_hook.h"
#include "app/text_field.h"

#include <QHash>
#include <QPair>

#include <cstring>

namespace {

// Groups a remote device's advertised streams by video source and settles a main, sub and first
// address for each. p2pLiveChannels maps every advertised entry to a media profile, collects the
// entries per source in a Group, and then fills gaps in the named main and sub addresses from the
// ranked resolutions. p2pChannelProfiles picks one channel out of that result, or falls back to
// the device-wide addresses when there are no channels.
struct Group {
    p2p_device_info info {};
    QList<QPair<LiveProfileQuality, QString>> ranked;
};

// The one media profile whose token is exactly token; null for none or several.
ONVIF_PROFILE* profileByToken(const ONVIF_DEVICE_EX* device, const std::string& token)
{
    ONVIF_PROFILE* found = nullptr;
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr; p = p->next) {
        // strncmp looks no further than the field's width, so a longer token that agrees over that
        // width would pass as equal without the length test.
        if (strncmp(p->token, token.c_str(), sizeof(p->token)) != 0 || token.size() >= sizeof(p->token))
            continue;
        if (found != nullptr)
            return nullptr;
        found = p;
    }
    return found;
}

} // namespace

QList<P2PLiveChannel> p2pLiveChannels(const ONVIF_DEVICE_EX* device)
{
    if (device == nullptr || device->is_p2p == 0 || device->onvif_device.profiles == nullptr)
        return {};
    const std::string uuid = p2pOnvifDeviceUuid(device).toStdString();
    const std::shared_ptr<P2PPeerLink> peer = p2p_get_peer_for_uuid(uuid);
    if (!peer)
        return {};
    const std::vector<P2PPeerLink::AdvertisedProfile> advertised = peer->advertisedProfiles(uuid);
    if (advertised.empty())
        return {};

    QHash<QString, Group> groups;
    QStringList order;
    for (const P2PPeerLink::AdvertisedProfile& a : advertised) {
        const QString uri = QString::fromStdString(a.uri);
        // An entry without a token can still be placed by its address; one that maps to no single
        // profile is left out.
        ONVIF_PROFILE* profile = a.token.empty() ? matchP2POnvifProfileUri(device, uri) : profileByToken(device, a.token);
        if (profile == nullptr)
            continue;
        const _VideoSourceConfigurationList* vsc = profile->VideoSourceConfiguration;
        if (vsc == nullptr || vsc->VideoSourceConfiguration.SourceToken[0] == '\0')
            continue;
        const QString source = textField(vsc->VideoSourceConfiguration.SourceToken);
        // Must come before groups[source], which inserts the group. The hash keeps no order, so
        // this list carries the agent's.
        if (!groups.contains(source))
            order.append(source);
        Group& group = groups[source];
        rememberP2PAdvertisedStream(group.info, uri, QString::fromStdString(a.name));
        const LiveProfileQuality quality = profileQuality(&device->onvif_device, profile);
        // A profile of unknown size is kept out of the ranking only; its address has already been
        // recorded in info above.
        if (quality.pixelCount >= 1)
            group.ranked.append(qMakePair(quality, uri));
    }

    const QHash<QString, QString> names = onvifVideoSourceNames(DeviceFacts(device));
    QList<P2PLiveChannel> channels;
    for (const QString& source : order) {
        const Group& group = groups[source];
        P2PLiveProfiles profiles = p2pLiveProfiles(group.info);
        if (group.ranked.size() >= 2 && (group.info.main_uri[0] == '\0' || group.info.sub_uri[0] == '\0')) {
            int smallest = 0;
            int largest = 0;
            for (int i = 1; i < group.ranked.size(); ++i) {
                // Ties go opposite ways: the smallest keeps the first, the largest takes the last.
                // Pixel counts 100, 400, 400, 100 give indexes 0 and 2.
                if (group.ranked[i].first.pixelCount < group.ranked[smallest].first.pixelCount)
                    smallest = i;
                if (group.ranked[i].first.pixelCount >= group.ranked[largest].first.pixelCount)
                    largest = i;
            }
            // Equal sizes say nothing about which is main, so the addresses from p2pLiveProfiles
            // then stand.
            if (group.ranked[smallest].first.pixelCount != group.ranked[largest].first.pixelCount) {
                if (group.info.main_uri[0] == '\0')
                    profiles.mainUri = group.ranked[largest].second;
                if (group.info.sub_uri[0] == '\0')
                    profiles.subUri = group.ranked[smallest].second;
            }
        }
        // Runs after the ranking because that can cause the clash: if the stream named main is
        // also the smallest, it has just been chosen as sub too.
        if (!profiles.subUri.isEmpty() && profiles.subUri == profiles.mainUri)
            profiles.subUri.clear();
        channels.append({source, names.value(source), profiles.mainUri, profiles.subUri, profiles.firstUri});
    }
    return channels;
}

P2PLiveProfiles p2pChannelProfiles(const ONVIF_DEVICE_EX* device, const QString& sourceToken)
{
    if (device == nullptr || device->is_p2p == 0)
        return {};
    const QList<P2PLiveChannel> channels = p2pLiveChannels(device);
    if (!channels.isEmpty()) {
        for (const P2PLiveChannel& channel : channels) {
            if (channel.sourceToken == sourceToken)
                return {channel.mainUri, channel.subUri, channel.firstUri};
        }
        if (sourceToken.isEmpty() && channels.size() == 1)
            return {channels[0].mainUri, channels[0].subUri, channels[0].firstUri};
        // An unknown token, or an empty one with several channels, gets nothing rather than the
        // addresses of some other source.
        return {};
    }
    if (!sourceToken.isEmpty())
        return {};
    return p2pLiveProfiles(textField(device->onvif_device.binfo.EndpointReference));
}
