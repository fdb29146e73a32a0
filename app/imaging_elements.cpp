// The imaging element table: accessors into the settings and options records.
#include "app/imaging_elements.h"

#include "onvif/model/onvif_enums.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <strings.h>

namespace {

using S = onvif_ImagingSettings;
using O = onvif_ImagingOptions;

// A plain value: its own presence flag and range.
#define VX_PLAIN(NAME, SLIDER, LAB, LABEL, FIELD)                                                   \
    ImagingValueElement                                                                            \
    {                                                                                              \
        NAME, SLIDER, LAB, LABEL, ImagingGroup::None, [](const S& s) { return s.FIELD##Flag != 0; }, \
            [](S& s) { return &s.FIELD; },                                                         \
            [](const O& o) -> const onvif_FloatRange* { return o.FIELD##Flag ? &o.FIELD : nullptr; } \
    }
// A value inside a group: the group's flag and its own, and the option's.
#define VX_GROUPED(NAME, SLIDER, LAB, LABEL, GROUP, G, FIELD, OG, OFIELD)                           \
    ImagingValueElement                                                                            \
    {                                                                                              \
        NAME, SLIDER, LAB, LABEL, ImagingGroup::GROUP,                                             \
            [](const S& s) { return s.G##Flag != 0 && s.G.FIELD##Flag != 0; },                      \
            [](S& s) { return &s.G.FIELD; }, [](const O& o) -> const onvif_FloatRange* {           \
                return o.OG##Flag && o.OG.OFIELD##Flag ? &o.OG.OFIELD : nullptr;                    \
            }                                                                                      \
    }

// Gives all enumerations one accessor type, int*, so that a single table can hold them. The size
// check stops the build for an enumeration stored in fewer or more bytes, where writing through
// the pointer would touch a neighbouring field or leave part of the value unset.
template <typename E>
int* asInt(E* value)
{
    static_assert(sizeof(E) == sizeof(int), "enumerations are stored as int");
    return reinterpret_cast<int*>(value);
}

// The value of a text, ignoring letter case; -1 when it names no member.
#define VX_FROM_TEXT(TYPE)                                                                         \
    [](const char* text) {                                                                         \
        const int v = int(onvif_StringTo##TYPE(text));                                             \
        return strcasecmp(onvif_##TYPE##ToString(v), text) == 0 ? v : -1;                          \
    }

// Presence here is the group's flag alone, since the mode has no flag of its own that is tested.
// Elements with another presence rule are written out by hand in the mode table. The lambdas
// capture nothing, which is what lets them convert to the plain function pointers of
// ImagingModeElement.
#define VX_MODE(NAME, G, FIELD, TYPE)                                                              \
    ImagingModeElement                                                                             \
    {                                                                                              \
        NAME, [](const S& s) { return s.G##Flag != 0; }, [](S& s) { return asInt(&s.G.FIELD); },   \
            [](int v) { return onvif_##TYPE##ToString(v); }, VX_FROM_TEXT(TYPE)                    \
    }

// %g keeps six significant digits and drops trailing zeros: 50.0 becomes "50", 0.25 stays "0.25"
// and 1234567 becomes "1.23457e+06". Its longest output is far below the 64 bytes of the buffer.
std::string number(double value)
{
    char text[64];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

} // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers to its elements stay valid.
const std::vector<ImagingValueElement>& imagingValueElements()
{
    // The order of the entries is the order of the printed lines. The gains of the white balance
    // are named differently in the two records: CbGain and CrGain in the settings take their
    // ranges from YbGain and YrGain in the options. The backlight entry likewise has group
    // Backlight but reads the BacklightCompensation fields, so the group name and the field name
    // are separate macro arguments.
    static const std::vector<ImagingValueElement> table = {
        VX_GROUPED("Focus.DefaultSpeed", "sliderFocusDefaultSpeed", "labFocusDefaultSpeed", "labelFocusDefaultSpeed",
            Focus, Focus, DefaultSpeed, Focus, DefaultSpeed),
        VX_GROUPED("Focus.NearLimit", "sliderFocusNearLimit", "labFocusNearLimit", "labelFocusNearLimit", Focus, Focus,
            NearLimit, Focus, NearLimit),
        VX_GROUPED("Focus.FarLimit", "sliderFocusFarLimit", "labFocusFarLimit", "labelFocusFarLimit", Focus, Focus,
            FarLimit, Focus, FarLimit),
        VX_PLAIN("Brightness", "sliderBrightness", "labBrightness", "labelBrightness", Brightness),
        VX_PLAIN("ColorSaturation", "sliderSaturation", "labSaturation", "labelSaturation", ColorSaturation),
        VX_PLAIN("Contrast", "sliderContrast", "labContrast", "labelContrast", Contrast),
        VX_PLAIN("Sharpness", "sliderSharpness", "labSharpness", "labelSharpness", Sharpness),
        VX_GROUPED("WhiteBalance.CbGain", "sliderWhiteBalanceCb", "labWhiteBalanceCb", "labelWhiteBalanceCb",
            WhiteBalance, WhiteBalance, CbGain, WhiteBalance, YbGain),
        VX_GROUPED("WhiteBalance.CrGain", "sliderWhiteBalanceCr", "labWhiteBalanceCr", "labelWhiteBalanceCr",
            WhiteBalance, WhiteBalance, CrGain, WhiteBalance, YrGain),
        VX_GROUPED("BacklightCompensation.Level", "sliderBacklightLevel", "labBacklightLevel", "labelBacklightLevel",
            Backlight, BacklightCompensation, Level, BacklightCompensation, Level),
        VX_GROUPED("WideDynamicRange.Level", "sliderWideDynamicRangeLevel", "labWideDynamicRangeLevel",
            "labelWideDynamicRangeLevel", WideDynamicRange, WideDynamicRange, Level, WideDynamicRange, Level),
        VX_GROUPED("Exposure.Gain", "sliderExposureGain", "labExposureGain", "labelExposureGain", Exposure, Exposure,
            Gain, Exposure, Gain),
        VX_GROUPED("Exposure.MinGain", "sliderExposureMinGain", "labExposureMinGain", "labelExposureMinGain", Exposure,
            Exposure, MinGain, Exposure, MinGain),
        VX_GROUPED("Exposure.MaxGain", "sliderExposureMaxGain", "labExposureMaxGain", "labelExposureMaxGain", Exposure,
            Exposure, MaxGain, Exposure, MaxGain),
        VX_GROUPED("Exposure.ExposureTime", "sliderExposureTime", "labExposureTime", "labelExposureTime", Exposure,
            Exposure, ExposureTime, Exposure, ExposureTime),
        VX_GROUPED("Exposure.MinExposureTime", "sliderMinExposureTime", "labMinExposureTime", "labelMinExposureTime",
            Exposure, Exposure, MinExposureTime, Exposure, MinExposureTime),
        VX_GROUPED("Exposure.MaxExposureTime", "sliderMaxExposureTime", "labMaxExposureTime", "labelMaxExposureTime",
            Exposure, Exposure, MaxExposureTime, Exposure, MaxExposureTime),
        VX_GROUPED("Exposure.Iris", "sliderExposureIris", "labExposureIris", "labelExposureIris", Exposure, Exposure,
            Iris, Exposure, Iris),
        VX_GROUPED("Exposure.MinIris", "sliderExposureMinIris", "labExposureMinIris", "labelExposureMinIris", Exposure,
            Exposure, MinIris, Exposure, MinIris),
        VX_GROUPED("Exposure.MaxIris", "sliderExposureMaxIris", "labExposureMaxIris", "labelExposureMaxIris", Exposure,
            Exposure, MaxIris, Exposure, MaxIris),
    };
    return table;
}

// Shares no names with the value table, which matters because imagingSetElement searches that one
// first and stops at the first match.
const std::vector<ImagingModeElement>& imagingModeElements()
{
    // The last two entries are spelled out because VX_MODE does not fit them: Priority needs its
    // own flag besides that of Exposure, and IrCutFilter sits directly in the settings with no
    // group around it.
    static const std::vector<ImagingModeElement> table = {
        VX_MODE("Focus.AutoFocusMode", Focus, AutoFocusMode, AutoFocusMode),
        VX_MODE("WhiteBalance.Mode", WhiteBalance, Mode, WhiteBalanceMode),
        VX_MODE("BacklightCompensation.Mode", BacklightCompensation, Mode, BacklightCompensationMode),
        VX_MODE("WideDynamicRange.Mode", WideDynamicRange, Mode, WideDynamicMode),
        VX_MODE("Exposure.Mode", Exposure, Mode, ExposureMode),
        ImagingModeElement {"Exposure.Priority",
            [](const S& s) { return s.ExposureFlag != 0 && s.Exposure.PriorityFlag != 0; },
            [](S& s) { return asInt(&s.Exposure.Priority); }, [](int v) { return onvif_ExposurePriorityToString(v); },
            VX_FROM_TEXT(ExposurePriority)},
        ImagingModeElement {"IrCutFilter", [](const S& s) { return s.IrCutFilterFlag != 0; },
            [](S& s) { return asInt(&s.IrCutFilter); }, [](int v) { return onvif_IrCutFilterModeToString(v); },
            VX_FROM_TEXT(IrCutFilterMode)},
    };
    return table;
}

// Tests the group's flag only. A group can be present while a value in it is not, so an element's
// own present() is still needed before its value is used.
bool imagingGroupPresent(const onvif_ImagingSettings& s, ImagingGroup group)
{
    switch (group) {
    case ImagingGroup::Focus: return s.FocusFlag != 0;
    case ImagingGroup::WhiteBalance: return s.WhiteBalanceFlag != 0;
    case ImagingGroup::Backlight: return s.BacklightCompensationFlag != 0;
    case ImagingGroup::WideDynamicRange: return s.WideDynamicRangeFlag != 0;
    case ImagingGroup::Exposure: return s.ExposureFlag != 0;
    case ImagingGroup::None: break;
    }
    // An element without a group has no outer flag to fail, so None counts as present and a caller
    // can ask the same question for every element.
    return true;
}

// The counterpart for the options record. Settings and options carry separate flags, so a group
// can be present in one and absent from the other.
bool imagingGroupOffered(const onvif_ImagingOptions& o, ImagingGroup group)
{
    switch (group) {
    case ImagingGroup::Focus: return o.FocusFlag != 0;
    case ImagingGroup::WhiteBalance: return o.WhiteBalanceFlag != 0;
    case ImagingGroup::Backlight: return o.BacklightCompensationFlag != 0;
    case ImagingGroup::WideDynamicRange: return o.WideDynamicRangeFlag != 0;
    case ImagingGroup::Exposure: return o.ExposureFlag != 0;
    case ImagingGroup::None: break;
    }
    return true;
}

std::vector<std::string> imagingSettingLines(const onvif_ImagingSettings& settings)
{
    // The accessors take a non-const record because imagingSetElement writes through them; a local
    // copy lets them be used here while the caller's record stays const.
    onvif_ImagingSettings s = settings;
    std::vector<std::string> lines;
    // Modes are listed before values, each in its own table's order. The presence test comes
    // before the read, so a field the camera left out does not show up as a value.
    for (const ImagingModeElement& e : imagingModeElements())
        if (e.present(s))
            lines.push_back(std::string(e.name) + ": " + e.toString(*e.value(s)));
    for (const ImagingValueElement& e : imagingValueElements())
        if (e.present(s))
            lines.push_back(std::string(e.name) + ": " + number(*e.value(s)));
    return lines;
}

std::vector<std::string> imagingRangeLines(const onvif_ImagingOptions& options)
{
    std::vector<std::string> lines;
    // A null range means the options lack the element or its group, and it yields no line. Modes
    // have no range and are not visited.
    for (const ImagingValueElement& e : imagingValueElements())
        if (const onvif_FloatRange* r = e.range(options))
            lines.push_back(std::string(e.name) + " range: " + number(r->Min) + ".." + number(r->Max));
    return lines;
}

// Changes one field in place and leaves all others and the presence flags as they are. Each error
// return comes before the write, so after a failure the settings are unchanged. The result is
// inverted from a usual success flag: nullopt is success and a string is the failure.
std::optional<std::string> imagingSetElement(onvif_ImagingSettings& settings, const std::string& name,
    const std::string& text)
{
    for (const ImagingValueElement& e : imagingValueElements()) {
        if (name != e.name)
            continue;
        // An element the camera did not report is refused, not added: writing the value without
        // its flag would leave it marked as absent.
        if (!e.present(settings))
            return "the camera did not report " + name;
        char* end = nullptr;
        const double value = strtod(text.c_str(), &end);
        // The whole text must be consumed: for "12abc" strtod stops at 'a' and the text is
        // refused. Empty text needs its own test, because there end points at the terminating NUL
        // and looks like a complete parse with value 0.
        if (text.empty() || end == nullptr || *end != '\0')
            return "not a number for " + name + ": " + text;
        *e.value(settings) = float(value);
        return std::nullopt;
    }
    // Reached only when no value element has the name, since a match above returns in every case.
    for (const ImagingModeElement& e : imagingModeElements()) {
        if (name != e.name)
            continue;
        if (!e.present(settings))
            return "the camera did not report " + name;
        // The table's converter turns the text into a member and back, then compares the two texts
        // without letter case. An unknown text therefore gives -1 even if the first conversion
        // answers with some member.
        const int value = e.fromString(text.c_str());
        if (value < 0)
            return "not a value of " + name + ": " + text;
        *e.value(settings) = value;
        return std::nullopt;
    }
    return "no imaging element " + name;
}

// The record is sent whole, so settings should start from what the camera reported, with single
// elements changed by imagingSetElement; a record filled only in part would carry only that part.
img_SetImagingSettings_REQ imagingApplyRequest(const char* videoSourceToken, const onvif_ImagingSettings& settings)
{
    img_SetImagingSettings_REQ request;
    // Clears the presence flags and text arrays before anything is filled in; the structure is
    // otherwise uninitialised and its unset fields would hold arbitrary bytes.
    memset(&request, 0, sizeof(request));
    // The flag says that the element is given and the next field holds its value; both are needed
    // to ask for persistence.
    request.ForcePersistenceFlag = 1;
    request.ForcePersistence = 1;
    // Bounded by the array: a longer token is cut and still ends with a NUL.
    snprintf(request.VideoSourceToken, sizeof(request.VideoSourceToken), "%s", videoSourceToken);
    request.ImagingSettings = settings;
    return request;
}
