// Test helper: ffmpeg as a real RTP sender on loopback, and a libavcodec decoder.
#include "tests/media/ffmpeg_rtp_helper.h"

#include "tests/common/test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

// Starts child programs, captures the RTP packets that an ffmpeg child sends to loopback, and
// decodes media units while counting what comes out. ffmpeg_to_rtp() binds its sockets first,
// starts a reader thread, runs the child to its end, then stops the reader and parses the session
// description the child wrote. fmtp_value() picks single parameters out of that result. AvDecoder
// expects decode() for each unit and one flush() at the end, and its public counters add up over
// the whole run.
extern char** environ;

namespace vxtest {

namespace {

// Port 0 lets the kernel choose a free port, which getsockname() reads back for the caller. The
// caller owns the returned descriptor; on failure the result is -1 and *port is left alone.
int bind_loopback_udp(uint16_t* port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    // A large receive buffer, so that nothing is lost while this side is slow.
    int size = 32 * 1024 * 1024;
    // The forced variant may exceed the system's limit but needs a privilege; without it the plain
    // option is used, which the kernel caps.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    *port = ntohs(addr.sin_port);
    return fd;
}

// Waits for the child, killing it after timeout_s; its exit status or -1.
int wait_child(pid_t pid, int timeout_s)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
        int status = 0;
        // WNOHANG keeps the loop running, so the deadline is checked about every 20 ms instead of
        // blocking on a child that hangs.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it would stay behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& out_path, const std::string& err_path)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // Searches PATH for the program. Failure comes back as an error number in rc, not through
    // errno.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Static payload types may appear in a session description without an a=rtpmap line, so the name
// has to come from the number. Other numbers give an empty string.
std::string static_payload_name(int pt)
{
    switch (pt) {
    case 0:
        return "PCMU";
    case 8:
        return "PCMA";
    case 9:
        return "G722";
    case 26:
        return "JPEG";
    default:
        return "";
    }
}

} // namespace

int run_program(const std::vector<std::string>& argv, std::string* output, int timeout_s, std::string* error_output)
{
    TempDir dir;
    pid_t pid = spawn(argv, dir.file("out"), dir.file("err"));
    if (pid < 0)
        return -1;
    int status = wait_child(pid, timeout_s);
    if (output != nullptr)
        *output = read_file(dir.file("out"));
    if (error_output != nullptr)
        *error_output = read_file(dir.file("err"));
    return status;
}

bool ffmpeg_to_rtp(const std::vector<std::string>& input_args, FfmpegRtp* out, int pkt_size)
{
    uint16_t port = 0, rtcp_port = 0;
    // Both ports are bound before the child starts, so early packets wait in the socket buffer.
    // The RTCP socket is held open but not read.
    int fd = bind_loopback_udp(&port);
    int rtcp_fd = bind_loopback_udp(&rtcp_port);
    if (fd < 0 || rtcp_fd < 0) {
        if (fd >= 0)
            close(fd);
        if (rtcp_fd >= 0)
            close(rtcp_fd);
        return false;
    }

    TempDir dir;
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"};
    argv.insert(argv.end(), input_args.begin(), input_args.end());
    argv.insert(argv.end(), {"-f", "rtp", "-sdp_file", dir.file("stream.sdp"),
                             "rtp://127.0.0.1:" + std::to_string(port) + "?rtcpport=" +
                                 std::to_string(rtcp_port) + "&pkt_size=" + std::to_string(pkt_size)});

    std::atomic<bool> stop{false};
    std::vector<Bytes> packets;
    // Until join() returns, packets belongs to this thread alone, so it needs no lock; stop is the
    // one variable both sides touch while it runs.
    std::thread reader([&] {
        std::vector<uint8_t> buffer(65536);
        for (;;) {
            pollfd pfd = {fd, POLLIN, 0};
            // The 50 ms timeout brings the loop back to check stop when no packet arrives. Waiting
            // packets are taken first, so stopping does not cut off the tail of the stream.
            int ready = poll(&pfd, 1, 50);
            if (ready > 0) {
                ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                if (n > 0)
                    packets.emplace_back(buffer.begin(), buffer.begin() + n);
            } else if (stop.load()) {
                break;  // the sender is gone and the socket is empty
            }
        }
    });

    pid_t pid = spawn(argv, dir.file("out"), dir.file("err"));
    out->exit_status = pid < 0 ? -1 : wait_child(pid, 180);
    // The order matters: the child has ended before stop is set, and the reader must be joined
    // before its socket is closed and its packets are moved out.
    stop = true;
    reader.join();
    close(fd);
    close(rtcp_fd);

    out->packets = std::move(packets);
    out->log = read_file(dir.file("err"));
    out->sdp = read_file(dir.file("stream.sdp"));

    std::istringstream lines(out->sdp);
    std::string line;
    int media_pt = -1;
    while (std::getline(lines, line)) {
        // Session description lines end in CR LF and getline() removes just the LF; a CR left in
        // place would end up in the fmtp text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("m=", 0) == 0) {
            std::istringstream m(line);
            std::string kind, port_text, proto;
            // "m=video 5004 RTP/AVP 96" leaves 96 in media_pt.
            m >> kind >> port_text >> proto >> media_pt;
        } else if (line.rfind("a=rtpmap:", 0) == 0) {
            size_t space = line.find(' ');
            size_t slash = line.find('/', space);
            // In "a=rtpmap:96 H264/90000" the space is at 11 and the slash at 16, so four
            // characters from 12 on are taken: "H264".
            if (space != std::string::npos)
                out->encoding_name = line.substr(space + 1, slash - space - 1);
        } else if (line.rfind("a=fmtp:", 0) == 0) {
            size_t space = line.find(' ');
            if (space != std::string::npos)
                out->fmtp = line.substr(space + 1);
        }
    }
    if (out->encoding_name.empty())
        out->encoding_name = static_payload_name(media_pt);
    return out->exit_status == 0;
}

