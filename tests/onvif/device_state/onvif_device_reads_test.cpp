// Device-state reads against the camera simulator: what each read stores in the
// device record, what a failed read leaves alone, and what goes on the wire
// (the simulator's request log).
#include "onvif/services/imaging/img_req.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/device_state/onvif_media2_reads.h"
#include "onvif/device_state/onvif_media_reads.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/device_state/onvif_ptz_img_reads.h"
#include "onvif/onvif_startup.h"
#include "onvif/device_state/onvif_transfer_reads.h"
#include "onvif/core/onvif_wsse.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/sim_jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Turns the request log into short names, the path for a GET and the SOAP operation for the rest,
// so that a test can check which requests went out and in what order with one comparison.
std::vector<std::string> ops_of(const std::vector<vxtest::SimRequest>& requests)
{
    std::vector<std::string> ops;
    for (const auto& r : requests)
        ops.push_back(r.method == "GET" ? "GET " + r.path : r.op);
    return ops;
}

// Frees the lists that the reads under test hang on the device record. A test that makes a read
// store some other list has to add it here.
void free_lists(ONVIF_DEVICE* d)
{
    onvif_free_profiles(&d->profiles);
    onvif_free_MediaProfiles(&d->MediaProfiles);
    onvif_free_VideoSources(&d->VideoSources);
    onvif_free_AudioSources(&d->AudioSources);
    onvif_free_VideoSourceConfigurations(&d->VideoSourceConfigurations);
    onvif_free_AudioSourceConfigurations(&d->AudioSourceConfigurations);
    onvif_free_VideoEncoderConfigurations(&d->VideoEncoderConfigurations);
    onvif_free_AudioEncoderConfigurations(&d->AudioEncoderConfigurations);
    onvif_free_VideoEncoder2Configurations(&d->VideoEncoder2Configurations);
    onvif_free_AudioEncoder2Configurations(&d->AudioEncoder2Configurations);
    onvif_free_PTZNodes(&d->PTZNodes);
    onvif_free_PTZConfigurations(&d->PTZConfigurations);
}

// Holds one simulator and one device record per test. The simulator is not started in SetUp,
// because tests choose their own authentication and clock options, and the null-device test needs
// no camera.
class DeviceReads : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, onvif_startup()); }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in the test body, so the lists are released on
        // that path too.
        free_lists(&dev_);
        onvif_startup(); // a test that changed the clock hook puts the real one back
    }

    // Starts the simulator and points the record at it. The extra strings are simulator options,
    // and ws turns on the WS-Security token in the record. It returns void because the ASSERT
    // macros can only be used in such functions.
    void start(const std::string& auth = "none", const std::vector<std::string>& extra = {}, int ws = 0)
    {
        ASSERT_TRUE(sim_.start(auth, "admin", "admin", extra));
        sim_.init_device(&dev_, "admin", "admin", ws);
    }

    vxtest::CameraSim sim_;
    ONVIF_DEVICE dev_ = {};
};

// The camera's UTC clock as the simulator keeps it, offset seconds from the host.
onvif_DateTime camera_clock(int offset)
{
    time_t t = time(nullptr) + offset;
    struct tm tm;
    gmtime_r(&t, &tm);
    onvif_DateTime dt = {};
    dt.Time = {tm.tm_hour, tm.tm_min, tm.tm_sec};
    // struct tm counts years from 1900 and months from 0, while the ONVIF date holds them as
    // written.
    dt.Date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    return dt;
}

// Turns both times into seconds since the epoch before subtracting, so a difference across
// midnight comes out right: 23:59:58 and 00:00:03 on the next day are 5 seconds apart.
long seconds_apart(const onvif_DateTime& a, const onvif_DateTime& b)
{
    auto secs = [](const onvif_DateTime& d) {
        struct tm tm = {};
        tm.tm_year = d.Date.Year - 1900;
        tm.tm_mon = d.Date.Month - 1;
        tm.tm_mday = d.Date.Day;
        tm.tm_hour = d.Time.Hour;
        tm.tm_min = d.Time.Minute;
        tm.tm_sec = d.Time.Second;
        // timegm takes the fields as UTC, so the time zone of the host has no effect.
        return (long)timegm(&tm);
    };
    return labs(secs(a) - secs(b));
}

