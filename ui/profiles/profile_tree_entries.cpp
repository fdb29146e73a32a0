// The profile tree's rows, one table per record.
#include "ui/profiles/profile_tree_entries.h"

#include "app/text_field.h"
#include "onvif/model/onvif_enums.h"

#include <QCoreApplication>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// An optional value row: shown only when its element was present.
struct FloatRow {
    // Must be a string literal, because label() caches translations by address.
    const char* label;
    // Holds the record's own flag for the element; when false, the value is ignored and no row
    // appears.
    bool present;
    float value;
};

} // namespace

// Only the pointers are kept, so the context string and the three lists must stay valid while the
// builder is in use. The lists serve to turn the source and node tokens of a configuration into
// nested groups.
ProfileTreeEntries::ProfileTreeEntries(const char* context, _VideoSourceList* videoSources,
    _AudioSourceList* audioSources, _PTZNodeList* ptzNodes)
    : context_(context), videoSources_(videoSources), audioSources_(audioSources), ptzNodes_(ptzNodes)
{
}

// 25.0 gives "25", and a float 0.1 widened to double still gives "0.1", as six digits hide the
// conversion noise. Large values switch to exponent form: 1234567 becomes "1.23457e+06".
QString ProfileTreeEntries::number(double value)
{
    // As "%1".arg(value) writes it (C locale, six significant digits), without
    // parsing a pattern for each of the tree's thousands of rows.
    return QString::number(value, 'g', 6);
}

// Whole numbers keep all their digits here: 1234567 stays "1234567", where the double overload
// would round it.
QString ProfileTreeEntries::number(int value)
{
    return QString::number(value);
}

// The words are fixed and not translated, unlike the labels.
QString ProfileTreeEntries::boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The key is the address, not the characters, so a reused buffer would get the text cached for its
// earlier content. A builder also keeps the language it first translated in; after a language
// change, a new one is needed.
QString ProfileTreeEntries::label(const char* source) const
{
    // The labels are literals: the same pointer is the same text, translated once
    // per builder and shared by every row that shows it.
    auto found = labels_.constFind(source);
    // Translation happens only on a miss. The lookup uses context_, while the literals in this
    // code are marked for extraction under "ChannelManager"; a context without a matching entry
    // shows the source text.
    if (found == labels_.constEnd())
        found = labels_.insert(source, QCoreApplication::translate(context_, source));
    return found.value();
}

// Appends a label and value pair; the parent item takes ownership, so rows appear in the order of
// the calls.
void ProfileTreeEntries::row(QTreeWidgetItem* parent, const char* source, const QString& value) const
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, label(source));
    item->setText(1, value);
    parent->addChild(item);
}

// The item has no parent yet: the caller owns it until it passes it to addChild. Its value column
// stays empty.
QTreeWidgetItem* ProfileTreeEntries::group(const char* source) const
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, label(source));
    return item;
}

// The opening rows shared by the configuration records, kept in one place so they all start alike.
void ProfileTreeEntries::addNameTokenUse(
    const QString& name, const QString& token, int useCount, QTreeWidgetItem* parent) const
{
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "name"), name);
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "token"), token);
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "use count"), number(useCount));
}

// Adds the configuration's own rows, then the source it refers to as a nested group.
void ProfileTreeEntries::addVideoSourceConfiguration(
    const onvif_VideoSourceConfiguration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    // Position first, then size: a full HD source at the origin reads "0, 0, 1920, 1080".
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "bounds"),
        QStringLiteral("%1, %2, %3, %4").arg(cfg.Bounds.x).arg(cfg.Bounds.y).arg(cfg.Bounds.width).arg(cfg.Bounds.height));
    // Rotate sits inside the optional extension, so both flags must be set before it is read; the
    // degree has a third flag of its own.
    if (cfg.ExtensionFlag && cfg.Extension.RotateFlag) {
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "rotate mode"),
            QString::fromLatin1(onvif_RotateModeToString(cfg.Extension.Rotate.Mode)));
        if (cfg.Extension.Rotate.DegreeFlag)
            row(parent, QT_TRANSLATE_NOOP("ChannelManager", "rotate degree"), number(cfg.Extension.Rotate.Degree));
    }
    // The configuration carries only a token, which is looked up in the list given to the
    // constructor. With no match the group is left out and the other rows remain.
    if (_VideoSourceList* source = onvif_find_VideoSource(videoSources_, cfg.SourceToken)) {
        QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "Video Source"));
        // The group is filled before it is attached, so a tree already showing the parent sees one
        // insertion instead of one for each row.
        addVideoSource(source->VideoSource, item);
        parent->addChild(item);
    }
}

