// The video encoder dialogs on the camera simulator, Media and Media2: what they
// show, that an untouched Apply sends nothing (also when the camera's own setting
// is not among its options), what a change sends and the camera keeps, and the
// exact failure texts.
#include "ui/profiles/encoding_setting.h"

#include "tests/onvif/onvif_schema_check.h"
#include "ui/kit/device_call.h"
#include "tests/ui/profiles/profile_sim_env.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <csignal>

namespace {

using vxtest::ProfileSimEnv;

// Opens the dialog for the Media or the Media2 service and returns it only once it is idle, so
// callers find the widgets already filled. A timeout is recorded with EXPECT and the dialog is
// returned all the same, so the pointer is never null.
std::unique_ptr<EncodingSetting> openDialog(ProfileSimEnv& sim, bool media2)
{
    // The two branches have different types; the pointer to the derived dialog converts to the
    // base pointer, which gives the conditional its common type.
    std::unique_ptr<EncodingSetting> dialog = media2
        ? std::make_unique<EncodingSetting2>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
        : std::make_unique<EncodingSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    EXPECT_TRUE(ProfileSimEnv::waitIdle(*dialog));
    return dialog;
}

// Looks a widget up by object name and type through the whole child tree. The result is null when
// either does not match, and callers use it unchecked, so renaming a widget in the dialog crashes
// these tests instead of failing them.
template <typename T> T* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

// Copies the item texts in list order, because the tests check the order as well as the content.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); i++)
        out.append(box->itemText(i));
    return out;
}

// Apply and wait for its end; the outcome.
int apply(EncodingSetting& dialog)
{
    // The spy has to exist before the click, since an Apply with nothing to send may finish inside
    // click() itself.
    QSignalSpy ended(&dialog, &EncodingSetting::applyFinished);
    // click() does nothing on a disabled button, so calling this on a dialog whose Apply is
    // disabled waits out the full timeout and returns -1.
    child<QPushButton>(dialog, "btnApply")->click();
    // wait() returns true only for a further emission, so the list is checked first; without that,
    // an outcome already recorded would cost 30 seconds and be reported as -1.
    if (ended.isEmpty() && !ended.wait(30000))
        return -1;
    // The signal carries the outcome as its first argument. It is handed on as an int, which is
    // why callers cast the enumerators before comparing.
    return ended.first().at(0).toInt();
}

// One Media2 encoder configuration as a camera writes it (for the raw replies).
std::string media2Config(const char* attributes, const char* fps, const char* quality)
{
    // The attributes follow the closing quote of the token directly, so a non-empty string must
    // begin with a blank. Rate and quality are taken as text so that a value such as 12.5 or 4.5
    // reaches the dialog exactly as written.
    return std::string("<tr2:Configurations token=\"VE_Profile_1\"") + attributes +
        "><tt:Name>VE_Profile_1</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding>"
        "<tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>"
        "<tt:RateControl ConstantBitRate=\"false\"><tt:FrameRateLimit>" + fps +
        "</tt:FrameRateLimit><tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl><tt:Quality>" + quality +
        "</tt:Quality></tr2:Configurations>";
}

// Makes XML fit inside a JSON string by escaping the double quotes: a="1" becomes a=\"1\".
// Backslashes and control characters are passed through as they are, so the input must not contain
// them.
std::string json(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out;
}