TEST_F(DeviceReads, ClockReplyDecidesTheClockType)
{
    start();
    struct {
        const char* reply;
        // A reply with UTC gives type 2 and one with only local time gives type 1. A reply without
        // a usable time gives type 0, yet the read still counts as successful.
        int time_type;
    } rows[] = {{"utc", 2}, {"local", 1}, {"none", 0}, {"bad", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply);
        ASSERT_TRUE(sim_.control(std::string("{\"clock_reply\": \"") + row.reply + "\"}"));
        // Starting from 2 shows that the rows expecting 0 or 1 really had the type overwritten.
        dev_.timeType = 2;
        EXPECT_EQ(1, GetSystemDateAndTime(&dev_));
        EXPECT_EQ(row.time_type, dev_.timeType);
        // With type 0 there is no camera time to compare. The five seconds allow for the time the
        // request takes.
        if (row.time_type != 0) {
            EXPECT_LE(seconds_apart(camera_clock(0), dev_.devTime), 5);
            EXPECT_LE(labs(long(time(nullptr) - dev_.fetchTime)), 5);
        }
    }
    // A read that fails changes nothing.
    ASSERT_TRUE(sim_.control("{\"clock_reply\": \"utc\"}"));
    ASSERT_EQ(1, GetSystemDateAndTime(&dev_));
    // A copy taken before the fault, compared byte for byte afterwards. The fault count of 1
    // limits the fault to the one read that follows.
    onvif_DateTime before = dev_.devTime;
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:ActionFailed\", \"fault_count\": 1}"));
    EXPECT_EQ(0, GetSystemDateAndTime(&dev_));
    EXPECT_EQ(2, dev_.timeType);
    EXPECT_EQ(0, memcmp(&before, &dev_.devTime, sizeof(before)));
}

// A camera an hour ahead accepts tokens timed by its own clock as read.
TEST_F(DeviceReads, CameraClockAnHourOffStillAuthenticates)
{
    start("wsse", {"--clock-offset", "3600"}, 1);
    // The camera clock has not been read yet, so the token is timed by the host clock and is an
    // hour behind for this camera.
    EXPECT_EQ(0, GetDeviceInformation(&dev_)) << "the host clock must be refused by this camera";
    EXPECT_EQ(1, dev_.authFailed);
    // The clock can be read even though the token was just refused, and that reading is what later
    // tokens are timed by.
    ASSERT_EQ(1, GetSystemDateAndTime(&dev_)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(2, dev_.timeType);
    EXPECT_LE(seconds_apart(camera_clock(3600), dev_.devTime), 5);
    // The same call as the refused one. The camera time now held in the record is what makes it
    // pass.
    ASSERT_EQ(1, GetDeviceInformation(&dev_)) << onvif_GetErrString(&dev_);
    EXPECT_STREQ("Vextora", dev_.DeviceInformation.Manufacturer);
    EXPECT_STREQ("SIM0001", dev_.DeviceInformation.SerialNumber);
}

// When the carried-forward clock passes the camera's midnight, the token first
// re-reads the clock through the hook the start-up registered.
TEST_F(DeviceReads, MidnightOnTheCameraRereadsItsClock)
{
    start("wsse", {"--clock-offset", "3600"}, 1);
    ASSERT_EQ(1, GetSystemDateAndTime(&dev_));
    // 23:59:30 read 40 seconds ago puts the camera at 00:00:10 on the next day, which forces a
    // re-read. The type has to be set again each time, because a failed re-read leaves it at 0 and
    // the midnight path would then not be taken.
    auto near_midnight = [this] {
        dev_.devTime.Time = {23, 59, 30};
        dev_.fetchTime = time(nullptr) - 40;
        dev_.timeType = 2;
    };

    near_midnight();
    sim_.clear_log();
    ASSERT_EQ(1, GetDeviceInformation(&dev_)) << onvif_GetErrString(&dev_);
    auto reqs = sim_.requests();
    // The re-read happens while the token for GetDeviceInformation is being built, so it reaches
    // the camera first.
    ASSERT_EQ((std::vector<std::string>{"GetSystemDateAndTime", "GetDeviceInformation"}), ops_of(reqs));
    EXPECT_EQ(std::string::npos, reqs[0].body.find("wsse:Security")) << "the re-read goes without a token";
    EXPECT_NE(std::string::npos, reqs[1].body.find("wsse:Security"));
    // The token is switched off for the re-read and must be on again afterwards, or later requests
    // would go out without one.
    EXPECT_EQ(1, dev_.wsSecurity);
    // The made-up 23:59:30 has been replaced by the camera's real time.
    EXPECT_LE(seconds_apart(camera_clock(3600), dev_.devTime), 5);

    // Without the registered re-read the token falls back to the host clock,
    // which this camera refuses.
    onvif_set_clock_reread_hook(nullptr);
    // The first half replaced the made-up reading, so it is set up again.
    near_midnight();
    sim_.clear_log();
    EXPECT_EQ(0, GetDeviceInformation(&dev_));
    EXPECT_EQ(1, dev_.authFailed);
    // Without a hook no clock request is sent at all. TearDown registers the real hook again for
    // the tests that follow.
    EXPECT_EQ((std::vector<std::string>{"GetDeviceInformation"}), ops_of(sim_.requests()));
}

TEST_F(DeviceReads, SettingTheClockSendsTheHostTime)
{
    // The camera starts two hours behind the host, far outside the five seconds allowed at the
    // end, so the last check passes only if the camera took the time that was sent.
    start("none", {"--clock-offset", "-7200"});
    ASSERT_EQ(1, SetSystemDateAndTime(&dev_)) << onvif_GetErrString(&dev_);
    auto reqs = sim_.requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_NE(std::string::npos, reqs[0].body.find("<tds:DateTimeType>Manual</tds:DateTimeType>"
                                                   "<tds:DaylightSavings>false</tds:DaylightSavings><tds:UTCDateTime>"))
        << reqs[0].body;
    // No time zone is sent along with the UTC time.
    EXPECT_EQ(std::string::npos, reqs[0].body.find("TimeZone"));
    ASSERT_EQ(1, GetSystemDateAndTime(&dev_));
    EXPECT_LE(seconds_apart(camera_clock(0), dev_.devTime), 5) << "the camera now runs on the host's time";
}

TEST_F(DeviceReads, CapabilitiesAndServicesKeepWhatTheReplyLeavesOut)
{
    start();
    // Recording is filled in by hand because the simulator's replies do not mention it. The value
    // must outlive both reads, which shows that they update the entries they find and do not clear
    // the whole structure first.
    dev_.Capabilities.Recording.support = 1;
    snprintf(dev_.Capabilities.Recording.XAddr.path, sizeof(dev_.Capabilities.Recording.XAddr.path), "/rec");
    ASSERT_EQ(1, GetCapabilities(&dev_)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, dev_.Capabilities.Media.support);
    EXPECT_EQ(1u, dev_.Capabilities.PTZ.support);
    EXPECT_EQ(0u, dev_.Capabilities.Media2.support) << "GetCapabilities has no Media2 entry";
    EXPECT_EQ(1u, dev_.Capabilities.Recording.support);
    EXPECT_STREQ("/rec", dev_.Capabilities.Recording.XAddr.path);

    // Media2 support and its path come from this read, so a caller that wants media 2.0 cannot
    // stop after GetCapabilities.
    ASSERT_EQ(1, GetServices(&dev_)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, dev_.Capabilities.Media2.support);
    EXPECT_STREQ("/onvif/media2_service", dev_.Capabilities.Media2.XAddr.path);
    EXPECT_EQ(1u, dev_.Capabilities.Recording.support);
    auto reqs = sim_.requests();
    ASSERT_EQ(2u, reqs.size());
    EXPECT_NE(std::string::npos, reqs[1].body.find("<tds:IncludeCapability>true</tds:IncludeCapability>"))
        << reqs[1].body;

    // Whole copies of both structures, so that the byte comparison after the faults catches a
    // change in any field, including one made before a read gave up.
    onvif_Capabilities before = dev_.Capabilities;
    onvif_DeviceInformation info_before = dev_.DeviceInformation;
    // Given no count, the fault holds for all three reads below.
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:ActionFailed\"}"));
    EXPECT_EQ(0, GetCapabilities(&dev_));
    EXPECT_EQ(0, GetServices(&dev_));
    EXPECT_EQ(0, GetDeviceInformation(&dev_));
    EXPECT_EQ(0, memcmp(&before, &dev_.Capabilities, sizeof(before)));
    EXPECT_EQ(0, memcmp(&info_before, &dev_.DeviceInformation, sizeof(info_before)));
}

