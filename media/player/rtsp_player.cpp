// CRtspPlayer: opening an address, the session's play, pause, stop, seek and
// close, and the client's events and media callbacks.
#include "media/player/rtsp_player.h"

#include "base/sys_log.h"
#include "base/url_util.h"
#include "media/player/player_hand_off.h"

#include <climits>
#include <cmath>
#include <strings.h>

const char* const RTSP_PLAYER_P2P_PREFIX = "rtsp://p2p://";

namespace {

struct SchemePort {
    const char* scheme;
    int port;
};

// Also serves as the list of schemes that open() accepts: a scheme without a row gets port 0 and
// is refused there.
constexpr SchemePort SCHEME_PORTS[] = {
    {"rtsp", 554}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"rtsps", 322},
};

bool is_p2p_address(const QString& url)
{
    // The comparison is case-sensitive, unlike the scheme lookup below, so a prefix in capitals is
    // not taken as P2P.
    return url.startsWith(QLatin1String(RTSP_PLAYER_P2P_PREFIX));
}

// The later of two clock positions: the first when its seconds are greater,
// or equal with more microseconds.
bool clock_later(const ZRCLOCK& a, const ZRCLOCK& b)
{
    // Equal positions give false, so in getElapse() a tie between the two clocks goes to audio.
    return a.sec > b.sec || (a.sec == b.sec && a.usec > b.usec);
}

} // namespace

int rtsp_player_default_port(const char* scheme)
{
    if (scheme == nullptr)
        return 0;
    for (const SchemePort& row : SCHEME_PORTS)
        if (strcasecmp(scheme, row.scheme) == 0)
            return row.port;
    return 0;
}

CRtspPlayer::CRtspPlayer(QObject* parent) : CVideoPlayer(parent)
{
    m_stats.global.store(true);
}

CRtspPlayer::~CRtspPlayer()
{
    // Shuts the client down while the members its callbacks use still exist, since those callbacks
    // hold a plain pointer to this player.
    CRtspPlayer::close();
}

bool CRtspPlayer::open(QString url, unsigned long long window)
{
    // Must come first: close() also resets the P2P mode, the flags and the configuration that the
    // lines below set anew.
    close();
    if (is_p2p_address(url)) {
        char shown[400];
        log_ios_print(LL_INFO, "[CRtspPlayer] P2P MODE ACTIVATED for url=%s\n",
                      url_for_log(url.toUtf8().constData(), shown, sizeof(shown)));
        m_p2pMode.store(true);
        // Zero means the P2P clock has not started, and getElapse() reports 0 until a start time
        // is stored.
        m_p2pStartMs.store(0);
        clearP2PConfig();
        CVideoPlayer::open(url, window);
        m_bPlaying.store(true);
        m_bPaused.store(false);
        return true;
    }
    m_p2pMode.store(false);
    CVideoPlayer::open(url, window);
    char scheme[16], user[64], password[64], host[128], path[200];
    int port = -1;
    // The bytes need a named owner, because url_split reads through a pointer into them.
    QByteArray utf8 = url.toUtf8();
    url_split(utf8.constData(), scheme, sizeof(scheme), user, sizeof(user), password, sizeof(password), host,
              sizeof(host), &port, path, sizeof(path));
    // The base class already has the address at this point, but a refused one returns before any
    // credentials or callbacks are set.
    if (rtsp_player_default_port(scheme) == 0 || host[0] == '\0')
        return false;
    // User and password are replaced separately: an address that names only a user leaves
    // m_password as it was.
    if (user[0] != '\0')
        m_user = QString::fromUtf8(user);
    if (password[0] != '\0')
        m_password = QString::fromUtf8(password);
    // The player is handed over here as the user pointer, which the static callbacks cast back to
    // reach their object.
    m_rtspClient.set_notify_cb(rtsp_notify_cb, this);
    m_rtspClient.set_video_cb(rtsp_video_cb);
    m_rtspClient.set_audio_cb(rtsp_audio_cb);
    m_rtspClient.set_metadata_cb(rtsp_metadata_cb);
    m_rtspClient.set_rtcp_cb(rtsp_rtcp_cb);
    return true;
}

