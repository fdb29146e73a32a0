// Main and sub stream choice for the channels of LAN cameras and recorders.
#include "app/live_stream_select.h"
#include "app/live_stream_record.h"

#include "app/app_settings.h"
#include "app/text_field.h"

#include <QSet>

#include <vector>

namespace {

// Picks the stream a LAN channel plays from the ONVIF profiles in the device record, and looks up
// sources by address and profiles by encoder. A channel index becomes a source token,
// selectOnvifLiveStream gathers that source's profiles, profileQuality rates them, rank picks the
// best and worst, and buildRecord fills the result. If the unnamed channel yields no candidate,
// the address on which all profiles agree is used instead. Candidates only borrow profile
// pointers, so the device record must not change during a call.
bool lanOnly(const DeviceFacts& device)
{
    return !device.isNull() && !device.remote;
}

const onvif_VideoSourceConfiguration* sourceConfiguration(const ONVIF_PROFILE* p)
{
    return p->VideoSourceConfiguration != nullptr ? &p->VideoSourceConfiguration->VideoSourceConfiguration : nullptr;
}

QString sourceTokenOf(const ONVIF_PROFILE* p)
{
    const onvif_VideoSourceConfiguration* c = sourceConfiguration(p);
    return c != nullptr ? textField(c->SourceToken) : QString();
}

QString streamUriOf(const ONVIF_PROFILE* p)
{
    return textField(p->StreamUri);
}

LiveProfileQuality qualityOf(int32_t width, int32_t height, bool hasRateControl, int32_t bitrate)
{
    LiveProfileQuality q;
    // Widened before multiplying, since a product such as 65536 x 65536 does not fit in 32 bits. A
    // size that is not positive leaves pixelCount at 0, which rank reads as unknown.
    if (width >= 1 && height >= 1)
        q.pixelCount = int64_t(width) * int64_t(height);
    q.bitrateLimit = hasRateControl && bitrate >= 0 ? bitrate : 0;
    return q;
}

OnvifLiveStream buildRecord(const ONVIF_DEVICE* device, const ONVIF_PROFILE* profile, const QString& source)
{
    OnvifLiveStream out;
    out.uri = normalizeLiveStreamUrl(streamUriOf(profile));
    out.endpointAddress = textField(device->binfo.EndpointReference);
    out.videoSourceToken = source;
    out.profileToken = textField(profile->token);
    // Without a source token there is no telling whether another profile belongs to a different
    // source, so sharedUri stays false.
    if (source.isEmpty())
        return out;
    for (const ONVIF_PROFILE* other = device->profiles; other != nullptr; other = other->next) {
        if (other == profile || other->StreamUri[0] == '\0')
            continue;
        const QString otherSource = sourceTokenOf(other);
        // Profiles of the same source may hand out one address without harm. Only a different,
        // named source makes the address ambiguous, and liveTransportUrls then leaves it out.
        if (otherSource.isEmpty() || otherSource == source)
            continue;
        if (normalizeLiveStreamUrl(streamUriOf(other)) == out.uri) {
            out.sharedUri = true;
            break;
        }
    }
    return out;
}

struct Candidate {
    const ONVIF_PROFILE* profile;
    LiveProfileQuality quality;
};

// Best and worst candidate (indexes) by the ranking rules.
std::pair<int, int> rank(const std::vector<Candidate>& all)
{
    int known = 0;
    for (const Candidate& c : all)
        if (c.quality.pixelCount > 0)
            known++;
    // Pixel counts decide only when at least two candidates have one, and candidates without one
    // then drop out. A single known count has nothing to be compared with, so pixels are ignored
    // and all take part.
    const bool byPixels = known >= 2;
    auto takesPart = [&](const Candidate& c) { return !byPixels || c.quality.pixelCount > 0; };
    // Bitrate breaks ties only if every participant has a limit; a 0 stands for unknown and would
    // otherwise rank as the weakest. Two 1920x1080 profiles with limits 4096 and 2048 beside one
    // without a resolution give the first as best and the second as worst.
    bool byBitrate = true;
    for (const Candidate& c : all)
        if (takesPart(c) && c.quality.bitrateLimit <= 0)
            byBitrate = false;
    auto pixels = [&](const Candidate& c) { return byPixels ? c.quality.pixelCount : 0; };

    int best = -1;
    int worst = -1;
    for (int i = 0; i < int(all.size()); i++) {
        const Candidate& c = all[size_t(i)];
        if (!takesPart(c))
            continue;
        if (best < 0) {
            best = worst = i;
            continue;
        }
        const Candidate& b = all[size_t(best)];
        // The strict comparisons keep the earlier profile on a tie, so the result follows the
        // device's profile order.
        if (pixels(c) > pixels(b) || (pixels(c) == pixels(b) && byBitrate && c.quality.bitrateLimit > b.quality.bitrateLimit))
            best = i;
        const Candidate& w = all[size_t(worst)];
        if (pixels(c) < pixels(w) || (pixels(c) == pixels(w) && byBitrate && c.quality.bitrateLimit < w.quality.bitrateLimit))
            worst = i;
    }
    // All participants tied, so the next one serves as worst to keep main and sub apart. One
    // always exists: either all of the two or more candidates take part, or at least two have
    // known pixels.
    if (all.size() >= 2 && best == worst) {
        for (int i = 0; i < int(all.size()); i++) {
            if (i != best && takesPart(all[size_t(i)])) {
                worst = i;
                break;
            }
        }
    }
    return {best, worst};
}

} // namespace