TEST_F(DeviceReads, StreamAddressesKeepTheOldOneForAFailedProfile)
{
    start();
    trt_CreateProfile_REQ create = {};
    strcpy(create.Name, "third");
    // Asks the camera to use the token given here, so the configurations and stream addresses
    // below can refer to it by a known name.
    create.TokenFlag = 1;
    strcpy(create.Token, "Profile_3");
    trt_CreateProfile_RES created = {};
    ASSERT_EQ(1, onvif_trt_CreateProfile(&dev_, &create, &created)) << onvif_GetErrString(&dev_);
    // The reply's profile belongs to the caller and is not part of the device's list, so it is
    // freed here. GetProfiles below reads it again into a list of its own.
    onvif_free_profile(&created.Profile);
    // A new profile streams once it holds a source and an encoder.
    trt_AddConfiguration_REQ add = {};
    strcpy(add.ProfileToken, "Profile_3");
    strcpy(add.ConfigurationToken, "VSC_1");
    ASSERT_EQ(1, onvif_trt_AddVideoSourceConfiguration(&dev_, &add, nullptr));
    strcpy(add.ConfigurationToken, "VE_Spare_1");
    ASSERT_EQ(1, onvif_trt_AddVideoEncoderConfiguration(&dev_, &add, nullptr));

    ASSERT_EQ(1, GetProfiles(&dev_)) << onvif_GetErrString(&dev_);
    ASSERT_EQ(1, GetStreamUris(&dev_, TransportProtocol_RTSP));
    // Keeps the address of each list node, so that later checks can tell the same node from a new
    // one with equal content. These pointers are good only until a GetProfiles succeeds, because
    // that replaces the list.
    std::vector<ONVIF_PROFILE*> p;
    for (ONVIF_PROFILE* q = dev_.profiles; q; q = q->next)
        p.push_back(q);
    ASSERT_EQ(3u, p.size());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ("rtsp://127.0.0.1:8554/Profile_" + std::to_string(i + 1), p[size_t(i)]->StreamUri);
    // The log also holds the requests that built the third profile, so the loop picks out the ones
    // that ask for a stream address.
    for (const auto& r : sim_.requests()) {
        if (r.op == "GetStreamUri") {
            EXPECT_NE(std::string::npos, r.body.find("<tt:Stream>RTP-Unicast</tt:Stream><tt:Transport>"
                                                     "<tt:Protocol>RTSP</tt:Protocol>"))
                << r.body;
        }
    }

    // The second profile's request fails; its old address stays.
    ASSERT_TRUE(sim_.control("{\"rtsp_url\": \"rtsp://127.0.0.1:9554/new/{profile}\", "
                             "\"refuse\": [[\"GetStreamUri\", \"Profile_2\"]]}"));
    sim_.clear_log();
    // One refused profile does not fail the whole call: the others are still updated and the
    // result stays 1.
    EXPECT_EQ(1, GetStreamUris(&dev_, TransportProtocol_RTSP));
    // One request per profile, in list order; the refused one is not retried.
    auto reqs = sim_.requests();
    // The count proves that the loop went on past the refusal, and the tokens in the bodies prove
    // the order.
    ASSERT_EQ(3u, reqs.size());
    for (size_t i = 0; i < 3; i++)
        EXPECT_NE(std::string::npos, reqs[i].body.find("<trt:ProfileToken>Profile_" + std::to_string(i + 1) + "<"))
            << reqs[i].body;
    // The first and third addresses move to port 9554, while the second keeps 8554 from the
    // earlier read.
    EXPECT_STREQ("rtsp://127.0.0.1:9554/new/Profile_1", p[0]->StreamUri);
    EXPECT_STREQ("rtsp://127.0.0.1:8554/Profile_2", p[1]->StreamUri);
    EXPECT_STREQ("rtsp://127.0.0.1:9554/new/Profile_3", p[2]->StreamUri);

    // A failed GetProfiles keeps the list, its addresses and the current profile.
    dev_.curProfile = p[1];
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:ActionFailed\", \"fault_count\": 1}"));
    EXPECT_EQ(0, GetProfiles(&dev_));
    // Comparing pointers shows that the old list was kept as it was and not freed and rebuilt with
    // the same content.
    EXPECT_EQ(p[0], dev_.profiles);
    EXPECT_EQ(p[1], dev_.curProfile);
    EXPECT_STREQ("rtsp://127.0.0.1:9554/new/Profile_1", p[0]->StreamUri);

    // A successful one replaces the list; the current profile follows its token.
    ASSERT_EQ(1, GetProfiles(&dev_));
    // The old current profile was a node of the replaced list, so the pointer has to be set anew.
    // The new one is found by token, and it must be the second node of the new list and not a
    // leftover of the old one.
    ASSERT_NE(nullptr, dev_.curProfile);
    EXPECT_STREQ("Profile_2", dev_.curProfile->token);
    EXPECT_EQ(dev_.profiles->next, dev_.curProfile);
    // The new nodes start without stream addresses. GetStreamUris has to be called again after
    // each successful GetProfiles.
    EXPECT_STREQ("", dev_.profiles->StreamUri);
}