// Follows one dialog through three Applies: untouched, changed to JPEG, and repeated. Only the
// second may send a request.
TEST(EncodingSettingSim, MediaShowsOptionsAndKeepsAnUnofferedResolution)
{
    ProfileSimEnv sim;
    // The camera runs 1280 x 720, which its H264 options no longer offer.
    ASSERT_TRUE(sim.startAndRead({}, MediaChoice::Media1));
    // The resolution lists leave out 1280 x 720, the size the profile is given next. H264 and JPEG
    // get different rate limits (30 and 15), and only H264 has GOV and profile options.
    ASSERT_TRUE(sim.sim.control("{\"encoder_options\": {\"media\": {\"quality\": [0, 10], \"h264\": {\"resolutions\": "
                                "[[1920, 1080], [640, 360]], \"fps\": [1, 30], \"interval\": [1, 10], \"gov\": [1, 300], "
                                "\"profiles\": [\"Main\", \"High\"]}, \"jpeg\": {\"resolutions\": [[320, 180]], \"fps\": "
                                "[1, 15], \"interval\": [1, 5]}}}}"));
    ASSERT_TRUE(sim.sim.control("{\"profiles\": [{\"token\": \"Profile_1\", \"width\": 1280, \"height\": 720, "
                                "\"bitrate\": 4096}]}"));
    // The profile was changed after the first read, so the device is read again; otherwise the
    // dialog could work from the earlier size and bit rate.
    ASSERT_TRUE(sim.reread(MediaChoice::Media1));
    auto dialog = openDialog(sim, false);
    auto* encoder = child<QComboBox>(*dialog, "cmbEncoder");
    // The offered entries come first, H264 before JPEG, and the camera's own unoffered setting is
    // appended as the fourth. That makes it index 3, which must also be the selected one.
    EXPECT_EQ(items(encoder), QStringList({"H264 1920 x 1080", "H264 640 x 360", "JPEG 320 x 180", "H264 1280 x 720"}));
    EXPECT_EQ(encoder->currentIndex(), 3);
    auto* bitrate = child<QSpinBox>(*dialog, "spinBitrate");
    // The Media options set here name no bit rate limits, so the range follows the configured
    // value: a tenth of 4096 in whole numbers is 409, and ten times 4096 is 40960.
    EXPECT_EQ(bitrate->minimum(), 409);
    EXPECT_EQ(bitrate->maximum(), 40960);
    EXPECT_EQ(bitrate->value(), 4096);
    EXPECT_EQ(items(child<QComboBox>(*dialog, "cmbEncoderProfile")), QStringList({"Main", "High"}));
    // isHidden() is used because the dialog is never shown: isVisible() would be false for every
    // child, while isHidden() tells which rows the dialog has hidden itself.
    EXPECT_FALSE(child<QSpinBox>(*dialog, "spinGovLength")->isHidden());
    EXPECT_TRUE(child<QComboBox>(*dialog, "cmbFramerate")->isHidden());

    // Untouched: nothing goes to the camera, though its resolution is not offered.
    EXPECT_EQ(apply(*dialog), int(EncodingSetting::NothingToSend));
    EXPECT_EQ(sim.count("SetVideoEncoderConfiguration"), 0);
    // The flag must stay false when nothing was sent; it is checked again as true after the JPEG
    // request.
    EXPECT_FALSE(dialog->changed);

    // JPEG hides the GOV and profile rows; the request has no H264 part.
    QSignalSpy applied(dialog.get(), &EncodingSetting::encoderApplied);
    // Index 2 is "JPEG 320 x 180" in the list checked above.
    encoder->setCurrentIndex(2);
    EXPECT_TRUE(child<QSpinBox>(*dialog, "spinGovLength")->isHidden());
    // 15 is the top of the JPEG rate range, so the spin box takes it without clamping.
    child<QSpinBox>(*dialog, "spinFramerate")->setValue(15);
    EXPECT_EQ(apply(*dialog), int(EncodingSetting::Sent));
    const std::string body = sim.lastBody("SetVideoEncoderConfiguration");
    EXPECT_NE(body.find("<tt:Encoding>JPEG</tt:Encoding>"), std::string::npos) << body;
    EXPECT_NE(body.find("<tt:Width>320</tt:Width>"), std::string::npos) << body;
    // Searches for the bare name, so neither an H264 element nor an H264 value may appear anywhere
    // in the body.
    EXPECT_EQ(body.find("H264"), std::string::npos) << body;
    EXPECT_NE(body.find("<trt:ForcePersistence>true</trt:ForcePersistence>"), std::string::npos) << body;
    // The validator answers with the text "valid" on success. The substring checks cannot see
    // element order or missing elements, and this covers them.
    EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
    EXPECT_TRUE(dialog->changed);
    // ASSERT, because first() on an empty spy is undefined.
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().at(0).toString(), QStringLiteral("VE_Profile_1"));
    // Reads the simulator's own state, which shows that the request was taken over and not merely
    // sent.
    EXPECT_NE(sim.sim.state().find("\"encoding\": \"JPEG\""), std::string::npos) << sim.sim.state();
    // The same values again: nothing more is sent.
    EXPECT_EQ(apply(*dialog), int(EncodingSetting::NothingToSend));
    // The count stays at 1 because a successful Apply makes the sent values the new basis for
    // comparison. If the dialog still compared with the values read at opening, the second click
    // would send again.
    EXPECT_EQ(sim.count("SetVideoEncoderConfiguration"), 1);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

