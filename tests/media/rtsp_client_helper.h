// What an RTSP client test observes of a CRtspClient (notify codes in order,
// video and audio units with their bytes), and the answers of a well-behaved
// camera for the byte-scripted server.
#pragma once

#include "media/rtsp/rtsp_client.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vxtest {

struct RtspUnit {
    std::string bytes;
    uint32_t ts = 0;
    uint16_t seq = 0;
};

class RtspObserver {
public:
    // Sets the notify, video and audio callbacks of client to this observer.
    void attach(CRtspClient& client);

    bool wait_code(int code, int seconds);
    // Waits until n video (or audio) units have arrived.
    bool wait_video(size_t n, int seconds);
    bool wait_audio(size_t n, int seconds);
    bool has(int code);
    int count(int code);
    std::vector<int> codes();
    std::vector<RtspUnit> video();
    std::vector<RtspUnit> audio();
    // Drops the units seen so far.
    void clear_units();

private:
    static int on_notify(int code, void* user);
    static int on_video(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user);
    static int on_audio(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user);
    bool wait_for(const std::vector<RtspUnit>& units, size_t n, int seconds);

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<int> codes_;
    std::vector<RtspUnit> video_;
    std::vector<RtspUnit> audio_;
};

// "RTSP/1.0 <status>" with the request's CSeq, extra header lines and an SDP body.
std::string rtsp_answer(const std::string& head, const std::string& status, const std::string& extra = "",
                        const std::string& sdp = "");
// A camera's answer to each method: OPTIONS with GET_PARAMETER in Public,
// DESCRIBE with sdp, SETUP in the transport asked for (interleaved or UDP;
// never multicast, which stays inside private network namespaces), PLAY and
// the rest 200 OK.
std::string rtsp_camera_answer(const std::string& head, const std::string& sdp);
// Requests of a method ("SETUP") among heads, in order.
std::vector<std::string> rtsp_requests_of(const std::vector<std::string>& heads, const char* method);

} // namespace vxtest