std::string fmtp_value(const std::string& fmtp, const std::string& name)
{
    std::istringstream items(fmtp);
    std::string item;
    while (std::getline(items, item, ';')) {
        size_t start = item.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        item = item.substr(start);
        // Splits at the first '=', so a base64 value that ends in "==" keeps its padding. Names
        // match without regard to case, and the first match wins.
        size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = item.substr(0, eq);
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return item.substr(eq + 1);
    }
    return "";
}

AvDecoder::AvDecoder(int av_codec_id, const Bytes& extradata, int sample_rate, int channels)
{
    const AVCodec* codec = avcodec_find_decoder(AVCodecID(av_codec_id));
    if (codec == nullptr)
        return;
    ctx_ = avcodec_alloc_context3(codec);
    if (!extradata.empty()) {
        // The context frees this buffer itself, so it must come from FFmpeg's allocator. The
        // zeroed padding is there because bitstream readers may read past the end.
        ctx_->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        memcpy(ctx_->extradata, extradata.data(), extradata.size());
        ctx_->extradata_size = int(extradata.size());
    }
    // Raw formats such as G.711 carry neither rate nor channel count in their data, so the caller
    // supplies them.
    if (sample_rate > 0) {
        ctx_->sample_rate = sample_rate;
        av_channel_layout_default(&ctx_->ch_layout, channels);
    }
    ctx_->thread_count = 1;
    if (avcodec_open2(ctx_, codec, nullptr) < 0) {
        // Freeing also sets ctx_ to null, which makes ok() false and turns decode() and flush()
        // into no-ops.
        avcodec_free_context(&ctx_);
        return;
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

AvDecoder::~AvDecoder()
{
    // These calls accept null pointers, so a decoder whose constructor gave up early is destroyed
    // the same way.
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&ctx_);
}

void AvDecoder::receive()
{
    // Any nonzero result ends the loop, whether the decoder wants more input, is drained or
    // failed.
    while (avcodec_receive_frame(ctx_, frame_) == 0) {
        frames++;
        if (frame_->width > 0) {
            width = frame_->width;
            height = frame_->height;
            if (keep_luma) {
                Bytes plane;
                // Rows lie linesize bytes apart, which can be more than the width; copying width
                // bytes from each leaves the padding out.
                for (int y = 0; y < frame_->height; y++)
                    plane.insert(plane.end(), frame_->data[0] + y * frame_->linesize[0],
                                 frame_->data[0] + y * frame_->linesize[0] + frame_->width);
                luma.push_back(std::move(plane));
            }
        }
        samples += frame_->nb_samples;
        if (frame_->decode_error_flags != 0)
            errors++;
        av_frame_unref(frame_);
    }
}

void AvDecoder::decode(const uint8_t* data, int len)
{
    if (ctx_ == nullptr || len <= 0)
        return;
    av_packet_unref(packet_);
    if (av_new_packet(packet_, len) != 0)
        return;
    memcpy(packet_->data, data, size_t(len));
    int rc = avcodec_send_packet(ctx_, packet_);
    if (rc < 0 && rc != AVERROR(EAGAIN))
        errors++;
    receive();
}

void AvDecoder::flush()
{
    if (ctx_ == nullptr)
        return;
    // A null packet switches the decoder to draining, which releases the frames it held back. It
    // takes no further units after that, so flush() comes last.
    avcodec_send_packet(ctx_, nullptr);
    receive();
}

} // namespace vxtest
