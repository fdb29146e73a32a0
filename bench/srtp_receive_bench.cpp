// CPU time of the RTSP client's interleaved receive (socket reads, framing,
// SRTP unprotect, H.264 depacketising) for 10 s of a 1080p stream protected with
// AES-CM-128 / HMAC-SHA1-80, beside the same stream in clear. What SRTP adds is set
// against what playing the stream costs: the clear receive plus decoding 10 s of
// 1080p H.264 (ffmpeg -threads 1 on the benchmarks' pre-encoded stream). Goal: SRTP
// adds at most 5 % to the CPU of playing.
#include "bench/bench_h264_stream.h"
#include "bench/bench_process.h"
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "media/srtp/srtp_suite.h"

#include <srtp2/srtp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;

constexpr int SECONDS = 10;
constexpr int FPS = 25;
constexpr int BITRATE = 6000000; // bits per second: a camera's 1080p main stream
constexpr double GOAL_ADDED_PERCENT = 5.0;

double cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void header(Frame& p, uint16_t seq, bool marker, uint32_t ts)
{
    const uint8_t h[12] = {0x80, uint8_t((marker ? 0x80 : 0) | 96), uint8_t(seq >> 8), uint8_t(seq), uint8_t(ts >> 24),
                           uint8_t(ts >> 16), uint8_t(ts >> 8), uint8_t(ts), 0x12, 0x34, 0x56, 0x78};
    p.insert(p.end(), h, h + 12);
}

// RTP packets of the stream: every frame one IDR-like unit in FU-A fragments of
// at most 1400 bytes, the first frame of each second four times larger.
std::vector<Frame> make_rtp()
{
    std::vector<Frame> packets;
    uint16_t seq = 1;
    size_t unit = BITRATE / 8 / FPS;
    for (int f = 0; f < SECONDS * FPS; f++) {
        size_t bytes = f % FPS == 0 ? unit * 4 : unit * 9 / 10;
        uint32_t ts = uint32_t(f) * (90000 / FPS);
        for (size_t offset = 0; offset < bytes; offset += 1400) {
            size_t chunk = std::min<size_t>(1400, bytes - offset);
            bool start = offset == 0, end = offset + chunk >= bytes;
            Frame p;
            header(p, seq++, end, ts);
            p.push_back(0x7C);
            p.push_back(uint8_t((start ? 0x80 : 0) | (end ? 0x40 : 0) | 5));
            for (size_t i = 0; i < chunk; i++)
                p.push_back(uint8_t((offset + i) * 31 + f));
            packets.push_back(p);
        }
    }
    return packets;
}

// The packets as interleaved frames on channel 0, protected with key when given.
std::vector<Frame> interleave(const std::vector<Frame>& rtp, const uint8_t* key)
{
    srtp_t session = nullptr;
    if (key != nullptr) {
        srtp_policy_t policy;
        memset(&policy, 0, sizeof(policy));
        srtp_crypto_policy_set_rtp_default(&policy.rtp);
        srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
        policy.key = const_cast<uint8_t*>(key);
        policy.ssrc.type = ssrc_any_outbound;
        srtp_create(&session, &policy);
    }
    std::vector<Frame> frames;
    for (const Frame& p : rtp) {
        Frame f = {'$', 0, 0, 0};
        f.insert(f.end(), p.begin(), p.end());
        int len = static_cast<int>(p.size());
        if (session != nullptr) {
            f.resize(f.size() + SRTP_MAX_TRAILER_LEN);
            srtp_protect(session, f.data() + 4, &len);
            f.resize(4 + static_cast<size_t>(len));
        }
        f[2] = uint8_t(len >> 8);
        f[3] = uint8_t(len);
        frames.push_back(f);
    }
    if (session != nullptr)
        srtp_dealloc(session);
    return frames;
}