// Guards the derived range against integer overflow: ten times 300000000 is 3000000000, more than
// a 32-bit int holds, so the maximum must stop at 2147483647. The minimum is still a tenth,
// 30000000.
TEST(EncodingSettingSim, MediaBitrateRangeHoldsLargeLimits)
{
    ProfileSimEnv sim;
    // Only starts the simulator; the device is read after the large rate is in place, by the
    // reread below.
    ASSERT_TRUE(sim.start({}));
    ASSERT_TRUE(sim.sim.control("{\"profiles\": [{\"token\": \"Profile_1\", \"width\": 1920, \"height\": 1080, "
                                "\"bitrate\": 300000000}]}"));
    ASSERT_TRUE(sim.reread(MediaChoice::Media1));
    auto dialog = openDialog(sim, false);
    auto* bitrate = child<QSpinBox>(*dialog, "spinBitrate");
    EXPECT_EQ(bitrate->minimum(), 30000000);
    EXPECT_EQ(bitrate->maximum(), 2147483647);
    EXPECT_EQ(bitrate->value(), 300000000);
    EXPECT_EQ(apply(*dialog), int(EncodingSetting::NothingToSend));
}

// A camera that gives no bit rate range (a limit of 0 on Media, a range whose
// maximum is 0 on Media2) still gets the rate the operator sets: the dialog offers
// the value read within 0..100000 kbps.
TEST(EncodingSettingSim, NoBitrateRangeStillTakesANewRate)
{
    // The last case has a minimum of 64 with a maximum of 0 and still expects the full 0..100000,
    // so a zero maximum voids the whole range, its minimum included.
    const struct {
        const char* name;
        bool media2;
        int limit;         // the configuration's BitrateLimit
        const char* range; // Media2 options' BitrateRange, as the simulator takes it
    } cases[] = {
        {"media limit 0", false, 0, nullptr},
        {"media2 range 0..0", true, 4096, "[0, 0]"},
        {"media2 range 0..0, limit 0", true, 0, "[0, 0]"},
        {"media2 range 64..0", true, 4096, "[64, 0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own simulator, so neither the options nor the rate sent by the
        // previous case carries over.
        ProfileSimEnv sim;
        ASSERT_TRUE(sim.startAndRead({}, c.media2 ? MediaChoice::Auto : MediaChoice::Media1));
        ASSERT_TRUE(sim.sim.control("{\"profiles\": [{\"token\": \"Profile_1\", \"width\": 1920, \"height\": 1080, "
                                    "\"bitrate\": " + std::to_string(c.limit) + "}]}"));
        // The Media case leaves the options alone; there the limit of 0 in the configuration is
        // what leaves the dialog without a range.
        if (c.range != nullptr)
            ASSERT_TRUE(sim.sim.control(std::string("{\"encoder_options\": {\"media2\": [{\"encoding\": \"H264\", "
                                                    "\"quality\": [0, 10], \"resolutions\": [[1920, 1080]], "
                                                    "\"bitrate\": ") + c.range + ", \"gov\": \"1 300\"}]}}"));
        ASSERT_TRUE(sim.reread(c.media2 ? MediaChoice::Auto : MediaChoice::Media1));
        auto dialog = openDialog(sim, c.media2);
        auto* bitrate = child<QSpinBox>(*dialog, "spinBitrate");
        EXPECT_EQ(bitrate->minimum(), 0);
        EXPECT_EQ(bitrate->maximum(), 100000);
        // The value shown comes from the configuration even when the range is unusable: 4096 in
        // two of the cases and 0 in the other two.
        EXPECT_EQ(bitrate->value(), c.limit);
        // Untouched, the value read stays the camera's.
        EXPECT_EQ(apply(*dialog), int(EncodingSetting::NothingToSend));
        bitrate->setValue(2048);
        // Confirms that the spin box did not clamp the new rate. Had it been clamped, the checks
        // of the request below would fail with a less obvious cause.
        EXPECT_EQ(bitrate->value(), 2048);
        EXPECT_EQ(apply(*dialog), int(EncodingSetting::Sent));
        const std::string body = sim.lastBody("SetVideoEncoderConfiguration");
        EXPECT_NE(body.find("<tt:BitrateLimit>2048</tt:BitrateLimit>"), std::string::npos) << body;
        EXPECT_NE(sim.sim.state().find("\"bitrate\": 2048"), std::string::npos) << sim.sim.state();
        EXPECT_TRUE(sim.env.prompts.isEmpty());
    }
}

TEST(EncodingSettingSim, Media2UntouchedKeepsWhatTheCameraHas)
{
    // Each camera setting is one the options cannot show as it is.
    const struct {
        // Used for SCOPED_TRACE, so a failure names its case.
        const char* name;
        // Starts with a blank, as media2Config needs.
        const char* attributes; // of the configuration
        const char* fps;
        const char* quality;
        // Null leaves the attribute out of the options altogether, which is not the same as an
        // empty list.
        const char* profiles; // ProfilesSupported; null: absent
    } cases[] = {
        {"quality 4.5", " GovLength=\"50\" Profile=\"Main\"", "25", "4.5", "Main High"},
        {"rate not listed", " GovLength=\"50\" Profile=\"Main\"", "12.5", "5", "Main High"},
        {"no profiles offered", " GovLength=\"50\" Profile=\"High\"", "25", "5", nullptr},
    };
    // One simulator serves all the cases; each pass replaces both the options and the raw
    // configuration reply before it opens a new dialog.
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two blanks between 10 and 25 are deliberate, see the rate check below. 12.5 is not
        // in this list, and 4.5 cannot be shown by a whole-number quality box.
        std::string options = "{\"encoding\": \"H264\", \"quality\": [0, 10], \"resolutions\": [[1920, 1080], [320, "
                              "180]], \"bitrate\": [32, 16384], \"gov\": \"1 300\", \"framerates\": \"1 5 10  25\"";
        if (c.profiles != nullptr)
            options += std::string(", \"profiles\": \"") + c.profiles + "\"";
        options += "}";
        // The configuration goes in as a raw reply so that its text reaches the dialog word for
        // word, including values the options do not offer.
        ASSERT_TRUE(sim.sim.control("{\"encoder_options\": {\"media2\": [" + options + "]}, \"raw\": "
                                    "{\"tr2:GetVideoEncoderConfigurations\": \"" +
                                    json(media2Config(c.attributes, c.fps, c.quality)) + "\"}}"));
        // Clears what earlier passes logged, so the zero count below speaks for this dialog alone.
        sim.sim.clear_log();
        auto dialog = openDialog(sim, true);
        // Two blanks in a row make no empty rate.
        QStringList rates = items(child<QComboBox>(*dialog, "cmbFramerate"));
        // Only the first four entries are compared, so an extra entry for an unlisted rate such as
        // 12.5 would not disturb the check.
        EXPECT_EQ(rates.mid(0, 4), QStringList({"1", "5", "10", "25"}));
        // The profile row is hidden exactly when the options name no profiles, although the camera
        // itself reports one.
        EXPECT_EQ(child<QComboBox>(*dialog, "cmbEncoderProfile")->isHidden(), c.profiles == nullptr);
        // The dialog must compare with what it showed at opening, not with the camera's exact
        // text; otherwise 4.5 against a whole number would count as a change.
        EXPECT_EQ(apply(*dialog), int(EncodingSetting::NothingToSend));
        EXPECT_EQ(sim.count("SetVideoEncoderConfiguration"), 0);
    }
    // A touched quality is written as the whole number shown.
    ASSERT_TRUE(sim.sim.control("{\"raw\": {\"tr2:GetVideoEncoderConfigurations\": \"" +
                                json(media2Config(" GovLength=\"50\" Profile=\"Main\"", "25", "4.5")) + "\"}}"));
    auto dialog = openDialog(sim, true);
    // 6 differs from whatever whole number stands for 4.5, so this is certain to count as a
    // change.
    child<QSpinBox>(*dialog, "spinQuality")->setValue(6);
    EXPECT_EQ(apply(*dialog), int(EncodingSetting::Sent));
    const std::string body = sim.lastBody("SetVideoEncoderConfiguration");
    EXPECT_NE(body.find("<tt:Quality>6.00</tt:Quality>"), std::string::npos) << body;
    // The rate was not touched and goes along with its value kept. Media2 requests write rate and
    // quality with two decimals, so 25 reads 25.00.
    EXPECT_NE(body.find("<tt:FrameRateLimit>25.00</tt:FrameRateLimit>"), std::string::npos) << body;
    EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

// Uses the simulator's own options and switches both the encoding and the size in one step.
TEST(EncodingSettingSim, Media2ChangeReachesTheCamera)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    auto dialog = openDialog(sim, true);
    auto* encoder = child<QComboBox>(*dialog, "cmbEncoder");
    const int h265 = encoder->findText(QStringLiteral("H265 320 x 180"));
    // findText gives -1 for a missing entry. The message lists the offered items, so a change in
    // the simulator's options is easy to spot.
    ASSERT_GE(h265, 0) << items(encoder).join(',').toStdString();
    encoder->setCurrentIndex(h265);
    // Main10 belongs to the H265 entry, so this proves that the profile list was refilled for the
    // new encoding.
    EXPECT_EQ(items(child<QComboBox>(*dialog, "cmbEncoderProfile")), QStringList({"Main", "Main10"}));
    child<QComboBox>(*dialog, "cmbFramerate")->setCurrentText(QStringLiteral("10"));
    QSignalSpy applied(dialog.get(), &EncodingSetting::encoderApplied);
    EXPECT_EQ(apply(*dialog), int(EncodingSetting::Sent));
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().at(0).toString(), QStringLiteral("VE_Profile_1"));
    const std::string body = sim.lastBody("SetVideoEncoderConfiguration");
    EXPECT_NE(body.find("<tt:Encoding>H265</tt:Encoding>"), std::string::npos) << body;
    // The closing quote matters: without it, Main10 would match too.
    EXPECT_NE(body.find("Profile=\"Main\""), std::string::npos) << body;
    EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
    const std::string state = sim.sim.state();
    // One search spans two neighbouring keys, so it relies on the order in which the simulator
    // prints its state.
    EXPECT_NE(state.find("\"encoding\": \"H265\", \"fps\": 10"), std::string::npos) << state;
    EXPECT_NE(state.find("\"height\": 180"), std::string::npos) << state;
}

