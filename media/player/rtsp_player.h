// CRtspPlayer: the player of a live or replayed RTSP stream. It owns one
// CRtspClient, turns the client's callbacks into decoder input, clock updates
// and player events, and also plays streams pushed by the remote-access bridge
// (P2P delivery mode, no RTSP session).
#pragma once

#include "media/player/replay_position.h"
#include "media/player/rtsp_player_p2p.h"
#include "media/player/video_player.h"
#include "media/rtsp/rtsp_client.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// Addresses of this prefix are played in P2P delivery mode.
extern const char* const RTSP_PLAYER_P2P_PREFIX; // "rtsp://p2p://"

// The port a stream address uses when it names none, by scheme (any case):
// rtsp 554, rtsps 322, http 80, https 443, ws 80, wss 443; 0 for other schemes.
int rtsp_player_default_port(const char* scheme);

class CRtspPlayer : public CVideoPlayer {
    Q_OBJECT

public:
    // Allocates the player and its client; no thread runs until play.
    explicit CRtspPlayer(QObject* parent = nullptr);
    ~CRtspPlayer() override;

    // Closes a previous session, then takes the address: "rtsp://p2p://..."
    // enters P2P mode (playing at once); otherwise the scheme must be known and
    // the host present, and credentials in the address replace setAuthInfo's.
    bool open(QString url, unsigned long long window) override;
    // Starts the RTSP session (P2P mode: only marks playing).
    bool play() override;
    bool stop() override;
    // RTSP PAUSE / PLAY from the paused point; P2P mode toggles a soft pause.
    bool pause() override;
    void close() override;
    // percent of the session's range; false outside 0..100 or without a range.
    bool seek(int percent) override;
    // Outside P2P mode: stores the volume and decodes audio only above 0.
    void setVolume(int volume) override;
    int getVideoClock() override;
    int getAudioClock() override;
    // A replay: milliseconds from its range's start (ReplayPosition). Otherwise the
    // position from the clocks against the last PLAY answer's RTP-Info.
    long long getElapse() override;
    long long getDuration() override;
    int getVideoCodec() override;
    int getAudioCodec() override;
    void setRtpMulticast(signed char on) override;
    void setRtpOverUdp(signed char on) override;
    void setMetadataChannel(signed char on) override;
    bool canStartRecording() const override;
    // Its stream as a new recording file's header needs it (rtsp_player_record.cpp).
    bool recordFormat(RecordStreamFormat& format) override;
    void setRtspOverHttp(int on, int port) override;
    void setRtspOverWs(int on, int port) override;
    int getBCFlag() override;
    void setBCFlag(int flag) override;
    int getBCDataFlag() override;
    void setBCDataFlag(int flag) override;
    void setAudioDevice(int index) override;
    int getReplayFlag() override;
    void setReplayFlag(int flag) override;
    void setScale(double scale) override;
    void setRateControlFlag(int flag) override;
    void setImmediateFlag(int flag) override;
    void setFramesFlag(int mode, int interval) override;
    void setReplayRange(long start, long end) override;
    bool seekReplayRange(int64_t start, int64_t end) override;

    // ---- P2P delivery (the remote-access bridge) ----
    // The shared delivery handle, created on first use pointing at this player.
    std::shared_ptr<P2PPlayerDelivery> p2pDelivery();
    // Detaches the handle: later deliveries through the bridge's copy are dropped.
    void retireP2PDelivery();
    // The codec (VideoCodecType) and its configuration (1 to 1024 bytes kept).
    void onP2PConfig(int codec, const unsigned char* extradata, int len);
    // One access unit of a P2P stream.
    void pushRtpData(unsigned char* data, int len);
    bool isP2PMode() const { return m_p2pMode.load(); }

    // ---- what the tile reads ----
    // The client's negotiated values taken when the stream started playing; 0 otherwise.
    int negotiatedVideoProtection() const { return m_negotiatedProtection.load(std::memory_order_acquire); }
    int negotiatedVideoTransport() const { return m_negotiatedTransport.load(std::memory_order_acquire); }
    int negotiatedVideoCipher() const { return m_negotiatedCipher.load(std::memory_order_acquire); }
    // The session's back channel is set up and its microphone runs.
    bool backChannelReady() const { return m_rtspClient.bc_ready(); }
    // Open the audio decoder only once the volume is above 0.
    void setDeferredAudio(bool on) { m_deferredAudio.store(on); }
    // The session's client (its abort flag and no-data waits are set directly).
    CRtspClient& rtspClient() { return m_rtspClient; }

    // ---- client callbacks (user pointer: the player), each returns 0 ----
    static int rtsp_notify_cb(int code, void* user);
    static int rtsp_video_cb(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user);
    static int rtsp_audio_cb(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user);
    static int rtsp_metadata_cb(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user);
    static int rtsp_rtcp_cb(uint8_t* data, int len, int channel, void* user);
    // A client event: stores or clears the negotiated values, opens the
    // decoders on "playing", and emits notify with the code.
    void onNotify(int code);

protected:
    void deferRecording() override { m_p2pRecordPending.store(true); }
    // A live session over RTSP; replays and P2P deliveries are paced by the video thread.
    bool sourcePacesVideo() override { return !m_p2pMode.load() && m_rtspClient.get_replay_flag() == 0; }

private:
    void onAudio(uint8_t* data, int len, uint32_t ts);
    void storeNegotiated();
    void clearNegotiated();
    void clearP2PConfig();
    // A replay's video payload (receive thread) moves its position on.
    void followReplayVideo(uint32_t ts);
    // Takes a PLAY answer not yet followed into the replay position (replay mutex held).
    void followReplayAnswerLocked();

    std::shared_ptr<P2PPlayerDelivery> m_p2pDelivery;
    CRtspClient m_rtspClient;
    std::atomic<int> m_negotiatedProtection{0};
    std::atomic<int> m_negotiatedTransport{0};
    std::atomic<int> m_negotiatedCipher{0};
    std::atomic<bool> m_deferredAudio{false};
    bool m_deferredAudioOpened = false; // receive thread
    std::atomic<int> m_volume{255};
    int m_appliedVolume = -1;           // receive thread
    // P2P configuration (written by the bridge under the delivery mutex).
    std::atomic<int> m_p2pCodec{0};
    std::atomic<bool> m_p2pConfigValid{false};
    unsigned char m_p2pExtra[P2P_CONFIG_MAX];
    int m_p2pExtraLen = 0;              // 0 unless the configuration is valid
    std::atomic<bool> m_p2pMode{false};
    std::atomic<bool> m_p2pRecordPending{false};
    std::atomic<uint32_t> m_p2pStartMs{0};
    bool m_p2pDecoderOpened = false;    // set once in the player's life
    // The replay's position: the receive thread moves it, the tile reads it.
    std::mutex m_replayMutex;
    ReplayPosition m_replayPosition;
    uint32_t m_replayAnswers = 0;       // the client's PLAY answers already followed
    // A seek sent and not answered yet: the position shown is where it goes, not
    // where the play stood before (a slider let go would jump back until then).
    bool m_seekPending = false;
    uint32_t m_seekSentAtAnswers = 0; // the answer count when the seek was sent
    int64_t m_seekTargetMs = 0;       // from the range's start
};
