// Device category, brand, scope and host names and channel labels.
#include "app/device_labels.h"

#include "tests/app/sim_device.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Tokens run S0, S1 and so on, so sources of one device stay distinct.
void add_sources(ONVIF_DEVICE* d, int n)
{
    for (int i = 0; i < n; i++)
        set_text(onvif_add_VideoSource(&d->VideoSources)->VideoSource.token, ("S" + std::to_string(i)).c_str());
}

// ScopeCount doubles as the index of the next free slot and is raised in the same statement, so
// scopes keep the order of the calls. A caller must not add more than the Scopes array holds.
void add_scope(ONVIF_DEVICE* d, const char* scope)
{
    set_text(d->binfo.Scopes[d->binfo.ScopeCount++].ScopeItem, scope);
}

// A profile of source with a configuration named configName and a profile name.
void add_profile(ONVIF_DEVICE* d, const char* token, const char* source, const char* configName, const char* name)
{
    ONVIF_PROFILE* p = onvif_add_profile(&d->profiles);
    set_text(p->token, token);
    set_text(p->Name, name);
    onvif_VideoSourceConfiguration& c =
        onvif_add_VideoSourceConfiguration(&p->VideoSourceConfiguration)->VideoSourceConfiguration;
    // Derived from the profile token, p1 giving cfg-p1, so profiles with different tokens also get
    // different configuration tokens.
    set_text(c.token, (std::string("cfg-") + token).c_str());
    set_text(c.SourceToken, source);
    set_text(c.Name, configName);
}

} // namespace

TEST(DeviceLabels, Category)
{
    // Facts built without a device must be accepted and give Unknown.
    EXPECT_EQ(detectDeviceCategory(DeviceFacts()), DeviceCategory::Unknown);
    OwnedDevice three, four, scoped, storage;
    // Three and four sources sit on either side of the limit: with no scopes or device type set by
    // the test, the fourth source turns a camera into a recorder.
    add_sources(&three.d, 3);
    add_sources(&four.d, 4);
    EXPECT_EQ(detectDeviceCategory(three.get()), DeviceCategory::IpCamera);
    EXPECT_EQ(detectDeviceCategory(four.get()), DeviceCategory::Nvr);
    // The location scope says nothing about the category, so the search has to go on to the second
    // scope, whose text matches once %20 is read as a space. No sources are added, so the count
    // cannot decide.
    add_scope(&scoped.d, "onvif://www.onvif.org/location/hall");
    add_scope(&scoped.d, "onvif://www.onvif.org/type/Network%20Video%20Recorder");
    EXPECT_EQ(detectDeviceCategory(scoped.get()), DeviceCategory::Nvr);
    // The device type alone must be enough here, as this device gets neither scopes nor sources.
    storage->binfo.deviceType = ODT_NVS;
    EXPECT_EQ(detectDeviceCategory(storage.get()), DeviceCategory::Nvr);
    EXPECT_EQ(deviceCategoryToText(DeviceCategory::IpCamera), "IP Camera");
    EXPECT_EQ(deviceCategoryToText(DeviceCategory::Nvr), "NVR");
    // The cast makes a value outside the named categories, which must still give a text.
    EXPECT_EQ(deviceCategoryToText(DeviceCategory(9)), "Unknown");
}