TEST_F(DeviceReads, MediaListsAreReplacedOnlyOnSuccess)
{
    start();
    // Every list is filled once first, since a failed read can only be shown to keep something if
    // there is something to keep.
    ASSERT_EQ(1, GetVideoSources(&dev_)) << onvif_GetErrString(&dev_);
    ASSERT_EQ(1, GetAudioSources(&dev_));
    ASSERT_EQ(1, GetVideoSourceConfigurations(&dev_));
    ASSERT_EQ(1, GetAudioSourceConfigurations(&dev_));
    ASSERT_EQ(1, GetVideoEncoderConfigurations(&dev_));
    ASSERT_EQ(1, GetAudioEncoderConfigurations(&dev_));
    ASSERT_NE(nullptr, dev_.VideoSources);
    EXPECT_STREQ("VideoSource_1", dev_.VideoSources->VideoSource.token);
    ASSERT_NE(nullptr, dev_.AudioSources);
    EXPECT_EQ(1, dev_.AudioSources->AudioSource.Channels);
    ASSERT_NE(nullptr, dev_.VideoSourceConfigurations);
    EXPECT_STREQ("VideoSource_1", dev_.VideoSourceConfigurations->VideoSourceConfiguration.SourceToken);
    ASSERT_NE(nullptr, dev_.AudioSourceConfigurations);
    ASSERT_NE(nullptr, dev_.VideoEncoderConfigurations);
    ASSERT_NE(nullptr, dev_.VideoEncoderConfigurations->next);
    ASSERT_NE(nullptr, dev_.AudioEncoderConfigurations);
    EXPECT_EQ(AudioEncoding_G711, dev_.AudioEncoderConfigurations->AudioEncoderConfiguration.Encoding);

    // The list heads have different types, so they are held as void pointers and one loop can
    // compare them all. The order must match the second array below, where the printed index tells
    // which list changed.
    void* held[] = {dev_.VideoSources, dev_.AudioSources, dev_.VideoSourceConfigurations,
        dev_.AudioSourceConfigurations, dev_.VideoEncoderConfigurations, dev_.AudioEncoderConfigurations};
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:ActionFailed\"}"));
    EXPECT_EQ(0, GetVideoSources(&dev_));
    EXPECT_EQ(0, GetAudioSources(&dev_));
    EXPECT_EQ(0, GetVideoSourceConfigurations(&dev_));
    EXPECT_EQ(0, GetAudioSourceConfigurations(&dev_));
    EXPECT_EQ(0, GetVideoEncoderConfigurations(&dev_));
    EXPECT_EQ(0, GetAudioEncoderConfigurations(&dev_));
    void* after[] = {dev_.VideoSources, dev_.AudioSources, dev_.VideoSourceConfigurations,
        dev_.AudioSourceConfigurations, dev_.VideoEncoderConfigurations, dev_.AudioEncoderConfigurations};
    for (size_t i = 0; i < sizeof(held) / sizeof(held[0]); i++)
        EXPECT_EQ(held[i], after[i]) << i;
    // An unchanged pointer could still lead to freed memory, so the content is read once more.
    EXPECT_STREQ("VideoSource_1", dev_.VideoSources->VideoSource.token);
}

