// vx-rtsp: opens an RTSP stream and prints the event codes, the negotiated
// transport, the codecs, the picture size and the access units per second for
// a number of seconds.
#include "media/codec/video_size.h"
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "talk_source.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_units{0};
std::atomic<int> g_audio_units{0};
std::atomic<int> g_width{0};
std::atomic<int> g_height{0};

int on_notify(int code, void*)
{
    printf("event %d\n", code);
    fflush(stdout);
    return 0;
}

int on_video(uint8_t* data, int len, uint32_t, uint16_t, void* user)
{
    g_units++;
    // The picture size from the first unit that carries it (the SDP's sets
    // delivered at PLAY, an in-band SPS, or a JPEG frame header). The codec was
    // settled by DESCRIBE on the thread that calls here.
    int codec = static_cast<CRtspClient*>(user)->m_rua.video_codec;
    if (g_width.load() == 0 && codec != 0) {
        int w = 0, h = 0;
        if (avc_parse_video_size(codec, data, len, &w, &h) == 1 && w > 0 && h > 0) {
            g_height = h;
            g_width = w;
        }
    }
    return 0;
}

int on_audio(uint8_t*, int, uint32_t, uint16_t, void*)
{
    g_audio_units++;
    return 0;
}

const char* video_codec_name(int codec)
{
    switch (codec) {
    case 1: return "H.264";
    case 2: return "MPEG-4";
    case 3: return "JPEG";
    case 4: return "H.265";
    default: return "none";
    }
}

const char* audio_codec_name(int codec)
{
    switch (codec) {
    case 1: return "G.711 A-law";
    case 2: return "G.711 mu-law";
    case 3: return "G.726";
    case 4: return "AAC";
    case 5: return "G.722";
    case 6: return "Opus";
    default: return "none";
    }
}

// The media transport of the session (also for a stream without video).
std::string transport_name(const CRtspClient& client)
{
    int savp = client.m_rua.channels[RCUA_CH_VIDEO].savp;
    std::string profile = savp == 2 ? "RTP/SAVPF" : (savp == 1 ? "RTP/SAVP" : "RTP/AVP");
    if (client.m_rua.flags & RCUA_FLAG_INTERLEAVED)
        return profile + "/TCP interleaved";
    return profile + ((client.m_rua.flags & RCUA_FLAG_MULTICAST_USE) ? " UDP multicast" : " UDP");
}

// --- carrier and protection -----------------------------------------------
// The carrier of the control connection, and what protects the video.
const char* carrier_name(const CRtspClient& client)
{
    uint32_t flags = client.m_rua.flags;
    if (flags & RCUA_FLAG_OVER_HTTP)
        return client.m_rua.http_get.tls != nullptr ? "RTSP over HTTPS tunnel" : "RTSP over HTTP tunnel";
    if (flags & RCUA_FLAG_OVER_WS)
        return client.m_rua.ws_http.tls != nullptr ? "RTSP over secure WebSocket" : "RTSP over WebSocket";
    return (flags & RCUA_FLAG_OVER_TLS) ? "RTSPS" : "RTSP";
}

void print_protection(CRtspClient& client)
{
    static const char* const ciphers[] = {"", "AES-CM-128", "AES-CM-192", "AES-CM-256", "AES-GCM-128", "AES-GCM-256"};
    int protection = client.negotiatedVideoProtection();
    const rtsp_channel& video = client.m_rua.channels[RCUA_CH_VIDEO];
    printf("carrier %s, protection %s", carrier_name(client),
           protection == 2 ? "SRTP" : (protection == 1 ? "TLS" : "none"));
    int cipher = client.negotiatedVideoCipher();
    if (protection == 2)
        printf(", suite %s (%s, %s)", video.suite, cipher > 0 && cipher <= 5 ? ciphers[cipher] : "unknown",
               video.mikey ? "MIKEY" : "SDES");
    printf("\n");
}

