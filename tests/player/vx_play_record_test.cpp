// vx-play --record FOLDER: a stream played by the tool is recorded into a folder,
// and the file plays in FFmpeg.
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/media/avi_probe.h"
#include "tests/media/ffmpeg_rtp_helper.h"

#include <gtest/gtest.h>

#include <dirent.h>

#ifdef VX_PLAY_TOOL

TEST(VxPlayRecord, RecordsThePlayedStreamIntoTheFolder)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    vxtest::TempDir dir;
    const std::string folder = dir.file("recordings");
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/h264-pcma";
    std::string output;
    // Plays until 150 pictures are decoded (60 s is only the limit for a stalled
    // stream): the recording holds all but those before it started and before the
    // first key picture (25 at most).
    ASSERT_EQ(vxtest::run_program({VX_PLAY_TOOL, url, "-s", "60", "-n", "150", "--record", folder}, &output, 90), 0)
        << output;
    EXPECT_NE(output.find("recording into " + folder), std::string::npos) << output;
    EXPECT_NE(output.find("recording finished"), std::string::npos) << output;

    std::vector<std::string> avis;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".avi") == 0)
                avis.push_back(name);
        }
        closedir(d);
    }
    ASSERT_EQ(avis.size(), 1u);
    EXPECT_EQ(avis[0].rfind("vx-play_", 0), 0u);
    vxtest::Probe probe = vxtest::ffprobe(folder + "/" + avis[0]);
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), 2u);
    EXPECT_EQ(probe.streams[0].codec, "h264");
    EXPECT_GT(probe.streams[0].frames, 50);
    EXPECT_EQ(probe.streams[1].codec, "pcm_alaw");
}

TEST(VxPlayRecord, AFolderThatCannotBeMadeIsAnError)
{
    vxtest::TempDir dir;
    const std::string file = dir.file("plain-file");
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::string output;
    EXPECT_EQ(vxtest::run_program({VX_PLAY_TOOL, "rtsp://127.0.0.1:9/x", "-s", "1", "--record", file + "/sub"}, &output, 30), 1);
}

#endif