// Choosing another encoding or resolution refills the frame-rate and profile lists
// and sets new ranges: what was shown stays when the new options hold it, else the
// nearest one they offer; the camera gets it unchanged with the new size.
TEST(EncodingSettingSim, AnotherResolutionKeepsWhatIsShown)
{
    using Touch = std::function<void(EncodingSetting&)>;
    // Each row runs the same steps: open, make the operator's changes, choose another entry, check
    // what is shown, apply, and look for every listed part in the request.
    const struct {
        const char* name;
        bool media2;
        const char* options; // encoder_options control; null: the simulator's own
        Touch touch;         // the operator's own changes before the new size
        const char* choose;  // the cmbEncoder item chosen then
        QString rateShown;   // media2: cmbFramerate afterwards
        // For JPEG the row is hidden, but the box still has to keep its text.
        QString profileShown;
        std::vector<std::string> sent; // in the SetVideoEncoderConfiguration body
    } cases[] = {
        {"media2 untouched", true, nullptr, nullptr, "H264 640 x 360", "25", "Main",
            {"<tt:Width>640</tt:Width>", "<tt:FrameRateLimit>25.00</tt:FrameRateLimit>", "Profile=\"Main\"",
                "GovLength=\"50\"", "<tt:BitrateLimit>4096</tt:BitrateLimit>", "<tt:Quality>5.00</tt:Quality>"}},
        {"media2 operator's values", true, nullptr,
            [](EncodingSetting& d) {
                // These values all differ from those the untouched case expects (25, Main, 50,
                // 4096, 5), so falling back to the camera's setting on a refill would show in the
                // request.
                child<QComboBox>(d, "cmbFramerate")->setCurrentText(QStringLiteral("15"));
                child<QComboBox>(d, "cmbEncoderProfile")->setCurrentText(QStringLiteral("High"));
                child<QSpinBox>(d, "spinGovLength")->setValue(60);
                child<QSpinBox>(d, "spinBitrate")->setValue(2048);
                child<QSpinBox>(d, "spinQuality")->setValue(7);
            },
            "H264 320 x 180", "15", "High",
            {"<tt:Width>320</tt:Width>", "<tt:FrameRateLimit>15.00</tt:FrameRateLimit>", "Profile=\"High\"",
                "GovLength=\"60\"", "<tt:BitrateLimit>2048</tt:BitrateLimit>", "<tt:Quality>7.00</tt:Quality>"}},
        {"media2 other encoding, nearest offered", true,
            "{\"media2\": [{\"encoding\": \"H264\", \"quality\": [0, 10], \"resolutions\": [[1920, 1080], [640, 360]], "
            "\"bitrate\": [32, 16384], \"gov\": \"1 300\", \"framerates\": \"1 5 10 15 25 30\", \"profiles\": "
            "\"Baseline Main High\"}, {\"encoding\": \"H265\", \"quality\": [0, 8], \"resolutions\": [[640, 360]], "
            "\"bitrate\": [32, 3000], \"gov\": \"1 40\", \"framerates\": \"1 5 10 20\", \"profiles\": \"Main10 Main\"}]}",
            [](EncodingSetting& d) {
                // High is not offered for H265 and becomes Main, although Main10 is listed first.
                // Quality 9 is cut to 8. The untouched values move as well: rate 25 to 20, GOV 50
                // to 40 and bit rate 4096 to 3000.
                child<QComboBox>(d, "cmbEncoderProfile")->setCurrentText(QStringLiteral("High"));
                child<QSpinBox>(d, "spinQuality")->setValue(9);
            },
            "H265 640 x 360", "20", "Main",
            {"<tt:Encoding>H265</tt:Encoding>", "<tt:FrameRateLimit>20.00</tt:FrameRateLimit>", "Profile=\"Main\"",
                "GovLength=\"40\"", "<tt:BitrateLimit>3000</tt:BitrateLimit>", "<tt:Quality>8.00</tt:Quality>"}},
        {"media untouched", false, nullptr, nullptr, "H264 640 x 360", QString(), "High",
            {"<tt:Width>640</tt:Width>", "<tt:FrameRateLimit>25</tt:FrameRateLimit>",
                "<tt:EncodingInterval>1</tt:EncodingInterval>", "<tt:BitrateLimit>4096</tt:BitrateLimit>",
                "<tt:GovLength>50</tt:GovLength>", "<tt:H264Profile>High</tt:H264Profile>", "<tt:Quality>5"}},
        {"media operator's values", false, nullptr,
            [](EncodingSetting& d) {
                // The Media counterpart of the operator's values, with the rate in a spin box and
                // an encoding interval in addition.
                child<QComboBox>(d, "cmbEncoderProfile")->setCurrentText(QStringLiteral("Main"));
                child<QSpinBox>(d, "spinFramerate")->setValue(12);
                child<QSpinBox>(d, "spinEncodingInterval")->setValue(2);
                child<QSpinBox>(d, "spinGovLength")->setValue(60);
                child<QSpinBox>(d, "spinBitrate")->setValue(2048);
                child<QSpinBox>(d, "spinQuality")->setValue(7);
            },
            "H264 320 x 180", QString(), "Main",
            {"<tt:Width>320</tt:Width>", "<tt:FrameRateLimit>12</tt:FrameRateLimit>",
                "<tt:EncodingInterval>2</tt:EncodingInterval>", "<tt:BitrateLimit>2048</tt:BitrateLimit>",
                "<tt:GovLength>60</tt:GovLength>", "<tt:H264Profile>Main</tt:H264Profile>", "<tt:Quality>7"}},
        {"media narrower rates, nearest offered", false,
            "{\"media\": {\"quality\": [0, 10], \"h264\": {\"resolutions\": [[1920, 1080], [640, 360]], \"fps\": "
            "[1, 30], \"interval\": [1, 10], \"gov\": [1, 300], \"profiles\": [\"Baseline\", \"Main\", \"High\"]}, "
            "\"jpeg\": {\"resolutions\": [[640, 360]], \"fps\": [1, 15], \"interval\": [1, 5]}}}",
            nullptr, "JPEG 640 x 360", QString(), "High",
            {"<tt:Encoding>JPEG</tt:Encoding>", "<tt:FrameRateLimit>15</tt:FrameRateLimit>",
                "<tt:EncodingInterval>1</tt:EncodingInterval>", "<tt:BitrateLimit>4096</tt:BitrateLimit>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileSimEnv sim;
        const MediaChoice media = c.media2 ? MediaChoice::Auto : MediaChoice::Media1;
        ASSERT_TRUE(sim.startAndRead({}, media));
        if (c.options != nullptr) {
            // No reread is needed, because the profile stays the same and the dialog asks for the
            // options when it opens.
            ASSERT_TRUE(sim.sim.control(std::string("{\"encoder_options\": ") + c.options + "}"));
            sim.sim.clear_log();
        }
        auto dialog = openDialog(sim, c.media2);
        // A null entry in the table makes an empty std::function, which tests false; calling it
        // would throw.
        if (c.touch)
            c.touch(*dialog);
        auto* encoder = child<QComboBox>(*dialog, "cmbEncoder");
        const int chosen = encoder->findText(QString::fromLatin1(c.choose));
        ASSERT_GE(chosen, 0) << items(encoder).join(',').toStdString();
        // Selecting the current index again emits no change, so without this check a case could
        // pass without any refill.
        ASSERT_NE(chosen, encoder->currentIndex());
        encoder->setCurrentIndex(chosen);
        // The rate list is checked for Media2 only; the Media dialog hides that box and uses
        // spinFramerate.
        if (c.media2)
            EXPECT_EQ(child<QComboBox>(*dialog, "cmbFramerate")->currentText(), c.rateShown);
        EXPECT_EQ(child<QComboBox>(*dialog, "cmbEncoderProfile")->currentText(), c.profileShown);
        EXPECT_EQ(apply(*dialog), int(EncodingSetting::Sent));
        ASSERT_EQ(sim.count("SetVideoEncoderConfiguration"), 1);
        const std::string body = sim.lastBody("SetVideoEncoderConfiguration");
        // The Media quality parts stop after the digit, so they match whatever decimals follow.
        for (const std::string& part : c.sent)
            EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
        EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
        EXPECT_TRUE(sim.env.prompts.isEmpty());
    }
}

// %1 is the device's error text: a refusal the camera explains reads "Handle failed"
// (its reason stays in the record's fault), a broken reply "Parse failed".
TEST(EncodingSettingSim, FailuresTellTheCameraReason)
{
    // Three cases fail while the dialog reads; the last one opens normally and fails at Apply.
    const struct {
        const char* name;
        bool media2;
        const char* control;  // before the dialog opens
        // Only null or not null matters here; the text itself is not evaluated.
        const char* change;   // what is set before Apply; null: no Apply
        const char* title;
        const char* text;
    } cases[] = {
        {"media options", false, "{\"fault\": \"fault:ActionNotSupported\"}", nullptr, "Warning",
            "Get video encoder configuration options failed! reason : Handle failed"},
        {"media2 options", true, "{\"fault\": \"fault:ActionNotSupported\"}", nullptr, "Warning",
            "Get video encoder configuration options failed! reason : Handle failed"},
        {"media2 configurations", true,
            "{\"raw\": {\"tr2:GetVideoEncoderConfigurations\": \"<tr2:Bad\"}}", nullptr, "Warning",
            "Get video encoder configuration failed! reason : Parse failed"},
        {"refused by the options", false, "{}", "gov", "Video Encoding setting",
            "Set video encoder configuration failed! reason : Handle failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileSimEnv sim;
        ASSERT_TRUE(sim.startAndRead({}, c.media2 ? MediaChoice::Auto : MediaChoice::Media1));
        ASSERT_TRUE(sim.sim.control(c.control));
        auto dialog = openDialog(sim, c.media2);
        if (c.change != nullptr) {
            // The options are narrowed to GOV 1..60 after the dialog has read 1..300. 61 is
            // therefore accepted by the spin box but is the first value the camera refuses.
            ASSERT_TRUE(sim.sim.control("{\"encoder_options\": {\"media\": {\"quality\": [0, 10], \"h264\": "
                                        "{\"resolutions\": [[1920, 1080], [640, 360]], \"fps\": [1, 30], "
                                        "\"interval\": [1, 10], \"gov\": [1, 60], \"profiles\": [\"Main\"]}}}}"));
            // The dialog offers what the camera offered at opening (1..300).
            child<QSpinBox>(*dialog, "spinGovLength")->setValue(61);
            EXPECT_EQ(apply(*dialog), int(EncodingSetting::Refused));
            EXPECT_FALSE(dialog->changed);
            EXPECT_NE(sim.sim.state().find("\"gov\": 50"), std::string::npos); // the camera kept its GOV
            // The request did go out, so the refusal came from the camera and not from a check in
            // the dialog.
            EXPECT_EQ(sim.count("SetVideoEncoderConfiguration"), 1);
        } else {
            EXPECT_TRUE(dialog->readFailed());
            // Without a complete read there is nothing to compare with, so Apply must stay
            // disabled.
            EXPECT_FALSE(child<QPushButton>(*dialog, "btnApply")->isEnabled());
        }
        // Exactly one prompt per failure; ASSERT also protects the first() calls that follow.
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts.first().title.toStdString(), c.title);
        EXPECT_EQ(sim.env.prompts.first().text.toStdString(), c.text);
        // The text contains the device's error text, and plain text keeps any markup in it from
        // being rendered.
        EXPECT_EQ(sim.env.prompts.first().textFormat, Qt::PlainText);
    }
}

TEST(EncodingSettingSim, EmptyOptionsSendNothing)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    for (bool media2 : {false, true}) {
        SCOPED_TRACE(media2 ? "media2" : "media");
        // The Media reply has a quality range but no encoder section, and the Media2 reply has no
        // options at all. Both are answers without a fault, so the read itself does not fail.
        ASSERT_TRUE(sim.sim.control("{\"raw\": {\"trt:GetVideoEncoderConfigurationOptions\": \"<trt:Options>"
                                    "<tt:QualityRange><tt:Min>0</tt:Min><tt:Max>10</tt:Max></tt:QualityRange>"
                                    "</trt:Options>\", \"tr2:GetVideoEncoderConfigurationOptions\": \"\"}}"));
        auto dialog = openDialog(sim, media2);
        EXPECT_EQ(child<QComboBox>(*dialog, "cmbEncoder")->count(), 0);
        // Moves a value on purpose: with no encoder entry to choose, even a change must not lead
        // to a request.
        child<QSpinBox>(*dialog, "spinQuality")->setValue(1);
        EXPECT_EQ(apply(*dialog), int(EncodingSetting::NothingToSend));
        EXPECT_EQ(sim.count("SetVideoEncoderConfiguration"), 0);
    }
}

TEST(EncodingSettingSim, NoCurrentProfileReadsNothing)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    // Cleared after the read, so the device is otherwise complete and only the current profile is
    // missing.
    sim.device->onvif_device.curProfile = nullptr;
    for (bool media2 : {false, true}) {
        auto dialog = openDialog(sim, media2);
        EXPECT_EQ(child<QComboBox>(*dialog, "cmbEncoder")->count(), 0);
        // Unlike after a failed read, Apply stays enabled here and simply finds nothing to send.
        EXPECT_TRUE(child<QPushButton>(*dialog, "btnApply")->isEnabled());
        EXPECT_EQ(apply(*dialog), int(EncodingSetting::NothingToSend));
    }
    // Checked after both dialogs have opened and applied, so neither step of either one contacted
    // the camera.
    EXPECT_TRUE(sim.ops().empty());
}

} // namespace

