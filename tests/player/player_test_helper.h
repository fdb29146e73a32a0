// Shared by the player tests: an observer of a player's signals, FFmpeg's own
// decoding of a stream address, and picture comparisons.
#pragma once

#include "media/player/video_player.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vxtest {

// Counts a player's events, presentation signals and snapshots. Connected
// directly: the slots run on the player's threads and only record. The
// observer closes the player when it goes, so no thread of the player is
// left delivering into it (an answer to a last request can still be in
// flight when a test ends).
class PlayerObserver {
public:
    explicit PlayerObserver(CVideoPlayer* player);
    ~PlayerObserver();
    PlayerObserver(const PlayerObserver&) = delete;
    PlayerObserver& operator=(const PlayerObserver&) = delete;
    bool waitCode(int code, int seconds);
    // Waits until at least n presentation signals arrived.
    bool waitFrames(int n, int seconds);
    bool waitSnapshots(int n, int seconds);
    bool has(int code);
    int frames();
    // The width, height and format of the last snapshot frame, read in the slot.
    int snapshotWidth = 0;
    int snapshotHeight = 0;
    int snapshotFormat = -1;
    std::vector<uint8_t> snapshotPixels; // packed 3-byte pixels, rows without padding

private:
    CVideoPlayer* m_player;
    std::vector<QMetaObject::Connection> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<int> m_codes;
    int m_frames = 0;
    int m_snapshots = 0;
};

// The limited-range (BT.601) luma of RGB pictures, row by row, to compare with
// the luma of the encoded source pictures.
std::vector<uint8_t> image_luma(const QImage& image);
// Packed 24-bit pixels in RGB or BGR order.
std::vector<uint8_t> packed_luma(const std::vector<uint8_t>& pixels, bool bgr);

// The best signal-to-noise ratio (dB) of a luma plane against a set of source planes.
double best_psnr(const std::vector<uint8_t>& luma, const std::vector<std::vector<uint8_t>>& sources);

// Runs ffmpeg (no shell) to decode count pictures of url over TCP as RGB24;
// false when it did not deliver them all.
bool ffmpeg_decode_rgb24(const std::string& url, int width, int height, int count,
                         std::vector<std::vector<uint8_t>>* pictures);

// Largest per-channel difference between a pixel of image and an RGB colour.
int colour_distance(const QImage& image, int x, int y, uint32_t rgb);

// Pixels brighter than half in each picture, compared: intersection over union.
double bright_overlap(const QImage& image, const std::vector<uint8_t>& rgb24);

} // namespace vxtest