QStringList collectOnvifVideoSourceTokens(const DeviceFacts& device)
{
    QStringList out;
    if (device.isNull())
        return out;
    QSet<QString> seen;
    auto offer = [&](const QString& token) {
        if (!token.isEmpty() && !seen.contains(token)) {
            seen.insert(token);
            out.append(token);
        }
    };
    // The order is the channel numbering used by getRtspForOnvifCamera. Sources A and B with
    // profiles naming B and C give A, B, C, so offering the profiles first could renumber the
    // channels.
    for (const _VideoSourceList* s = device.onvif->VideoSources; s != nullptr; s = s->next)
        offer(textField(s->VideoSource.token));
    for (const ONVIF_PROFILE* p = device.onvif->profiles; p != nullptr; p = p->next)
        if (sourceConfiguration(p) != nullptr)
            offer(textField(sourceConfiguration(p)->SourceToken));
    return out;
}

QStringList onvifVideoSourceTokens(const DeviceFacts& device)
{
    if (!lanOnly(device) || device.rtsp.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive))
        return {};
    return collectOnvifVideoSourceTokens(device);
}

LiveProfileQuality profileQuality(const ONVIF_DEVICE* device, const ONVIF_PROFILE* profile)
{
    if (profile == nullptr)
        return {};
    const onvif_VideoEncoderConfiguration* enc =
        profile->VideoEncoderConfiguration != nullptr ? &profile->VideoEncoderConfiguration->VideoEncoderConfiguration
                                                      : nullptr;
    if (enc != nullptr && enc->Resolution.Width >= 1 && enc->Resolution.Height >= 1)
        return qualityOf(enc->Resolution.Width, enc->Resolution.Height, enc->RateControlFlag,
            enc->RateControl.BitrateLimit);
    const QString token = textField(profile->token);
    for (const _MediaProfileList* m = device != nullptr ? device->MediaProfiles : nullptr; m != nullptr; m = m->next) {
        const onvif_MediaProfile& mp = m->MediaProfile;
        if (!mp.Configurations.VideoEncoderFlag || textField(mp.token) != token)
            continue;
        const onvif_VideoEncoder2Configuration& e2 = mp.Configurations.VideoEncoder;
        // The first match is final even if it lacks a resolution too. Size and bitrate thus come
        // from the same configuration and are not mixed.
        return qualityOf(e2.Resolution.Width, e2.Resolution.Height, e2.RateControlFlag, e2.RateControl.BitrateLimit);
    }
    if (enc == nullptr)
        return {};
    // Only the bitrate is known here; the zero size keeps pixelCount at 0, so rank does not
    // compare this profile by pixels.
    return qualityOf(0, 0, enc->RateControlFlag, enc->RateControl.BitrateLimit);
}

OnvifLiveStream onvifLiveStreamForProfile(const DeviceFacts& device, const ONVIF_PROFILE* profile)
{
    if (!lanOnly(device) || profile == nullptr || profile->StreamUri[0] == '\0')
        return {};
    return buildRecord(device.onvif, profile, sourceTokenOf(profile));
}

