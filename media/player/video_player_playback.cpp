// The player's media path: payloads into the decoders (receive thread), decoded
// frames into taps, snapshot and queue, and the paced video thread.
#include "media/player/video_player_playback.h"

#include "base/sys_log.h"
#include "base/sys_os.h"
#include "media/decode/audio_decoder.h"
#include "media/decode/video_decoder.h"
#include "media/player/player_hand_off.h"
#include "media/player/video_player.h"
#include "media/player/video_player_taps.h"


namespace {

// A paused thread looks again at least this often; resuming or closing wakes it.
constexpr int64_t PAUSE_WAIT_US = 500000;
// How long the thread waits for a decoded frame before it checks its state again:
// closing and pausing wake it, and a stream presented on arrival gives it nothing
// to do, so it looks seldom.
constexpr int64_t FRAME_WAIT_US = 500000;
// Pictures up to 1080p are presented on the decoding thread when nothing paces
// them: converting one into a tile costs a small part of decoding it. Larger ones
// keep the video thread, so decoding and converting them run side by side.
constexpr int64_t ARRIVAL_MAX_PIXELS = 1920LL * 1088;

} // namespace

void VideoDecoderCallback(AVFrame* frame, void* user)
{
    static_cast<CVideoPlayer*>(user)->onVideoFrame(frame);
}

void AudioDecoderCallback(AVFrame* frame, void* user)
{
    static_cast<CVideoPlayer*>(user)->onAudioFrame(frame);
}

void* VideoPlayThread(void* arg)
{
    static_cast<CVideoPlayer*>(arg)->videoPlayThread();
    return nullptr;
}

void CVideoPlayer::playVideo(unsigned char* data, int len, unsigned int rtpTimestamp, unsigned short)
{
    if (isClosing())
        return;
    player_stats_add_payload(&m_stats, &s_payloadBytes, len);
    m_recorder.feed(true, data, len, rtpTimestamp);
    int rate = getVideoClock();
    int64_t pts;
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        if (rtpTimestamp != 0)
            updateClock(&m_videoClock, rtpTimestamp, rate);
        pts = zrclock_pts_us(&m_videoClock);
    }
    if (!m_bVideoInited.load(std::memory_order_acquire)) {
        if (!m_videoInitWarned.exchange(true))
            log_ios_print(LL_WARN, "[CVideoPlayer] playVideo called but m_bVideoInited=0, skipping decode.\n");
        return;
    }
    // An empty packet would put the decoder into end-of-stream draining for good.
    if (data == nullptr || len <= 0)
        return;
    int unit_len = 0;
    const uint8_t* unit = m_paramSetCarry.join(data, len, m_videoCodec.load(std::memory_order_relaxed), &unit_len);
    if (unit == nullptr)
        return; // no picture in it: kept for the next one
    if (!m_pVideoDecoder->decode(const_cast<uint8_t*>(unit), unit_len, pts))
        m_stats.undecodedUnits.fetch_add(1, std::memory_order_relaxed);
    m_stats.refusedPictures.store(static_cast<uint64_t>(m_pVideoDecoder->refusedPictures()),
                                  std::memory_order_relaxed);
}

void CVideoPlayer::playAudio(unsigned char* data, int len, unsigned int rtpTimestamp, unsigned short)
{
    if (isClosing())
        return;
    player_stats_add_payload(&m_stats, &s_payloadBytes, len);
    m_recorder.feed(false, data, len, rtpTimestamp);
    int rate = getAudioClock();
    int64_t pts;
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        if (rtpTimestamp != 0)
            updateClock(&m_audioClock, rtpTimestamp, rate);
        pts = zrclock_pts_us(&m_audioClock);
    }
    if (!m_bAudioEnable.load() || !m_bAudioInited.load(std::memory_order_acquire) || data == nullptr || len <= 0)
        return;
    m_pAudioDecoder->decode(data, len, pts);
}

