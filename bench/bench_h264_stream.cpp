// The benchmarks' shared 1080p25 H.264 stream.
#include "bench/bench_h264_stream.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Runs a program with arguments (no shell) and waits; its exit status, -1 when it could not run.
int run(const std::vector<std::string>& args)
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so the first argument has to be a full path. When it fails,
        // the child ends with 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // Goes back to waiting when a signal interrupts the call.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    // An empty file counts as missing, so it is encoded again.
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

} // namespace

std::string bench_prepare_1080p_stream(int seconds)
{
    // The length is part of the name, so streams of 10 s and 30 s are cached side by side.
    std::string path = "/tmp/vx_player_bench_1080p25_" + std::to_string(seconds) + "s.h264";
    if (file_exists(path))
        return path;
    // The encoder writes to a ".part" name that is renamed only after success, so an interrupted
    // encode is never taken for a finished stream. As that ending names no format, "-f h264" must
    // be given.
    std::string part = path + ".part";
    printf("encoding %s ...\n", path.c_str());
    fflush(stdout);
    int rc = run({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc2=size=1920x1080:rate=25", "-t", std::to_string(seconds), "-c:v", "libx264", "-preset",
                  "veryfast", "-g", "50", "-bf", "0", "-b:v", "4M", "-maxrate", "4M", "-bufsize", "8M", "-pix_fmt",
                  "yuv420p", "-f", "h264", part});
    if (rc != 0 || rename(part.c_str(), path.c_str()) != 0) {
        unlink(part.c_str());
        return std::string();
    }
    return path;
}

std::vector<std::vector<uint8_t>> bench_read_access_units(const std::string& path)
{
    std::vector<std::vector<uint8_t>> units;
    AVFormatContext* fmt = nullptr;
    // On failure FFmpeg leaves no context to free, and the caller gets an empty list.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return units;
    AVPacket* pkt = av_packet_alloc();
    while (pkt != nullptr && av_read_frame(fmt, pkt) >= 0) {
        // The bytes are copied because the packet's buffer is released on the next line.
        units.emplace_back(pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return units;
}