TEST_F(DeviceReads, Media2ProfilesComeWithTheirConfigurationsAndAddresses)
{
    start();
    // GetCapabilities has no entry for media 2.0, so GetServices must run before the first tr2
    // read. The path it stored is the one expected on the request below.
    ASSERT_EQ(1, GetCapabilities(&dev_));
    ASSERT_EQ(1, GetServices(&dev_));
    sim_.clear_log();
    ASSERT_EQ(1, tr2_GetProfiles(&dev_)) << onvif_GetErrString(&dev_);
    auto reqs = sim_.requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("/onvif/media2_service", reqs[0].path);
    // The schema spells the type "All"; a camera that checks it gives no
    // configurations for anything else.
    EXPECT_NE(std::string::npos, reqs[0].body.find("<tr2:GetProfiles><tr2:Type>All</tr2:Type></tr2:GetProfiles>"))
        << reqs[0].body;
    ASSERT_NE(nullptr, dev_.MediaProfiles);
    ASSERT_NE(nullptr, dev_.MediaProfiles->next);
    // A reference into the first node and not a copy, so it may be used only while this list is in
    // place.
    const onvif_ConfigurationSet& set = dev_.MediaProfiles->MediaProfile.Configurations;
    EXPECT_EQ(1u, set.VideoSourceFlag);
    EXPECT_EQ(1u, set.VideoEncoderFlag);
    EXPECT_EQ(1u, set.PTZFlag);
    // Read from the encoder held in the profile itself. One GetProfiles request was enough, with
    // no separate request for the configurations.
    EXPECT_EQ(1920, set.VideoEncoder.Resolution.Width);

    ASSERT_EQ(1, tr2_GetStreamUris(&dev_, "RtspUnicast"));
    EXPECT_STREQ("rtsp://127.0.0.1:8554/Profile_1", dev_.MediaProfiles->MediaProfile.StreamUri);
    EXPECT_STREQ("rtsp://127.0.0.1:8554/Profile_2", dev_.MediaProfiles->next->MediaProfile.StreamUri);
    ASSERT_TRUE(sim_.control("{\"rtsp_url\": \"rtsp://127.0.0.1:9554/{profile}\", "
                             "\"refuse\": [[\"GetStreamUri\", \"Profile_1\"]]}"));
    // As with the older media service, a refused profile keeps its address and the call still
    // returns 1. The first stays on port 8554 and the second moves to 9554.
    EXPECT_EQ(1, tr2_GetStreamUris(&dev_, "RtspUnicast"));
    EXPECT_STREQ("rtsp://127.0.0.1:8554/Profile_1", dev_.MediaProfiles->MediaProfile.StreamUri);
    EXPECT_STREQ("rtsp://127.0.0.1:9554/Profile_2", dev_.MediaProfiles->next->MediaProfile.StreamUri);

    ASSERT_EQ(1, tr2_GetVideoSourceConfigurations(&dev_));
    ASSERT_EQ(1, tr2_GetAudioSourceConfigurations(&dev_));
    ASSERT_EQ(1, tr2_GetVideoEncoderConfigurations(&dev_));
    ASSERT_NE(nullptr, dev_.VideoSourceConfigurations);
    ASSERT_NE(nullptr, dev_.AudioSourceConfigurations);
    ASSERT_NE(nullptr, dev_.VideoEncoder2Configurations);
    EXPECT_STREQ("VE_Profile_1", dev_.VideoEncoder2Configurations->VideoEncoder2Configuration.token);
    // The camera's audio encoder comes over media 2.0 too; a failed read keeps the list.
    ASSERT_EQ(1, tr2_GetAudioEncoderConfigurations(&dev_));
    ASSERT_NE(nullptr, dev_.AudioEncoder2Configurations);
    EXPECT_STREQ("AE_1", dev_.AudioEncoder2Configurations->AudioEncoder2Configuration.token);
    // Held to show that the failed read below leaves the very same list in the record.
    _AudioEncoder2ConfigurationList* audio = dev_.AudioEncoder2Configurations;
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:ActionFailed\", \"fault_count\": 1}"));
    EXPECT_EQ(0, tr2_GetAudioEncoderConfigurations(&dev_));
    EXPECT_EQ(audio, dev_.AudioEncoder2Configurations);

    _MediaProfileList* held = dev_.MediaProfiles;
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:ActionFailed\", \"fault_count\": 1}"));
    EXPECT_EQ(0, tr2_GetProfiles(&dev_));
    EXPECT_EQ(held, dev_.MediaProfiles);
    // The stream address is stored in the list node, so keeping the list also keeps the address
    // from the last successful read.
    EXPECT_STREQ("rtsp://127.0.0.1:9554/Profile_2", dev_.MediaProfiles->next->MediaProfile.StreamUri);
}

