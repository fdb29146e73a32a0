// Shared by the player tests: a signal observer, FFmpeg-encoded test pictures,
// FFmpeg's own decoding of a stream, and picture comparisons.
#include "tests/player/player_test_helper.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace vxtest {

PlayerObserver::PlayerObserver(CVideoPlayer* player)
{
    QObject::connect(player, &CVideoPlayer::notify, player, [this](int code) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(code);
        m_cv.notify_all();
    }, Qt::DirectConnection);
    QObject::connect(player, &CVideoPlayer::macVideoFrameAvailable, player, [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames++;
        m_cv.notify_all();
    }, Qt::DirectConnection);
    QObject::connect(player, &CVideoPlayer::snapshoted, player, [this](AVFrame* frame) {
        std::lock_guard<std::mutex> lock(m_mutex);
        snapshotWidth = frame->width;
        snapshotHeight = frame->height;
        snapshotFormat = frame->format;
        snapshotPixel.assign(frame->data[0], frame->data[0] + 4);
        m_snapshots++;
        m_cv.notify_all();
    }, Qt::DirectConnection);
}

bool PlayerObserver::waitCode(int code, int seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(seconds),
                         [&] { return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end(); });
}

bool PlayerObserver::waitFrames(int n, int seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_frames >= n; });
}

bool PlayerObserver::waitSnapshots(int n, int seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_snapshots >= n; });
}

bool PlayerObserver::has(int code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

int PlayerObserver::frames()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

uint32_t quadrant_rgb(int x, int y, int width, int height)
{
    bool right = x >= width / 2;
    bool bottom = y >= height / 2;
    if (!bottom)
        return right ? 0x00C000u : 0xC00000u; // green, red
    return right ? 0xEBEBEBu : 0x0000C0u;     // white, blue
}

namespace {

// BT.601 limited range, as the decoders read untagged pictures of this size.
void rgb_to_yuv(uint32_t rgb, uint8_t* y, uint8_t* u, uint8_t* v)
{
    double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    *y = static_cast<uint8_t>(16.5 + 0.256788 * r + 0.504129 * g + 0.097906 * b);
    *u = static_cast<uint8_t>(128.5 - 0.148223 * r - 0.290993 * g + 0.439216 * b);
    *v = static_cast<uint8_t>(128.5 + 0.439216 * r - 0.367788 * g - 0.071427 * b);
}

void drain(AVCodecContext* ctx, AVPacket* pkt, std::vector<std::vector<uint8_t>>* units)
{
    while (avcodec_receive_packet(ctx, pkt) == 0) {
        units->emplace_back(pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt);
    }
}

} // namespace

std::vector<std::vector<uint8_t>> encode_quadrants(AVCodecID codec, int width, int height, int count)
{
    std::vector<std::vector<uint8_t>> units;
    av_log_set_level(AV_LOG_ERROR); // the encoders report their statistics otherwise
    const AVCodec* encoder = avcodec_find_encoder_by_name(codec == AV_CODEC_ID_HEVC ? "libx265" : "libx264");
    if (encoder == nullptr)
        return units;
    AVCodecContext* ctx = avcodec_alloc_context3(encoder);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    if (ctx == nullptr || frame == nullptr || pkt == nullptr)
        goto done;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, 25};
    ctx->framerate = AVRational{25, 1};
    ctx->gop_size = 10;
    ctx->max_b_frames = 0;
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    if (codec == AV_CODEC_ID_HEVC)
        av_opt_set(ctx->priv_data, "x265-params", "log-level=error", 0);
    if (avcodec_open2(ctx, encoder, nullptr) < 0)
        goto done;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0)
        goto done;
    for (int i = 0; i < count; i++) {
        if (av_frame_make_writable(frame) < 0)
            goto done;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                uint8_t Y, U, V;
                rgb_to_yuv(quadrant_rgb(x, y, width, height), &Y, &U, &V);
                frame->data[0][y * frame->linesize[0] + x] = Y;
                if ((x & 1) == 0 && (y & 1) == 0) {
                    frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = U;
                    frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = V;
                }
            }
        }
        frame->pts = i;
        if (avcodec_send_frame(ctx, frame) < 0)
            goto done;
        drain(ctx, pkt, &units);
    }
    avcodec_send_frame(ctx, nullptr);
    drain(ctx, pkt, &units);
done:
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return units;
}

bool ffmpeg_decode_rgb24(const std::string& url, int width, int height, int count,
                         std::vector<std::vector<uint8_t>>* pictures)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    std::string frames = std::to_string(count);
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        dup2(out[1], 1);
        execl("/usr/bin/ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-timeout", "10000000", "-i",
               url.c_str(), "-frames:v", frames.c_str(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::vector<uint8_t> bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool timed_out = false;
    for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd pfd{out[0], POLLIN, 0};
        if (poll(&pfd, 1, left) <= 0)
            continue;
        uint8_t buf[65536];
        ssize_t n = read(out[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    close(out[0]);
    if (timed_out)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    size_t size = static_cast<size_t>(width) * height * 3;
    pictures->clear();
    for (size_t off = 0; off + size <= bytes.size(); off += size)
        pictures->emplace_back(bytes.begin() + off, bytes.begin() + off + size);
    return static_cast<int>(pictures->size()) == count;
}

int colour_distance(const QImage& image, int x, int y, uint32_t rgb)
{
    QRgb p = image.pixel(x, y);
    int dr = std::abs(qRed(p) - static_cast<int>((rgb >> 16) & 0xFF));
    int dg = std::abs(qGreen(p) - static_cast<int>((rgb >> 8) & 0xFF));
    int db = std::abs(qBlue(p) - static_cast<int>(rgb & 0xFF));
    return std::max({dr, dg, db});
}

double bright_overlap(const QImage& image, const std::vector<uint8_t>& rgb24)
{
    int both = 0, either = 0;
    for (int y = 0; y < image.height(); y++) {
        for (int x = 0; x < image.width(); x++) {
            QRgb p = image.pixel(x, y);
            const uint8_t* q = &rgb24[(static_cast<size_t>(y) * image.width() + x) * 3];
            bool a = qRed(p) + qGreen(p) + qBlue(p) > 3 * 128;
            bool b = q[0] + q[1] + q[2] > 3 * 128;
            both += a && b;
            either += a || b;
        }
    }
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

} // namespace vxtest
