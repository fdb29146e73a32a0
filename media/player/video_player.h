// CVideoPlayer: the base of every player. It takes compressed video and audio
// from a stream source, decodes them, paces the video into the latest-frame
// presentation slot, keeps a wall-clock time per medium from RTP timestamps,
// takes snapshots and feeds the two analysis taps.
#pragma once

#include "media/player/latest_video_frame.h"
#include "media/player/mac_video_presentation.h"
#include "media/player/param_set_carry.h"
#include "media/player/player_recorder.h"
#include "media/player/player_wake.h"
#include "media/player/video_player_clock.h"
#include "media/player/video_player_pacing.h"
#include "media/player/video_player_queue.h"
#include "media/player/video_player_snapshot.h"
#include "media/player/video_player_stats.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
}

class CVideoDecoder;
class CAudioDecoder;
class CAudioPlay;

// Player events (the notify signal): the RTSP client's codes passed through.
enum PlayerNotifyEvent {
    PLAYER_EVE_STOPPED = 0,
    PLAYER_EVE_CONNECTING = 1,
    PLAYER_EVE_CONNFAIL = 2,
    PLAYER_EVE_PLAYING = 3,
    PLAYER_EVE_NOSIGNAL = 4,
    PLAYER_EVE_RESUME = 5,
    PLAYER_EVE_AUTHFAILED = 6,
    PLAYER_EVE_NODATA = 7,
    PLAYER_EVE_SRTP_FAILED = 8,
    PLAYER_EVE_REJECTED = 9,
    PLAYER_EVE_CERT_CHANGED = 10,
};

// The player is abstract: the stream source (CRtspPlayer) derives from it and
// calls openVideo/openAudio and playVideo/playAudio on its receive thread. The
// tile drives the virtual operations on the user interface thread, connects the
// signals with queued connections and takes images from presentation().
class CVideoPlayer : public QObject {
    Q_OBJECT

public:
    explicit CVideoPlayer(QObject* parent = nullptr);
    ~CVideoPlayer() override;

    // ---- virtual operations (the tile's interface) ----
    // Stores the address and the window handle (nothing depends on the handle).
    virtual bool open(QString url, unsigned long long window);
    virtual bool play() = 0;
    virtual bool stop() = 0;
    // Returns the paused flag afterwards.
    virtual bool pause() = 0;
    // Closes video and audio, frees the snapshot frame and stops recording.
    virtual void close();
    virtual bool seek(int percent);
    virtual bool isPlaying();
    virtual bool isPaused();
    // Audio output volume 0..255 (forwarded to the output when there is one).
    virtual void setVolume(int volume);
    // Converts the next decoded frame to a kit pixel-format code and emits snapshoted.
    virtual void snapshot(int format);
    // Recording: the player feeds what it receives to its recorder; these forward
    // to it. record: a plain recording named after baseName in the recording
    // folder; true when it runs or waits for the stream's configuration.
    virtual bool record(QString baseName) { return m_recorder.record(baseName); }
    // Stops after writing what was received before the call.
    virtual void stopRecord() { m_recorder.stop(); }
    virtual bool isRecording() { return m_recorder.isRecording(); }
    // Waits until what was received before the call is written: the file writes
    // run on the recorder's writer thread.
    void recordFlush() { m_recorder.flush(); }
    // A local archive recording of a camera (key, display name): true only when
    // it runs afterwards.
    bool recordLocal(QString baseName, const QString& cameraKey, const QString& displayName)
    {
        return m_recorder.recordLocal(baseName, cameraKey, displayName);
    }
    bool isLocalRecording() const { return m_recorder.isLocal(); }
    // The local recording wrote video into its current segment.
    bool localRecordingHasVideo() const { return m_recorder.hasVideo(); }
    // The recording stopped on a failure; taking it clears it.
    bool localRecordingFailed() const { return m_recorder.failed(); }
    bool takeLocalRecordingFailed() { return m_recorder.takeFailed(); }
    PlayerRecorder& recorder() { return m_recorder; }
    // RTP clock rates used to turn timestamps into time.
    virtual int getVideoClock();
    virtual int getAudioClock();
    // The presentation viewport: frames are scaled into it.
    virtual void setWindowSize(QSize size);
    // Milliseconds.
    virtual long long getElapse();
    virtual long long getDuration();
    virtual int getVideoCodec();
    virtual int getAudioCodec();
    virtual void setAuthInfo(QString user, QString password);
    virtual void setRenderMode(int mode);
    virtual void setHWDecoding(int kind);
    virtual void setRtpMulticast(signed char on);
    virtual void setRtpOverUdp(signed char on);
    virtual void setMetadataChannel(signed char on);
    virtual bool canStartRecording() const;
    virtual void setRtspOverHttp(int on, int port);
    virtual void setRtspOverWs(int on, int port);
    virtual int getBCFlag();
    virtual void setBCFlag(int flag);
    virtual int getBCDataFlag();
    virtual void setBCDataFlag(int flag);
    virtual void setAudioDevice(int index);
    virtual int getReplayFlag();
    virtual void setReplayFlag(int flag);
    virtual void setScale(double scale);
    virtual void setRateControlFlag(int flag);
    virtual void setImmediateFlag(int flag);
    virtual void setFramesFlag(int mode, int interval);
    virtual void setReplayRange(long start, long end);
    // Moves a playing replay to a new range (UTC seconds) without a new session;
    // false when this player cannot.
    virtual bool seekReplayRange(int64_t start, int64_t end);

