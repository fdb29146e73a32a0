// Observer of an RTSP client and a scripted camera's answers for the client tests.
#include "tests/media/rtsp_client_helper.h"

#include "tests/media/rtsp_fake_server_helper.h"

#include <chrono>

namespace vxtest {

// Records what an RTSP client reports and builds the replies of a scripted camera. The static
// callbacks recover the observer from their user pointer, append under one mutex and wake the
// waiting test thread through one condition variable. Attaching passes that pointer once, with the
// notify callback, so the observer must outlive the client's deliveries. Readers return copies
// taken under the same mutex, so a test can inspect them while more units arrive. The reply
// functions keep no state and work from the request head and the given SDP.
void RtspObserver::attach(CRtspClient& client)
{
    client.set_notify_cb(on_notify, this);
    client.set_video_cb(on_video);
    client.set_audio_cb(on_audio);
}

int RtspObserver::on_notify(int code, void* user)
{
    auto* o = static_cast<RtspObserver*>(user);
    std::lock_guard<std::mutex> lock(o->mu_);
    o->codes_.push_back(code);
    o->cv_.notify_all();
    return 0;
}

int RtspObserver::on_video(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user)
{
    auto* o = static_cast<RtspObserver*>(user);
    std::lock_guard<std::mutex> lock(o->mu_);
    // Copying the bytes into a string keeps the unit valid after the callback returns, whatever
    // then happens to data.
    o->video_.push_back({std::string(reinterpret_cast<char*>(data), static_cast<size_t>(len)), ts, seq});
    o->cv_.notify_all();
    return 0;
}

int RtspObserver::on_audio(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user)
{
    auto* o = static_cast<RtspObserver*>(user);
    std::lock_guard<std::mutex> lock(o->mu_);
    o->audio_.push_back({std::string(reinterpret_cast<char*>(data), static_cast<size_t>(len)), ts, seq});
    o->cv_.notify_all();
    return 0;
}

bool RtspObserver::wait_code(int code, int seconds)
{
    std::unique_lock<std::mutex> lock(mu_);
    // The whole history is searched, so a code that arrived before this call, even in an earlier
    // phase of the test, ends the wait at once.
    return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] {
        for (int c : codes_)
            if (c == code)
                return true;
        return false;
    });
}

bool RtspObserver::wait_for(const std::vector<RtspUnit>& units, size_t n, int seconds)
{
    std::unique_lock<std::mutex> lock(mu_);
    // units refers to video_ or audio_ itself, so its size is read afresh under mu_ at each
    // wake-up. n is the total since the last clear_units, not a number of further units.
    return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] { return units.size() >= n; });
}

bool RtspObserver::wait_video(size_t n, int seconds) { return wait_for(video_, n, seconds); }
bool RtspObserver::wait_audio(size_t n, int seconds) { return wait_for(audio_, n, seconds); }

// count takes mu_, which is not recursive, so taking the lock here as well would deadlock.
bool RtspObserver::has(int code) { return count(code) > 0; }

int RtspObserver::count(int code)
{
    std::lock_guard<std::mutex> lock(mu_);
    int n = 0;
    for (int c : codes_)
        n += c == code;
    return n;
}

std::vector<int> RtspObserver::codes()
{
    std::lock_guard<std::mutex> lock(mu_);
    return codes_;
}

std::vector<RtspUnit> RtspObserver::video()
{
    std::lock_guard<std::mutex> lock(mu_);
    return video_;
}

std::vector<RtspUnit> RtspObserver::audio()
{
    std::lock_guard<std::mutex> lock(mu_);
    return audio_;
}

void RtspObserver::clear_units()
{
    std::lock_guard<std::mutex> lock(mu_);
    video_.clear();
    audio_.clear();
}

std::string rtsp_answer(const std::string& head, const std::string& status, const std::string& extra,
                        const std::string& sdp)
{
    // extra must consist of whole lines ending in CRLF, because the blank line that ends the head
    // is appended straight after it.
    std::string a = "RTSP/1.0 " + status + "\r\nCSeq: " + rtsp_cseq_of(head) + "\r\n" + extra;
    if (!sdp.empty())
        a += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n";
    return a + "\r\n" + sdp;
}

std::string rtsp_camera_answer(const std::string& head, const std::string& sdp)
{
    if (head.rfind("OPTIONS", 0) == 0)
        return rtsp_answer(head, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER\r\n");
    if (head.rfind("DESCRIBE", 0) == 0)
        return rtsp_answer(head, "200 OK", "", sdp);
    if (head.rfind("SETUP", 0) == 0) {
        const std::string session = "Session: 1234;timeout=60\r\n";
        size_t il = head.find("interleaved=");
        if (il != std::string::npos) {
            // The channel pair is echoed from the request: "RTP/AVP/TCP;unicast;interleaved=2-3"
            // followed by CR yields "interleaved=2-3".
            size_t end = head.find_first_of(";\r", il);
            return rtsp_answer(head, "200 OK",
                               session + "Transport: RTP/AVP/TCP;unicast;" + head.substr(il, end - il) + "\r\n");
        }
        return rtsp_answer(head, "200 OK",
                           session + "Transport: RTP/AVP;unicast;client_port=40000-40001;server_port=6000-6001\r\n");
    }
    if (head.rfind("PLAY", 0) == 0)
        return rtsp_answer(head, "200 OK", "Session: 1234\r\n");
    return rtsp_answer(head, "200 OK");
}

std::vector<std::string> rtsp_requests_of(const std::vector<std::string>& heads, const char* method)
{
    std::vector<std::string> out;
    // The trailing space makes the whole method name match, not just its beginning.
    std::string prefix = std::string(method) + " ";
    for (const auto& h : heads)
        if (h.rfind(prefix, 0) == 0)
            out.push_back(h);
    return out;
}

} // namespace vxtest
