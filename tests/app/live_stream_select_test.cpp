// Main and sub stream choice over device records read from the camera simulator.
#include "app/live_stream_select.h"

#include "tests/app/sim_device.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Sets up a simulated camera, reads it into a device record and checks which profiles are chosen
// as main and sub stream. The ranking test takes its rows from kRankCases, each a full setup with
// the expected choice. The other two tests cover the channel list: one on a simulated recorder,
// together with lookups by channel number, address and encoder, the other on a record filled by
// hand. The simulator has to be set up before the record is read, since the choice is made from
// that record.
struct RankCase {
    const char* name;
    const char* control; // the camera's profiles, sources and addresses
    // Two rows have the same camera and differ in this flag. Profile A gives its 1920x1080 through
    // Media2 alone, so without the twin B leads by list order, and with it A becomes main.
    bool twins;          // Media2 profiles read too
    const char* token;   // channel asked for ("" = the device's only channel)
    // Expected: main and sub profile tokens ("" and an empty uri when no stream),
    // the main address's path, the flags and the source token of the result.
    const char* mainToken;
    const char* subToken;
    // Follows the simulator's fixed host and port. It is the profile token unless the row sets one
    // shared address.
    const char* mainPath;
    // True in the rows where main and sub are different profiles, and expected alike for both
    // kinds.
    bool hasAlternative;
    // Set when two video sources give one address. Two profiles without a source that share an
    // address don't count.
    bool sharedUri;
    const char* sourceToken;
};

// Joined with the text after it into one string literal. It ends in a comma, so another JSON
// member has to follow. One simulator serves all rows, so each row states its shared address,
// refusals and sources, either through this or in full.
#define BASE "\"shared_uri\":\"\",\"refuse\":[],\"sources\":[\"VideoSource_1\"],"

