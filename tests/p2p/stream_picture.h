// Pictures that came over a data channel against FFmpeg's own decode of the
// RTSP test server's moving-ball mounts (/h264, /h265: 320x240).
#pragma once

#include "tests/player/player_test_helper.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

namespace vxtest {

constexpr int kStreamWidth = 320;
constexpr int kStreamHeight = 240;

// The picture matches one of the first pictures FFmpeg decodes from the mount
// (each session of the server starts the moving ball afresh): bright areas
// overlap, and the corners and the ball's centre have the same colours.
inline void expectPictureAsFFmpegDecodes(const QImage& image, const std::string& mount)
{
    ASSERT_EQ(kStreamWidth, image.width());
    ASSERT_EQ(kStreamHeight, image.height());
    std::vector<std::vector<uint8_t>> reference;
    // The picture is one of the session's first frames, but a loaded machine may
    // deliver it seconds into the session: the reference covers several seconds.
    ASSERT_TRUE(vxtest::ffmpeg_decode_rgb24(mount, kStreamWidth, kStreamHeight, 120, &reference));
    double best = 0;
    size_t bestIndex = 0;
    for (size_t i = 0; i < reference.size(); i++) {
        const double overlap = vxtest::bright_overlap(image, reference[i]);
        if (overlap > best) {
            best = overlap;
            bestIndex = i;
        }
    }
    EXPECT_GE(best, 0.9) << "best at picture " << bestIndex;
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < kStreamHeight; y++)
        for (int x = 0; x < kStreamWidth; x++)
            if (qGray(image.pixel(x, y)) > 200) {
                sx += x;
                sy += y;
                n++;
            }
    ASSERT_GT(n, 100);
    const std::vector<uint8_t>& ref = reference[bestIndex];
    const int points[][2] = {{2, 2},
                             {kStreamWidth - 3, 2},
                             {2, kStreamHeight - 3},
                             {kStreamWidth - 3, kStreamHeight - 3},
                             {int(sx / n), int(sy / n)}};
    for (const auto& p : points) {
        const uint8_t* q = &ref[(static_cast<size_t>(p[1]) * kStreamWidth + p[0]) * 3];
        const uint32_t rgb = (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2];
        EXPECT_LE(vxtest::colour_distance(image, p[0], p[1], rgb), 24) << p[0] << "," << p[1];
    }
}

} // namespace vxtest