// Describes the source itself; its token row is the source's, not that of the configuration above
// it.
void ProfileTreeEntries::addVideoSource(const onvif_VideoSource& source, QTreeWidgetItem* parent) const
{
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "token"), textField(source.token));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "framerate"), number(double(source.Framerate)));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "resolution"),
        QStringLiteral("%1x%2").arg(source.Resolution.Width).arg(source.Resolution.Height));
    // Without the flag there is no imaging group at all, rather than an empty one.
    if (source.ImagingFlag) {
        QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "Imaging Settings"));
        addImagingSettings(source.Imaging, item);
        parent->addChild(item);
    }
}

// Each setting is optional and depends on its flag, so a camera that reports none of them yields a
// group without children. The simple numbers go through a table; settings with a mode and extra
// values are joined into one line, and exposure and focus get groups of their own.
void ProfileTreeEntries::addImagingSettings(const onvif_ImagingSettings& s, QTreeWidgetItem* parent) const
{
    // The rows appear in table order. Absent entries are copied into the table as well, but the
    // loop below skips them.
    const FloatRow plain[] = {
        {QT_TRANSLATE_NOOP("ChannelManager", "brightness"), bool(s.BrightnessFlag), s.Brightness},
        {QT_TRANSLATE_NOOP("ChannelManager", "color saturation"), bool(s.ColorSaturationFlag), s.ColorSaturation},
        {QT_TRANSLATE_NOOP("ChannelManager", "contrast"), bool(s.ContrastFlag), s.Contrast},
        {QT_TRANSLATE_NOOP("ChannelManager", "sharpness"), bool(s.SharpnessFlag), s.Sharpness},
    };
    for (const FloatRow& r : plain)
        if (r.present)
            row(parent, r.label, number(double(r.value)));
    if (s.IrCutFilterFlag)
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "IrCut filter"),
            QString::fromLatin1(onvif_IrCutFilterModeToString(s.IrCutFilter)));
    // Gives the compound settings below a common start, to which their optional parts are
    // appended.
    auto mode = [](const char* name) { return QStringLiteral("mode=%1").arg(QString::fromLatin1(name)); };
    // The mode is shown whenever the element is present, and the level only with its own flag: a
    // level of 50 adds ", level=50".
    if (s.BacklightCompensationFlag) {
        QString value = mode(onvif_BacklightCompensationModeToString(s.BacklightCompensation.Mode));
        if (s.BacklightCompensation.LevelFlag)
            value += QStringLiteral(", level=%1").arg(double(s.BacklightCompensation.Level));
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "backlight compensation"), value);
    }
    // The two gains are independent: with only CbGain present at 2, the text after the mode is ",
    // CbGain=2".
    if (s.WhiteBalanceFlag) {
        QString value = mode(onvif_WhiteBalanceModeToString(s.WhiteBalance.Mode));
        if (s.WhiteBalance.CrGainFlag)
            value += QStringLiteral(", CrGain=%1").arg(double(s.WhiteBalance.CrGain));
        if (s.WhiteBalance.CbGainFlag)
            value += QStringLiteral(", CbGain=%1").arg(double(s.WhiteBalance.CbGain));
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "white balance"), value);
    }
    // Built like the backlight line, with the mode alone when no level was reported.
    if (s.WideDynamicRangeFlag) {
        QString value = mode(onvif_WideDynamicModeToString(s.WideDynamicRange.Mode));
        if (s.WideDynamicRange.LevelFlag)
            value += QStringLiteral(", level=%1").arg(double(s.WideDynamicRange.Level));
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "wide dynamic range"), value);
    }
    if (s.ExposureFlag) {
        QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "exposure"));
        addExposure(s.Exposure, item);
        parent->addChild(item);
    }
    if (s.FocusFlag) {
        QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "focus"));
        addFocus(s.Focus, item);
        parent->addChild(item);
    }
}

