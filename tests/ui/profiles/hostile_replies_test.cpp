// Odd replies from a camera fill every encoder and OSD dialog cleanly: NaN and
// huge numbers, 400-character names, more list entries than the records hold.
// Under the sanitizers any overrun or undefined conversion fails the test.
#include "ui/profiles/add_osd.h"
#include "ui/profiles/audio_encoding_setting.h"
#include "ui/profiles/encoding_setting.h"
#include "ui/profiles/osd_setting.h"

#include "tests/ui/profiles/profile_sim_env.h"
#include "ui/kit/device_call.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

using vxtest::ProfileSimEnv;

// Escapes only the double quotes, which is enough for the XML built below because it has no
// backslashes or line breaks.
std::string json(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out;
}

// Joins n copies of the part; zero or a negative n gives an empty string.
std::string repeat(const std::string& part, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += part;
    return out;
}

// Builds one malformed reply per request, installs them all at once and then opens each dialog on
// them. Most checks are loose limits, because the aim is that filling and applying finish in
// order, not that particular values appear.
TEST(HostileProfileReplies, EveryDialogFillsCleanly)
{
    // The same long name is used for tokens, encodings, profiles, formats and paths, so every text
    // field that is copied from a reply meets it.
    const std::string name(400, 'N');
    const std::string sizes = repeat("<tt:ResolutionsAvailable><tt:Width>64</tt:Width><tt:Height>64</tt:Height>"
                                     "</tt:ResolutionsAvailable>", 40);
    // The rate list has 62 entries: NaN, 1e30 and sixty fives. The GOV range starts with a letter,
    // and the bit rate range runs from a negative number to one beyond 32 bits.
    const std::string options2 = "<tr2:Options GovLengthRange=\"x 1e30\" FrameRatesSupported=\"NaN 1e30 " +
        repeat("5 ", 60) + "\" ProfilesSupported=\"" + name + "\"><tt:Encoding>" + name +
        "</tt:Encoding><tt:QualityRange><tt:Min>NaN</tt:Min><tt:Max>1e30</tt:Max></tt:QualityRange>" + sizes +
        "<tt:BitrateRange><tt:Min>-5</tt:Min><tt:Max>99999999999</tt:Max></tt:BitrateRange></tr2:Options>";
    // The configuration in use is odd as well, with a width of -1 and a height of 1e30, so the
    // dialog cannot fall back on sensible current values.
    const std::string config2 = "<tr2:Configurations token=\"" + name + "\" GovLength=\"1e30\" Profile=\"" + name +
        "\"><tt:Name>" + name + "</tt:Name><tt:UseCount>NaN</tt:UseCount><tt:Encoding>" + name +
        "</tt:Encoding><tt:Resolution><tt:Width>-1</tt:Width><tt:Height>1e30</tt:Height></tt:Resolution>"
        "<tt:RateControl><tt:FrameRateLimit>NaN</tt:FrameRateLimit><tt:BitrateLimit>1e30</tt:BitrateLimit>"
        "</tt:RateControl><tt:Quality>1e30</tt:Quality></tr2:Configurations>";
    // The Media counterpart, with a GOV range whose minimum 9 lies above its maximum -9 and the
    // same profile listed twenty times.
    const std::string options1 = "<trt:Options><tt:QualityRange><tt:Min>NaN</tt:Min><tt:Max>1e30</tt:Max>"
                                 "</tt:QualityRange><tt:H264>" + sizes + "<tt:GovLengthRange><tt:Min>9</tt:Min>"
                                 "<tt:Max>-9</tt:Max></tt:GovLengthRange><tt:FrameRateRange><tt:Min>NaN</tt:Min>"
                                 "<tt:Max>1e30</tt:Max></tt:FrameRateRange><tt:EncodingIntervalRange><tt:Min>1</tt:Min>"
                                 "<tt:Max>1</tt:Max></tt:EncodingIntervalRange>" +
        repeat("<tt:H264ProfilesSupported>High</tt:H264ProfilesSupported>", 20) + "</tt:H264></trt:Options>";
    // Five encodings with twenty bit rates and twenty sample rates each, so both the outer and the
    // inner lists are long.
    const std::string audio = "<trt:Options>" + repeat("<tt:Options><tt:Encoding>" + name + "</tt:Encoding>"
                              "<tt:BitrateList>" + repeat("<tt:Items>1e30</tt:Items>", 20) + "</tt:BitrateList>"
                              "<tt:SampleRateList>" + repeat("<tt:Items>-1</tt:Items>", 20) +
                              "</tt:SampleRateList></tt:Options>", 5) + "</trt:Options>";
    // The font size range has 1e30 as its minimum and NaN as its maximum; date formats and image
    // paths come twenty at a time.
    const std::string osdOptions = "<trt:OSDOptions><tt:MaximumNumberOfOSDs Total=\"NaN\"/><tt:Type>Text</tt:Type>"
                                   "<tt:Type>Image</tt:Type><tt:PositionOption>Custom</tt:PositionOption>"
                                   "<tt:TextOption><tt:Type>Date</tt:Type><tt:FontSizeRange><tt:Min>1e30</tt:Min>"
                                   "<tt:Max>NaN</tt:Max></tt:FontSizeRange>" +
        repeat("<tt:DateFormat>" + name + "</tt:DateFormat>", 20) + "</tt:TextOption><tt:ImageOption>" +
        repeat("<tt:ImagePath>" + name + "</tt:ImagePath>", 20) + "</tt:ImageOption></trt:OSDOptions>";
    // Twenty entries share one token, and their positions are NaN and 1e30.
    const std::string osds = repeat("<trt:OSDs token=\"" + name + "\"><tt:VideoSourceConfigurationToken>" + name +
                                    "</tt:VideoSourceConfigurationToken><tt:Type>" + name + "</tt:Type>"
                                    "<tt:Position><tt:Type>Custom</tt:Type><tt:Pos x=\"NaN\" y=\"1e30\"/>"
                                    "</tt:Position><tt:TextString><tt:Type>DateAndTime</tt:Type><tt:DateFormat>" +
                                    name + "</tt:DateFormat><tt:FontSize>1e30</tt:FontSize></tt:TextString>"
                                    "</trt:OSDs>", 20);
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    // The replies are keyed by request name and stay in force for all the dialogs below. Each one
    // passes through json() because its XML attributes contain double quotes.
    ASSERT_TRUE(sim.sim.control("{\"raw\": {\"tr2:GetVideoEncoderConfigurationOptions\": \"" + json(options2) +
                                "\", \"tr2:GetVideoEncoderConfigurations\": \"" + json(config2) +
                                "\", \"trt:GetVideoEncoderConfigurationOptions\": \"" + json(options1) +
                                "\", \"trt:GetAudioEncoderConfigurationOptions\": \"" + json(audio) +
                                "\", \"GetOSDOptions\": \"" + json(osdOptions) + "\", \"trt:GetOSDs\": \"" +
                                json(osds) + "\"}}"));
    for (bool media2 : {false, true}) {
        SCOPED_TRACE(media2 ? "media2" : "media");
        std::unique_ptr<EncodingSetting> video = media2
            ? std::make_unique<EncodingSetting2>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
            : std::make_unique<EncodingSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        // ASSERT, because the widgets checked next are filled only once the read has ended.
        ASSERT_TRUE(ProfileSimEnv::waitIdle(*video));
        auto* quality = video->findChild<QSpinBox*>(QStringLiteral("spinQuality"));
        EXPECT_LE(quality->minimum(), quality->maximum());
        // Odd options still have to leave something to choose, which also means that the Apply
        // below works on a selected entry.
        EXPECT_GT(video->findChild<QComboBox*>(QStringLiteral("cmbEncoder"))->count(), 0);
        // Runs the comparison and any sending on the odd values too. The outcome is left open; the
        // dialog only has to become idle again.
        video->findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
        ASSERT_TRUE(ProfileSimEnv::waitIdle(*video));
    }
    AudioEncodingSetting audioDialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(ProfileSimEnv::waitIdle(audioDialog));
    // The reply offers five encodings, so this shows the list being cut to three and not just
    // staying below a limit.
    EXPECT_EQ(audioDialog.findChild<QComboBox*>(QStringLiteral("cmbEncoder"))->count(), 3); // at most three
    OSDSetting list(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(ProfileSimEnv::waitIdle(list));
    // All twenty rows appear although their tokens are equal, so entries are not merged by token.
    EXPECT_EQ(list.findChild<QTableWidget*>(QStringLiteral("tableOSDs"))->rowCount(), 20);
    AddOSD editor(sim.device, QStringLiteral("OSD_1"), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(ProfileSimEnv::waitIdle(editor));
    // Twenty formats were sent and at most ten may arrive; the same limit holds for the image
    // paths in the next check.
    EXPECT_LE(editor.findChild<QComboBox*>(QStringLiteral("cmbDateFormat"))->count(), 10);
    EXPECT_LE(editor.findChild<QComboBox*>(QStringLiteral("cmbImagePath"))->count(), 10);
    auto* x = editor.findChild<QSpinBox*>(QStringLiteral("spinXPosition"));
    // NaN and 1e30 have no defined conversion to int, so the position must be brought into
    // -100..100 before it reaches the spin box.
    EXPECT_TRUE(x->value() >= -100 && x->value() <= 100);
}

} // namespace