TEST_F(DeviceReads, PtzAndImagingReadsSendNothingWithoutTheService)
{
    struct {
        const char* without;
        bool ptz;
        bool imaging;
    } rows[] = {{"ptz,imaging", false, false}, {"analytics", true, true}};
    // Services are left out by an option given at start, so each row needs a simulator and a
    // record of its own. The second row leaves out something unrelated and shows that the same
    // calls do send requests when the services are there.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.without);
        vxtest::CameraSim sim;
        ASSERT_TRUE(sim.start("none", "admin", "admin", {"--without", row.without}));
        ONVIF_DEVICE dev;
        sim.init_device(&dev);
        // A record whose capabilities were never read offers nothing either.
        EXPECT_EQ(0, GetNodes(&dev));
        EXPECT_EQ(0, GetConfigurations(&dev));
        EXPECT_EQ(0, GetImagingSettings(&dev));
        // A 0 could also mean that the camera answered with a fault. The empty log shows that the
        // reads stopped before sending anything.
        EXPECT_TRUE(sim.requests().empty());

        ASSERT_EQ(1, GetCapabilities(&dev));
        // Imaging settings are read for each video source and stored in its node, so the sources
        // must be in the record first.
        ASSERT_EQ(1, GetVideoSources(&dev));
        sim.clear_log();
        EXPECT_EQ(row.ptz ? 1 : 0, GetNodes(&dev));
        EXPECT_EQ(row.ptz ? 1 : 0, GetConfigurations(&dev));
        EXPECT_EQ(row.imaging ? 1 : 0, GetImagingSettings(&dev));
        // Built in the order of the three calls above, because the whole log is compared. With
        // both services missing it stays empty.
        std::vector<std::string> expected;
        if (row.ptz)
            expected = {"GetNodes", "GetConfigurations"};
        if (row.imaging)
            expected.push_back("GetImagingSettings");
        EXPECT_EQ(expected, ops_of(sim.requests()));
        EXPECT_EQ(row.ptz, dev.PTZNodes != nullptr);
        EXPECT_EQ(row.ptz, dev.PTZConfigurations != nullptr);
        EXPECT_EQ(row.imaging, dev.VideoSources->VideoSource.Imaging.BrightnessFlag == 1);
        // TearDown frees only the fixture's own record, so the lists of this local one are freed
        // here.
        free_lists(&dev);
    }
}

