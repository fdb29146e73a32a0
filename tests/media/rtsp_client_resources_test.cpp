// Opening and closing RTSP client sessions many times leaves nothing behind:
// no thread, no descriptor, no message record, network buffer or header line.
#include "base/sys_buf.h"
#include "media/rtsp/rtsp_client.h"
#include "media/rtsp/rtsp_msg.h"
#include "tests/common/test_util.h"
#include "tests/media/rtsp_client_helper.h"
#include "tests/media/rtsp_fake_server_helper.h"

#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

const char* const SDP = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\n"
                        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n"
                        "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=control:track2\r\n";

// Counts the entries of /proc/self/task, where Linux keeps one directory per thread of the
// process. A result of -1 means it could not be opened, which the test rules out by asserting that
// its first snapshot has more than 0 threads.
int thread_count()
{
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return -1;
    int n = 0;
    // The comparison adds 0 or 1, so "." and ".." drop out of the count.
    while (struct dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

// snapshot() fills this by position, so the order of the fields must match the order of the calls
// there.
struct Snapshot {
    int threads;
    int fds;
    uint32_t msgs;
    uint32_t net_bufs;
    uint32_t hdrv_bufs;
    bool operator==(const Snapshot& o) const
    {
        return threads == o.threads && fds == o.fds && msgs == o.msgs && net_bufs == o.net_bufs &&
               hdrv_bufs == o.hdrv_bufs;
    }
};

Snapshot snapshot()
{
    return {thread_count(), vxtest::open_fd_count(), rtsp_idle_msg_buf_num(), net_buf_idle_num(),
            hdrv_buf_idle_num()};
}

} // namespace

TEST(RtspClientResources, TwoHundredOpenCloseCyclesLeaveNothingBehind)
{
    // One video frame after PLAY so that receivers assemble and deliver.
    std::string nal(200, 'x');
    // 0x65 is the header byte of an H.264 IDR slice (type 5), so the unit stands as a key frame.
    nal[0] = 0x65;
    std::string frame = vxtest::rtsp_interleaved(0, vxtest::rtp_packet(96, 1, 3000, nal));
    vxtest::RtspFakeServer server([&frame](const std::string& head, int) {
        std::string out = vxtest::rtsp_camera_answer(head, SDP);
        if (head.rfind("PLAY", 0) == 0)
            out += frame;
        return out;
    });
    std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
    // Taken once the server exists, so what it already holds counts in both snapshots and is not
    // mistaken for a leak.
    const Snapshot before = snapshot();
    ASSERT_GT(before.threads, 0);
    for (int i = 0; i < 200; i++) {
        SCOPED_TRACE(i);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        bool udp = i % 2 == 1;
        client.set_rtp_over_udp(udp ? 1 : 0);
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
        ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
        // The frame travels only as interleaved data on channel 0, so the 100 odd cycles, which
        // use UDP, have no video to wait for.
        if (!udp) {
            ASSERT_TRUE(obs.wait_video(1, 10));
        }
        client.rtsp_stop();
        client.rtsp_close();
        ASSERT_EQ(0u, client.m_rua.state);
    }
    // Threads are gone once they have returned; give the last ones a moment to be reaped.
    Snapshot after = snapshot();
    // At most 200 pauses of 10 ms, 2 seconds in all; a real leak uses them up, and the separate
    // checks below then name the resource that differs.
    for (int waited = 0; waited < 2000 && !(after == before); waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        after = snapshot();
    }
    EXPECT_EQ(before.threads, after.threads);
    EXPECT_EQ(before.fds, after.fds);
    EXPECT_EQ(before.msgs, after.msgs);
    EXPECT_EQ(before.net_bufs, after.net_bufs);
    EXPECT_EQ(before.hdrv_bufs, after.hdrv_bufs);
}
