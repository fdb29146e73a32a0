// Tile stream opening: candidates of a source, the player of each open attempt and
// what the player's events mean for the open.
#include "ui/tile/tile_stream.h"

#include "app/device_data.h"
#include "app/live_transport.h"
#include "media/player/player_hand_off.h"
#include "media/player/rtsp_player.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// An address without a scheme gives an empty string, which matches none of the schemes compared
// below.
QString schemeOf(const QString& url)
{
    return QUrl(url).scheme().toLower();
}

// The candidate with every "srtp" query item replaced by one "srtp=1".
QString withSrtpRequired(const QString& candidate)
{
    QUrl url(candidate);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("srtp"));
    query.addQueryItem(QStringLiteral("srtp"), QStringLiteral("1"));
    url.setQuery(query);
    return url.toString();
}

} // namespace

TileStreamSettings TileStreamSettings::current()
{
    TileStreamSettings s;
    s.transportMode = getLiveTransportMode();
    s.requireSrtp = getRequireVextoraSrtp();
    s.replayOverHttp = getRtspOverHttp();
    s.rtspOverHttpPort = getRtspOverHttpPort();
    s.hwDecoding = getHWDecoding();
    s.rtpOverUdp = getRtpOverUdp();
    s.rtpMulticast = getRtpMulticast();
    s.metadataChannel = getMetadataChannel();
    return s;
}

// Builds the list in three steps whose order matters: choose the transports, rewrite to LAN
// addresses, then filter by scheme. A typed address is tested before replay, so a typed replay
// address keeps overHttp false whatever the settings say.
TileStream::Plan TileStream::plan(const QString& url, const TileSource& source, bool remote,
    const TileStreamSettings& settings, DeviceData* devices)
{
    const LiveTransportMode mode = settings.transportMode;
    Plan plan;
    plan.srtpRequired = source.replay == 0 && !remote && settings.requireSrtp;
    if (source.explicitAddress) {
        plan.candidates = {url};
    } else if (source.replay != 0) {
        plan.candidates = {url};
        plan.overHttp = settings.replayOverHttp != 0;
    } else if (remote || url.isEmpty()) {
        plan.candidates = {url};
        plan.overHttp = mode == LiveTransportHttpTunnel;
    } else {
        plan.overHttp = mode == LiveTransportHttpTunnel;
        plan.candidates = liveTransportUrls(url, source.host, source.port, mode, source.stream);
    }

    // The rewritten list replaces the old one in the same order of preference. A candidate without
    // a LAN form is dropped, and two that map to the same LAN address are kept once, so that one
    // address is not tried twice in a round. When liveFamily is 0 the list stays as it was.
    if (source.replay == 0 && !remote && !source.explicitAddress && source.device && devices) {
        const DeviceData::LanAddresses lan = devices->lanAddresses(source.device);
        if (lan.liveFamily != 0) {
            QStringList rewritten;
            for (const QString& candidate : std::as_const(plan.candidates)) {
                const QString lanUrl = DeviceData::lanLiveUrl(candidate, lan);
                if (!lanUrl.isEmpty() && !rewritten.contains(lanUrl))
                    rewritten.append(lanUrl);
            }
            plan.candidates = rewritten;
        }
    }
    // Runs last so that it judges the addresses that will really be opened. Given rtsp, rtsps and
    // https candidates, only the last two remain; if none qualifies the list is empty and
    // openAddress returns an empty string.
    if (plan.srtpRequired) {
        QStringList secure;
        for (const QString& candidate : std::as_const(plan.candidates)) {
            const QString scheme = schemeOf(candidate);
            if (scheme == QLatin1String("rtsps") || scheme == QLatin1String("https"))
                secure.append(candidate);
        }
        plan.candidates = secure;
    }
    return plan;
}

// Starts at the first candidate again but leaves a pending advance and the no-fallback and halted
// flags alone. A pending advance that is not cancelled would make the next takeAdvance skip the
// new plan's first candidate.
void TileStream::adopt(const Plan& plan)
{
    m_plan = plan;
    m_index = 0;
}

// Drops the candidates and any pending advance; the plan's overHttp and srtpRequired and the
// no-fallback and halted flags keep their values.
void TileStream::clear()
{
    m_plan.candidates.clear();
    m_index = 0;
    m_advancePending = false;
}

QString TileStream::openAddress() const
{
    // value() returns an empty string for an index outside the list, so an empty plan needs no
    // separate check.
    const QString candidate = m_plan.candidates.value(m_index);
    const QString scheme = schemeOf(candidate);
    if (m_plan.srtpRequired
        && (scheme == QLatin1String("rtsps") || scheme == QLatin1String("https") || scheme == QLatin1String("rtsp")
            || scheme == QLatin1String("http")))
        return withSrtpRequired(candidate);
    return candidate;
}

// One failed attempt can report several events, such as a failed connection and then a stop. The
// flag turns them into a single step: the first call returns true, later ones false until
// takeAdvance or cancelAdvance resets it.
bool TileStream::requestAdvance()
{
    if (m_advancePending)
        return false;
    m_advancePending = true;
    return true;
}

// Moves the index without a bounds check, so an advance should be requested only after react found
// a next candidate.
bool TileStream::takeAdvance()
{
    if (!m_advancePending)
        return false;
    m_advancePending = false;
    ++m_index;
    return true;
}