// The talk-back state once playing.
void print_talk(const CRtspClient& client)
{
    const rtsp_talkback& tb = client.m_rua.talkback;
    if (client.get_bc_flag() != 1)
        printf("talk-back not offered\n");
    else if (client.m_bc_running.load() == 0)
        printf("talk-back not running\n");
    else
        printf("talk-back %s payload %d, %d Hz %d ch\n", audio_codec_name(tb.codec), tb.payload_type,
               tb.sample_rate, tb.channels);
}

int usage()
{
    fprintf(stderr, "usage: vx-rtsp URL [-u USER] [-p PASSWORD] [-t tcp|udp|multicast] [-s SECONDS]\n"
                    "               [--talk FILE.wav | --talk-sine HZ]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (argc % 2) != 0)
        return usage();
    const char* url = argv[1];
    const char* user = "";
    const char* pass = "";
    const char* transport = "tcp";
    int seconds = 10;
    const char* talk_wav = nullptr; // talk-back source: a WAV file or a sine
    double talk_hz = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "-u") == 0)
            user = argv[i + 1];
        else if (strcmp(argv[i], "-p") == 0)
            pass = argv[i + 1];
        else if (strcmp(argv[i], "-t") == 0)
            transport = argv[i + 1];
        else if (strcmp(argv[i], "-s") == 0)
            seconds = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--talk") == 0)
            talk_wav = argv[i + 1];
        else if (strcmp(argv[i], "--talk-sine") == 0 && atof(argv[i + 1]) > 0)
            talk_hz = atof(argv[i + 1]);
        else
            return usage();
    }
    if (strcmp(transport, "tcp") != 0 && strcmp(transport, "udp") != 0 && strcmp(transport, "multicast") != 0)
        return usage();
    if (!media_startup()) {
        fprintf(stderr, "vx-rtsp: start-up failed\n");
        return 1;
    }
    bool talk = talk_wav != nullptr || talk_hz > 0;
    std::string talk_error;
    if (talk && !talk_source_install(talk_wav, talk_hz, &talk_error)) {
        fprintf(stderr, "vx-rtsp: %s: %s\n", talk_wav, talk_error.c_str());
        return 1;
    }
    CRtspClient client;
    if (talk) {
        client.set_bc_flag(1);
        client.set_audio_device(0);
        client.set_bc_data_flag(1);
    }
    client.set_notify_cb(on_notify, &client);
    client.set_video_cb(on_video);
    client.set_audio_cb(on_audio);
    client.set_rtp_over_udp(strcmp(transport, "tcp") != 0 ? 1 : 0);
    client.set_rtp_multicast(strcmp(transport, "multicast") == 0 ? 1 : 0);
    if (!client.rtsp_start(url, user, pass)) {
        fprintf(stderr, "vx-rtsp: cannot start %s\n", url);
        return 1;
    }
    bool shown = false;
    bool size_shown = false;
    for (int s = 0; s < seconds; s++) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (client.m_rua.state == 8 && !shown) {
            printf("transport %s, video %s, audio %s", transport_name(client).c_str(),
                   video_codec_name(client.m_rua.video_codec), audio_codec_name(client.m_rua.audio_codec));
            if (client.m_rua.audio_codec != 0)
                printf(" %d Hz %d ch", client.m_rua.sample_rate, client.m_rua.audio_channels);
            printf("\n");
            print_protection(client);
            if (talk)
                print_talk(client);
            shown = true;
        }
        if (!size_shown && g_width.load() > 0) {
            printf("picture %dx%d\n", g_width.load(), g_height.load());
            size_shown = true;
        }
        printf("%d access units/s", g_units.exchange(0));
        if (client.m_rua.audio_codec != 0)
            printf(", %d audio units/s", g_audio_units.exchange(0));
        printf("\n");
        fflush(stdout);
    }
    client.rtsp_stop();
    client.rtsp_close();
    if (talk)
        talk_source_remove();
    return 0;
}