TEST(DeviceLabels, Brand)
{
    // The brand has to stand as a whole word in the manufacturer or the model, in either case. A
    // space, hyphen or underscore ends the word, so "vextora-cams" and "VEXTORA_7" match while
    // "VextoraX" does not.
    struct Case {
        const char* manufacturer;
        const char* model;
        bool brand;
    } cases[] = {
        {"Vextora", "X1", true}, {"  vextora-cams ", "", true}, {"Other", "VEXTORA_7", true},
        {"VextoraX", "Cam", false}, {"Kappa", "Kappa 200", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manufacturer);
        OwnedDevice d;
        set_text(d->DeviceInformation.Manufacturer, c.manufacturer);
        set_text(d->DeviceInformation.Model, c.model);
        EXPECT_EQ(hasVextoraDeviceBrand(d.get()), c.brand);
        // For a local device both functions agree. The remote checks below tell something new just
        // in the rows where the brand matches, since the others are already false here.
        EXPECT_EQ(isVextoraOnvifDevice(d.get()), c.brand);
        // Remote devices and remote stream addresses are never the maker's own.
        EXPECT_FALSE(isVextoraOnvifDevice(DeviceFacts(d.get(), true, {})));
        EXPECT_FALSE(isVextoraOnvifDevice(DeviceFacts(d.get(), false, "P2PRTP://abc")));
        // The peer-to-peer address is nested in an ordinary rtsp one, so looking at the start of
        // the address is not enough.
        EXPECT_FALSE(isVextoraOnvifDevice(DeviceFacts(d.get(), false, "rtsp://p2p://abc/stream1")));
        // This overwrites the host of the device itself, so it has to come after the checks that
        // need a local one.
        set_text(d->binfo.XAddr.host, "P2P://abc");
        EXPECT_FALSE(isVextoraOnvifDevice(d.get()));
    }
}

TEST(DeviceLabels, ScopeName)
{
    OwnedDevice d;
    // The model is set because the scope name "sim-1" below equals it apart from case, and a name
    // that merely repeats the model is expected to be passed over.
    set_text(d->DeviceInformation.Model, "SIM-1");
    add_scope(&d.d, "onvif://www.onvif.org/type/video_encoder");
    add_scope(&d.d, "onvif://www.onvif.org/name/sim-1");
    // Scheme and path are in capitals and the name is a generic one, so this entry is recognised
    // as a name and then skipped, like the two generic names and the empty one after it.
    add_scope(&d.d, "ONVIF://www.onvif.org/NAME/IP%20Camera");
    add_scope(&d.d, "onvif://www.onvif.org/name/ONVIF%20Device");
    add_scope(&d.d, "onvif://www.onvif.org/name/localhost");
    add_scope(&d.d, "onvif://www.onvif.org/name/");
    // The first usable name wins: "Lobby%20Cam" is decoded to "Lobby Cam", and "Second" after it
    // is not looked at for the result.
    add_scope(&d.d, "onvif://www.onvif.org/name/Lobby%20Cam");
    add_scope(&d.d, "onvif://www.onvif.org/name/Second");
    EXPECT_EQ(onvifDeviceScopeName(d.get()), "Lobby Cam");
    // The same device marked remote gives no name, though its scopes still hold one.
    EXPECT_EQ(onvifDeviceScopeName(DeviceFacts(d.get(), true, {})), "");
    EXPECT_EQ(onvifDeviceScopeName(DeviceFacts()), "");
}

TEST(DeviceLabels, CleanLabel)
{
    // Tabs and runs of spaces become one space and the ends are trimmed. The zero-width joiner is
    // dropped without leaving a gap, so "Cam", joiner, "era" reads "Camera".
    EXPECT_EQ(cleanOnvifLabel(QString::fromUtf8("  Front\tDoor \u200D Cam\u200Dera  ")), "Front Door Camera");
    // Labels are cut at 80 UTF-16 units, not refused for their length.
    EXPECT_EQ(cleanOnvifLabel(QString(100, QChar('x'))), QString(80, QChar('x')));
    // An address anywhere in the text empties the whole label; the words before it are not kept.
    EXPECT_EQ(cleanOnvifLabel("Cam at rtsp://10.0.0.1/live"), "");
    // A cut that would split a surrogate pair keeps the whole character out.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7"); // one character, two UTF-16 units
    // 79 letters and the two-unit emoji make 81 units. A cut at 80 would leave half a pair, so the
    // result stops at 79.
    const QString long_text = QString(79, QChar('a')) + emoji + "tail";
    EXPECT_EQ(cleanOnvifLabel(long_text), QString(79, QChar('a')));
    // Here 78 + 2 is exactly 80, so the emoji stays and just the tail goes.
    EXPECT_EQ(cleanOnvifLabel(QString(78, QChar('a')) + emoji + "tail"), QString(78, QChar('a')) + emoji);
    EXPECT_EQ(leftWithoutSplitting("abc", 80), "abc");
}