// Ranking goes by resolution, then bitrate, then list order. If some profile lacks a resolution,
// bitrate takes over, provided the bitrates are positive: X 1024, Y 512 and Z 4096 give Z as main
// and Y as sub, although Y alone has a known size. With Y at 0 the list order holds, giving X as
// main and the second profile, Y, as sub, not the last one. Without any source, profiles count as
// one channel if they lead to a single address; two addresses give nothing.
const RankCase kRankCases[] = {
    {"single profile is main and sub", "{" BASE "\"profiles\":[{\"token\":\"A\",\"width\":1920,\"height\":1080}]}",
        false, "VideoSource_1", "A", "A", "/A", false, false, "VideoSource_1"},
    {"resolution decides whatever the order",
        "{" BASE "\"profiles\":[{\"token\":\"B\",\"width\":640,\"height\":360},{\"token\":\"A\",\"width\":1920,\"height\":1080}]}",
        false, "VideoSource_1", "A", "B", "/A", true, false, "VideoSource_1"},
    {"positive bitrates break a resolution tie",
        "{" BASE "\"profiles\":[{\"token\":\"S\",\"bitrate\":512},{\"token\":\"M\",\"bitrate\":4096}]}", false,
        "VideoSource_1", "M", "S", "/M", true, false, "VideoSource_1"},
    {"a zero bitrate leaves list order",
        "{" BASE "\"profiles\":[{\"token\":\"F\",\"bitrate\":0},{\"token\":\"G\",\"bitrate\":4096}]}", false,
        "VideoSource_1", "F", "G", "/F", true, false, "VideoSource_1"},
    {"a missing RateControl leaves list order",
        "{" BASE "\"profiles\":[{\"token\":\"F\",\"bitrate\":null},{\"token\":\"G\",\"bitrate\":4096}]}", false,
        "VideoSource_1", "F", "G", "/F", true, false, "VideoSource_1"},
    {"one known resolution among three: bitrate ranks",
        "{" BASE "\"profiles\":[{\"token\":\"X\",\"resolution\":\"none\",\"bitrate\":1024},"
        "{\"token\":\"Y\",\"width\":1920,\"height\":1080,\"bitrate\":512},"
        "{\"token\":\"Z\",\"resolution\":\"none\",\"bitrate\":4096}]}",
        false, "VideoSource_1", "Z", "Y", "/Z", true, false, "VideoSource_1"},
    {"one known resolution among three and a zero bitrate: list order",
        "{" BASE "\"profiles\":[{\"token\":\"X\",\"resolution\":\"none\",\"bitrate\":1024},"
        "{\"token\":\"Y\",\"width\":1920,\"height\":1080,\"bitrate\":0},"
        "{\"token\":\"Z\",\"resolution\":\"none\",\"bitrate\":4096}]}",
        false, "VideoSource_1", "X", "Y", "/X", true, false, "VideoSource_1"},
    {"a profile without stream address is never chosen",
        "{\"shared_uri\":\"\",\"sources\":[\"VideoSource_1\"],\"refuse\":[[\"GetStreamUri\",\"A\"]],"
        "\"profiles\":[{\"token\":\"A\",\"width\":3840,\"height\":2160},{\"token\":\"B\",\"width\":640,\"height\":360},"
        "{\"token\":\"C\",\"width\":1280,\"height\":720}]}",
        false, "VideoSource_1", "C", "B", "/C", true, false, "VideoSource_1"},
    {"of two profiles with one token the first counts",
        "{" BASE "\"profiles\":[{\"token\":\"D\",\"width\":640,\"height\":360},{\"token\":\"D\",\"width\":1920,\"height\":1080}]}",
        false, "VideoSource_1", "D", "D", "/D", false, false, "VideoSource_1"},
    {"without its Media2 twin a resolution-less profile ranks by list order",
        "{" BASE "\"profiles\":[{\"token\":\"B\",\"width\":640,\"height\":360},"
        "{\"token\":\"A\",\"width\":1920,\"height\":1080,\"resolution\":\"media2\"}]}",
        false, "VideoSource_1", "B", "A", "/B", true, false, "VideoSource_1"},
    {"the Media2 twin gives the resolution",
        "{" BASE "\"profiles\":[{\"token\":\"B\",\"width\":640,\"height\":360},"
        "{\"token\":\"A\",\"width\":1920,\"height\":1080,\"resolution\":\"media2\"}]}",
        true, "VideoSource_1", "A", "B", "/A", true, false, "VideoSource_1"},
    {"fallback: one profile without source",
        "{\"shared_uri\":\"\",\"refuse\":[],\"sources\":[],\"profiles\":[{\"token\":\"P1\",\"vsc\":null}]}", false, "",
        "P1", "P1", "/P1", false, false, ""},
    {"fallback: profiles sharing one address",
        "{\"shared_uri\":\"rtsp://127.0.0.1:8554/only\",\"refuse\":[],\"sources\":[],"
        "\"profiles\":[{\"token\":\"P1\",\"vsc\":null},{\"token\":\"P2\",\"vsc\":null}]}",
        false, "", "", "", "/only", false, false, ""},
    {"fallback: two addresses give nothing",
        "{\"shared_uri\":\"\",\"refuse\":[],\"sources\":[],"
        "\"profiles\":[{\"token\":\"P1\",\"vsc\":null},{\"token\":\"P2\",\"vsc\":null}]}",
        false, "", nullptr, nullptr, nullptr, false, false, ""},
    {"two sources, the first without address: no fallback",
        "{\"shared_uri\":\"\",\"refuse\":[],\"sources\":[\"S1\",\"S2\"],"
        "\"profiles\":[{\"token\":\"A\",\"source\":\"S2\",\"vsc\":\"V2\"}]}",
        false, "", nullptr, nullptr, nullptr, false, false, ""},
    {"a token no profile uses",
        "{" BASE "\"profiles\":[{\"token\":\"A\"}]}", false, "Nope", nullptr, nullptr, nullptr, false, false, ""},
    {"one address for two sources is shared (first source)",
        "{\"shared_uri\":\"rtsp://127.0.0.1:8554/all\",\"refuse\":[],\"sources\":[\"S1\",\"S2\"],"
        "\"profiles\":[{\"token\":\"A\",\"source\":\"S1\",\"vsc\":\"V1\"},{\"token\":\"B\",\"source\":\"S2\",\"vsc\":\"V2\"}]}",
        false, "S1", "A", "A", "/all", false, true, "S1"},
    {"one address for two sources is shared (second source)",
        "{\"shared_uri\":\"rtsp://127.0.0.1:8554/all\",\"refuse\":[],\"sources\":[\"S1\",\"S2\"],"
        "\"profiles\":[{\"token\":\"A\",\"source\":\"S1\",\"vsc\":\"V1\"},{\"token\":\"B\",\"source\":\"S2\",\"vsc\":\"V2\"}]}",
        false, "S2", "B", "B", "/all", false, true, "S2"},
    {"distinct addresses of two sources are not shared",
        "{\"shared_uri\":\"\",\"refuse\":[],\"sources\":[\"S1\",\"S2\"],"
        "\"profiles\":[{\"token\":\"A\",\"source\":\"S1\",\"vsc\":\"V1\"},{\"token\":\"B\",\"source\":\"S2\",\"vsc\":\"V2\"}]}",
        false, "S2", "B", "B", "/B", false, false, "S2"},
};

class LiveStreamSelect : public SharedCameraSimSuite {};

} // namespace

