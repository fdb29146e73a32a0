// vx-rtsp: opens an RTSP stream and prints the event codes, the negotiated
// transport, the codecs, the picture size and the access units per second for
// a number of seconds (or until -n video access units arrived), or until it is
// interrupted (SIGINT, SIGTERM).
#include "base/url_util.h"
#include "media/codec/video_size.h"
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "talk_source.h"
#include "tools/common/tool_pins.h"

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_units{0};
std::atomic<long> g_total_units{0}; // video access units since the start, for -n
std::atomic<int> g_audio_units{0};
std::atomic<int> g_width{0};
std::atomic<int> g_height{0};
// The event that ended the session (connect or authentication failure, refusal,
// stop), -1 while it runs.
std::atomic<int> g_final{-1};
// Set by SIGINT or SIGTERM: the play ends early and the session is closed as at its end.
volatile sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

// What the session negotiated, taken on the RTSP thread when it starts playing so
// the main thread never reads the session record the RTSP thread writes.
struct SessionText {
    std::mutex mutex;
    std::string line; // empty until playing
    bool has_audio = false;
} g_session;

std::string transport_name(const CRtspClient& client);
std::string protection_text(CRtspClient& client);
std::string talk_text(const CRtspClient& client);
// Talk-back was asked for on the command line.
bool g_talk = false;
const char* video_codec_name(int codec);
const char* audio_codec_name(int codec);

bool is_final(int code)
{
    return code == RTSP_EVE_STOPPED || code == RTSP_EVE_CONNFAIL || code == RTSP_EVE_AUTHFAILED ||
           code == RTSP_EVE_SRTP_FAILED || code == RTSP_EVE_REJECTED || code == RTSP_EVE_CERT_CHANGED;
}

const char* final_text(int code)
{
    switch (code) {
    case RTSP_EVE_STOPPED: return "the session was stopped by the server or the connection closed";
    case RTSP_EVE_CONNFAIL: return "connection failed or the server did not answer in time";
    case RTSP_EVE_AUTHFAILED: return "Authentication failed";
    case RTSP_EVE_SRTP_FAILED: return "SRTP keying failed";
    case RTSP_EVE_CERT_CHANGED: return "the server's certificate changed since it was first trusted";
    default: return "the server refused the session";
    }
}

int on_notify(int code, void* user)
{
    printf("event %d\n", code);
    fflush(stdout);
    if (code == RTSP_EVE_PLAYING) {
        CRtspClient& client = *static_cast<CRtspClient*>(user);
        char line[200];
        int n = snprintf(line, sizeof(line), "transport %s, video %s, audio %s", transport_name(client).c_str(),
                         video_codec_name(client.m_rua.video_codec), audio_codec_name(client.m_rua.audio_codec));
        if (client.m_rua.audio_codec != 0 && n > 0 && n < static_cast<int>(sizeof(line)))
            snprintf(line + n, sizeof(line) - n, " %d Hz %d ch", client.m_rua.sample_rate, client.m_rua.audio_channels);
        std::string text = std::string(line) + "\n" + protection_text(client);
        if (g_talk)
            text += "\n" + talk_text(client);
        std::lock_guard<std::mutex> lock(g_session.mutex);
        g_session.line = text;
        g_session.has_audio = client.m_rua.audio_codec != 0;
    }
    if (is_final(code)) {
        int none = -1;
        g_final.compare_exchange_strong(none, code);
    }
    return 0;
}