bool CRtspPlayer::play()
{
    if (is_p2p_address(m_url)) {
        log_ios_print(LL_INFO, "[CRtspPlayer] play(): P2P mode, no RTSP start\n");
        m_bPlaying.store(true);
        return true;
    }
    // When the start is refused the result is the present state, so a call on a player that is
    // already playing still returns true.
    if (!m_rtspClient.rtsp_start(m_url.toUtf8().constData(), m_user.toUtf8().constData(),
                                 m_password.toUtf8().constData()))
        return m_bPlaying.load();
    // Says that the session was started, not that pictures arrive. The decoders are opened later,
    // when onNotify gets PLAYER_EVE_PLAYING.
    m_bPlaying.store(true);
    return true;
}

// Ends the session but keeps the P2P mode, the negotiated values and the replay position, which
// close() resets.
bool CRtspPlayer::stop()
{
    // A paused session is still open at the client, so either flag calls for a stop.
    if (m_bPlaying.load() || m_bPaused.load())
        m_rtspClient.rtsp_stop();
    m_bPlaying.store(false);
    m_bPaused.store(false);
    return true;
}

// The result is the paused state after the call, not success: a refused pause returns false, and a
// refused resume returns true.
bool CRtspPlayer::pause()
{
    if (m_p2pMode.load()) {
        bool paused = !m_pausedForPresentation.load();
        m_pausedForPresentation.store(paused);
        // Comes after the store, so that the woken thread finds the new pause state.
        wakeVideoThread();
        if (!paused) {
            m_bPlaying.store(true);
            m_bPaused.store(false);
            log_ios_print(LL_INFO, "[P2P] Resume → reset p2p timer\n");
            // The P2P time counts from the last resume: after a pause at 12 s, getElapse() starts
            // again from 0.
            m_p2pStartMs.store(sys_os_get_ms());
        } else {
            m_bPlaying.store(false);
            m_bPaused.store(true);
        }
        log_ios_print(LL_INFO, "[P2P] Soft pause toggled paused=%d\n", paused ? 1 : 0);
    } else if (m_bPlaying.load()) {
        // The flags change only once the client has taken the request, so a refusal leaves the
        // player in its former state.
        if (m_rtspClient.rtsp_pause()) {
            m_bPlaying.store(false);
            m_bPaused.store(true);
        }
    } else if (m_bPaused.load()) {
        // No Range: a live server asked to go back to 0 seeks its pipeline and stalls.
        if (m_rtspClient.rtsp_play(RCUA_PLAY_RESUME)) {
            m_bPlaying.store(true);
            m_bPaused.store(false);
        }
    }
    return m_bPaused.load();
}

void CRtspPlayer::close()
{
    // The bridge is detached before anything is torn down, so its later deliveries are dropped
    // instead of reaching a closing player.
    retireP2PDelivery();
    m_rtspClient.rtsp_stop();
    m_rtspClient.rtsp_close();
    clearNegotiated();
    m_bPlaying.store(false);
    m_bPaused.store(false);
    m_p2pMode.store(false);
    m_p2pRecordPending.store(false);
    clearP2PConfig();
    // A next open starts unpaused, and deferred audio may open again.
    m_pausedForPresentation.store(false);
    wakeVideoThread();
    m_deferredAudioOpened = false;
    // No volume set from 0 up equals -1, so the first audio payload after the decoder opens
    // applies the volume again.
    m_appliedVolume = -1;
    {
        // The client's record is back to its defaults, its answer count too.
        std::lock_guard<std::mutex> lock(m_replayMutex);
        m_replayPosition.reset();
        m_replayAnswers = 0;
        m_seekPending = false;
    }
    CVideoPlayer::close();
}

bool CRtspPlayer::seek(int percent)
{
    long long duration = getDuration();
    if (percent < 0 || percent > 100 || duration <= 0)
        return false;
    if (m_rtspClient.get_replay_flag()) {
        // A replay seeks in wall-clock time inside its range, not from its start.
        const rtsp_replay& r = m_rtspClient.m_rua.replay;
        // Range bounds are in seconds and the duration in milliseconds. For a range of 3600 s, 25
        // percent gives 25 * 3600 / 100 = 900, so the seek goes to range_start + 900 and the
        // target shown is 900000 ms.
        const int64_t at = r.range_start + static_cast<int64_t>(percent) * (duration / 1000) / 100;
        // Read before the request goes out. If it were read afterwards, a quick answer could
        // already be counted, and getElapse() would go on showing the target until yet another
        // answer came.
        const uint32_t answers = rcua_play_answers(&m_rtspClient.m_rua);
        if (!m_rtspClient.rtsp_replay_seek(r.range_start, r.range_end, at))
            return false;
        {
            std::lock_guard<std::mutex> lock(m_replayMutex);
            m_seekPending = true;
            m_seekSentAtAnswers = answers;
            m_seekTargetMs = (at - r.range_start) * 1000;
        }
        // Pictures still queued belong to the place before the seek and would otherwise be shown
        // after it.
        dropQueuedVideo();
        return true;
    }
    // Dividing first drops what is left below 100 ms: 50 percent of 90050 ms gives 50 * 900 =
    // 45000. The next line caps the value, since the client takes an int.
    long long npt = percent * (duration / 100);
    m_rtspClient.rtsp_play(npt > INT_MAX ? INT_MAX : static_cast<int>(npt));
    return true;
}