OnvifLiveStream selectOnvifLiveStream(const DeviceFacts& device, const QString& videoSourceToken, StreamKind kind)
{
    if (!lanOnly(device))
        return {};
    const ONVIF_DEVICE* d = device.onvif;
    QString source = videoSourceToken;
    QStringList tokens;
    // tokens is filled only when the caller named no source. The fallback below reads its size
    // only in that case.
    if (source.isEmpty()) {
        tokens = onvifVideoSourceTokens(device);
        if (!tokens.isEmpty())
            source = tokens.first();
    }

    std::vector<Candidate> candidates;
    if (!source.isEmpty()) {
        QSet<QString> kept;
        for (const ONVIF_PROFILE* p = d->profiles; p != nullptr; p = p->next) {
            if (p->StreamUri[0] == '\0' || sourceConfiguration(p) == nullptr || sourceTokenOf(p) != source)
                continue;
            const QString token = textField(p->token);
            // A token listed twice counts once; otherwise best and worst could be the same profile
            // and hasAlternative would be wrong.
            if (kept.contains(token))
                continue;
            kept.insert(token);
            candidates.push_back({p, profileQuality(d, p)});
        }
    }

    if (!candidates.empty()) {
        auto [best, worst] = rank(candidates);
        const int chosen = kind == StreamKind::Sub ? worst : best;
        OnvifLiveStream out = buildRecord(d, candidates[size_t(chosen)].profile, source);
        // Compares indexes: a lone candidate is both best and worst, so there is no alternative.
        out.hasAlternative = best != worst;
        return out;
    }

    // Single-stream fallback: only for "the device's channel" of a device with
    // fewer than two sources, and only when all its addresses agree.
    if (!videoSourceToken.isEmpty() || tokens.size() >= 2)
        return {};
    OnvifLiveStream kept;
    bool any = false;
    for (const ONVIF_PROFILE* p = d->profiles; p != nullptr; p = p->next) {
        if (p->StreamUri[0] == '\0')
            continue;
        OnvifLiveStream rec = buildRecord(d, p, source);
        if (!any) {
            kept = rec;
            any = true;
        } else if (rec.uri != kept.uri) {
            // Two different addresses leave no way to tell which one belongs to the channel, so
            // nothing is chosen.
            return {};
        } else if (rec.profileToken != kept.profileToken) {
            // The address is certain but the profile is not, so no single profile is named.
            kept.profileToken.clear();
        }
    }
    // The source may come from the token list although no profile with an address names it, so it
    // is not passed on.
    kept.videoSourceToken.clear();
    kept.hasAlternative = false;
    return kept;
}

QStringList onvifProfilesForVideoEncoder(const DeviceFacts& device, const QString& encoderToken, bool media2)
{
    QStringList out;
    if (!lanOnly(device) || encoderToken.isEmpty())
        return out;
    auto add = [&](const QString& token, const QString& encoder) {
        if (!token.isEmpty() && encoder == encoderToken && !out.contains(token))
            out.append(token);
    };
    if (media2) {
        for (const _MediaProfileList* m = device.onvif->MediaProfiles; m != nullptr; m = m->next)
            if (m->MediaProfile.Configurations.VideoEncoderFlag)
                add(textField(m->MediaProfile.token), textField(m->MediaProfile.Configurations.VideoEncoder.token));
    } else {
        for (const ONVIF_PROFILE* p = device.onvif->profiles; p != nullptr; p = p->next)
            if (p->VideoEncoderConfiguration != nullptr)
                add(textField(p->token), textField(p->VideoEncoderConfiguration->VideoEncoderConfiguration.token));
    }
    return out;
}

QString onvifSourceForStreamUri(const DeviceFacts& device, const QString& url)
{
    if (!lanOnly(device) || url.isEmpty())
        return {};
    const QString wanted = normalizeLiveStreamUrl(url);
    QString answer;
    bool found = false;
    for (const ONVIF_PROFILE* p = device.onvif->profiles; p != nullptr; p = p->next) {
        if (p->StreamUri[0] == '\0' || normalizeLiveStreamUrl(streamUriOf(p)) != wanted)
            continue;
        const QString source = sourceTokenOf(p);
        // found is kept apart from answer because a first match may have an empty source. A later
        // match naming a source then counts as ambiguous.
        if (!found) {
            answer = source;
            found = true;
        } else if (source != answer) {
            return {};
        }
    }
    return answer;
}

QString getRtspForOnvifCamera(const DeviceFacts& device, int channelIndex, StreamKind kind)
{
    if (channelIndex < 0)
        return {};
    const QStringList tokens = onvifVideoSourceTokens(device);
    // The empty token keeps the single-address fallback available; naming the only source would
    // switch it off.
    if (channelIndex == 0 && tokens.size() <= 1)
        return selectOnvifLiveStream(device, QString(), kind).uri;
    // With two sources, indexes 0 and 1 select them by token and index 2 gets the empty result.
    if (channelIndex < tokens.size())
        return selectOnvifLiveStream(device, tokens[channelIndex], kind).uri;
    return {};
}
