// A loopback RTSP server driven by the test: each request head is handed to a
// handler that returns the exact bytes to answer (answer, stray bytes,
// interleaved frames), for protocol cases a real server does not produce.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vxtest {

class RtspFakeServer {
public:
    // handler(request head, index of the request on its connection) -> bytes to send.
    using Handler = std::function<std::string(const std::string& head, int index)>;
    explicit RtspFakeServer(Handler handler);
    ~RtspFakeServer();
    RtspFakeServer(const RtspFakeServer&) = delete;
    RtspFakeServer& operator=(const RtspFakeServer&) = delete;
    int port() const { return port_; }
    std::vector<std::string> requests();

private:
    void serve();
    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

// "CSeq" value of a request head, "0" when none.
std::string rtsp_cseq_of(const std::string& head);
// An interleaved frame: '$', channel, 16-bit length, payload.
std::string rtsp_interleaved(int channel, const std::string& payload);
// A minimal RTP packet (version 2, marker set, payload type pt) carrying payload.
std::string rtp_packet(int pt, uint16_t seq, uint32_t ts, const std::string& payload);

} // namespace vxtest