void CRtspPlayer::setVolume(int volume)
{
    if (m_p2pMode.load()) {
        CVideoPlayer::setVolume(volume);
        return;
    }
    // Only stored here. onAudio() hands it to the decoder side on the receive thread with the next
    // audio payload.
    m_volume.store(volume);
    m_bAudioEnable.store(volume > 0);
}

int CRtspPlayer::getVideoClock() { return 90000; }
int CRtspPlayer::getAudioClock() { return m_audioSampleRate.load(); }

long long CRtspPlayer::getElapse()
{
    if (m_p2pMode.load()) {
        uint32_t start = m_p2pStartMs.load();
        // The unsigned 32-bit difference stays right when the millisecond counter wraps: from
        // 4294967000 to 704 is 296 + 704 = 1000 ms.
        return start == 0 ? 0 : static_cast<long long>(static_cast<uint32_t>(sys_os_get_ms() - start));
    }
    if (m_rtspClient.get_replay_flag()) {
        std::lock_guard<std::mutex> lock(m_replayMutex);
        // Answers are followed here as well as in the video callback, so the position is right
        // even when no picture has come since the answer.
        followReplayAnswerLocked();
        // While the count has not moved the seek is unanswered and its target is shown. Once it
        // moves, the position tracked from the answer takes over.
        if (m_seekPending && rcua_play_answers(&m_rtspClient.m_rua) == m_seekSentAtAnswers)
            return m_seekTargetMs;
        m_seekPending = false;
        return m_replayPosition.positionMs();
    }
    ZRCLOCK video = videoClock();
    ZRCLOCK audio = audioClock();
    int video_rate = getVideoClock();
    int audio_rate = getAudioClock();
    // A clock that is not anchored, or whose rate is not known (audio before
    // it was opened), says nothing about the position.
    bool video_usable = zrclock_anchored(&video) && video_rate > 0;
    bool audio_usable = zrclock_anchored(&audio) && audio_rate > 0;
    const rtsp_client_user_agent& rua = m_rtspClient.m_rua;
    const int32_t last_start = rcua_load(&rua.last_play_start_ms);
    // With no clock to measure by, the best known position is where the last PLAY began.
    if (!video_usable && !audio_usable)
        return last_start;
    bool use_video = video_usable && (!audio_usable || clock_later(video, audio));
    int32_t rtptime = rcua_load(use_video ? &rua.video_rtptime : &rua.audio_rtptime);
    // -1 means the answer named no RTP time for this stream, so there is no point to measure from.
    if (rtptime == -1)
        return 0;
    const ZRCLOCK& clock = use_video ? video : audio;
    // The subtraction is done in 32 bits so that it survives a timestamp wrap. With rtptime
    // 4294922296 and last_ts 45000 the difference is 90000 ticks, 1 s of video. If the last PLAY
    // began at 5000 ms, the result is 6000.
    double seconds = static_cast<double>(static_cast<int32_t>(clock.last_ts - static_cast<uint32_t>(rtptime))) /
                     (use_video ? video_rate : audio_rate);
    return static_cast<long long>(std::fabs(seconds) * 1000.0) + last_start;
}

bool CRtspPlayer::seekReplayRange(int64_t start, int64_t end)
{
    // A new range can only be asked of a replay whose session is playing or paused. It starts at
    // the new range's first second.
    if (!m_rtspClient.get_replay_flag() || !(m_bPlaying.load() || m_bPaused.load()))
        return false;
    if (!m_rtspClient.rtsp_replay_seek(start, end, start))
        return false;
    dropQueuedVideo();
    return true;
}

long long CRtspPlayer::getDuration()
{
    const rtsp_client_user_agent& rua = m_rtspClient.m_rua;
    // A replay lasts as long as its range.
    if (m_rtspClient.get_replay_flag() && rua.replay.range_end > rua.replay.range_start && rua.replay.range_start > 0)
        return (rua.replay.range_end - rua.replay.range_start) * 1000;
    return static_cast<long long>(rcua_load(&rua.range_end_ms)) - rcua_load(&rua.range_start_ms);
}