// Mode and window are shown unconditionally; the priority and the numeric limits depend on their
// flags.
void ProfileTreeEntries::addExposure(const onvif_Exposure& e, QTreeWidgetItem* parent) const
{
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "mode"), QString::fromLatin1(onvif_ExposureModeToString(e.Mode)));
    // Width and height in 32-bit floating point, as the record holds the edges.
    const float width = e.Window.right - e.Window.left;
    // The sign is kept: top 1 and bottom -1 give a height of -2.
    const float height = e.Window.bottom - e.Window.top;
    // The record holds four edges, but the row shows left, top, width and height: edges left 0,
    // top 0, right 1 and bottom 0.5 read "0,0,1,0.5".
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "window"),
        QStringLiteral("%1,%2,%3,%4")
            .arg(double(e.Window.left))
            .arg(double(e.Window.top))
            .arg(double(width))
            .arg(double(height)));
    if (e.PriorityFlag)
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "priority"),
            QString::fromLatin1(onvif_ExposurePriorityToString(e.Priority)));
    // The current value, minimum and maximum have separate flags, so a camera may show a gain
    // range without a gain, or the reverse.
    const FloatRow rows[] = {
        {QT_TRANSLATE_NOOP("ChannelManager", "exposure time"), bool(e.ExposureTimeFlag), e.ExposureTime},
        {QT_TRANSLATE_NOOP("ChannelManager", "min exposure time"), bool(e.MinExposureTimeFlag), e.MinExposureTime},
        {QT_TRANSLATE_NOOP("ChannelManager", "max exposure time"), bool(e.MaxExposureTimeFlag), e.MaxExposureTime},
        {QT_TRANSLATE_NOOP("ChannelManager", "gain"), bool(e.GainFlag), e.Gain},
        {QT_TRANSLATE_NOOP("ChannelManager", "min gain"), bool(e.MinGainFlag), e.MinGain},
        {QT_TRANSLATE_NOOP("ChannelManager", "max gain"), bool(e.MaxGainFlag), e.MaxGain},
        {QT_TRANSLATE_NOOP("ChannelManager", "Iris"), bool(e.IrisFlag), e.Iris},
        {QT_TRANSLATE_NOOP("ChannelManager", "min Iris"), bool(e.MinIrisFlag), e.MinIris},
        {QT_TRANSLATE_NOOP("ChannelManager", "max Iris"), bool(e.MaxIrisFlag), e.MaxIris},
    };
    for (const FloatRow& r : rows)
        if (r.present)
            row(parent, r.label, number(double(r.value)));
}

// The mode row is unconditional, so a focus group has at least one child; the speed and the limits
// follow only when present.
void ProfileTreeEntries::addFocus(const onvif_FocusConfiguration& f, QTreeWidgetItem* parent) const
{
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "auto focus mode"),
        QString::fromLatin1(onvif_AutoFocusModeToString(f.AutoFocusMode)));
    const FloatRow rows[] = {
        {QT_TRANSLATE_NOOP("ChannelManager", "default speed"), bool(f.DefaultSpeedFlag), f.DefaultSpeed},
        {QT_TRANSLATE_NOOP("ChannelManager", "near limit"), bool(f.NearLimitFlag), f.NearLimit},
        {QT_TRANSLATE_NOOP("ChannelManager", "far limit"), bool(f.FarLimitFlag), f.FarLimit},
    };
    for (const FloatRow& r : rows)
        if (r.present)
            row(parent, r.label, number(double(r.value)));
}

void ProfileTreeEntries::addAudioSourceConfiguration(
    const onvif_AudioSourceConfiguration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    // Resolved like the video source: an unknown token leaves out the group and keeps the rows
    // above.
    if (_AudioSourceList* source = onvif_find_AudioSource(audioSources_, cfg.SourceToken)) {
        QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "Audio Source"));
        addAudioSource(source->AudioSource, item);
        parent->addChild(item);
    }
}

void ProfileTreeEntries::addAudioSource(const onvif_AudioSource& source, QTreeWidgetItem* parent) const
{
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "token"), textField(source.token));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "channels"), number(source.Channels));
}

// Fills a group that the caller has made and will attach. The encoder and metadata records share
// it, so a change here shows in each of their multicast groups.
void ProfileTreeEntries::addMulticast(const onvif_MulticastConfiguration& m, QTreeWidgetItem* parent) const
{
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "ip address"), textField(m.IPv4Address));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "port"), number(m.Port));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "TTL"), number(m.TTL));
    // The flag is an integer in the record; comparing with zero makes each nonzero value read
    // "true".
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "auto start"), boolean(m.AutoStart != 0));
}

// The Media form of the video encoder. Encoding is an enum here and is turned into its name,
// whereas the Media2 record below carries it as text.
void ProfileTreeEntries::addVideoEncoderConfiguration(
    const onvif_VideoEncoderConfiguration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "encoding"),
        QString::fromLatin1(onvif_VideoEncodingToString(cfg.Encoding)));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "resolution"),
        QStringLiteral("%1x%2").arg(cfg.Resolution.Width).arg(cfg.Resolution.Height));
    // The unit is joined to the number and is not translated: a timeout of 60 reads "60s".
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "session timeout"), QStringLiteral("%1s").arg(cfg.SessionTimeout));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "quality"), number(cfg.Quality));
    // One flag covers all three rate rows, so they appear or vanish together.
    if (cfg.RateControlFlag) {
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "frame rate"), number(cfg.RateControl.FrameRateLimit));
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "bitrate"),
            QStringLiteral("%1kbps").arg(cfg.RateControl.BitrateLimit));
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "encoding interval"), number(cfg.RateControl.EncodingInterval));
    }
    // This record's multicast block is shown without testing a flag, unlike that of the Media2
    // encoder.
    QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "multicast"));
    addMulticast(cfg.Multicast, item);
    parent->addChild(item);
}

