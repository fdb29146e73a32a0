// The shared capture instances and the microphone capture.
#include "media/audio/audio_capture.h"

#include "base/sys_log.h"
#include "media/audio/avf_audio.h"

#include <new>

extern "C" {
#include <libavutil/channel_layout.h>
}

// Hands out reference-counted capture objects, one per input device index, and feeds each
// microphone's blocks to that object's encoder. The table and the counts change under
// m_pInstMutex; the state of one object, such as m_pInput and m_bInited, changes under its own
// m_pMutex. initCapture opens the device and the encoder, startCapture lets blocks through, and
// stopCapture undoes both. Blocks enter through avf_audio_callback on the device layer's thread
// and reach the encoder in audioCallBack.
CAudioCapture* CAudioCapture::m_pInstance[MAX_AUDIO_CAPTURE_INSTANCES] = {};
SYS_MUTEX CAudioCapture::m_pInstMutex = sys_os_create_mutex();

namespace {

int avf_audio_callback(avf_audio_data* data, void* user)
{
    static_cast<CMAudioCapture*>(user)->audioCallBack(data);
    return 0;
}

} // namespace

CAudioCapture::CAudioCapture() { m_pMutex = sys_os_create_mutex(); }

CAudioCapture::~CAudioCapture() { sys_os_destroy_sig_mutex(m_pMutex); }

// Works on the table entry for index, which may be this very object, so a caller must not use its
// pointer after giving up its reference. A count of 3 drops to 2; a count of 1 empties the slot.
void CAudioCapture::freeInstance(int index)
{
    if (index < 0 || index >= MAX_AUDIO_CAPTURE_INSTANCES)
        return;
    CAudioCapture* doomed = nullptr;
    sys_os_mutex_enter(m_pInstMutex);
    if (m_pInstance[index] != nullptr) {
        if (m_pInstance[index]->m_nRefCnt <= 1) {
            doomed = m_pInstance[index];
            m_pInstance[index] = nullptr;
        } else {
            m_pInstance[index]->m_nRefCnt--;
        }
    }
    sys_os_mutex_leave(m_pInstMutex);
    // Deleted after the table lock is left: the destructor runs stopCapture, which waits for the
    // device's thread, and other devices' users should not wait with it.
    delete doomed;
}

int CAudioCapture::initCapture(int, int, int, int) { return 0; }
int CAudioCapture::startCapture() { return 0; }
char* CAudioCapture::getAuxSDPLine(int payloadType) { return m_encoder.getAuxSDPLine(payloadType); }
// The list lives in the encoder and survives its init and uninit, so callbacks can be added before
// initCapture and stay after stopCapture.
void CAudioCapture::addCallback(AudioDataCallback cb, void* user) { m_encoder.addCallback(cb, user); }
void CAudioCapture::delCallback(AudioDataCallback cb, void* user) { m_encoder.delCallback(cb, user); }
bool CAudioCapture::isCapturing() { return m_bCapture; }
void CAudioCapture::stopCapture() {}
CAudioCapture* CAudioCapture::getInstance(int) { return nullptr; }
int CAudioCapture::getDeviceNums() { return 0; }

int CAudioCapture::refCount()
{
    // The count changes under the table lock, not under m_pMutex, so it is read under the same
    // one.
    sys_os_mutex_enter(m_pInstMutex);
    int n = m_nRefCnt;
    sys_os_mutex_leave(m_pInstMutex);
    return n;
}

CMAudioCapture::CMAudioCapture() = default;

CMAudioCapture::~CMAudioCapture()
{
    CMAudioCapture::stopCapture();
    av_frame_free(&m_pBlockFrame);
}

CAudioCapture* CMAudioCapture::getInstance(int index)
{
    if (index < 0 || index >= MAX_AUDIO_CAPTURE_INSTANCES)
        return nullptr;
    sys_os_mutex_enter(m_pInstMutex);
    CAudioCapture* inst = m_pInstance[index];
    if (inst != nullptr) {
        inst->m_nRefCnt++;
    } else {
        // When allocation fails the slot stays empty and null is returned, so a later call tries
        // again.
        auto* created = new (std::nothrow) CMAudioCapture();
        if (created != nullptr) {
            created->m_nDevIndex = index;
            created->m_nRefCnt = 1;
            m_pInstance[index] = created;
        }
        inst = created;
    }
    sys_os_mutex_leave(m_pInstMutex);
    return inst;
}

int CMAudioCapture::getDeviceNums()
{
    int n = avf_audio_device_nums();
    // Capped to the table size: with 10 devices the result is 8, and each index below it has a
    // slot.
    return n > MAX_AUDIO_CAPTURE_INSTANCES ? MAX_AUDIO_CAPTURE_INSTANCES : n;
}