    // ---- used by the stream source ----
    // Opens the video decoder and the presentation thread once; true when video is open.
    bool openVideo(AVCodecID codec, unsigned char* extradata, int len);
    bool openVideo(int videoCodecType, unsigned char* extradata, int len);
    // Opens the audio decoder, the output and the audio thread once; true when
    // the decoder is open (without an output its frames are dropped).
    bool openAudio(AVCodecID codec, int sampleRate, int channels, int bitsPerSample);
    bool openAudio(int audioCodecType, int sampleRate, int channels, int bitsPerSample);
    // One access unit or audio payload (receive thread); the sequence is unused.
    void playVideo(unsigned char* data, int len, unsigned int rtpTimestamp, unsigned short sequence);
    void playAudio(unsigned char* data, int len, unsigned int rtpTimestamp, unsigned short sequence);
    void closeVideo();
    void closeAudio();

    // ---- state the tile and the analysis read ----
    double getFrameRate() const;
    int getVideoWidth() const;
    int getVideoHeight() const;
    int getAudioSampleRate() const { return m_audioSampleRate.load(); }
    int getAudioChannels() const { return m_audioChannels.load(); }
    bool isVideoOpen() const { return m_bVideoInited.load(std::memory_order_acquire); }
    bool isAudioOpen() const { return m_bAudioInited.load(std::memory_order_acquire); }
    // Decoded audio reaches an output (the device opened and its thread runs).
    bool isAudioPlaying() const { return m_audioRunning.load(); }
    // The latest-frame slot the tile takes its image from.
    MacVideoPresentation& presentation() { return m_presentation; }
    VextoraAnalytics::LatestVideoFrame& countingTap() { return m_countingTap; }
    VextoraAnalytics::LatestVideoFrame& faceTap() { return m_faceTap; }
    // Switches the face tap; a switch drops its pending frame and forgets the
    // last accepted time, so the next frame is taken at once.
    void setFaceSnapshotPending(bool pending);
    // Steady-clock milliseconds of the last decoded frame while tracking is on; 0 before.
    void setFrameTimeTracking(bool on) { m_frameTimeTracking.store(on); }
    long long lastFrameTimeMs() const { return m_lastFrameTimeMs.load(std::memory_order_acquire); }
    // Statistics: the process-wide totals (network players) and this player's.
    void setGlobalStatistics(bool on) { m_stats.global.store(on); }
    void setPlayerStatistics(bool on) { m_stats.perPlayer.store(on); }
    uint64_t payloadBytes() const { return m_stats.payloadBytes.load(std::memory_order_relaxed); }
    uint64_t decodedFrames() const { return m_stats.decodedFrames.load(std::memory_order_relaxed); }
    // Pictures presented on the decoding thread as they came, and pictures the
    // video thread presented (paced against the frame rate or the audio clock).
    uint64_t presentedOnArrival() const { return m_presentedOnArrival.load(std::memory_order_relaxed); }
    uint64_t presentedByVideoThread() const { return m_presentedByVideoThread.load(std::memory_order_relaxed); }
    // Video access units the decoder refused, and decoded pictures not used.
    uint64_t undecodedUnits() const { return m_stats.undecodedUnits.load(std::memory_order_relaxed); }
    uint64_t refusedPictures() const { return m_stats.refusedPictures.load(std::memory_order_relaxed); }
    static std::atomic<uint64_t> s_payloadBytes;
    static std::atomic<uint64_t> s_networkDecodedFrames;
    // Set once by the owner before it closes the player: from then on no media
    // is taken and nothing more is presented.
    void setClosing()
    {
        m_closing.store(true, std::memory_order_release);
        wakeVideoThread();
    }
    bool isClosing() const { return m_closing.load(std::memory_order_acquire); }
    // A copy of a clock (video or audio), read under the clock lock.
    ZRCLOCK videoClock();
    ZRCLOCK audioClock();
    // Advances a clock to an RTP timestamp at rate ticks per second, anchoring
    // it to the wall clock first when needed; a rate of 0 leaves it alone.
    static void updateClock(ZRCLOCK* clock, unsigned int rtpTimestamp, int rate);

signals:
    void notify(int event);
    void snapshoted(AVFrame* frame);
    void macVideoFrameAvailable();

protected:
    // Frees the decoded pictures not yet shown (a seek makes them stale).
    void dropQueuedVideo();
    // Decoder callbacks (receive thread).
    void onVideoFrame(AVFrame* frame);
    void onAudioFrame(AVFrame* frame);
    void videoPlayThread();
    // A live stream arrives at its own pace: a small picture with no audio clock to
    // follow is presented on the decoding thread at once, without a hand-over to the
    // video thread. False (the picture goes to the video thread) otherwise.
    bool presentOnArrival(const AVFrame& frame);
    // The source delivers video as it happens (a live stream), so its arrival is
    // its pace; false for sources the video thread must pace (replays, pushed media).
    virtual bool sourcePacesVideo() { return true; }
    // Ends the video thread's waits: it looks at its state again.
    void wakeVideoThread()
    {
        m_playWake.wake();
        m_videoQueue.wake();
    }
    bool initFrame(AVFrame*& frame, int width, int height, AVPixelFormat format);
    AVFrame* convertFrame(AVFrame* source, AVFrame* target, signed char flip);
    void doSnapshot(AVFrame* frame);
    // ---- recording ----
    // Describes the stream for a new recording file's header; false in the base
    // player, which has no stream of its own.
    virtual bool recordFormat(RecordStreamFormat& format);
    // A plain recording asked for before the stream's configuration arrived.
    virtual void deferRecording() {}
    PlayerRecorder m_recorder{PlayerRecorder::Stream{
        [this] { return canStartRecording(); },
        [this](RecordStreamFormat& format) { return recordFormat(format); },
        [this] { deferRecording(); },
    }};