// One receive of every frame by a fresh session, read from a socket as the
// control thread reads it; process CPU seconds (the writing side included).
double receive(const std::vector<Frame>& frames, const uint8_t* key)
{
    CRtspClient client;
    rtsp_channel& video = client.m_rua.channels[RCUA_CH_VIDEO];
    snprintf(video.ctl, sizeof(video.ctl), "trackID=1");
    video.setup = 1;
    client.m_rua.video_codec = 1;
    if (key != nullptr) {
        snprintf(video.suite, sizeof(video.suite), "AES_CM_128_HMAC_SHA1_80");
        memcpy(video.key, key, 30);
        video.key_len = 30;
        video.flags |= RCUA_CH_SRTP_KEYED;
        if (!client.rtsp_setup_srtp(0)) {
            fprintf(stderr, "srtp_receive_bench: no SRTP session\n");
            return -1;
        }
    }
    client.make_prepare_play();
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return -1;
    client.m_rua.fd = pair[0];
    double start = cpu_seconds();
    // The camera's side writes the stream; the client's read step takes it in.
    std::thread camera([&] {
        for (const Frame& f : frames)
            if (send(pair[1], f.data(), f.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(f.size()))
                break;
        shutdown(pair[1], SHUT_WR);
    });
    while (client.rtsp_over_tcp_rx() > 0) {
    }
    double used = cpu_seconds() - start;
    camera.join();
    close(pair[1]);
    client.m_rua.fd = 0;
    close(pair[0]);
    client.rtsp_close();
    return used;
}

} // namespace

int main()
{
    if (!media_startup() || !srtp_library_init())
        return 1;
    uint8_t key[30];
    for (int i = 0; i < 30; i++)
        key[i] = uint8_t(i * 13 + 5);
    std::vector<Frame> rtp = make_rtp();
    std::vector<Frame> clear = interleave(rtp, nullptr);
    std::vector<Frame> secure = interleave(rtp, key);
    size_t bytes = 0;
    for (const Frame& f : rtp)
        bytes += f.size();
    double best_clear = 1e9, best_secure = 1e9;
    for (int run = 0; run < 5; run++) {
        best_clear = std::min(best_clear, receive(clear, nullptr));
        best_secure = std::min(best_secure, receive(secure, key));
    }
    printf("SRTP receive of %d s of 1080p H.264 (%zu packets, %.1f MB, AES-CM-128 HMAC-SHA1-80)\n", SECONDS, rtp.size(),
           bytes / 1e6);
    printf("  clear   %8.2f ms CPU\n", best_clear * 1e3);
    printf("  SRTP    %8.2f ms CPU\n", best_secure * 1e3);
    printf("  SRTP adds %.2f ms CPU per second of stream (receive ratio %.2f)\n",
           (best_secure - best_clear) * 1e3 / SECONDS, best_secure / best_clear);
    // Playing the stream: the clear receive plus decoding the same length of 1080p.
    const std::string stream = bench_prepare_1080p_stream(SECONDS);
    double decode_s = -1;
    if (!stream.empty()) {
        pid_t pid = bench_start({"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", stream, "-f", "null", "-"});
        BenchProcessEnd end = pid > 0 ? bench_wait(pid) : BenchProcessEnd{};
        if (end.status == 0)
            decode_s = end.cpu_s;
    }
    if (decode_s <= 0) {
        printf("  decoding reference could not run (ffmpeg with libx264 is needed) | %s\n", bench_load_text().c_str());
        return 1;
    }
    const double playing = best_clear + decode_s;
    const double added = (best_secure - best_clear) * 100.0 / playing;
    printf("  decoding %d s of 1080p (ffmpeg -threads 1) %.2f s CPU\n", SECONDS, decode_s);
    printf("  SRTP adds %.2f %% to the CPU of playing (goal <= %.1f %%: %s) | %s\n", added, GOAL_ADDED_PERCENT,
           added <= GOAL_ADDED_PERCENT ? "met" : "not met", bench_load_text().c_str());
    // The same goal as a ratio: the CPU of playing with SRTP over playing in clear.
    bench_print_ratio("SRTP playing over clear playing", (playing + best_secure - best_clear) / playing,
        1.0 + GOAL_ADDED_PERCENT / 100.0);
    return 0;
}