int on_video(uint8_t* data, int len, uint32_t, uint16_t, void* user)
{
    g_units++;
    g_total_units++;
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

std::string protection_text(CRtspClient& client)
{
    static const char* const ciphers[] = {"", "AES-CM-128", "AES-CM-192", "AES-CM-256", "AES-GCM-128", "AES-GCM-256"};
    int protection = client.negotiatedVideoProtection();
    const rtsp_channel& video = client.m_rua.channels[RCUA_CH_VIDEO];
    char text[200];
    int n = snprintf(text, sizeof(text), "carrier %s, protection %s", carrier_name(client),
                     protection == 2 ? "SRTP" : (protection == 1 ? "TLS" : "none"));
    int cipher = client.negotiatedVideoCipher();
    if (protection == 2 && n > 0 && n < static_cast<int>(sizeof(text)))
        snprintf(text + n, sizeof(text) - n, ", suite %s (%s, %s)", video.suite,
                 cipher > 0 && cipher <= 5 ? ciphers[cipher] : "unknown", video.mikey ? "MIKEY" : "SDES");
    return text;
}

// The talk-back state once playing.
std::string talk_text(const CRtspClient& client)
{
    const rtsp_talkback& tb = client.m_rua.talkback;
    if (client.get_bc_flag() != 1)
        return "talk-back not offered";
    if (client.m_bc_running.load() == 0)
        return "talk-back not running";
    char text[120];
    snprintf(text, sizeof(text), "talk-back %s payload %d, %d Hz %d ch", audio_codec_name(tb.codec), tb.payload_type,
             tb.sample_rate, tb.channels);
    return text;
}

const char kUsage[] = "usage: vx-rtsp URL [-u USER] [-p PASSWORD] [-t tcp|udp|multicast] [-s SECONDS] [-n UNITS]\n"
                      "               [--talk FILE.wav | --talk-sine HZ] [--pin-folder DIR]\n"
                      "  --pin-folder: where certificate pins are kept (default: the client's data folder)\n";

int usage()
{
    fputs(kUsage, stderr);
    return 2;
}

// An asked-for usage goes to standard output and is no error.
bool asks_for_help(const char* arg)
{
    return strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Only where an address or an option name stands: a password may be "-h".
    for (int i = 1; i < argc; i += (i == 1 ? 1 : 2)) {
        if (asks_for_help(argv[i])) {
            fputs(kUsage, stdout);
            return 0;
        }
    }
    if (argc < 2 || (argc % 2) != 0)
        return usage();
    const char* url = argv[1];
    const char* user = "";
    const char* pass = "";
    const char* transport = "tcp";
    int seconds = 10;
    long enough_units = 0; // with -n: the play ends once this many video units arrived
    const char* talk_wav = nullptr; // talk-back source: a WAV file or a sine
    double talk_hz = 0;
    const char* pin_folder = nullptr;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "-u") == 0)
            user = argv[i + 1];
        else if (strcmp(argv[i], "-p") == 0)
            pass = argv[i + 1];
        else if (strcmp(argv[i], "-t") == 0)
            transport = argv[i + 1];
        else if (strcmp(argv[i], "-s") == 0)
            seconds = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "-n") == 0 && atol(argv[i + 1]) > 0)
            enough_units = atol(argv[i + 1]);
        else if (strcmp(argv[i], "--talk") == 0)
            talk_wav = argv[i + 1];
        else if (strcmp(argv[i], "--talk-sine") == 0 && atof(argv[i + 1]) > 0)
            talk_hz = atof(argv[i + 1]);
        else if (strcmp(argv[i], "--pin-folder") == 0 && argv[i + 1][0] != '\0')
            pin_folder = argv[i + 1];
        else
            return usage();
    }
    if (strcmp(transport, "tcp") != 0 && strcmp(transport, "udp") != 0 && strcmp(transport, "multicast") != 0)
        return usage();
    if (!media_startup()) {
        fprintf(stderr, "vx-rtsp: start-up failed\n");
        return 1;
    }
    tool_use_pin_folder(pin_folder);
    bool talk = talk_wav != nullptr || talk_hz > 0;
    g_talk = talk;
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
        char masked[400];
        fprintf(stderr, "vx-rtsp: cannot start %s\n", url_for_log(url, masked, sizeof(masked)));
        return 1;
    }
    signal(SIGINT, on_interrupt);
    signal(SIGTERM, on_interrupt);
    bool shown = false;
    bool size_shown = false;
    bool has_audio = false;
    for (int s = 0; s < seconds && g_final.load() < 0 && !g_interrupted; s++) {
        // Waits a second in short steps, so an ended session is reported at once.
        for (int step = 0; step < 20 && g_final.load() < 0 && !g_interrupted; step++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (g_final.load() >= 0 || g_interrupted)
            break;
        if (!shown) {
            std::lock_guard<std::mutex> lock(g_session.mutex);
            if (!g_session.line.empty()) {
                printf("%s\n", g_session.line.c_str());
                has_audio = g_session.has_audio;
                shown = true;
            }
        }
        if (!size_shown && g_width.load() > 0) {
            printf("picture %dx%d\n", g_width.load(), g_height.load());
            size_shown = true;
        }
        printf("%d access units/s", g_units.exchange(0));
        if (has_audio)
            printf(", %d audio units/s", g_audio_units.exchange(0));
        printf("\n");
        fflush(stdout);
        if (enough_units > 0 && g_total_units.load() >= enough_units)
            break;
    }
    int final_code = g_final.load();
    client.rtsp_stop();
    client.rtsp_close();
    if (talk)
        talk_source_remove();
    if (final_code >= 0) {
        fprintf(stderr, "vx-rtsp: %s\n", final_text(final_code));
        return 1;
    }
    return 0;
}
