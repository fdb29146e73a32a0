// Playback into the default output through a ring buffer.
#include "media/audio/audio_play.h"

#include "base/sys_log.h"
#include "media/audio/avf_audio.h"

#include <cstdlib>
#include <cstring>

namespace {

// Plays decoded 16-bit PCM on the default output through a byte buffer between the player's thread
// and the device's thread. playAudio appends at the back; playCallback takes from the front and
// moves the rest down, so the oldest byte sits at offset 0 and m_nOffset is the fill level.
// m_pMutex guards the buffer, the fill level and the device context pointer. PCM is kept only
// after startPlay has succeeded, and stopPlay releases the device before it frees the buffer.
constexpr int MIN_RING_FRAMES = 2048;

int audio_play_cb(void* dst, unsigned int len, void* user)
{
    return static_cast<CMAudioPlay*>(user)->playCallback(dst, len);
}

} // namespace

int CAudioPlay::startPlay(int sampleRate, int channels)
{
    m_nSamplerate = sampleRate;
    m_nChannels = channels;
    return 0;
}

void CAudioPlay::stopPlay() { m_bInited = false; }
void CAudioPlay::setVolume(int) {}
int CAudioPlay::getVolume() { return 0; }
void CAudioPlay::playAudio(unsigned char*, int) {}

CMAudioPlay::CMAudioPlay() { m_pMutex = sys_os_create_mutex(); }

CMAudioPlay::~CMAudioPlay()
{
    // Runs before the mutex is destroyed: stopPlay locks it, and the device thread may still be in
    // playCallback until the device is released.
    CMAudioPlay::stopPlay();
    sys_os_destroy_sig_mutex(m_pMutex);
}

int CMAudioPlay::startPlay(int sampleRate, int channels)
{
    if (m_bInited)
        stopPlay();
    // Opened before the buffer is sized, because it rejects rates above 384000 and more than 8
    // channels; the size below is then at most 8 * 76800 * 2 = 1228800 bytes.
    AVFAudioPlayContext* ctx = avf_audio_play_init(sampleRate, channels);
    if (ctx == nullptr) {
        log_ios_print(LL_ERROR, "%s, avf_audio_play_init failed\r\n", "startPlay");
        return 0;
    }
    // 8000 Hz mono gives 1600 frames, raised to 2048 (4096 bytes); 48000 Hz stereo gives 9600
    // frames (38400 bytes).
    int frames = sampleRate / 5 > MIN_RING_FRAMES ? sampleRate / 5 : MIN_RING_FRAMES;
    int size = channels * frames * 2;
    auto* buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (buffer == nullptr) {
        log_ios_print(LL_ERROR, "%s, malloc failed\r\n", "startPlay");
        avf_audio_play_uninit(ctx);
        return 0;
    }
    sys_os_mutex_enter(m_pMutex);
    m_pBuffer = buffer;
    m_nBufferSize = size;
    m_nOffset = 0;
    m_nSamplerate = sampleRate;
    m_nChannels = channels;
    m_pPlayCtx = ctx;
    m_bInited = true;
    sys_os_mutex_leave(m_pMutex);
    // Connected last, when the buffer is in place; until then the device layer plays silence.
    avf_audio_play_set_callback(ctx, audio_play_cb, this);
    return 1;
}

void CMAudioPlay::stopPlay()
{
    sys_os_mutex_enter(m_pMutex);
    AVFAudioPlayContext* ctx = m_pPlayCtx;
    m_pPlayCtx = nullptr;
    m_bInited = false;
    sys_os_mutex_leave(m_pMutex);
    // Outside the ring lock: releasing waits for the output thread, which may be
    // waiting for that lock in playCallback.
    avf_audio_play_uninit(ctx);
    sys_os_mutex_enter(m_pMutex);
    free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nBufferSize = 0;
    m_nOffset = 0;
    sys_os_mutex_leave(m_pMutex);
}

void CMAudioPlay::setVolume(int volume)
{
    sys_os_mutex_enter(m_pMutex);
    double v = volume / 255.0;
    avf_audio_play_set_volume(m_pPlayCtx, v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
    sys_os_mutex_leave(m_pMutex);
}

int CMAudioPlay::getVolume()
{
    sys_os_mutex_enter(m_pMutex);
    int v = m_pPlayCtx != nullptr ? static_cast<int>(avf_audio_play_get_volume(m_pPlayCtx) * 255.0 + 0.5) : 0;
    sys_os_mutex_leave(m_pMutex);
    return v;
}

int CMAudioPlay::buffered()
{
    sys_os_mutex_enter(m_pMutex);
    int n = m_nOffset;
    sys_os_mutex_leave(m_pMutex);
    return n;
}

void CMAudioPlay::playAudio(unsigned char* pcm, int len)
{
    if (pcm == nullptr || len <= 0)
        return;
    sys_os_mutex_enter(m_pMutex);
    int frame_bytes = m_nChannels * 2;
    // Whole frames only, so that dropping old bytes cannot swap the channels: 1023 stereo bytes
    // become 1020.
    len -= len % frame_bytes;
    if (m_bInited && m_pBuffer != nullptr && len > 0) {
        if (len >= m_nBufferSize) {
            // Only the newest capacity bytes can be kept.
            memcpy(m_pBuffer, pcm + (len - m_nBufferSize), static_cast<size_t>(m_nBufferSize));
            m_nOffset = m_nBufferSize;
        } else {
            int free_bytes = m_nBufferSize - m_nOffset;
            if (len > free_bytes) {
                // With 4096 bytes of capacity, 4000 filled and 200 arriving, 96 are free and 104
                // are dropped; the fill level ends at 4096.
                int drop = len - free_bytes; // the oldest bytes make room
                memmove(m_pBuffer, m_pBuffer + drop, static_cast<size_t>(m_nOffset - drop));
                m_nOffset -= drop;
            }
            memcpy(m_pBuffer + m_nOffset, pcm, static_cast<size_t>(len));
            m_nOffset += len;
        }
    }
    sys_os_mutex_leave(m_pMutex);
}

int CMAudioPlay::playCallback(void* dst, unsigned int len)
{
    if (dst == nullptr)
        return 0;
    auto* out = static_cast<uint8_t*>(dst);
    sys_os_mutex_enter(m_pMutex);
    int copied = 0;
    if (m_bInited && m_pBuffer != nullptr) {
        copied = m_nOffset < static_cast<int>(len) ? m_nOffset : static_cast<int>(len);
        memcpy(out, m_pBuffer, static_cast<size_t>(copied));
        m_nOffset -= copied;
        memmove(m_pBuffer, m_pBuffer + copied, static_cast<size_t>(m_nOffset));
    }
    sys_os_mutex_leave(m_pMutex);
    // An underrun, or a stopped player, is heard as silence instead of stale memory.
    if (static_cast<unsigned int>(copied) < len)
        memset(out + copied, 0, len - static_cast<unsigned int>(copied));
    return copied;
}
