// The RTSP session's talk-back capture: starting the local microphone at PLAY
// with the chosen format, and releasing it at close.
#include "base/sys_log.h"
#include "media/audio/audio_capture.h"
#include "media/rtsp/rtsp_backchannel.h"
#include "media/rtsp/rtsp_client.h"

// Opens and releases the local microphone for a session's talk-back. Both paths turn on
// tb.capture: a non-null pointer means that a capture is held and rtsp_bc_cb registered on it, so
// a second start returns the stored result and a second release does nothing. Starting takes the
// talk-back mutex itself, while releasing relies on its caller to hold it, as rtsp_close does.
int CRtspClient::rtsp_init_backchannel()
{
    sys_os_mutex_enter(m_talkback_mutex);
    // rtsp_close sets m_closing under this same mutex, so a start either finishes first and is
    // released there, or is turned away here.
    if (m_closing || m_abort) {
        sys_os_mutex_leave(m_talkback_mutex);
        return 0;
    }
    rtsp_talkback& tb = m_rua.talkback;
    if (tb.capture != nullptr) {
        int running = m_bc_running.load();
        sys_os_mutex_leave(m_talkback_mutex);
        return running;
    }
    int device = tb.capture_device;
    CAudioCapture* capture = nullptr;
    if (device >= 0 && device < CMAudioCapture::getDeviceNums())
        capture = CMAudioCapture::getInstance(device);
    if (capture == nullptr) {
        log_ios_print(LL_WARN, "Talkback: local microphone unavailable.\r\n");
        sys_os_mutex_leave(m_talkback_mutex);
        return 0;
    }
    tb.capture = static_cast<CMAudioCapture*>(capture);
    capture->addCallback(rtsp_bc_cb, &m_rua);
    int ok = capture->initCapture(tb.codec, tb.sample_rate, tb.channels, tb.g726_bits * 8) && capture->startCapture();
    if (ok)
        log_ios_print(LL_DEBUG, "Talkback: local microphone ready (payload=%d, sample rate=%d, channels=%d).\r\n",
                      tb.payload_type, tb.sample_rate, tb.channels);
    else
        log_ios_print(LL_WARN,
                      "Talkback: local microphone failed to start (payload=%d, sample rate=%d, channels=%d).\r\n",
                      tb.payload_type, tb.sample_rate, tb.channels);
    // After a failed start tb.capture stays set, so later calls return this 0 without another
    // attempt until the release.
    m_bc_running = ok ? 1 : 0;
    sys_os_mutex_leave(m_talkback_mutex);
    return ok;
}

void CRtspClient::rtsp_release_backchannel()
{
    rtsp_talkback& tb = m_rua.talkback;
    if (tb.capture == nullptr)
        return;
    // The callback goes first: nothing may reach the session record after this.
    tb.capture->delCallback(rtsp_bc_cb, &m_rua);
    rtsp_log_tcp_backchannel_summary(&m_rua);
    tb.capture->freeInstance(tb.capture->deviceIndex());
    tb.capture = nullptr;
}
