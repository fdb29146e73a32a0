// Playback: CAudioPlay (the base behaviour) and CMAudioPlay, which takes a
// player's decoded 16-bit PCM into a byte ring buffer that the default output
// drains. When the player delivers faster than the device plays, the oldest
// bytes are dropped, so latency stays bounded.
#pragma once

#include "base/sys_os.h"

#include <cstdint>

struct AVFAudioPlayContext;

class CAudioPlay {
public:
    CAudioPlay() = default;
    virtual ~CAudioPlay() = default;
    CAudioPlay(const CAudioPlay&) = delete;
    CAudioPlay& operator=(const CAudioPlay&) = delete;

    // Base: stores rate and channels; 0 (there is no device).
    virtual int startPlay(int sampleRate, int channels);
    virtual void stopPlay();
    // Volume 0..255.
    virtual void setVolume(int volume);
    virtual int getVolume();
    // 16-bit interleaved PCM at the rate and channels given to startPlay.
    virtual void playAudio(unsigned char* pcm, int len);

    bool isPlaying() const { return m_bInited; }

protected:
    bool m_bInited = false;
    int m_nSamplerate = 8000;
    int m_nChannels = 1;
};

class CMAudioPlay : public CAudioPlay {
public:
    CMAudioPlay();
    ~CMAudioPlay() override;

    // Opens the default output and the ring buffer (at least 2048 frames, else
    // 200 ms); 1, or 0 (logged) when no output can be opened.
    int startPlay(int sampleRate, int channels) override;
    void stopPlay() override;
    void setVolume(int volume) override;
    int getVolume() override;
    void playAudio(unsigned char* pcm, int len) override;

    // The output's pull (the device's thread): min(len, buffered) bytes from the
    // front, the rest silence.
    int playCallback(void* dst, unsigned int len);

    int capacity() const { return m_nBufferSize; }
    int buffered();

private:
    SYS_MUTEX m_pMutex = nullptr;
    AVFAudioPlayContext* m_pPlayCtx = nullptr;
    uint8_t* m_pBuffer = nullptr;
    int m_nBufferSize = 0;
    int m_nOffset = 0; // fill level in bytes
};
