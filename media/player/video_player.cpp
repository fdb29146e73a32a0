// CVideoPlayer: construction, the tile's virtual operations with their base
// behaviour, and opening and closing the video and audio paths.
#include "media/player/video_player.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/audio/audio_play.h"
#include "media/decode/audio_decoder.h"
#include "media/decode/video_decoder.h"
#include "media/player/video_player_playback.h"

#include <new>

// Opens and closes a player's video and audio paths. Opening builds a decoder whose callback
// points back at this object, then publishes it through an atomic flag; video adds a frame queue
// and a presentation thread, audio adds an output. Closing stops the thread or output first, then
// releases the decoder and the queue. An open path ignores further open calls, so a codec change
// needs a close in between. Most of the other virtual methods are neutral defaults for derived
// players to override.
CVideoPlayer::CVideoPlayer(QObject* parent) : QObject(parent)
{
    // Qt can carry a type through a queued signal connection only once it is registered, and
    // snapshoted passes an AVFrame*.
    qRegisterMetaType<AVFrame*>("AVFrame*");
}

CVideoPlayer::~CVideoPlayer()
{
    // The derived part is already destroyed here, so only the base's close can run; whatever a
    // derived close() adds must have happened earlier.
    CVideoPlayer::close();
}

bool CVideoPlayer::open(QString url, unsigned long long window)
{
    m_url = url;
    m_window = window;
    return true;
}

void CVideoPlayer::close()
{
    // Both paths go before the snapshot frame is freed, so the video thread is joined and the
    // decoders are gone by then. Closing twice is expected, by the owner and again by the
    // destructor: av_frame_free leaves the pointer null.
    closeVideo();
    closeAudio();
    av_frame_free(&m_snapshot.frame);
    m_snapshot.requested.store(false);
    m_snapshot.pending.store(false);
    m_recorder.shutdown();
    // A next stream starts with no stream parameters and unanchored clocks: the
    // audio clock's rate is unknown again until its audio opens.
    m_videoCodec.store(0);
    m_audioCodec.store(0);
    m_audioSampleRate.store(0);
    m_audioChannels.store(0);
    m_audioBitsPerSample = 0;
    std::lock_guard<std::mutex> lock(m_clockMutex);
    m_videoClock = ZRCLOCK{};
    m_audioClock = ZRCLOCK{};
}

bool CVideoPlayer::seek(int) { return false; }
bool CVideoPlayer::isPlaying() { return m_bPlaying.load(); }
bool CVideoPlayer::isPaused() { return m_bPaused.load(); }

void CVideoPlayer::setVolume(int volume)
{
    // Without an output the volume is dropped, not remembered here for a later one.
    std::lock_guard<std::mutex> lock(m_audioOutMutex);
    if (m_pAudioPlay != nullptr)
        m_pAudioPlay->setVolume(volume);
}

// At 1000 ticks per second a timestamp counts milliseconds: 2500 ticks are 2.5 seconds.
int CVideoPlayer::getVideoClock() { return 1000; }
int CVideoPlayer::getAudioClock() { return 1000; }
void CVideoPlayer::setWindowSize(QSize size) { m_presentation.setViewport(size); }
long long CVideoPlayer::getElapse() { return 0; }
long long CVideoPlayer::getDuration() { return 0; }
int CVideoPlayer::getVideoCodec() { return m_videoCodec.load(); }
int CVideoPlayer::getAudioCodec() { return m_audioCodec.load(); }

void CVideoPlayer::setAuthInfo(QString user, QString password)
{
    m_user = user;
    m_password = password;
}

void CVideoPlayer::setRenderMode(int mode) { m_renderMode = mode; }
// Read when openVideo initialises a decoder; one that is already open keeps its kind.
void CVideoPlayer::setHWDecoding(int kind) { m_hwKind.store(kind); }
void CVideoPlayer::setRtpMulticast(signed char) {}
void CVideoPlayer::setRtpOverUdp(signed char) {}
void CVideoPlayer::setMetadataChannel(signed char) {}
bool CVideoPlayer::canStartRecording() const { return true; }
bool CVideoPlayer::recordFormat(RecordStreamFormat&) { return false; }
void CVideoPlayer::setRtspOverHttp(int, int) {}
void CVideoPlayer::setRtspOverWs(int, int) {}
int CVideoPlayer::getBCFlag() { return 0; }
void CVideoPlayer::setBCFlag(int) {}
int CVideoPlayer::getBCDataFlag() { return 0; }
void CVideoPlayer::setBCDataFlag(int) {}
void CVideoPlayer::setAudioDevice(int) {}
int CVideoPlayer::getReplayFlag() { return 0; }
void CVideoPlayer::setReplayFlag(int) {}
void CVideoPlayer::setScale(double) {}
void CVideoPlayer::setRateControlFlag(int) {}
void CVideoPlayer::setImmediateFlag(int) {}
void CVideoPlayer::setFramesFlag(int, int) {}
void CVideoPlayer::setReplayRange(long, long) {}
bool CVideoPlayer::seekReplayRange(int64_t, int64_t) { return false; }

void CVideoPlayer::dropQueuedVideo()
{
    // A popped frame belongs to the caller, so it is freed here; the first null ends the loop.
    while (AVFrame* frame = m_videoQueue.pop())
        av_frame_free(&frame);
}

