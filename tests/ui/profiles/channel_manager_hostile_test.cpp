// Odd replies fill the channel managers' tree and pages cleanly: NaN and huge
// numbers, 300-character names and tokens, 500 profiles. Under the sanitizers an
// overrun or undefined conversion fails.
#include "ui/profiles/channel_manager.h"

#include "tests/ui/profiles/profile_sim_env.h"
#include "ui/kit/device_call.h"
#include "ui/profiles/profile_tree_text.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

using vxtest::ProfileSimEnv;

// Escapes text for use inside a JSON string: token="x" becomes token=\"x\". Quotes are all it
// handles, so the text must hold no backslash or control character; the XML from profile() has
// neither.
std::string json(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out;
}

// Builds one profile element with a video source and a PTZ configuration. The tag is "Profiles"
// for a list reply and "Profile" for a single one; media2 picks the prefixes and wraps the
// configurations in tr2:Configurations.
std::string profile(const std::string& tag, int i, const std::string& name, bool media2)
{
    const std::string t = media2 ? "tr2" : "trt";
    const std::string cfg = media2 ? "tr2:" : "tt:";
    // Profile 0 takes the long name as its token; the rest get P1 to P499, so the tokens stay
    // distinct.
    const std::string token = i == 0 ? name : "P" + std::to_string(i);
    // The bounds mix an exponent too big for an integer, a negative, a NaN and 99999999999, which
    // does not fit in 32 bits.
    std::string vsc = "<" + cfg + (media2 ? "VideoSource" : "VideoSourceConfiguration") + " token=\"" + name +
        "\"><tt:Name>" + name + "</tt:Name><tt:UseCount>NaN</tt:UseCount><tt:SourceToken>" + name +
        "</tt:SourceToken><tt:Bounds x=\"1e30\" y=\"-1\" width=\"NaN\" height=\"99999999999\"/></" + cfg +
        (media2 ? "VideoSource" : "VideoSourceConfiguration") + ">";
    // The YRange adds a minimum that is text and a maximum that is empty, next to the NaN and 1e30
    // of the XRange.
    std::string ptz = "<" + cfg + (media2 ? "PTZ" : "PTZConfiguration") + " token=\"x\"><tt:Name>" + name +
        "</tt:Name><tt:UseCount>1e30</tt:UseCount><tt:NodeToken>PTZNode_1</tt:NodeToken><tt:DefaultPTZSpeed>"
        "<tt:PanTilt x=\"NaN\" y=\"1e30\"/><tt:Zoom x=\"-1e30\"/></tt:DefaultPTZSpeed><tt:DefaultPTZTimeout>PT99999999999S"
        "</tt:DefaultPTZTimeout><tt:PanTiltLimits><tt:Range><tt:URI>u</tt:URI><tt:XRange><tt:Min>NaN</tt:Min><tt:Max>1e30"
        "</tt:Max></tt:XRange><tt:YRange><tt:Min>x</tt:Min><tt:Max></tt:Max></tt:YRange></tt:Range></tt:PanTiltLimits></" +
        cfg + (media2 ? "PTZ" : "PTZConfiguration") + ">";
    if (media2)
        return "<" + t + ":" + tag + " token=\"" + token + "\" fixed=\"TRUE\"><tr2:Name>" + name +
            "</tr2:Name><tr2:Configurations>" + vsc + ptz + "</tr2:Configurations></" + t + ":" + tag + ">";
    return "<" + t + ":" + tag + " token=\"" + token + "\" fixed=\"TRUE\"><tt:Name>" + name + "</tt:Name>" + vsc + ptz +
        "</" + t + ":" + tag + ">";
}

TEST(HostileChannelManager, TreeAndPagesFillCleanly)
{
    ProfileSimEnv sim;
    ASSERT_TRUE(sim.startAndRead());
    const std::string name(300, 'N');
    for (bool media2 : {false, true}) {
        SCOPED_TRACE(media2 ? "media2" : "media");
        std::string many;
        for (int i = 0; i < 500; i++)
            many += profile("Profiles", i, name, media2);
        // The replies are keyed by prefixed operation, such as trt:GetProfiles. The single profile
        // is built in the Media form in both passes.
        const std::string control = std::string("{\"raw\": {\"") + (media2 ? "tr2" : "trt") + ":GetProfiles\": \"" +
            json(many) + "\", \"" + (media2 ? "tr2" : "trt") + ":GetProfile\": \"" +
            json(profile("Profile", 0, name, false)) + "\"}}";
        ASSERT_TRUE(sim.sim.control(control));
        std::unique_ptr<ChannelManager> d = media2
            ? std::make_unique<ChannelManager2>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
            : std::make_unique<ChannelManager>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        // The constructor starts the reads, so the tree may be looked at once the dialog is idle.
        ASSERT_TRUE(ProfileSimEnv::waitIdle(*d));
        auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        ASSERT_EQ(tree->topLevelItemCount(), 500);
        // Names and tokens are cut to what the records hold, whole.
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QString(99, QLatin1Char('N')));
        // The token sits in the item's user data and is cut like the name, from 300 characters to
        // 99.
        EXPECT_EQ(tree->topLevelItem(0)->data(0, Qt::UserRole).toString(), QString(99, QLatin1Char('N')));
        ProfileSimEnv::expandProfiles(*tree);
        const QStringList lines = profileTreeLines(*tree);
        // The XML says "TRUE" in capitals, which must still read as true.
        EXPECT_TRUE(lines.contains(QStringLiteral("  fixed: true")));
        // The edit page opens on the cut token; what the camera answers fills it.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // The spy is set up before the click, since the step may end inside it; wait() would then
        // miss that signal and time out.
        QSignalSpy ended(d.get(), &ChannelManager::callEnded);
        d->findChild<QPushButton*>(QStringLiteral("btnEdit"))->click();
        if (ended.isEmpty())
            ASSERT_TRUE(ended.wait(30000));
        // One simulator serves both passes, so the raw replies are emptied before the next one.
        ASSERT_TRUE(sim.sim.control("{\"raw\": {}}"));
    }
}

} // namespace