int CRtspPlayer::getVideoCodec()
{
    int p2p_codec = m_p2pCodec.load();
    // A P2P codec of 0 means none is known yet, and the client's value is returned until then.
    if (m_p2pMode.load() && p2p_codec != 0)
        return p2p_codec;
    return rcua_load(&m_rtspClient.m_rua.video_codec);
}

int CRtspPlayer::getAudioCodec() { return rcua_load(&m_rtspClient.m_rua.audio_codec); }

bool CRtspPlayer::canStartRecording() const
{
    if (!m_p2pMode.load())
        return true;
    // A P2P recording has to wait until both the codec and a valid configuration have been
    // delivered.
    return m_p2pCodec.load() != 0 && m_p2pConfigValid.load();
}

void CRtspPlayer::clearNegotiated()
{
    m_negotiatedProtection.store(0, std::memory_order_release);
    // In P2P mode transport and cipher are left alone, just as storeNegotiated() leaves them.
    // close() calls this before it resets the mode, so the test still sees the mode of the stream
    // being closed.
    if (!m_p2pMode.load()) {
        m_negotiatedTransport.store(0, std::memory_order_release);
        m_negotiatedCipher.store(0, std::memory_order_release);
    }
}

// ---- client callbacks (the client's receive threads, under its notify mutex) ----

int CRtspPlayer::rtsp_notify_cb(int code, void* user)
{
    static_cast<CRtspPlayer*>(user)->onNotify(code);
    return 0;
}

int CRtspPlayer::rtsp_video_cb(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user)
{
    auto* player = static_cast<CRtspPlayer*>(user);
    // A replay's position moves when a payload is received, before it goes to playVideo, so it can
    // run ahead of the picture on screen.
    if (player->m_rtspClient.get_replay_flag())
        player->followReplayVideo(ts);
    player->playVideo(data, len, ts, seq);
    return 0;
}

int CRtspPlayer::rtsp_audio_cb(uint8_t* data, int len, uint32_t ts, uint16_t, void* user)
{
    static_cast<CRtspPlayer*>(user)->onAudio(data, len, ts);
    return 0;
}

int CRtspPlayer::rtsp_metadata_cb(uint8_t*, int, uint32_t, uint16_t, void*)
{
    return 0; // metadata is not kept
}

int CRtspPlayer::rtsp_rtcp_cb(uint8_t* data, int len, int channel, void* user)
{
    static_cast<CRtspPlayer*>(user)->anchorClock(channel, data, len);
    return 0;
}

void CRtspPlayer::followReplayVideo(uint32_t ts)
{
    std::lock_guard<std::mutex> lock(m_replayMutex);
    // The answer is taken before the first payload after it, so that a resume
    // goes on from the last picture before it.
    followReplayAnswerLocked();
    m_replayPosition.video(ts);
}

void CRtspPlayer::followReplayAnswerLocked()
{
    const rtsp_client_user_agent& rua = m_rtspClient.m_rua;
    const uint32_t answers = rcua_play_answers(&rua);
    // Tested for a change, not for a step of one: if several answers came since the last look,
    // only the latest is followed.
    if (answers == m_replayAnswers)
        return;
    m_replayAnswers = answers;
    const int32_t rtptime = rcua_load(&rua.play_video_rtptime);
    const int32_t start = rcua_load(&rua.last_play_start_ms);
    ReplayPosition::Play kind = ReplayPosition::Play::Start;
    // Tested first, because a resume goes on from the tracked position whatever start value is
    // stored. A seek to 0 ends up as Start, which makes no difference, as answered() treats Start
    // and Seek alike.
    if (rcua_load(&rua.last_play_resumed) != 0)
        kind = ReplayPosition::Play::Resume;
    else if (start > 0)
        kind = ReplayPosition::Play::Seek;
    // RTP-Info's rtptime is an unsigned 32-bit number kept in a signed field; -1: none.
    m_replayPosition.answered(kind, start, rtptime == -1 ? -1 : static_cast<int64_t>(static_cast<uint32_t>(rtptime)));
}

