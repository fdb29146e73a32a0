// Shared by the player tests: a signal observer, FFmpeg's own decoding of a
// stream, and picture comparisons.
#include "tests/player/player_test_helper.h"

#include "tests/media/av_encode.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {

// Records only what is emitted from here on, so create the observer before starting whatever the
// test waits for. It does not own the player, which has to outlive it because the destructor calls
// close on it.
PlayerObserver::PlayerObserver(CVideoPlayer* player)
    : m_player(player)
{
    // A direct connection runs the slot in the emitting thread, so every slot takes m_mutex before
    // touching what the waiting test thread reads.
    m_connections.push_back(QObject::connect(player, &CVideoPlayer::notify, player, [this](int code) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(code);
        m_cv.notify_all();
    }, Qt::DirectConnection));
    m_connections.push_back(QObject::connect(player, &CVideoPlayer::macVideoFrameAvailable, player, [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames++;
        m_cv.notify_all();
    }, Qt::DirectConnection));
    // Copies the pixels inside the slot, so the test needs nothing from the frame afterwards. The
    // snapshot fields are public and read without the lock: read them after waitSnapshots has
    // returned true and while no further snapshot is under way.
    m_connections.push_back(QObject::connect(player, &CVideoPlayer::snapshoted, player, [this](AVFrame* frame) {
        std::lock_guard<std::mutex> lock(m_mutex);
        snapshotWidth = frame->width;
        snapshotHeight = frame->height;
        snapshotFormat = frame->format;
        snapshotPixels.clear();
        for (int y = 0; y < frame->height; y++) {
            // linesize may be larger than width * 3, so rows are located by linesize and copied by
            // width, which drops the padding. The frame must hold packed 3-byte pixels.
            const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
            snapshotPixels.insert(snapshotPixels.end(), row, row + frame->width * 3);
        }
        m_snapshots++;
        m_cv.notify_all();
    }, Qt::DirectConnection));
}

PlayerObserver::~PlayerObserver()
{
    // Close comes first because disconnect does not wait for a slot that is already running in
    // another thread.
    m_player->close();
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

// Codes are kept, not consumed: one that arrived before the call satisfies it at once, and waiting
// again for the same code does not wait for a second one. Returns false when the time runs out.
bool PlayerObserver::waitCode(int code, int seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(seconds),
                         [&] { return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end(); });
}

// n is a total since the observer was created. To wait for three more pictures after five, ask for
// 8.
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

namespace {

// The weights add up to 219, and 16.5 is the black level 16 plus a half for rounding. Black gives
// 16 and white gives 235.5, cut to 235.
uint8_t limited_luma(int r, int g, int b)
{
    return static_cast<uint8_t>(16.5 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
}

} // namespace

std::vector<uint8_t> image_luma(const QImage& image)
{
    std::vector<uint8_t> luma;
    luma.reserve(static_cast<size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            QRgb p = image.pixel(x, y);
            luma.push_back(limited_luma(qRed(p), qGreen(p), qBlue(p)));
        }
    return luma;
}

std::vector<uint8_t> packed_luma(const std::vector<uint8_t>& pixels, bool bgr)
{
    std::vector<uint8_t> luma;
    // Stops before an incomplete pixel: 8 bytes give two luma values and the last two bytes are
    // ignored.
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        luma.push_back(bgr ? limited_luma(pixels[i + 2], pixels[i + 1], pixels[i])
                           : limited_luma(pixels[i], pixels[i + 1], pixels[i + 2]));
    return luma;
}

double best_psnr(const std::vector<uint8_t>& luma, const std::vector<std::vector<uint8_t>>& sources)
{
    // Planes of another size are skipped. If none fits, the result is 0, so a picture of the wrong
    // size fails a quality threshold instead of being compared out of step.
    double best = 0;
    for (const std::vector<uint8_t>& source : sources)
        if (source.size() == luma.size())
            best = std::max(best, psnr(luma, source));
    return best;
}

bool ffmpeg_decode_rgb24(const std::string& url, int width, int height, int count,
                         std::vector<std::vector<uint8_t>>* pictures)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the new program. The copy dup2 makes on descriptor
    // 1 does not inherit the flag, so standard output stays open.
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    // Built before the fork: the child of a multithreaded process must not allocate, as another
    // thread may have held the allocator's lock.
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
        // Reached only if exec failed. _exit skips the exit handlers and buffers copied from the
        // test process; the parent then sees the pipe end with no pictures.
        _exit(127);
    }
    // Without this the parent would hold a writing end itself, and read would never report the end
    // of the stream.
    close(out[1]);
    std::vector<uint8_t> bytes;
    // One deadline for the whole run. The time left is worked out again each round, so a slow
    // trickle of data cannot extend it.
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
        // A timeout and an interrupted poll both go back to the top, where the time left decides
        // whether to stop.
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
    // Has to come before waitpid, which would otherwise wait without limit for a process that
    // hangs.
    if (timed_out)
        kill(pid, SIGKILL);
    // Collected so that no zombie remains. The result depends on the pictures received, not on
    // this status.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // No scaling is asked of ffmpeg, so width and height must be the stream's own, and above zero
    // for the loop to advance. At 640x360 a picture is 691200 bytes; an incomplete last one is
    // dropped.
    size_t size = static_cast<size_t>(width) * height * 3;
    pictures->clear();
    for (size_t off = 0; off + size <= bytes.size(); off += size)
        pictures->emplace_back(bytes.begin() + off, bytes.begin() + off + size);
    return static_cast<int>(pictures->size()) == count;
}

// rgb is 0xRRGGBB. For 0x804020 and a pixel of (120, 70, 32) the differences are 8, 6 and 0, so
// the result is 8.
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
    // rgb24 must have the image's size, without row padding. A pixel is bright when its channels
    // add up to more than 384, so (128, 128, 128) is not. With 30 pixels bright in both and 40 in
    // at least one, the result is 0.75.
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
    // Two pictures without a bright pixel give 0, so a pair of black pictures does not pass as a
    // match.
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

} // namespace vxtest