    // Re-anchors the video (channel 0) or audio (1) clock from an RTCP sender report.
    int anchorClock(int channel, const uint8_t* data, int len);

    // ---- live audio output (video_player_audio.cpp) ----
    // Opens the output at the stream's format and starts the audio thread;
    // false (logged) when it does not run, and decoded audio is then dropped.
    bool startAudioOutput(int sampleRate, int channels);
    // Stops the audio thread and releases the output.
    void stopAudioOutput();
    void audioPlayThread();
    friend void* AudioPlayThread(void* arg);
    std::unique_ptr<CAudioPlay> m_pAudioPlay;
    std::mutex m_audioOutMutex; // guards m_pAudioPlay against volume calls
    pthread_t m_audioThread{};
    bool m_audioThreadStarted = false;

    friend void* VideoPlayThread(void* arg);
    friend void VideoDecoderCallback(AVFrame* frame, void* user);
    friend void AudioDecoderCallback(AVFrame* frame, void* user);

    // Decoders and their threads.
    std::atomic<bool> m_bVideoInited{false};
    std::atomic<bool> m_bAudioInited{false};
    std::unique_ptr<CVideoDecoder> m_pVideoDecoder;
    std::unique_ptr<CAudioDecoder> m_pAudioDecoder;
    // Audio is decoded and used for synchronisation only while set.
    std::atomic<bool> m_bAudioEnable{true};
    MacVideoPresentation m_presentation;
    // Written on the receive thread, read by the tile and the video thread.
    std::atomic<double> m_frameRate{0.0};
    std::atomic<int> m_videoWidth{0};
    std::atomic<int> m_videoHeight{0};
    std::atomic<bool> m_frameTimeTracking{false};
    std::atomic<long long> m_lastFrameTimeMs{0};
    PlayerStats m_stats;
    std::atomic<uint64_t> m_presentedOnArrival{0};
    std::atomic<uint64_t> m_presentedByVideoThread{0};
    std::atomic<bool> m_bPlaying{false};
    std::atomic<bool> m_bPaused{false};
    QString m_user;
    QString m_password;
    QString m_url;
    unsigned long long m_window = 0;
    int m_renderMode = 0;
    std::atomic<int> m_hwKind{-1};
    PlayerSnapshot m_snapshot;
    std::atomic<int> m_videoCodec{0};
    std::atomic<int> m_audioCodec{0};
    std::atomic<int> m_audioSampleRate{0};
    std::atomic<int> m_audioChannels{0};
    int m_audioBitsPerSample = 0;
    // Clocks: the receive thread writes them, the tile reads them (getElapse).
    std::mutex m_clockMutex;
    ZRCLOCK m_audioClock{};
    ZRCLOCK m_videoClock{};
    PlayerFrameQueue m_audioQueue;
    PlayerFrameQueue m_videoQueue{PlayerFrameQueue::LIVE_VIDEO_FRAMES};
    std::atomic<bool> m_videoRunning{false};
    std::atomic<bool> m_audioRunning{false};
    pthread_t m_videoThread{};
    bool m_videoThreadStarted = false;
    // Payloads before the video decoder opened are reported once per opening.
    std::atomic<bool> m_videoInitWarned{false};
    // Receive thread: pictureless units wait here for the next picture.
    ParamSetCarry m_paramSetCarry;
    VextoraAnalytics::LatestVideoFrame m_countingTap{100000};
    VextoraAnalytics::LatestVideoFrame m_faceTap{1000000};
    // Audio presentation time (microseconds; INT64_MIN: none) and when it was taken.
    std::atomic<int64_t> m_audioPts{INT64_MIN};
    std::atomic<uint32_t> m_audioPtsTakenMs{0};
    std::atomic<bool> m_closing{false};
    // Soft pause of the P2P mode: the video thread takes no frames while set.
    std::atomic<bool> m_pausedForPresentation{false};
    // The video thread's pacing and pause waits; closing, stopping and resuming wake it.
    PlayerWake m_playWake;
};
