// HEVC configuration record helpers on the parameter sets of a real x265 stream.
#include "media/codec/avc_util.h"
#include "media/codec/hvcc.h"
#include "tests/common/test_util.h"
#include "tests/media/bit_writer_helper.h"
#include "tests/media/ffmpeg_rtp_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using vxtest::Bytes;

namespace {

TEST(Hvcc, InitialValues)
{
    hvcc_config hvcc;
    hvcc_init(&hvcc);
    // Fields that parsing narrows down start at their widest: the flag words have all 32 and 48
    // bits set, and 4097 lies above what a 12-bit field can hold. A length_size_minus_one of 3
    // means four-byte NAL lengths.
    EXPECT_EQ(hvcc.configuration_version, 1);
    EXPECT_EQ(hvcc.length_size_minus_one, 3);
    EXPECT_EQ(hvcc.general_profile_compatibility_flags, 0xFFFFFFFFu);
    EXPECT_EQ(hvcc.general_constraint_indicator_flags, 0xFFFFFFFFFFFFull);
    EXPECT_EQ(hvcc.min_spatial_segmentation_idc, 4097);
}

// The unit of a parameter-set slot without its start code.
Bytes without_start_code(const uint8_t* unit, uint32_t len)
{
    // A zero third byte means 00 00 00 01, otherwise the code is 00 00 01. The length is tested
    // first so that a short unit is not read at index 2. The caller must pass a unit that begins
    // with a start code.
    uint32_t skip = (len >= 4 && unit[2] == 0) ? 4 : 3;
    return Bytes(unit + skip, unit + len);
}

TEST(Hvcc, FromAnX265Stream)
{
    vxtest::TempDir dir;
    std::string file = dir.file("one.hevc");
    // Needs an ffmpeg with libx265 on the machine. The single frame is enough for the parameter
    // sets, and wpp=1 is what the wavefront check further down relies on.
    ASSERT_EQ(vxtest::run_program({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                   "testsrc=size=320x240:rate=25", "-frames:v", "1", "-c:v", "libx265", "-preset",
                                   "ultrafast", "-x265-params", "log-level=error:pools=1:frame-threads=1:wpp=1",
                                   "-pix_fmt", "yuv420p", "-f", "hevc", file},
                                  nullptr),
              0);
    std::string level;
    // ffprobe gives an independent reading of the level, so the expected value need not be fixed
    // here for whatever level x265 picks.
    ASSERT_EQ(vxtest::run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                   "stream=level", "-of", "csv=p=0", file},
                                  &level),
              0);

    std::string bytes = vxtest::read_file(file);
    h26x_param_sets ps;
    memset(&ps, 0, sizeof(ps));
    ASSERT_EQ(avc_get_h26x_paramsets(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), 4, &ps), 1);
    Bytes vps = without_start_code(ps.vps, ps.vps_len);
    Bytes pps = without_start_code(ps.pps, ps.pps_len);

    hvcc_config hvcc;
    hvcc_init(&hvcc);
    // Both calls fill the same record: profile, level and temporal layers come from the VPS, the
    // parallelism type from the PPS. The parsers take the unit with its NAL header but without the
    // start code.
    ASSERT_EQ(hvcc_parse_vps(&hvcc, vps.data(), int(vps.size())), 0);
    ASSERT_EQ(hvcc_parse_pps(&hvcc, pps.data(), int(pps.size())), 0);
    EXPECT_EQ(hvcc.general_profile_idc, 1) << "Main";
    EXPECT_EQ(hvcc.general_level_idc, atoi(level.c_str()));
    EXPECT_EQ(hvcc.num_temporal_layers, 1);
    // Profile n has bit 31 - n, so Main (1) is bit 30. Init had set every bit, so this shows that
    // parsing the VPS left this one standing.
    EXPECT_TRUE(hvcc.general_profile_compatibility_flags & (1u << 30)) << "Main compatibility bit";
    EXPECT_EQ(hvcc.parallelism_type, 3) << "wavefront";

    // The two units are swapped on purpose: both are well formed, so only the NAL type can be the
    // reason for refusal.
    EXPECT_EQ(hvcc_parse_vps(&hvcc, pps.data(), int(pps.size())), -1) << "not a VPS";
    EXPECT_EQ(hvcc_parse_pps(&hvcc, vps.data(), int(vps.size())), -1) << "not a PPS";
    // The length is not zero, so the null pointer itself has to be caught.
    EXPECT_EQ(hvcc_parse_pps(&hvcc, nullptr, 4), -1);
}

TEST(Hvcc, TilesInACraftedPps)
{
    // The fields follow the PPS syntax order and carry no tags, so one left out or given another
    // width would shift the two flags at the end and the parser would read the wrong bits.
    vxtest::BitWriter w;
    w.ue(0);
    w.ue(0);
    w.bits(0, 7);
    w.ue(0);
    w.ue(0);
    w.se(0);
    w.bits(0, 2);
    // While this is 0 no depth field follows, and the next two signed values are the chroma QP
    // offsets. Setting it to 1 would call for one more ue() here.
    w.bits(0, 1);  // cu_qp_delta_enabled_flag
    w.se(0);
    w.se(0);
    w.bits(0, 4);
    // Tiles on with the sync flag off gives parallelism type 2; the x265 stream above, with
    // wavefront on, gives 3.
    w.bits(1, 1);  // tiles_enabled_flag
    w.bits(0, 1);  // entropy_coding_sync_enabled_flag
    w.trailing();
    // The NAL header of type 34, 34 << 1 = 0x44, which the parser checks before it reads the body.
    Bytes pps = {0x44, 0x01};
    Bytes body = w.escaped();
    pps.insert(pps.end(), body.begin(), body.end());
    hvcc_config hvcc;
    hvcc_init(&hvcc);
    ASSERT_EQ(hvcc_parse_pps(&hvcc, pps.data(), int(pps.size())), 0);
    EXPECT_EQ(hvcc.parallelism_type, 2);
}

} // namespace
