// The profile tree's rows on records built in memory, dumped as indented
// "label: value" lines: which rows stand, in which order and how values read,
// for both dialogs' contexts.
#include "ui/profiles/profile_tree_entries.h"
#include "ui/profiles/profile_tree_text.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Checks how ONVIF records turn into tree rows, without a camera or a dialog. A test fills a
// record, passes it to one of the add methods of ProfileTreeEntries under a bare root item, and
// compares the lines that profileTreeLines makes of the result, indented two spaces per level.
// Most records start zeroed, so a row that depends on a flag appears just where the test sets that
// flag. The source and node lists are passed in separately because configurations refer to them by
// token, and the context selects the translation of the labels.
QStringList rows(const std::function<void(const ProfileTreeEntries&, QTreeWidgetItem*)>& fill,
    _VideoSourceList* sources = nullptr, _PTZNodeList* nodes = nullptr, const char* context = "ChannelManager")
{
    ProfileTreeEntries entries(context, sources, nullptr, nodes);
    // The root stands in no tree widget. As a stack object it deletes the rows under it on return,
    // so the lines are taken as texts before that.
    QTreeWidgetItem root;
    fill(entries, &root);
    return profileTreeLines(root, 0);
}

// fill is stored and run later, so it builds its records itself and captures nothing; expected
// holds the rows from top to bottom.
struct Case {
    const char* name;
    std::function<void(const ProfileTreeEntries&, QTreeWidgetItem*)> fill;
    QStringList expected;
};

// The shared base record has no extension, and its source token is the one that the look-up test
// further down searches for. Tests change their own copy.
onvif_VideoSourceConfiguration vsc()
{
    onvif_VideoSourceConfiguration c {};
    strcpy(c.Name, "VSC");
    strcpy(c.token, "VSC_1");
    strcpy(c.SourceToken, "VideoSource_1");
    c.UseCount = 2;
    c.Bounds = {0, 0, 1920, 1080};
    return c;
}