TEST_F(DeviceReads, FailedPtzAndImagingReadsKeepTheOldValues)
{
    start();
    ASSERT_EQ(1, GetCapabilities(&dev_));
    ASSERT_EQ(1, GetVideoSources(&dev_));
    ASSERT_EQ(1, GetNodes(&dev_));
    ASSERT_EQ(1, GetConfigurations(&dev_));
    ASSERT_EQ(1, GetImagingSettings(&dev_));
    ASSERT_NE(nullptr, dev_.PTZNodes);
    EXPECT_STREQ("PTZNode_1", dev_.PTZNodes->PTZNode.token);
    ASSERT_NE(nullptr, dev_.PTZConfigurations);
    EXPECT_STREQ("PTZNode_1", dev_.PTZConfigurations->PTZConfiguration.NodeToken);
    EXPECT_FLOAT_EQ(50, dev_.VideoSources->VideoSource.Imaging.Brightness);
    // The read leaves the source's flag for imaging settings alone.
    EXPECT_EQ(0u, dev_.VideoSources->VideoSource.ImagingFlag);

    // Changes the value in the camera and not in the record. The two now differ, 70 against 50,
    // which lets the next checks tell an old value from a newly read one.
    img_SetImagingSettings_REQ set = {};
    strcpy(set.VideoSourceToken, "VideoSource_1");
    set.ImagingSettings.BrightnessFlag = 1;
    set.ImagingSettings.Brightness = 70;
    ASSERT_EQ(1, onvif_img_SetImagingSettings(&dev_, &set, nullptr));
    ASSERT_TRUE(sim_.control("{\"refuse\": [[\"GetImagingSettings\", \"VideoSource_1\"]]}"));
    EXPECT_EQ(1, GetImagingSettings(&dev_)) << "a source that fails is skipped";
    // The refused source keeps the 50 of the earlier read, although the call as a whole returned
    // 1. The result alone does not tell that a value is current.
    EXPECT_FLOAT_EQ(50, dev_.VideoSources->VideoSource.Imaging.Brightness);
    ASSERT_TRUE(sim_.control("{\"refuse\": []}"));
    // With the refusal lifted, the same call brings in the 70.
    EXPECT_EQ(1, GetImagingSettings(&dev_));
    EXPECT_FLOAT_EQ(70, dev_.VideoSources->VideoSource.Imaging.Brightness);

    _PTZNodeList* nodes = dev_.PTZNodes;
    _PTZConfigurationList* configs = dev_.PTZConfigurations;
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:ActionFailed\"}"));
    EXPECT_EQ(0, GetNodes(&dev_));
    EXPECT_EQ(0, GetConfigurations(&dev_));
    // Unlike the imaging read, these two make a single request for the whole list, so a fault
    // gives 0 and leaves the old list in place.
    EXPECT_EQ(nodes, dev_.PTZNodes);
    EXPECT_EQ(configs, dev_.PTZConfigurations);
}

TEST_F(DeviceReads, SnapshotWithDigestFetchesTheCameraJpeg)
{
    start("digest");
    // Two parameters joined by "&" force an escaped ampersand into the XML reply, so the address
    // has to be unescaped before it can be fetched.
    ASSERT_TRUE(sim_.control("{\"snapshot_query\": \"size=full&fmt=jpeg\"}"));
    char* data = nullptr;
    int length = 0;
    // Without a profile token the call is refused before anything is sent, as the empty log shows.
    EXPECT_EQ(0, GetSnapshot(&dev_, nullptr, &data, &length));
    EXPECT_TRUE(sim_.requests().empty());

    ASSERT_EQ(1, GetSnapshot(&dev_, "Profile_1", &data, &length)) << onvif_GetErrString(&dev_);
    ASSERT_NE(nullptr, data);
    // JPEG data may contain zero bytes, so the string is built from the returned length and not up
    // to the first NUL.
    EXPECT_EQ(vxtest::sim_snapshot_jpeg(), std::string(data, size_t(length)));
    // The picture belongs to the caller and is released with FreeBuff. It returns null, which lets
    // a caller clear a pointer by assigning the result, and it accepts null as well.
    EXPECT_EQ(nullptr, FreeBuff(data));
    EXPECT_EQ(nullptr, FreeBuff(nullptr));

    auto reqs = sim_.requests();
    // SOAP and GET each answer one Digest challenge; the escaped ampersands of
    // the address go out plain.
    ASSERT_EQ((std::vector<std::string>{"GetSnapshotUri", "GetSnapshotUri",
                  "GET /snapshot?profile=Profile_1&size=full&fmt=jpeg",
                  "GET /snapshot?profile=Profile_1&size=full&fmt=jpeg"}),
        ops_of(reqs));
    // The first GET goes out without credentials, and the second repeats it with the answer to the
    // camera's challenge.
    EXPECT_EQ("", reqs[2].authorization);
    EXPECT_EQ(0u, reqs[3].authorization.find("Digest ")) << reqs[3].authorization;

    // Only the address: GetSnapshotUri, no download; one output without the other is refused.
    sim_.clear_log();
    // The buffer starts with some text, so that it is visible whether the call wrote to it.
    char uri[512] = "x";
    ASSERT_EQ(1, onvif_get_snapshot(&dev_, "Profile_1", uri, sizeof(uri), nullptr, nullptr));
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(sim_.port()) + "/snapshot?profile=Profile_1&size=full&fmt=jpeg",
        std::string(uri));
    // Two entries for one call: the first is challenged and the second carries the answer. No GET
    // follows, because no data was asked for.
    EXPECT_EQ((std::vector<std::string>{"GetSnapshotUri", "GetSnapshotUri"}), ops_of(sim_.requests()));
    // Data and length must be given together or both left out. A picture without its length could
    // not be used.
    EXPECT_EQ(0, onvif_get_snapshot(&dev_, "Profile_1", uri, sizeof(uri), &data, nullptr));

    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:NoProfile\", \"fault_count\": 2}"));
    EXPECT_EQ(0, GetSnapshot(&dev_, "Profile_1", &data, &length));
    ASSERT_TRUE(sim_.control("{\"fault\": \"fault:NoProfile\", \"fault_count\": 2}"));
    EXPECT_EQ(0, onvif_get_snapshot(&dev_, "Profile_1", uri, sizeof(uri), nullptr, nullptr));
    // A failed call empties the address, so the one from the earlier call cannot be mistaken for a
    // new result.
    EXPECT_EQ("", std::string(uri));
}

