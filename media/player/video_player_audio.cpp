// The player's live audio output and its thread.
#include "media/player/video_player_audio.h"

#include "base/sys_log.h"
#include "base/sys_os.h"
#include "media/audio/audio_play.h"
#include "media/player/video_player.h"

#include <unistd.h>

namespace {

// How long the audio thread waits for a frame before it looks at its flags again.
constexpr int IDLE_WAIT_US = 10000;

} // namespace

void* AudioPlayThread(void* arg)
{
    static_cast<CVideoPlayer*>(arg)->audioPlayThread();
    return nullptr;
}

bool CVideoPlayer::startAudioOutput(int sampleRate, int channels)
{
    std::unique_ptr<CAudioPlay> out(new (std::nothrow) CMAudioPlay());
    if (out != nullptr && out->startPlay(sampleRate, channels) == 1) {
        {
            std::lock_guard<std::mutex> lock(m_audioOutMutex);
            m_pAudioPlay = std::move(out);
        }
        if (m_audioQueue.open()) {
            m_audioRunning.store(true);
            if (pthread_create(&m_audioThread, nullptr, AudioPlayThread, this) == 0)
                m_audioThreadStarted = true;
            else
                m_audioRunning.store(false);
        }
    }
    if (m_audioThreadStarted)
        return true;
    log_ios_print(LL_WARN, "Audio output unavailable on macOS; video playback continues.\r\n");
    std::lock_guard<std::mutex> lock(m_audioOutMutex);
    m_pAudioPlay.reset();
    return false;
}

void CVideoPlayer::stopAudioOutput()
{
    m_audioRunning.store(false);
    if (m_audioThreadStarted) {
        pthread_join(m_audioThread, nullptr);
        m_audioThreadStarted = false;
    }
    std::unique_ptr<CAudioPlay> out;
    {
        std::lock_guard<std::mutex> lock(m_audioOutMutex);
        out = std::move(m_pAudioPlay);
    }
    out.reset(); // waits for the output's own thread
}

void CVideoPlayer::audioPlayThread()
{
    bool mismatch_logged = false;
    while (m_audioRunning.load() && !isClosing()) {
        AVFrame* frame = m_audioQueue.popWait(IDLE_WAIT_US);
        if (frame == nullptr)
            continue;
        m_audioPtsTakenMs.store(sys_os_get_ms(), std::memory_order_release);
        m_audioPts.store(frame->pts, std::memory_order_release);
        int channels = m_audioChannels.load();
        // The output was opened for the stream's channel count: a frame with
        // another layout would be read past its plane, so it is dropped.
        if (frame->ch_layout.nb_channels != channels || frame->data[0] == nullptr || frame->nb_samples <= 0) {
            if (!mismatch_logged)
                log_ios_print(LL_WARN, "%s, decoded audio has %d channels, the output %d: dropped\r\n",
                              "audioPlayThread", frame->ch_layout.nb_channels, channels);
            mismatch_logged = true;
        } else if (m_pAudioPlay != nullptr) {
            m_pAudioPlay->playAudio(frame->data[0], frame->nb_samples * channels * 2);
        } else {
            int rate = m_audioSampleRate.load();
            if (rate > 0)
                usleep(static_cast<useconds_t>(static_cast<int64_t>(frame->nb_samples) * 1000000 / rate));
        }
        av_frame_free(&frame);
    }
}