namespace {

// A camera that stopped answering: every dialog opens at once saying it reads,
// and Cancel closes it while the read is still waiting (the read is cut).
TEST(EncodingSettingSim, FrozenCameraOpensAtOnceAndCancels)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    // A stopped process keeps its listening socket and the kernel still accepts connections, so
    // requests hang instead of being refused.
    ASSERT_TRUE(sim.sim.signal(SIGSTOP));
    for (bool media2 : {false, true}) {
        // Built here and not through openDialog, which waits for the dialog to become idle; that
        // cannot happen while the camera is frozen.
        std::unique_ptr<EncodingSetting> dialog = media2
            ? std::make_unique<EncodingSetting2>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
            : std::make_unique<EncodingSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        // Shown for real, because the isVisible() check after Cancel would otherwise hold from the
        // start.
        dialog->show();
        EXPECT_EQ(child<QLabel>(*dialog, "labStatus")->text(), DeviceCall::readingText());
        EXPECT_FALSE(dialog->isIdle());
        EXPECT_FALSE(child<QPushButton>(*dialog, "btnApply")->isEnabled());
        child<QPushButton>(*dialog, "btnCancel")->click();
        EXPECT_FALSE(dialog->isVisible());
        // Destroying the dialog must not wait for the camera's reply, since none can come before
        // SIGCONT.
        dialog.reset(); // cuts the read; the camera is still frozen
    }
    EXPECT_TRUE(sim.env.prompts.isEmpty());
    // The checks in the loop are EXPECTs, so a failure there still reaches this line and the
    // simulator does not stay stopped.
    ASSERT_TRUE(sim.sim.signal(SIGCONT));
}

} // namespace