std::string log_field_of_last(const std::string& log, const std::string& field)
{
    // The log has one JSON object per line and ends in a newline. The search starts two from the
    // end to step over that newline: in "a\nb\n", of length 4, it starts at index 2 and finds the
    // break at 1, so the last line is "b". With a single line nothing is found and the text is
    // taken from its start.
    size_t end = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
    std::string last = log.substr(end == std::string::npos ? 0 : end + 1);
    return vxtest::json_string_field(last, field);
}

TEST_F(DeviceReads, BackupRestoreAndFirmwareTransfers)
{
    start("digest");
    vxtest::TempDir dir;
    std::string backup = dir.file("backup.bin");
    ASSERT_EQ(1, SystemBackup(&dev_, backup.c_str())) << onvif_GetErrString(&dev_);
    // The simulator serves the same bytes as backup and as snapshot, so the file can be compared
    // with the known picture.
    EXPECT_EQ(vxtest::sim_snapshot_jpeg(), vxtest::read_file(backup));

    // A camera without a backup address: nothing is downloaded.
    ASSERT_TRUE(sim_.control("{\"backup_uri\": false}"));
    sim_.clear_log();
    EXPECT_EQ(0, SystemBackup(&dev_, dir.file("none.bin").c_str()));
    // The SOAP request for the address is still expected in the log. A GET would mean that a
    // download was tried without an address.
    for (const auto& r : sim_.requests())
        EXPECT_NE("GET", r.method) << r.path;
    EXPECT_EQ("", vxtest::read_file(dir.file("none.bin")));

    std::string image = dir.file("image.bin");
    FILE* f = fopen(image.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::string content(10000, 'v');
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    // The simulator logs a SHA-256 of the body it received. Comparing it with one computed here
    // from the content shows that all 10000 bytes arrived unchanged, without having to keep the
    // upload.
    std::string sha = vxtest::openssl_hex_digest("SHA256", content);
    ASSERT_EQ(1, FirmwareUpgrade(&dev_, image.c_str())) << onvif_GetErrString(&dev_);
    std::string log = vxtest::read_file(sim_.log_path());
    EXPECT_EQ("/upload/firmware", log_field_of_last(log, "path"));
    EXPECT_EQ(sha, log_field_of_last(log, "sha256"));
    ASSERT_EQ(1, SystemRestore(&dev_, image.c_str())) << onvif_GetErrString(&dev_);
    // The log has grown since the firmware upload, so the file is read again. The digest is the
    // same for both uploads because the image is, which leaves the path to tell them apart.
    log = vxtest::read_file(sim_.log_path());
    EXPECT_EQ("/upload/restore", log_field_of_last(log, "path"));
    EXPECT_EQ(sha, log_field_of_last(log, "sha256"));

    // An empty image is not sent.
    std::string empty = dir.file("empty.bin");
    // Opening for writing and closing at once leaves a file that exists but has no bytes, a
    // different case from the null path below.
    fclose(fopen(empty.c_str(), "wb"));
    EXPECT_EQ(0, FirmwareUpgrade(&dev_, empty.c_str()));
    EXPECT_EQ(0, FirmwareUpgrade(&dev_, nullptr));
}

TEST_F(DeviceReads, NullDeviceIsRefused)
{
    // These reads share one signature, so a table covers them and a new read of the same shape
    // needs just one more entry. No simulator is started, since a null device must be turned away
    // before anything is sent.
    int (*reads[])(ONVIF_DEVICE*) = {GetCapabilities, GetServices, GetSystemDateAndTime, SetSystemDateAndTime,
        GetDeviceInformation, GetProfiles, GetVideoSources, GetAudioSources, GetVideoSourceConfigurations,
        GetAudioSourceConfigurations, GetVideoEncoderConfigurations, GetAudioEncoderConfigurations, tr2_GetProfiles,
        tr2_GetVideoSourceConfigurations, tr2_GetAudioSourceConfigurations, tr2_GetVideoEncoderConfigurations,
        tr2_GetAudioEncoderConfigurations, GetNodes, GetConfigurations, GetImagingSettings};
    for (auto read : reads)
        EXPECT_EQ(0, read(nullptr));
    // The stream address reads take a second argument, so they do not fit the table and are called
    // on their own.
    EXPECT_EQ(0, GetStreamUris(nullptr, TransportProtocol_RTSP));
    EXPECT_EQ(0, tr2_GetStreamUris(nullptr, "RTSP"));
}

} // namespace
