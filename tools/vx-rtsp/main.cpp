// vx-rtsp: opens an RTSP stream and prints the event codes, the negotiated
// transport, the codec and the access units per second for a number of seconds.
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

std::atomic<int> g_units{0};

int on_notify(int code, void*)
{
    printf("event %d\n", code);
    fflush(stdout);
    return 0;
}

int on_video(uint8_t*, int, uint32_t, uint16_t, void*)
{
    g_units++;
    return 0;
}

const char* codec_name(int codec)
{
    switch (codec) {
    case 1: return "H.264";
    case 2: return "MPEG-4";
    case 3: return "JPEG";
    case 4: return "H.265";
    default: return "none";
    }
}

int usage()
{
    fprintf(stderr, "usage: vx-rtsp URL [-u USER] [-p PASSWORD] [-t tcp|udp] [-s SECONDS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const char* url = argv[1];
    const char* user = "";
    const char* pass = "";
    bool udp = false;
    int seconds = 10;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "-u") == 0)
            user = argv[i + 1];
        else if (strcmp(argv[i], "-p") == 0)
            pass = argv[i + 1];
        else if (strcmp(argv[i], "-t") == 0)
            udp = strcmp(argv[i + 1], "udp") == 0;
        else if (strcmp(argv[i], "-s") == 0)
            seconds = atoi(argv[i + 1]);
        else
            return usage();
    }
    if (!media_startup()) {
        fprintf(stderr, "vx-rtsp: start-up failed\n");
        return 1;
    }
    CRtspClient client;
    client.set_notify_cb(on_notify, nullptr);
    client.set_video_cb(on_video);
    client.set_rtp_over_udp(udp ? 1 : 0);
    if (!client.rtsp_start(url, user, pass)) {
        fprintf(stderr, "vx-rtsp: cannot start %s\n", url);
        return 1;
    }
    bool shown = false;
    for (int s = 0; s < seconds; s++) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        int transport = client.negotiatedVideoTransport();
        if (transport != 0 && !shown) {
            printf("transport %s, codec %s\n", transport == 1 ? "RTP/AVP/TCP interleaved" : "RTP/AVP UDP",
                   codec_name(client.m_rua.video_codec));
            shown = true;
        }
        printf("%d access units/s\n", g_units.exchange(0));
        fflush(stdout);
    }
    client.rtsp_stop();
    client.rtsp_close();
    return 0;
}