// The table runs without source or node lists, so what is shown here comes from the record alone.
// Cases come in contrasting pairs where a flag decides whether a row stands.
TEST(ProfileTreeEntries, RowsByRecord)
{
    std::vector<Case> cases;
    cases.push_back({"source configuration, rotation without degree",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_VideoSourceConfiguration c = vsc();
            c.ExtensionFlag = 1;
            // The rotation needs both flags, its own and the extension's; the next case sets the
            // outer one alone and gets no row. No degree is flagged, so the mode stands by itself.
            c.Extension.RotateFlag = 1;
            c.Extension.Rotate.Mode = onvif_RotateMode(7); // outside the schema: "OFF"
            e.addVideoSourceConfiguration(c, p);
        },
        {"name: VSC", "token: VSC_1", "use count: 2", "bounds: 0, 0, 1920, 1080", "rotate mode: OFF"}});
    cases.push_back({"extension without rotation",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_VideoSourceConfiguration c = vsc();
            c.ExtensionFlag = 1;
            e.addVideoSourceConfiguration(c, p);
        },
        {"name: VSC", "token: VSC_1", "use count: 2", "bounds: 0, 0, 1920, 1080"}});
    cases.push_back({"white balance with CbGain only",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_ImagingSettings s {};
            s.WhiteBalanceFlag = 1;
            s.WhiteBalance.Mode = WhiteBalanceMode_MANUAL;
            // With CbGain alone the value must read "mode=MANUAL, CbGain=2.5", with no trace of
            // the other gain and no stray separator.
            s.WhiteBalance.CbGainFlag = 1;
            s.WhiteBalance.CbGain = 2.5f;
            e.addImagingSettings(s, p);
        },
        {"white balance: mode=MANUAL, CbGain=2.5"}});
    cases.push_back({"imaging values: six significant digits",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_ImagingSettings s {};
            s.BrightnessFlag = s.ColorSaturationFlag = s.ContrastFlag = s.SharpnessFlag = 1;
            // 12.345678 is rounded to 12.3457, and 1000000 needs seven digits, so it changes to
            // 1e+06. The same rounding hides that 0.1f is not exactly 0.1.
            s.Brightness = 12.345678f;
            s.ColorSaturation = 0.1f;
            s.Contrast = 1000000.0f;
            s.Sharpness = 50;
            s.IrCutFilterFlag = 1;
            // An unknown filter mode reads ON, whereas the unknown rotate mode above reads OFF:
            // each kind of value has its own fallback.
            s.IrCutFilter = onvif_IrCutFilterMode(9);
            s.BacklightCompensationFlag = 1;
            s.BacklightCompensation.Mode = BacklightCompensationMode_ON;
            s.BacklightCompensation.LevelFlag = 1;
            s.BacklightCompensation.Level = 0.5f;
            // Exposure and focus are present but zeroed. Their groups still show a mode, AUTO, and
            // the exposure its window, while priority, gain and iris stay away because their flags
            // are off.
            s.ExposureFlag = 1;
            s.FocusFlag = 1;
            e.addImagingSettings(s, p);
        },
        {"brightness: 12.3457", "color saturation: 0.1", "contrast: 1e+06", "sharpness: 50", "IrCut filter: ON",
            "backlight compensation: mode=ON, level=0.5", "exposure:", "  mode: AUTO", "  window: 0,0,0,0",
            "focus:", "  auto focus mode: AUTO"}});
    cases.push_back({"exposure window as edges and size",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_Exposure x {};
            x.Mode = ExposureMode_MANUAL;
            // Shown as left, top, width and height: left 1, top 0.75, width 0.5 - 1 = -0.5, height
            // 0.25 - 0.75 = -0.5. Edges in reversed order give negative sizes, which are shown as
            // they are.
            x.Window = {0.25f, 0.75f, 0.5f, 1.0f}; // bottom, top, right, left
            x.PriorityFlag = x.IrisFlag = x.MaxGainFlag = 1;
            x.Priority = ExposurePriority_FrameRate;
            x.Iris = 0.1f;
            // The maximum gain comes before the iris in the expected rows: the order is fixed by
            // addExposure, not by the order in which the fields are set.
            x.MaxGain = -3;
            e.addExposure(x, p);
        },
        {"mode: MANUAL", "window: 1,0.75,-0.5,-0.5", "priority: FrameRate", "max gain: -3", "Iris: 0.1"}});
    cases.push_back({"multicast with negative TTL",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_MulticastConfiguration m {};
            strcpy(m.IPv4Address, "239.0.0.1");
            m.Port = 5000;
            // The TTL is shown as a signed number, so -1 must not turn into a large positive one.
            m.TTL = -1;
            e.addMulticast(m, p);
        },
        {"ip address: 239.0.0.1", "port: 5000", "TTL: -1", "auto start: false"}});
    cases.push_back({"Media encoder without rate control, unknown encoding",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_VideoEncoderConfiguration c {};
            strcpy(c.Name, "VE");
            strcpy(c.token, "VE_1");
            // A value outside the enumeration reads H264 and does not leave the row empty.
            c.Encoding = onvif_VideoEncoding(-1);
            c.Resolution = {640, 360};
            c.SessionTimeout = 60;
            c.Quality = 5;
            // Without the rate control flag there are no rows for frame rate, bitrate or interval.
            // The multicast group stands even though nothing in it was set.
            e.addVideoEncoderConfiguration(c, p);
        },
        {"name: VE", "token: VE_1", "use count: 0", "encoding: H264", "resolution: 640x360", "session timeout: 60s",
            "quality: 5", "multicast:", "  ip address: ", "  port: 0", "  TTL: 0", "  auto start: false"}});
    cases.push_back({"Media2 encoder: no rate control nor multicast, then GovLength as interval",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_VideoEncoder2Configuration c {};
            strcpy(c.Name, "VE");
            strcpy(c.token, "VE_2");
            strcpy(c.Encoding, "H265");
            c.Resolution = {1280, 720};
            c.Quality = 4.5f;
            // The first call has no optional part: unlike the Media encoder above, a Media2
            // encoder without multicast gets no empty multicast group.
            e.addVideoEncoder2Configuration(c, p);
            c.RateControlFlag = 1;
            c.RateControl.FrameRateLimit = 12.5f;
            c.RateControl.BitrateLimit = 2048;
            // The Media2 record shows its GovLength under the label "encoding interval"; 30
            // appears as 30, without a unit.
            c.GovLength = 30;
            // A separate parent keeps the rows of the second call apart from those of the first.
            // addChild hands it over to p, so it is deleted together with the root.
            QTreeWidgetItem* second = new QTreeWidgetItem();
            second->setText(0, QStringLiteral("second"));
            e.addVideoEncoder2Configuration(c, second);
            p->addChild(second);
        },
        {"name: VE", "token: VE_2", "use count: 0", "encoding: H265", "resolution: 1280x720", "quality: 4.5",
            "second:", "  name: VE", "  token: VE_2", "  use count: 0", "  encoding: H265", "  resolution: 1280x720",
            "  quality: 4.5", "  frame rate: 12.5", "  bitrate: 2048kbps", "  encoding interval: 30"}});
    cases.push_back({"audio encoders: Media unknown encoding, Media2 without multicast",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_AudioEncoderConfiguration a {};
            // An unknown Media audio encoding reads G711. Media2 keeps its encoding as text, so
            // PCMU below is shown as it stands.
            a.Encoding = onvif_AudioEncoding(-1);
            a.Bitrate = 64;
            a.SampleRate = 8;
            a.SessionTimeout = 60;
            e.addAudioEncoderConfiguration(a, p);
            onvif_AudioEncoder2Configuration b {};
            strcpy(b.Encoding, "PCMU");
            // Goes under the same parent, so its rows follow directly. Zero rates are still shown,
            // as 0kbps and 0k, but there is no multicast group.
            e.addAudioEncoder2Configuration(b, p);
        },
        {"name: ", "token: ", "use count: 0", "encoding: G711", "bitrate: 64kbps", "sample rate: 8k",
            "session timeout: 60s", "multicast:", "  ip address: ", "  port: 0", "  TTL: 0", "  auto start: false",
            "name: ", "token: ", "use count: 0", "encoding: PCMU", "bitrate: 0kbps", "sample rate: 0k"}});
    cases.push_back({"analytics: modules then rules, all called name",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_VideoAnalyticsConfiguration a {};
            strcpy(a.Name, "VA");
            strcpy(a.token, "VA_1");
            // The list is built from its tail, because Module1 needs the address of Module2; the
            // rows must still follow the links, Module1 first.
            _ConfigList m2 {nullptr, {}};
            strcpy(m2.Config.Name, "Module2");
            _ConfigList m1 {&m2, {}};
            strcpy(m1.Config.Name, "Module1");
            _ConfigList r1 {nullptr, {}};
            strcpy(r1.Config.Name, "Rule1");
            // Modules and rules share the label "name", so only their order tells them apart. The
            // nodes live on this stack frame and need to last just for the call below.
            a.AnalyticsEngineConfiguration = &m1;
            a.RuleEngineConfiguration = &r1;
            e.addVideoAnalyticsConfiguration(a, p);
        },
        {"name: VA", "token: VA_1", "use count: 0", "name: Module1", "name: Module2", "name: Rule1"}});
    cases.push_back({"metadata without options, then with every filter",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_MetadataConfiguration m {};
            m.SessionTimeout = 60;
            // Geo location and shape polygon have no flag here and read false, while analytics,
            // PTZ status, events and compression leave no row when their flags are off.
            e.addMetadataConfiguration(m, p);
        },
        {"name: ", "token: ", "use count: 0", "session timeout: 60s", "geo location: false", "shape polygon: false",
            "multicast:", "  ip address: ", "  port: 0", "  TTL: 0", "  auto start: false"}});
    cases.push_back({"metadata with every filter",
        [](const ProfileTreeEntries& e, QTreeWidgetItem* p) {
            onvif_MetadataConfiguration m {};
            m.AnalyticsFlag = m.PTZStatusFlag = m.EventsFlag = m.CompressionTypeFlag = 1;
            m.Analytics = 1;
            // Only the status half is set; the position row still appears and reads false, since
            // one flag covers both.
            m.PTZStatus.Status = 1;
            m.GeoLocation = 1;
            strcpy(m.Events.Dialect, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
            strcpy(m.Events.TopicExpression, "tns1:VideoSource/MotionAlarm");
            strcpy(m.CompressionType, "GZIP");
            e.addMetadataConfiguration(m, p);
        },
        {"name: ", "token: ", "use count: 0", "session timeout: 0s", "geo location: true", "shape polygon: false",
            "analytics: true", "ptz position: false", "ptz status: true",
            "events dialect: http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet",
            "events topic expression: tns1:VideoSource/MotionAlarm", "compression type: GZIP", "multicast:",
            "  ip address: ", "  port: 0", "  TTL: 0", "  auto start: false"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is built on a failure only and runs fill a second time, so a fill must give
        // the same rows each time and change nothing outside itself.
        EXPECT_EQ(rows(c.fill), c.expected) << rows(c.fill).join('\n').toStdString();
    }
}

// Two things are checked on one kind of record: how the optional speed parts are joined into one
// value, and which node the configuration's node token finds.
TEST(ProfileTreeEntries, SpeedAndNodeLookUp)
{
    // Declared before first so that first can link to it. Both carry the token Node, and their
    // names show which one the look-up took.
    _PTZNodeList second {};
    strcpy(second.PTZNode.token, "Node");
    strcpy(second.PTZNode.Name, "second");
    _PTZNodeList first {};
    first.next = &second;
    strcpy(first.PTZNode.token, "Node");
    strcpy(first.PTZNode.Name, "first");
    first.PTZNode.HomeSupported = 1;
    first.PTZNode.MaximumNumberOfPresets = 32;
    // Three commands are counted but entry 0 is left empty. It must be skipped without a leading
    // comma: "tt:Wiper|On, tt:Light|On".
    first.PTZNode.sizeAuxiliaryCommands = 3;
    strcpy(first.PTZNode.AuxiliaryCommands[1], "tt:Wiper|On");
    strcpy(first.PTZNode.AuxiliaryCommands[2], "tt:Light|On");
    _PTZNodeList upper {};
    // Differs from Node in case alone. Tokens are compared exactly, so the first case below
    // expects no PTZ Node group.
    strcpy(upper.PTZNode.token, "NODE");

    const struct {
        const char* name;
        _PTZNodeList* nodes;
        std::function<void(onvif_PTZConfiguration&)> set;
        QStringList expected;
    } cases[] = {
        {"zoom only, no leading separator; node differing in case", &upper,
            [](onvif_PTZConfiguration& c) {
                c.DefaultPTZSpeedFlag = 1;
                c.DefaultPTZSpeed.ZoomFlag = 1;
                // With the pan and tilt part absent the value starts at the zoom, "zoom=1", and
                // not with a separator.
                c.DefaultPTZSpeed.Zoom.x = 1;
            },
            {"name: PTZ", "token: PTZ_1", "use count: 2", "default ptz speed: zoom=1"}},
        {"speed with neither part: an empty value", nullptr,
            [](onvif_PTZConfiguration& c) { c.DefaultPTZSpeedFlag = 1; },
            {"name: PTZ", "token: PTZ_1", "use count: 2", "default ptz speed: "}},
        {"limits, both speeds, timeout; the first of two nodes", &first,
            [](onvif_PTZConfiguration& c) {
                c.PanTiltLimitsFlag = c.ZoomLimitsFlag = c.DefaultPTZSpeedFlag = c.DefaultPTZTimeoutFlag = 1;
                c.PanTiltLimits.XRange = {-1, 1};
                // Each range is shown as (min, max), with X before Y, so these limits end in "(-1,
                // 1), (-0.5, 0.5)".
                c.PanTiltLimits.YRange = {-0.5f, 0.5f};
                c.ZoomLimits.XRange = {0, 1};
                c.DefaultPTZSpeed.PanTiltFlag = c.DefaultPTZSpeed.ZoomFlag = 1;
                c.DefaultPTZSpeed.PanTilt.x = 0.5f;
                c.DefaultPTZSpeed.PanTilt.y = 0.25f;
                c.DefaultPTZSpeed.Zoom.x = 1;
                c.DefaultPTZTimeout = 5;
            },
            {"name: PTZ", "token: PTZ_1", "use count: 2", "pan tilt limits: (-1, 1), (-0.5, 0.5)",
                "zoom limits: (0, 1)", "default ptz speed: pan=0.5, tilt=0.25, zoom=1", "default ptz timeout: 5s",
                "PTZ Node:", "  name: first", "  token: Node", "  home supported: true",
                "  fixed home position: false", "  maximum number of presets: 32", "  geo move: false",
                "  auxiliary commands: tt:Wiper|On, tt:Light|On", "  supported ptz spaces: onvif.service.PTZSpaces"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so flags set by one do not reach the next.
        onvif_PTZConfiguration cfg {};
        strcpy(cfg.Name, "PTZ");
        strcpy(cfg.token, "PTZ_1");
        // The token is the same in all cases; whether a node group appears depends on the list
        // alone, and an empty list (null) gives none.
        strcpy(cfg.NodeToken, "Node");
        cfg.UseCount = 2;
        c.set(cfg);
        // Capturing cfg by reference is fine because rows runs the function before it returns.
        const QStringList got = rows([&](const ProfileTreeEntries& e, QTreeWidgetItem* p) { e.addPTZConfiguration(cfg, p); },
            nullptr, c.nodes);
        EXPECT_EQ(got, c.expected) << got.join('\n').toStdString();
    }
}

TEST(ProfileTreeEntries, SourceLookUpTakesTheFirstExactToken)
{
    // Shares its token with the source placed before it in the list. The framerates differ, 12
    // here and 25 there, so the expected 25 shows that the first match wins.
    _VideoSourceList other {};
    strcpy(other.VideoSource.token, "VideoSource_1");
    other.VideoSource.Framerate = 12;
    _VideoSourceList source {};
    source.next = &other;
    strcpy(source.VideoSource.token, "VideoSource_1");
    source.VideoSource.Framerate = 25;
    source.VideoSource.Resolution = {1920, 1080};
    source.VideoSource.ImagingFlag = 1; // present but empty: a group without rows
    const onvif_VideoSourceConfiguration c = vsc();
    // The source found by its token becomes a group behind the configuration's own four rows, and
    // the imaging group is nested one level deeper.
    EXPECT_EQ(rows([&](const ProfileTreeEntries& e, QTreeWidgetItem* p) { e.addVideoSourceConfiguration(c, p); }, &source),
        QStringList({"name: VSC", "token: VSC_1", "use count: 2", "bounds: 0, 0, 1920, 1080", "Video Source:",
            "  token: VideoSource_1", "  framerate: 25", "  resolution: 1920x1080", "  Imaging Settings: "}));
    _VideoSourceList lower {};
    // A token in lower case does not match VideoSource_1, so the four rows of the configuration
    // remain and no source group follows.
    strcpy(lower.VideoSource.token, "videosource_1");
    EXPECT_EQ(rows([&](const ProfileTreeEntries& e, QTreeWidgetItem* p) { e.addVideoSourceConfiguration(c, p); }, &lower)
                  .size(),
        4);
}

// Labels go through the context of the dialog that shows them.
class ContextTranslator : public QTranslator {
public:
    // Gives a different word for each dialog's context, so the result reveals which context was
    // asked. For other labels and contexts the null string tells Qt that there is no translation,
    // and the source text is used.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(source, "token") != 0)
            return QString();
        if (qstrcmp(context, "ChannelManager2") == 0)
            return QStringLiteral("jeton2");
        if (qstrcmp(context, "ChannelManager") == 0)
            return QStringLiteral("jeton1");
        return QString();
    }
    // QTranslator's own answer goes by loaded translation data. This one makes its texts in code
    // and has none, so it has to state that it is not empty.
    bool isEmpty() const override { return false; }
};

TEST(ProfileTreeEntries, LabelsTranslateInTheDialogsContext)
{
    ContextTranslator translator;
    // Qt does not take ownership, and the translator works for the whole application, not just for
    // this test's entries.
    QCoreApplication::installTranslator(&translator);
    onvif_AudioSource source {};
    strcpy(source.token, "AudioSource_1");
    // The same function serves both checks, so the context passed to rows is all that differs
    // between them.
    auto fill = [&](const ProfileTreeEntries& e, QTreeWidgetItem* p) { e.addAudioSource(source, p); };
    EXPECT_EQ(rows(fill, nullptr, nullptr, "ChannelManager").first(), QStringLiteral("jeton1: AudioSource_1"));
    EXPECT_EQ(rows(fill, nullptr, nullptr, "ChannelManager2").first(), QStringLiteral("jeton2: AudioSource_1"));
    // Taken out before the translator goes out of scope, as the other tests expect the plain label
    // "token" in the ChannelManager context.
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