void CRtspPlayer::onNotify(int code)
{
    const rtsp_client_user_agent& rua = m_rtspClient.m_rua;
    switch (code) {
    case PLAYER_EVE_PLAYING:
        // Done before the signal goes out, so that a handler reacting to "playing" can already
        // read the negotiated values.
        storeNegotiated();
        if (rua.video_codec != 0)
            openVideo(rua.video_codec, nullptr, 0);
        // With deferred audio outside P2P mode the decoder is left closed here, and onAudio()
        // opens it once the volume is above 0.
        if (rua.audio_codec != 0 && !(m_deferredAudio.load() && !m_p2pMode.load()))
            openAudio(rua.audio_codec, rua.sample_rate, rua.audio_channels, rua.g726_bits);
        break;
    // These events leave the negotiated values standing. Codes without a case of their own clear
    // them.
    case PLAYER_EVE_NOSIGNAL:
    case PLAYER_EVE_RESUME:
    case PLAYER_EVE_NODATA:
        break;
    default:
        clearNegotiated();
        break;
    }
    player_hand_off_release();
    // Emitted last, when values and decoders are settled. A directly connected slot runs on the
    // client's thread, under its notify mutex.
    emit notify(code);
}

void CRtspPlayer::onAudio(uint8_t* data, int len, uint32_t ts)
{
    if (!m_p2pMode.load()) {
        const rtsp_client_user_agent& rua = m_rtspClient.m_rua;
        int volume = m_volume.load();
        if (m_deferredAudio.load() && volume > 0 && !m_deferredAudioOpened && rua.audio_codec != 0) {
            // Set before the attempt, so opening is tried once per session and a failure is not
            // repeated with every payload.
            m_deferredAudioOpened = true;
            openAudio(rua.audio_codec, rua.sample_rate, rua.audio_channels, rua.g726_bits);
        }
        // Waits for an open decoder, so a volume set earlier is not marked as applied too soon.
        // After that the call is made only when the value changes, not for each payload.
        if (isAudioOpen() && volume != m_appliedVolume) {
            CVideoPlayer::setVolume(volume);
            m_appliedVolume = volume;
        }
    }
    playAudio(data, len, ts, 0);
}

// ---- session options, forwarded to the client ----

void CRtspPlayer::storeNegotiated()
{
    // The release stores pair with the acquire loads in the header's getters, which can run on
    // another thread.
    m_negotiatedProtection.store(m_rtspClient.negotiatedVideoProtection(), std::memory_order_release);
    if (!m_p2pMode.load()) {
        m_negotiatedTransport.store(m_rtspClient.negotiatedVideoTransport(), std::memory_order_release);
        m_negotiatedCipher.store(m_rtspClient.negotiatedVideoCipher(), std::memory_order_release);
    }
}

void CRtspPlayer::setRtpMulticast(signed char on) { m_rtspClient.set_rtp_multicast(on); }
void CRtspPlayer::setRtpOverUdp(signed char on) { m_rtspClient.set_rtp_over_udp(on); }
void CRtspPlayer::setMetadataChannel(signed char on) { m_rtspClient.set_channel(RCUA_CH_METADATA, on); }
void CRtspPlayer::setRtspOverHttp(int on, int port) { m_rtspClient.set_rtsp_over_http(on, port); }
void CRtspPlayer::setRtspOverWs(int on, int port) { m_rtspClient.set_rtsp_over_ws(on, port); }
int CRtspPlayer::getBCFlag() { return m_rtspClient.get_bc_flag(); }
void CRtspPlayer::setBCFlag(int flag) { m_rtspClient.set_bc_flag(flag); }
int CRtspPlayer::getBCDataFlag() { return m_rtspClient.get_bc_data_flag(); }
void CRtspPlayer::setBCDataFlag(int flag) { m_rtspClient.set_bc_data_flag(flag); }
void CRtspPlayer::setAudioDevice(int index) { m_rtspClient.set_audio_device(index); }
int CRtspPlayer::getReplayFlag() { return m_rtspClient.get_replay_flag(); }
// The flag steers more than the client: seek(), getElapse(), getDuration(), the video callback and
// sourcePacesVideo() all choose their path by it.
void CRtspPlayer::setReplayFlag(int flag) { m_rtspClient.set_replay_flag(flag); }
void CRtspPlayer::setScale(double scale) { m_rtspClient.set_scale(scale); }
void CRtspPlayer::setRateControlFlag(int flag) { m_rtspClient.set_rate_control_flag(flag); }
void CRtspPlayer::setImmediateFlag(int flag) { m_rtspClient.set_immediate_flag(flag); }
void CRtspPlayer::setFramesFlag(int mode, int interval) { m_rtspClient.set_frames_flag(mode, interval); }
void CRtspPlayer::setReplayRange(long start, long end) { m_rtspClient.set_replay_range(start, end); }