TEST(DeviceLabels, HostnameLabel)
{
    // Unlike a label, a host name over 80 characters is refused rather than cut: 80 pass, 81 give
    // an empty text. One trailing dot is dropped, while IP addresses, generic names and a leading
    // hyphen give nothing.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"cam-01.example.", "cam-01.example"}, {"  gate_2 ", "gate_2"}, {"192.168.1.20", ""}, {"fe80::1", ""},
        {"[2001:db8::1]", ""}, {"localhost", ""}, {"LOCALHOST.localdomain", ""}, {"onvif", ""}, {"Vextora", ""},
        {"-bad", ""}, {"", ""}, {QString(81, QChar('h')), ""}, {QString(80, QChar('h')), QString(80, QChar('h'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onvifHostnameLabel(c.in), c.out) << c.in.toStdString();
}

TEST(DeviceLabels, ChannelLabel)
{
    // With strip set, a stream suffix goes together with its separator, so "Gate - sub stream"
    // becomes "Gate". Without it the text stays, but a label made up wholly of a generic stream,
    // codec, configuration or number name is still empty.
    struct Case {
        const char* in;
        bool strip;
        const char* out;
    } cases[] = {
        {"Profile_1", false, ""}, {"mainstream", false, ""}, {"Stream 2", false, ""}, {"h265", false, ""},
        {"0001", false, ""}, {"MainStream", true, ""}, {"Main Stream", true, ""}, {"VideoSourceConfig 2", false, ""},
        {"Gate - sub stream", true, "Gate"}, {"Gate - sub stream", false, "Gate - sub stream"},
        {"Front Door - Main Stream", true, "Front Door"}, {"Yard", false, "Yard"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channelLabel(QString::fromUtf8(c.in), c.strip).toStdString(), c.out) << c.in;
}

TEST(DeviceLabels, SourceNames)
{
    {
        SCOPED_TRACE("two sources named Camera get no name; Yard and yard give Yard");
        OwnedDevice d;
        add_profile(&d.d, "p1", "S1", "Camera", "mainStream");
        add_profile(&d.d, "p2", "S2", "Camera", "mainStream");
        add_profile(&d.d, "p3", "S3", "yard", "mainStream");
        add_profile(&d.d, "p4", "S3", "Yard", "subStream");
        const QHash<QString, QString> names = onvifVideoSourceNames(d.get());
        // The test asks for the key, not the value, because value() would return an empty text for
        // a missing key as well as for an empty name.
        EXPECT_FALSE(names.contains("S1"));
        EXPECT_FALSE(names.contains("S2"));
        // The lower-case spelling is added first, so the result does not simply follow the order
        // of the profiles.
        EXPECT_EQ(names.value("S3"), "Yard");
    }
    {
        SCOPED_TRACE("configuration names disagree: the profiles decide when they agree");
        OwnedDevice d;
        // North and South disagree for S1, but both profile names reduce to "Gate" once the stream
        // suffix is gone. For S2 the profile names differ too, so it gets no entry.
        add_profile(&d.d, "p1", "S1", "North", "Gate - Main Stream");
        add_profile(&d.d, "p2", "S1", "South", "Gate - sub stream");
        add_profile(&d.d, "p3", "S2", "East", "Drive main");
        add_profile(&d.d, "p4", "S2", "West", "Road sub");
        const QHash<QString, QString> names = onvifVideoSourceNames(d.get());
        EXPECT_EQ(names.value("S1"), "Gate");
        EXPECT_FALSE(names.contains("S2"));
    }
    {
        SCOPED_TRACE("a name equal to its token or source is no name");
        OwnedDevice d;
        // Both names equal the source token exactly and the profile token apart from case, which
        // leaves nothing to show.
        add_profile(&d.d, "p1", "Porch", "porch", "porch");
        EXPECT_TRUE(onvifVideoSourceNames(d.get()).isEmpty());
        EXPECT_TRUE(onvifVideoSourceNames(DeviceFacts()).isEmpty());
    }
}