TEST_F(LiveStreamSelect, RankingTable)
{
    for (const RankCase& c : kRankCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim_->control(c.control));
        // A new record per row keeps the profiles of one row out of the next.
        OwnedDevice device;
        ASSERT_TRUE(read_media(*sim_, &device.d, c.twins));
        const OnvifLiveStream main = selectOnvifLiveStream(device.get(), QString::fromUtf8(c.token), StreamKind::Main);
        const OnvifLiveStream sub = selectOnvifLiveStream(device.get(), QString::fromUtf8(c.token), StreamKind::Sub);
        // A null token means that no stream is expected. The row has to end here, as comparing a
        // std::string with a null pointer below is undefined.
        if (c.mainToken == nullptr) {
            EXPECT_TRUE(main.uri.isEmpty()) << main.uri.toStdString();
            EXPECT_TRUE(sub.uri.isEmpty());
            EXPECT_FALSE(main.hasAlternative);
            continue;
        }
        EXPECT_EQ(main.profileToken.toStdString(), c.mainToken);
        EXPECT_EQ(sub.profileToken.toStdString(), c.subToken);
        EXPECT_EQ(main.uri.toStdString(), std::string("rtsp://127.0.0.1:8554") + c.mainPath);
        EXPECT_EQ(main.hasAlternative, c.hasAlternative);
        EXPECT_EQ(sub.hasAlternative, c.hasAlternative);
        EXPECT_EQ(main.sharedUri, c.sharedUri);
        EXPECT_EQ(main.videoSourceToken.toStdString(), c.sourceToken);
        // The kind is read as main for anything but 1.
        EXPECT_EQ(selectOnvifLiveStream(device.get(), QString::fromUtf8(c.token), StreamKind(7)).profileToken,
            main.profileToken);
    }
}

TEST_F(LiveStreamSelect, ChannelsOfARecorderAndReverseLookups)
{
    ASSERT_TRUE(sim_->control("{\"channels\":3,\"shared_uri\":\"\",\"refuse\":[]}"));
    OwnedDevice device;
    ASSERT_TRUE(read_media(*sim_, &device.d));
    EXPECT_EQ(onvifVideoSourceTokens(device.get()),
        QStringList({"VideoSource_1", "VideoSource_2", "VideoSource_3"}));
    // Channel numbers start at 0, so 1 is VideoSource_2 and its sub stream is Profile_2_2. With
    // three channels the valid numbers are 0 to 2; 3 and -1 give an empty address.
    EXPECT_EQ(getRtspForOnvifCamera(device.get(), 1, StreamKind::Sub), "rtsp://127.0.0.1:8554/Profile_2_2");
    EXPECT_EQ(getRtspForOnvifCamera(device.get(), 3, StreamKind::Main), "");
    EXPECT_EQ(getRtspForOnvifCamera(device.get(), -1, StreamKind::Main), "");
    // The reverse lookup goes from a stream address to its source and gives an empty token when no
    // profile has that address.
    EXPECT_EQ(onvifSourceForStreamUri(device.get(), "rtsp://127.0.0.1:8554/Profile_3_1"), "VideoSource_3");
    EXPECT_EQ(onvifSourceForStreamUri(device.get(), "rtsp://127.0.0.1:8554/none"), "");
    EXPECT_EQ(onvifProfilesForVideoEncoder(device.get(), "VE_Profile_2_1", false), QStringList({"Profile_2_1"}));
    EXPECT_TRUE(onvifProfilesForVideoEncoder(device.get(), "", false).isEmpty());

    // A remote device and an explicit remote stream address have no LAN channels.
    EXPECT_TRUE(onvifVideoSourceTokens(DeviceFacts(device.get(), true, {})).isEmpty());
    // The P2P address is recognised with its rtsp scheme in upper case too, and it is enough
    // without the remote flag.
    EXPECT_TRUE(onvifVideoSourceTokens(DeviceFacts(device.get(), false, "RTSP://P2P://abc/stream1")).isEmpty());
    // collectOnvifVideoSourceTokens() doesn't apply the remote flag: it still lists the three
    // sources where onvifVideoSourceTokens() gives none.
    EXPECT_EQ(collectOnvifVideoSourceTokens(DeviceFacts(device.get(), true, {})).size(), 3);
    EXPECT_TRUE(selectOnvifLiveStream(DeviceFacts(device.get(), true, {}), "VideoSource_1", StreamKind::Main)
                    .uri.isEmpty());
    EXPECT_TRUE(selectOnvifLiveStream(DeviceFacts(), "VideoSource_1", StreamKind::Main).uri.isEmpty());
}

// Has a suite name of its own because GoogleTest doesn't allow TEST and TEST_F in one suite.
TEST(LiveStreamSelectSources, ProfilesAddSourcesAfterTheListedOnes)
{
    OwnedDevice device;
    set_text(onvif_add_VideoSource(&device->VideoSources)->VideoSource.token, "B");
    set_text(onvif_add_VideoSource(&device->VideoSources)->VideoSource.token, "A");
    // A is already listed and the empty token names no source, so C and D are the ones added,
    // behind B and A. B before A shows that the listed order is kept and not sorted.
    for (const char* source : {"C", "A", "", "D"}) {
        ONVIF_PROFILE* p = onvif_add_profile(&device->profiles);
        set_text(onvif_add_VideoSourceConfiguration(&p->VideoSourceConfiguration)->VideoSourceConfiguration.SourceToken,
            source);
    }
    // There is no token to take from this profile, so it must be passed over.
    onvif_add_profile(&device->profiles); // no source configuration
    EXPECT_EQ(collectOnvifVideoSourceTokens(device.get()), QStringList({"B", "A", "C", "D"}));
}
