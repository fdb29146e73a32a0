// The value and mode elements of a camera's imaging settings, by name
// ("Brightness", "Exposure.Gain", "WhiteBalance.CrGain", "Exposure.Mode"): where
// each lives in the settings and options records, and which group it belongs to.
// The image settings dialog walks it for its slider rows; the command-line tool
// reads and sets elements by these names.
#pragma once

#include "onvif/services/imaging/img_req.h"
#include "onvif/services/imaging/img_res.h"

#include <optional>
#include <string>
#include <vector>

enum class ImagingGroup { None, Focus, WhiteBalance, Backlight, WideDynamicRange, Exposure };

// One float element with its range in the options.
struct ImagingValueElement {
    const char* name;       // "Exposure.MinGain"
    const char* slider;     // the dialog's slider and its two labels
    const char* valueLabel;
    const char* nameLabel;
    ImagingGroup group;
    bool (*present)(const onvif_ImagingSettings&); // the settings carry it (and its group)
    float* (*value)(onvif_ImagingSettings&);
    // The range, or null when the options omit it (or its group).
    const onvif_FloatRange* (*range)(const onvif_ImagingOptions&);
};

// One enumerated element and the texts its values take.
struct ImagingModeElement {
    const char* name; // "Exposure.Mode"
    bool (*present)(const onvif_ImagingSettings&);
    int* (*value)(onvif_ImagingSettings&);
    const char* (*toString)(int);
    // The value of a text, compared without letter case; -1 when none.
    int (*fromString)(const char*);
};

const std::vector<ImagingValueElement>& imagingValueElements();
const std::vector<ImagingModeElement>& imagingModeElements();

// Whether the settings carry a group at all.
bool imagingGroupPresent(const onvif_ImagingSettings& settings, ImagingGroup group);
bool imagingGroupOffered(const onvif_ImagingOptions& options, ImagingGroup group);

// "NAME: VALUE" lines of every element the settings carry, in table order, and
// "NAME range: MIN..MAX" of every range the options give. Numbers as %g.
std::vector<std::string> imagingSettingLines(const onvif_ImagingSettings& settings);
std::vector<std::string> imagingRangeLines(const onvif_ImagingOptions& options);

// Sets the named element of settings from text; an error text when the name is
// unknown, the settings do not carry the element or the text is not a value of it.
std::optional<std::string> imagingSetElement(onvif_ImagingSettings& settings, const std::string& name,
    const std::string& text);

// What Apply sends for settings: the whole record for one source, made persistent.
img_SetImagingSettings_REQ imagingApplyRequest(const char* videoSourceToken, const onvif_ImagingSettings& settings);