int CMAudioCapture::getDeviceName(int index, char* dst, int len) { return avf_audio_device_get_name(index, dst, len); }

int CMAudioCapture::getDeviceIndex(const char* name)
{
    // No match gives the number of input devices. That index must never open a
    // microphone, however many devices there are: it reports no device.
    int index = avf_audio_device_get_index(name);
    if (index < 0 || index >= avf_audio_device_nums() || index >= MAX_AUDIO_CAPTURE_INSTANCES)
        return -1;
    return index;
}

void CMAudioCapture::listDevice() { avf_audio_device_list(); }

int CMAudioCapture::initCapture(int codec, int sampleRate, int channels, int bitrateKbps)
{
    sys_os_mutex_enter(m_pMutex);
    // A second call keeps the running setup: its codec, rate, channels and bitrate are ignored.
    if (m_bInited) {
        sys_os_mutex_leave(m_pMutex);
        return 1;
    }
    // The device is opened before the encoder because the source format below is what the device
    // reports, which can differ from the rate and channels asked for.
    AVFAudioContext* input = avf_audio_init(m_nDevIndex, sampleRate, channels);
    if (input == nullptr) {
        log_ios_print(LL_ERROR, "%s, avf_audio_init failed\r\n", "initCapture");
        sys_os_mutex_leave(m_pMutex);
        return 0;
    }
    AudioEncoderParam param{};
    param.SrcSamplerate = avf_audio_get_samplerate(input);
    param.SrcChannels = avf_audio_get_channels(input);
    param.SrcSamplefmt = avf_audio_get_samplefmt(input);
    param.DstCodec = codec;
    param.DstSamplerate = sampleRate;
    param.DstChannels = channels;
    param.DstBitrate = bitrateKbps;
    param.DstSamplefmt = AV_SAMPLE_FMT_S16;
    if (m_pBlockFrame == nullptr)
        m_pBlockFrame = av_frame_alloc();
    if (m_pBlockFrame == nullptr || !m_encoder.init(&param)) {
        sys_os_mutex_leave(m_pMutex);
        avf_audio_uninit(input);
        return 0;
    }
    m_pInput = input;
    // Set once the encoder is ready. A block that arrives before startCapture is dropped in
    // audioCallBack, as m_bCapture is still false.
    avf_audio_set_callback(input, avf_audio_callback, this);
    m_nChannels = channels;
    m_nSampleRate = sampleRate;
    m_nBitrate = bitrateKbps;
    m_bInited = true;
    sys_os_mutex_leave(m_pMutex);
    return 1;
}

int CMAudioCapture::startCapture()
{
    sys_os_mutex_enter(m_pMutex);
    int ok = m_bInited ? 1 : 0;
    if (ok)
        m_bCapture = true;
    sys_os_mutex_leave(m_pMutex);
    return ok;
}

void CMAudioCapture::stopCapture()
{
    sys_os_mutex_enter(m_pMutex);
    m_bInited = false;
    m_bCapture = false;
    AVFAudioContext* input = m_pInput;
    m_pInput = nullptr;
    sys_os_mutex_leave(m_pMutex);
    // Outside the instance lock: the device's thread may be waiting for it in
    // audioCallBack, and releasing waits for that thread.
    avf_audio_uninit(input);
    sys_os_mutex_enter(m_pMutex);
    // The lock was free while the device closed, so another thread may have run initCapture
    // meanwhile; its new encoder must then be left alone.
    if (!m_bInited)
        m_encoder.uninit();
    sys_os_mutex_leave(m_pMutex);
}

void CMAudioCapture::audioCallBack(avf_audio_data* data)
{
    sys_os_mutex_enter(m_pMutex);
    if (m_bCapture && m_pBlockFrame != nullptr && data != nullptr) {
        AVFrame* f = m_pBlockFrame;
        // The frame borrows the device's block without copying it. Only the first plane is passed
        // on.
        f->data[0] = data->data[0];
        f->linesize[0] = data->linesize[0];
        f->extended_data = f->data;
        f->nb_samples = data->samples;
        f->format = data->format;
        f->sample_rate = data->samplerate;
        av_channel_layout_uninit(&f->ch_layout);
        av_channel_layout_default(&f->ch_layout, data->channels);
        f->key_frame = 1;
        m_encoder.encode(f);
        // The block belongs to the device layer, so no pointer to it is kept past this call.
        f->data[0] = nullptr;
    }
    sys_os_mutex_leave(m_pMutex);
}
