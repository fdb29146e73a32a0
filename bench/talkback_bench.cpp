// CPU time of talk-back (capture blocks → encoder → RTP packets written on an
// interleaved connection) for 60 s of a 1 kHz sine, in G.711 mu-law and AAC,
// beside `ffmpeg` encoding the same sine to the same codec at the bit rate the
// client's encoder uses (FFmpeg's AAC default of 128 kb/s would cost it more than
// the client's own rate, and the ratio would flatter us). The capture runs
// as fast as it can through the scripted backend, so the figure is the CPU the
// path costs, not the time it waits. Not a test: it prints the goal beside the
// measured ratio.
#include "bench/bench_process.h"
#include "media/audio/audio_backend_fake.h"
#include "media/audio/audio_capture.h"
#include "media/audio/audio_encoder.h"
#include "media/codec/media_format.h"
#include "media/media_startup.h"
#include "media/rtsp/rtsp_backchannel.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double GOAL_RATIO = 1.2;

double cpu_seconds(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Case {
    const char* name;
    int codec;
    int rate;
    const char* ffmpeg_codec;
    AVCodecID codec_id;
};

// Our path: seconds of capture through the encoder into packets on a socket.
double ours(const Case& c, int seconds, long* bytes)
{
    FakeAudioBackend mic;
    AudioDeviceInfo dev;
    dev.name = "bench mic";
    dev.input_channels = 1;
    mic.setDevices({dev});
    mic.setSine(1000, 8000);
    mic.setPacing(FakeAudioBackend::PACE_MANUAL);
    audio_backend_install(&mic);

    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return -1;
    std::atomic<long> received{0};
    std::thread reader([&] {
        char buf[65536];
        ssize_t n;
        while ((n = read(sv[1], buf, sizeof(buf))) > 0)
            received += n;
    });
    rtsp_client_user_agent rua;
    rcua_init(&rua);
    std::atomic<uint8_t> flag{1};
    rua.talkback.data_flag = &flag;
    rua.fd = sv[0];
    rua.flags |= RCUA_FLAG_INTERLEAVED;
    rua.channels[RCUA_CH_BACKCHANNEL].interleaved = 6;
    rua.talkback.codec = c.codec;
    rua.talkback.sample_rate = c.rate;
    rua.talkback.channels = 1;
    rua.talkback.payload_type = c.codec == AUDIO_CODEC_AAC ? 96 : 0;
    rtsp_init_backchannel_rtp(&rua);

    double start = cpu_seconds(RUSAGE_SELF);
    CAudioCapture* cap = CMAudioCapture::getInstance(0);
    cap->addCallback(rtsp_bc_cb, &rua);
    cap->initCapture(c.codec, c.rate, 1, 0);
    cap->startCapture();
    mic.pumpInput(c.rate * seconds);
    cap->stopCapture();
    cap->delCallback(rtsp_bc_cb, &rua);
    cap->freeInstance(0);
    double used = cpu_seconds(RUSAGE_SELF) - start;

    shutdown(sv[0], SHUT_WR);
    reader.join();
    close(sv[0]);
    close(sv[1]);
    rcua_deinit(&rua);
    audio_backend_install(nullptr);
    *bytes = received.load();
    return used;
}

double reference(const Case& c, int seconds)
{
    double start = cpu_seconds(RUSAGE_CHILDREN);
    std::string source = "sine=frequency=1000:sample_rate=" + std::to_string(c.rate);
    const int bit_rate = CAudioEncoder::computeBitrate(c.codec_id, c.rate, 1, 0);
    int rc = bench_run({"ffmpeg", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i", source, "-t",
                  std::to_string(seconds), "-ac", "1", "-c:a", c.ffmpeg_codec, "-b:a", std::to_string(bit_rate), "-f",
                  "null", "-"});
    if (rc != 0)
        return -1;
    return cpu_seconds(RUSAGE_CHILDREN) - start;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2)
        if (strcmp(argv[i], "--seconds") == 0)
            seconds = atoi(argv[i + 1]) > 0 ? atoi(argv[i + 1]) : seconds;
    if (!media_startup()) {
        fprintf(stderr, "talkback_bench: start-up failed\n");
        return 1;
    }
    const Case cases[] = {{"G.711 mu-law 8 kHz", AUDIO_CODEC_G711U, 8000, "pcm_mulaw", AV_CODEC_ID_PCM_MULAW},
                          {"AAC 16 kHz", AUDIO_CODEC_AAC, 16000, "aac", AV_CODEC_ID_AAC}};
    printf("talk-back of %d s of a 1 kHz sine (capture, encode, packetise, send) beside ffmpeg encoding it\n",
           seconds);
    for (const Case& c : cases) {
        long bytes = 0;
        double mine = ours(c, seconds, &bytes);
        double ref = reference(c, seconds);
        if (mine < 0 || ref <= 0) {
            printf("%-20s ours %.3f s CPU, ffmpeg could not run\n", c.name, mine);
            bench_print_ratio(std::string("talk-back ") + c.name + " over ffmpeg", -1, GOAL_RATIO);
            continue;
        }
        printf("%-20s ours %.3f s CPU (%ld bytes sent), ffmpeg at %.1f kb/s %.3f s CPU: ratio %.2f (goal <= %.1f) | "
               "%s\n", c.name, mine, bytes, CAudioEncoder::computeBitrate(c.codec_id, c.rate, 1, 0) / 1000.0, ref,
               mine / ref, GOAL_RATIO, bench_load_text().c_str());
        bench_print_ratio(std::string("talk-back ") + c.name + " over ffmpeg", mine / ref, GOAL_RATIO);
    }
    return 0;
}