// Relaxed loads suffice because each value stands alone; width and height read during a size
// change may belong to different pictures.
double CVideoPlayer::getFrameRate() const { return m_frameRate.load(std::memory_order_relaxed); }
int CVideoPlayer::getVideoWidth() const { return m_videoWidth.load(std::memory_order_relaxed); }
int CVideoPlayer::getVideoHeight() const { return m_videoHeight.load(std::memory_order_relaxed); }

bool CVideoPlayer::openVideo(int videoCodecType, unsigned char* extradata, int len)
{
    // The cast selects the AVCodecID overload; a plain int would call this function again.
    return openVideo(static_cast<AVCodecID>(to_video_avcodecid(videoCodecType)), extradata, len);
}

bool CVideoPlayer::openVideo(AVCodecID codec, unsigned char* extradata, int len)
{
    // The arguments are ignored when video is open. After p2p_delivery_config has opened it, the
    // openVideo call with null extradata in pushRtpData changes nothing.
    if (m_bVideoInited.load(std::memory_order_acquire))
        return true;
    // Null extradata with a length of 40 becomes length 0, so the decoder gets either real bytes
    // with their count or null with 0.
    if (extradata == nullptr || len < 0)
        len = 0;
    std::unique_ptr<CVideoDecoder> decoder(new (std::nothrow) CVideoDecoder());
    bool inited = decoder != nullptr && decoder->init(codec, len > 0 ? extradata : nullptr, len, m_hwKind.load()) == 1;
    // Stored even when the decoder failed, so getVideoCodec still names the stream's codec.
    m_videoCodec.store(to_video_codec(codec));
    if (!inited)
        return false;
    decoder->setCallback(VideoDecoderCallback, this);
    m_paramSetCarry.reset();
    m_pVideoDecoder = std::move(decoder);
    // The release store pairs with the acquire load in isVideoOpen: a thread that sees true also
    // sees the decoder and its callback.
    m_bVideoInited.store(true, std::memory_order_release);
    if (!m_videoQueue.open()) {
        closeVideo();
        return false;
    }
    // Set before the thread is created, since it may run before pthread_create returns.
    m_videoRunning.store(true);
    if (pthread_create(&m_videoThread, nullptr, VideoPlayThread, this) != 0) {
        log_ios_print(LL_ERROR, "%s, video thread could not be started\r\n", __FUNCTION__);
        m_videoRunning.store(false);
        closeVideo();
        return false;
    }
    // Tells closeVideo whether there is a thread to join; on the failure paths above it is still
    // false.
    m_videoThreadStarted = true;
    return true;
}

bool CVideoPlayer::openAudio(int audioCodecType, int sampleRate, int channels, int bitsPerSample)
{
    return openAudio(static_cast<AVCodecID>(to_audio_avcodecid(audioCodecType)), sampleRate, channels, bitsPerSample);
}

bool CVideoPlayer::openAudio(AVCodecID codec, int sampleRate, int channels, int bitsPerSample)
{
    if (m_bAudioInited.load(std::memory_order_acquire))
        return true;
    m_audioCodec.store(to_audio_codec(codec));
    m_audioSampleRate.store(sampleRate);
    m_audioChannels.store(channels);
    std::unique_ptr<CAudioDecoder> decoder(new (std::nothrow) CAudioDecoder());
    bool inited = decoder != nullptr && decoder->init(codec, sampleRate, channels, bitsPerSample) == 1;
    if (inited) {
        decoder->setCallback(AudioDecoderCallback, this);
        m_pAudioDecoder = std::move(decoder);
        m_bAudioInited.store(true, std::memory_order_release);
        startAudioOutput(sampleRate, channels);
    }
    m_audioBitsPerSample = bitsPerSample;
    return inited;
}

void CVideoPlayer::closeVideo()
{
    // The flag must drop before the wake, or the thread could find it still set, wait again and
    // hold up the join.
    m_videoRunning.store(false);
    wakeVideoThread();
    if (m_videoThreadStarted) {
        pthread_join(m_videoThread, nullptr);
        m_videoThreadStarted = false;
    }
    m_presentation.reset();
    if (m_pVideoDecoder != nullptr) {
        // The frames still buffered in the decoder would only be queued and freed.
        m_pVideoDecoder->setCallback(nullptr, nullptr);
        m_pVideoDecoder.reset();
    }
    m_videoWidth.store(0);
    m_videoHeight.store(0);
    m_frameRate.store(0.0);
    // Closed only after the thread that takes frames and the decoder that supplies them are gone.
    m_videoQueue.close();
    m_bVideoInited.store(false, std::memory_order_release);
    m_videoInitWarned.store(false);
}

void CVideoPlayer::closeAudio()
{
    stopAudioOutput();
    if (m_pAudioDecoder != nullptr) {
        m_pAudioDecoder->setCallback(nullptr, nullptr);
        m_pAudioDecoder.reset();
    }
    m_audioQueue.close();
    // INT64_MIN marks that there is no audio time, so a stale one is not left for video to be
    // paced against.
    m_audioPts.store(INT64_MIN, std::memory_order_release);
    m_bAudioInited.store(false, std::memory_order_release);
}