// The Media2 form keeps the labels and row order of the Media one, so both trees read alike, but
// some values come from different fields or types.
void ProfileTreeEntries::addVideoEncoder2Configuration(
    const onvif_VideoEncoder2Configuration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    // Copied from the record as it stands, so an encoding name this program does not know is still
    // shown.
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "encoding"), textField(cfg.Encoding));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "resolution"),
        QStringLiteral("%1x%2").arg(cfg.Resolution.Width).arg(cfg.Resolution.Height));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "quality"), number(double(cfg.Quality)));
    if (cfg.RateControlFlag) {
        // The limit goes through the double overload, so a fractional rate such as 29.97 keeps its
        // decimals.
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "frame rate"), number(double(cfg.RateControl.FrameRateLimit)));
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "bitrate"),
            QStringLiteral("%1kbps").arg(cfg.RateControl.BitrateLimit));
        // Media2 has no encoding interval: the GovLength stands there, flag or not.
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "encoding interval"), number(cfg.GovLength));
    }
    // Multicast is optional in this record, and without its flag the group is omitted.
    if (cfg.MulticastFlag) {
        QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "multicast"));
        addMulticast(cfg.Multicast, item);
        parent->addChild(item);
    }
}

// The Media form of the audio encoder, with an enum encoding, a session timeout and a multicast
// group that does not depend on a flag.
void ProfileTreeEntries::addAudioEncoderConfiguration(
    const onvif_AudioEncoderConfiguration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "encoding"),
        QString::fromLatin1(onvif_AudioEncodingToString(cfg.Encoding)));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "bitrate"), QStringLiteral("%1kbps").arg(cfg.Bitrate));
    // The number is shown as stored with "k" appended, without conversion: 8 reads "8k".
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "sample rate"), QStringLiteral("%1k").arg(cfg.SampleRate));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "session timeout"), QStringLiteral("%1s").arg(cfg.SessionTimeout));
    QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "multicast"));
    addMulticast(cfg.Multicast, item);
    parent->addChild(item);
}

// Differs from the Media form in three ways: the encoding is text, there is no session timeout
// row, and multicast depends on its flag.
void ProfileTreeEntries::addAudioEncoder2Configuration(
    const onvif_AudioEncoder2Configuration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "encoding"), textField(cfg.Encoding));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "bitrate"), QStringLiteral("%1kbps").arg(cfg.Bitrate));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "sample rate"), QStringLiteral("%1k").arg(cfg.SampleRate));
    if (cfg.MulticastFlag) {
        QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "multicast"));
        addMulticast(cfg.Multicast, item);
        parent->addChild(item);
    }
}

// Limits, default speed and default timeout are each optional; the node that NodeToken names is
// nested at the end when it can be found.
void ProfileTreeEntries::addPTZConfiguration(const onvif_PTZConfiguration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    if (cfg.PanTiltLimitsFlag) {
        const onvif_PanTiltLimits& l = cfg.PanTiltLimits;
        // The first pair is the X range and the second the Y range, each as minimum then maximum:
        // "(-1, 1), (-0.5, 1)".
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "pan tilt limits"),
            QStringLiteral("(%1, %2), (%3, %4)")
                .arg(double(l.XRange.Min))
                .arg(double(l.XRange.Max))
                .arg(double(l.YRange.Min))
                .arg(double(l.YRange.Max)));
    }
    if (cfg.ZoomLimitsFlag)
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "zoom limits"),
            QStringLiteral("(%1, %2)").arg(double(cfg.ZoomLimits.XRange.Min)).arg(double(cfg.ZoomLimits.XRange.Max)));
    // Pan and tilt share a flag and zoom has its own. All present gives "pan=0.5, tilt=0.5,
    // zoom=1", zoom alone gives "zoom=1", and with neither the row is still added with an empty
    // value.
    if (cfg.DefaultPTZSpeedFlag) {
        QString value;
        if (cfg.DefaultPTZSpeed.PanTiltFlag)
            value = QStringLiteral("pan=%1, tilt=%2")
                        .arg(double(cfg.DefaultPTZSpeed.PanTilt.x))
                        .arg(double(cfg.DefaultPTZSpeed.PanTilt.y));
        if (cfg.DefaultPTZSpeed.ZoomFlag) {
            // The comma is needed only when pan and tilt were written first.
            if (!value.isEmpty())
                value += QStringLiteral(", ");
            value += QStringLiteral("zoom=%1").arg(double(cfg.DefaultPTZSpeed.Zoom.x));
        }
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "default ptz speed"), value);
    }
    if (cfg.DefaultPTZTimeoutFlag)
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "default ptz timeout"),
            QStringLiteral("%1s").arg(cfg.DefaultPTZTimeout));
    // The lookup uses the node list from the constructor; a token without a match adds nothing.
    if (_PTZNodeList* node = onvif_find_PTZNode(ptzNodes_, cfg.NodeToken)) {
        QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "PTZ Node"));
        addPTZNode(node->PTZNode, item);
        parent->addChild(item);
    }
}