void CVideoPlayer::onVideoFrame(AVFrame* frame)
{
    player_stats_add_frame(&m_stats, &s_networkDecodedFrames);
    player_offer_taps(m_countingTap, m_faceTap, *frame, player_steady_us());
    m_videoWidth.store(frame->width, std::memory_order_relaxed);
    m_videoHeight.store(frame->height, std::memory_order_relaxed);
    if (m_pVideoDecoder != nullptr)
        m_frameRate.store(m_pVideoDecoder->getFrameRate(), std::memory_order_relaxed);
    if (m_frameTimeTracking.load(std::memory_order_relaxed))
        m_lastFrameTimeMs.store(static_cast<long long>(player_steady_us() / 1000), std::memory_order_release);
    doSnapshot(frame);
    if (presentOnArrival(*frame))
        return;
    m_videoQueue.push(av_frame_clone(frame));
}

bool CVideoPlayer::presentOnArrival(const AVFrame& frame)
{
    const int64_t pixels = static_cast<int64_t>(frame.width) * frame.height;
    if (pixels <= 0 || pixels > ARRIVAL_MAX_PIXELS || m_pausedForPresentation.load() || !sourcePacesVideo())
        return false;
    // Video paced against the audio clock keeps the video thread.
    if (m_bAudioEnable.load() && m_audioPts.load(std::memory_order_acquire) != INT64_MIN)
        return false;
    // Pictures the video thread still holds go first.
    if (!m_videoQueue.idle())
        return false;
    m_presentedOnArrival.fetch_add(1, std::memory_order_relaxed);
    if (!isClosing() && m_presentation.offer(frame) == 1) {
        player_hand_off_release();
        emit macVideoFrameAvailable();
    }
    return true;
}

void CVideoPlayer::onAudioFrame(AVFrame* frame)
{
    if (!m_audioRunning.load())
        return;
    m_audioQueue.push(av_frame_clone(frame));
}

void CVideoPlayer::videoPlayThread()
{
    PlayerPacing pacing{0, 0};
    auto stopped = [this] { return !m_videoRunning.load() || isClosing(); };
    while (!stopped()) {
        if (m_pausedForPresentation.load()) {
            m_playWake.sleepFor(PAUSE_WAIT_US, [&] { return stopped() || !m_pausedForPresentation.load(); });
            continue;
        }
        // Woken by the next decoded frame rather than polling for it.
        AVFrame* frame = m_videoQueue.popWait(FRAME_WAIT_US);
        if (frame == nullptr)
            continue;
        if (m_pausedForPresentation.load()) {
            // Paused while it waited: the frame is not shown.
            av_frame_free(&frame);
            m_videoQueue.done();
            continue;
        }
        int sync = PLAYER_AV_IN_STEP;
        int64_t audio_pts = m_audioPts.load(std::memory_order_acquire);
        if (m_bAudioEnable.load() && audio_pts != INT64_MIN)
            sync = player_av_sync(frame->pts, audio_pts, m_audioPtsTakenMs.load(std::memory_order_acquire),
                                  sys_os_get_ms());
        int64_t target_us = player_target_delay_us(sync, getFrameRate());
        // Behind with the next frame already queued: this one is shown for no time,
        // so it is not converted unless the tile takes it first.
        bool newer_follows = m_videoQueue.size() > 0 && player_pacing_behind(&pacing, target_us, sys_os_get_ms());
        // Counted before the announcement: whoever hears of the picture sees it counted.
        m_presentedByVideoThread.fetch_add(1, std::memory_order_relaxed);
        if (!isClosing() && m_presentation.offer(*frame, newer_follows) == 1) {
            player_hand_off_release();
            emit macVideoFrameAvailable();
        }
        // The slot holds what it needs (a converted picture or its own reference),
        // so the decoder's buffer goes back to its pool now, not a frame later.
        av_frame_free(&frame);
        m_videoQueue.done();
        // One wait per frame; closing ends it at once.
        m_playWake.sleepFor(player_pacing_next(&pacing, target_us, sys_os_get_ms()), stopped);
    }
}
