// Talk-back capture: CAudioCapture (the shared-instance table of 8 input
// devices and the base behaviour) and CMAudioCapture (a microphone opened
// through the device layer, its 20 ms blocks fed to the embedded encoder, whose
// packets go to the registered callbacks).
#pragma once

#include "base/sys_os.h"
#include "media/audio/audio_encoder.h"

#include <cstdint>

struct AVFAudioContext;
struct avf_audio_data;

constexpr int MAX_AUDIO_CAPTURE_INSTANCES = 8;

class CAudioCapture {
public:
    CAudioCapture();
    virtual ~CAudioCapture();
    CAudioCapture(const CAudioCapture&) = delete;
    CAudioCapture& operator=(const CAudioCapture&) = delete;

    // Drops one reference to the shared instance of device index; the last
    // one deletes it.
    virtual void freeInstance(int index);
    // Base: nothing to open; 0.
    virtual int initCapture(int codec, int sampleRate, int channels, int bitrateKbps);
    virtual int startCapture();
    // The encoder's AAC fmtp line (new[]; the caller releases it), or null.
    virtual char* getAuxSDPLine(int payloadType);
    virtual void addCallback(AudioDataCallback cb, void* user);
    virtual void delCallback(AudioDataCallback cb, void* user);
    virtual bool isCapturing();
    virtual void stopCapture();

    // The base has no devices.
    static CAudioCapture* getInstance(int index);
    static int getDeviceNums();

    int deviceIndex() const { return m_nDevIndex; }
    int refCount();

protected:
    int m_nDevIndex = 0;
    int m_nRefCnt = 0;
    int m_nChannels = 2;
    int m_nSampleRate = 8000;
    int m_nBitrate = 0;
    int m_nSampleSize = 16;
    CAudioEncoder m_encoder;
    SYS_MUTEX m_pMutex = nullptr;
    bool m_bInited = false;
    bool m_bCapture = false;

    static CAudioCapture* m_pInstance[MAX_AUDIO_CAPTURE_INSTANCES];
    static SYS_MUTEX m_pInstMutex;
    friend class CMAudioCapture;
};

class CMAudioCapture : public CAudioCapture {
public:
    CMAudioCapture();
    ~CMAudioCapture() override;

    // Opens the microphone and the encoder (codec an AudioCodecType); 1 when
    // ready (also when it already was), 0 on failure.
    int initCapture(int codec, int sampleRate, int channels, int bitrateKbps) override;
    // Blocks reach the encoder from now on; 1, or 0 when not inited.
    int startCapture() override;
    // Closes the microphone; capturing again needs initCapture.
    void stopCapture() override;

    // The shared instance of input device index (0..7), created on first use
    // with one reference, else its count raised; null for any other index.
    static CAudioCapture* getInstance(int index);
    // Input devices, at most 8.
    static int getDeviceNums();
    // 1 with the name of input device index, 0 when there is none.
    static int getDeviceName(int index, char* dst, int len);
    // The index of the input device with that name (case and trailing spaces
    // ignored); -1 when no device that can be opened has that name.
    static int getDeviceIndex(const char* name);
    // Prints the input devices.
    static void listDevice();

    // One captured block (the device layer's thread).
    void audioCallBack(avf_audio_data* data);

private:
    void release();

    AVFAudioContext* m_pInput = nullptr;
    AVFrame* m_pBlockFrame = nullptr;
};