// Rows for the node itself, under the group its caller made. Name and token are the node's own and
// may differ from those of the configuration above.
void ProfileTreeEntries::addPTZNode(const onvif_PTZNode& node, QTreeWidgetItem* parent) const
{
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "name"), textField(node.Name));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "token"), textField(node.token));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "home supported"), boolean(node.HomeSupported != 0));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "fixed home position"), boolean(node.FixedHomePosition != 0));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "maximum number of presets"), number(node.MaximumNumberOfPresets));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "geo move"), boolean(node.GeoMove != 0));
    // A bad count from a record never reads past the ten commands it can hold.
    const uint32_t count = std::min<uint32_t>(node.sizeAuxiliaryCommands, 10);
    // With no commands the row is left out altogether.
    if (count > 0) {
        QString value;
        for (uint32_t i = 0; i < count; i++) {
            // Tests the text so far rather than the index, so empty commands at the start add no
            // comma: "", "A", "B" gives "A, B", while "A", "", "B" gives "A, , B".
            if (!value.isEmpty())
                value += QStringLiteral(", ");
            value += textField(node.AuxiliaryCommands[i]);
        }
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "auxiliary commands"), value);
    }
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "supported ptz spaces"), QStringLiteral("onvif.service.PTZSpaces"));
}

void ProfileTreeEntries::addVideoAnalyticsConfiguration(
    const onvif_VideoAnalyticsConfiguration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    // The engine's entries come first and the rule engine's after them, one row for each node in
    // list order. Both loops only read the lists, and an empty list adds no rows.
    for (const _ConfigList* m = cfg.AnalyticsEngineConfiguration; m != nullptr; m = m->next)
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "name"), textField(m->Config.Name));
    for (const _ConfigList* r = cfg.RuleEngineConfiguration; r != nullptr; r = r->next)
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "name"), textField(r->Config.Name));
}

// The session timeout, geo location and shape polygon rows are unconditional; the rows after them
// depend on flags, up to the closing multicast group.
void ProfileTreeEntries::addMetadataConfiguration(const onvif_MetadataConfiguration& cfg, QTreeWidgetItem* parent) const
{
    addNameTokenUse(textField(cfg.Name), textField(cfg.token), cfg.UseCount, parent);
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "session timeout"), QStringLiteral("%1s").arg(cfg.SessionTimeout));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "geo location"), boolean(cfg.GeoLocation != 0));
    row(parent, QT_TRANSLATE_NOOP("ChannelManager", "shape polygon"), boolean(cfg.ShapePolygon != 0));
    // The flag says whether the element was present and the field holds its value, so "false" here
    // differs from having no row.
    if (cfg.AnalyticsFlag)
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "analytics"), boolean(cfg.Analytics != 0));
    // One flag brings in two rows, whose values come from separate fields.
    if (cfg.PTZStatusFlag) {
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "ptz position"), boolean(cfg.PTZStatus.Position != 0));
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "ptz status"), boolean(cfg.PTZStatus.Status != 0));
    }
    // The dialect and the topic expression belong to one filter, so they are shown together or not
    // at all.
    if (cfg.EventsFlag) {
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "events dialect"), textField(cfg.Events.Dialect));
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "events topic expression"),
            textField(cfg.Events.TopicExpression));
    }
    if (cfg.CompressionTypeFlag)
        row(parent, QT_TRANSLATE_NOOP("ChannelManager", "compression type"), textField(cfg.CompressionType));
    // Added last and without a flag test, as for the Media encoders.
    QTreeWidgetItem* item = group(QT_TRANSLATE_NOOP("ChannelManager", "multicast"));
    addMulticast(cfg.Multicast, item);
    parent->addChild(item);
}