CRtspPlayer* TileStream::makePlayer(QObject* owner, std::function<bool(CVideoPlayer*)> isCurrent,
    std::function<void(int)> onNotify, std::function<void(AVFrame*)> onSnapshot)
{
    auto* player = new CRtspPlayer(owner);
    QPointer<CVideoPlayer> guarded(player);
    // Events of a player that is no longer the tile's (queued before it was closed)
    // are dropped.
    QObject::connect(player, &CVideoPlayer::notify, owner, [isCurrent, onNotify, guarded](int code) {
        // The pointer is tested first because the player may have been deleted while the event was
        // queued; isCurrent then rejects one that lives on but was replaced.
        if (guarded && isCurrent(guarded.data())) {
            player_hand_off_acquire();
            onNotify(code);
        }
    }, Qt::QueuedConnection);
    QObject::connect(player, &CVideoPlayer::snapshoted, owner, [isCurrent, onSnapshot, guarded](AVFrame* frame) {
        if (guarded && isCurrent(guarded.data())) {
            player_hand_off_acquire();
            onSnapshot(frame);
        }
    }, Qt::QueuedConnection);
    return player;
}

// HTTP tunnelling comes from the adopted plan, not from settings, so adopt must have run for this
// source before.
void TileStream::configurePlayer(CRtspPlayer& player, const TileSource& source, const TileStreamSettings& settings,
    int renderMode, int talkback, int audioDevice, int noDataSeconds) const
{
    player.setAuthInfo(source.account, source.password);
    player.setRenderMode(renderMode);
    player.setHWDecoding(settings.hwDecoding);
    player.setRtpOverUdp(static_cast<signed char>(settings.rtpOverUdp));
    player.setRtpMulticast(static_cast<signed char>(settings.rtpMulticast));
    player.setMetadataChannel(static_cast<signed char>(settings.metadataChannel));
    player.setRtspOverHttp(m_plan.overHttp ? 1 : 0, settings.rtspOverHttpPort);
    if (talkback)
        player.setAudioDevice(audioDevice);
    player.setBCFlag(talkback);
    player.setReplayFlag(source.replay);
    player.setRateControlFlag(1);
    player.setReplayRange(static_cast<long>(source.replayStart), static_cast<long>(source.replayEnd));
    if (noDataSeconds > 0)
        player.rtspClient().set_rx_timeout(noDataSeconds);
}

// These are the same codes for which react can ask for a retry or a halt; a new failure code
// belongs in both.
bool TileStream::endsPlayback(int code)
{
    switch (code) {
    case PLAYER_EVE_STOPPED:
    case PLAYER_EVE_CONNFAIL:
    case PLAYER_EVE_NOSIGNAL:
    case PLAYER_EVE_AUTHFAILED:
    case PLAYER_EVE_NODATA:
    case PLAYER_EVE_SRTP_FAILED:
    case PLAYER_EVE_REJECTED:
    case PLAYER_EVE_CERT_CHANGED:
        return true;
    default:
        return false;
    }
}

TileStream::Reaction TileStream::react(int code) const
{
    Reaction r;
    switch (code) {
    case PLAYER_EVE_STOPPED:
    case PLAYER_EVE_CONNFAIL:
    case PLAYER_EVE_NODATA:
    case PLAYER_EVE_SRTP_FAILED:
    case PLAYER_EVE_REJECTED:
        // Falling back comes before reconnecting and shows no tip. With two candidates, no data at
        // index 0 gives Advance; at index 1 there is no next one, so it gives Reconnect with the
        // NoData tip.
        if (!m_halted && hasNextCandidate()) {
            r.retry = Reaction::Advance;
        } else if (code == PLAYER_EVE_STOPPED) {
            // A stop sets no tip, so the reason shown by an earlier failure stays; after a halt it
            // also starts no retry.
            if (!m_halted)
                r.retry = Reaction::Reconnect;
        } else if (code == PLAYER_EVE_CONNFAIL) {
            // Also reached with candidates left when fall-back is ruled out, so roundFailed then
            // covers just the current one.
            r = {Reaction::Reconnect, true, true, Reaction::ConnectFailed};
        } else if (code == PLAYER_EVE_NODATA) {
            r = {Reaction::Reconnect, true, false, Reaction::NoData};
        } else if (code == PLAYER_EVE_SRTP_FAILED) {
            r = {Reaction::Halt, true, false, Reaction::SrtpFailed};
        } else {
            r = {Reaction::Halt, true, false, Reaction::Rejected};
        }
        break;
    case PLAYER_EVE_CERT_CHANGED:
        // Possibly another machine answering for the camera: no retry and no
        // fall-back to another address; the operator decides.
        r = {Reaction::Halt, true, false, Reaction::CertChanged};
        break;
    case PLAYER_EVE_CONNECTING:
        r = {Reaction::None, true, false, Reaction::Connecting};
        break;
    case PLAYER_EVE_NOSIGNAL:
        // Does not try the next candidate: the index stays and the same address is opened again.
        r = {Reaction::Reconnect, true, false, Reaction::NoSignal};
        break;
    case PLAYER_EVE_AUTHFAILED:
        // Other candidates are not tried, since configurePlayer would give each of them the same
        // account and password.
        r = {Reaction::Halt, true, false, Reaction::AuthFailed};
        break;
    default:
        r.setsTip = true;
        break;
    }
    return r;
}
