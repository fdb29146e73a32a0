// Element parsers of media options, OSDs, colours, audio outputs and decoders
// and video source modes.
#include "onvif/model/media_parse_options.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_media_cfg.h"
#include "onvif/model/onvif_parse_rows.h"

#include <cstring>

namespace {

// Walks the run of text children named name into a capped array of fixed
// texts; the walk ends at the first child without text.
template <size_t N, size_t W>
void walk_texts(XMLN* parent, const char* name, char (&dst)[N][W], uint32_t* count)
{
    *count = 0;
    VX_FOR_RUN(item, parent, name)
    {
        // A full array ends the walk before the copy, so count cannot pass N: with 5 rows and 7
        // texts, the first 5 are stored and count is 5.
        if (item->data == nullptr || *count >= N)
            break;
        // N and W are deduced from the destination, so the limit follows the row width of each
        // record, such as 100 for OutputTokensAvailable and 32 for CompressionType.
        onvif_copy_text(dst[*count], int(W), item->data);
        (*count)++;
    }
}

// Same as walk_texts, but the walk goes on past the cap (first N kept).
template <size_t N, size_t W>
void walk_texts_keep_first(XMLN* parent, const char* name, char (&dst)[N][W], uint32_t* count)
{
    *count = 0;
    VX_FOR_RUN(item, parent, name)
    {
        if (item->data == nullptr)
            break;
        // Slot and count move together, so count is the number of stored texts even when the run
        // is longer. What ends up stored is the same as with walk_texts.
        if (*count < N)
            onvif_copy_text(dst[(*count)++], int(W), item->data);
    }
}

// Gives back no count, so the record must be zeroed beforehand for the end of the list to be
// visible. Every element takes a slot, even one without Width or Height.
void walk_resolutions(XMLN* parent, onvif_VideoResolution (&res)[32])
{
    int n = 0;
    VX_FOR_RUN(item, parent, "ResolutionsAvailable")
    {
        // The bound matches the array size in the parameter type; resolutions after the 32nd are
        // dropped.
        if (n >= 32)
            break;
        VX_CHILD_INT(item, "Width", res[n].Width);
        VX_CHILD_INT(item, "Height", res[n].Height);
        n++;
    }
}

// A missing child leaves the range as it was, and the caller is not told. Where presence matters,
// the callers use onvif_child_into with parse_IntRange and set a flag from its result.
void child_int_range(XMLN* parent, const char* name, onvif_IntRange* range)
{
    if (XMLN* c = xml_node_soap_get(parent, name))
        parse_IntRange(c, range);
}

void child_float_range(XMLN* parent, const char* name, onvif_FloatRange* range)
{
    if (XMLN* c = xml_node_soap_get(parent, name))
        parse_FloatRange(c, range);
}

// 1 when the element's text spells word, ignoring case (and, with prefix set, a
// namespace prefix).
bool spelled(XMLN* item, const char* word, bool prefix)
{
    // Checked before comparing, because an element without text has a null data pointer.
    if (item->data == nullptr)
        return false;
    // The whole text must match: SP does not match ASP, and with prefix false a text such as
    // tt:Main does not match Main.
    return prefix ? soap_strcmp(item->data, word) == 0 : strcasecmp(item->data, word) == 0;
}

} // namespace

// Like the other element parsers here, returns 1 whatever the element lacked. The result therefore
// says that the element was visited, not that it was complete, and fields without a source keep
// their earlier values.
int parse_JPEGOptions(XMLN* node, onvif_JPEGOptions* opt)
{
    walk_resolutions(node, opt->ResolutionsAvailable);
    child_int_range(node, "FrameRateRange", &opt->FrameRateRange);
    child_int_range(node, "EncodingIntervalRange", &opt->EncodingIntervalRange);
    return 1;
}

int parse_MPEG4Options(XMLN* node, onvif_Mpeg4Options* opt)
{
    walk_resolutions(node, opt->ResolutionsAvailable);
    child_int_range(node, "GovLengthRange", &opt->GovLengthRange);
    child_int_range(node, "FrameRateRange", &opt->FrameRateRange);
    child_int_range(node, "EncodingIntervalRange", &opt->EncodingIntervalRange);
    // Each element names one profile, so a device offering both sends two. An unknown name is
    // passed over and the walk goes on, but an element without text ends it.
    VX_FOR_RUN(p, node, "Mpeg4ProfilesSupported")
    {
        if (p->data == nullptr)
            break;
        if (spelled(p, "SP", false))
            opt->Mpeg4Profile_SP = 1;
        else if (spelled(p, "ASP", false))
            opt->Mpeg4Profile_ASP = 1;
    }
    return 1;
}

int parse_H264Options(XMLN* node, onvif_H264Options* opt)
{
    walk_resolutions(node, opt->ResolutionsAvailable);
    child_int_range(node, "GovLengthRange", &opt->GovLengthRange);
    child_int_range(node, "FrameRateRange", &opt->FrameRateRange);
    child_int_range(node, "EncodingIntervalRange", &opt->EncodingIntervalRange);
    // Works as the MPEG4 loop does: bits are only turned on, so the order of the elements and
    // repeated names make no difference.
    VX_FOR_RUN(p, node, "H264ProfilesSupported")
    {
        if (p->data == nullptr)
            break;
        if (spelled(p, "Baseline", false))
            opt->H264Profile_Baseline = 1;
        else if (spelled(p, "Main", false))
            opt->H264Profile_Main = 1;
        else if (spelled(p, "Extended", false))
            opt->H264Profile_Extended = 1;
        else if (spelled(p, "High", false))
            opt->H264Profile_High = 1;
    }
    return 1;
}

int parse_VideoEncoderOptionsExtension(XMLN* node, onvif_VideoEncoderOptionsExtension* ext)
{
    XMLN* c;
    // The element is looked up here, not through onvif_child_into, because c is needed twice: the
    // plain options and BitrateRange are children of the same element.
    if ((c = xml_node_soap_get(node, "JPEG")) != nullptr) {
        parse_JPEGOptions(c, &ext->JPEG.JPEG);
        child_int_range(c, "BitrateRange", &ext->JPEG.BitrateRange);
        ext->JPEGFlag = 1;
    }
    if ((c = xml_node_soap_get(node, "MPEG4")) != nullptr) {
        parse_MPEG4Options(c, &ext->MPEG4.MPEG4);
        child_int_range(c, "BitrateRange", &ext->MPEG4.BitrateRange);
        ext->MPEG4Flag = 1;
    }
    if ((c = xml_node_soap_get(node, "H264")) != nullptr) {
        parse_H264Options(c, &ext->H264.H264);
        child_int_range(c, "BitrateRange", &ext->H264.BitrateRange);
        ext->H264Flag = 1;
    }
    return 1;
}

// Fills the main options and hands Extension to the parser above, which looks for the same codec
// names one level deeper. An H264 directly under node sets opt->H264Flag, one under Extension sets
// opt->Extension.H264Flag, and both may occur in one reply.
int parse_VideoEncoderConfigurationOptions(XMLN* node, onvif_VideoEncoderConfigurationOptions* opt)
{
    child_int_range(node, "QualityRange", &opt->QualityRange);
    if (onvif_child_into(node, "JPEG", parse_JPEGOptions, &opt->JPEG))
        opt->JPEGFlag = 1;
    if (onvif_child_into(node, "MPEG4", parse_MPEG4Options, &opt->MPEG4))
        opt->MPEG4Flag = 1;
    if (onvif_child_into(node, "H264", parse_H264Options, &opt->H264))
        opt->H264Flag = 1;
    if (onvif_child_into(node, "Extension", parse_VideoEncoderOptionsExtension, &opt->Extension))
        opt->ExtensionFlag = 1;
    return 1;
}

// None of the four ranges has a presence flag, so a missing one can only be recognised by the
// values the record started with.
int parse_IntRectangleRange(XMLN* node, onvif_IntRectangleRange* range)
{
    child_int_range(node, "XRange", &range->XRange);
    child_int_range(node, "YRange", &range->YRange);
    child_int_range(node, "WidthRange", &range->WidthRange);
    child_int_range(node, "HeightRange", &range->HeightRange);
    return 1;
}

int parse_RotateOptions(XMLN* node, onvif_RotateOptions* opt)
{
    VX_FOR_RUN(m, node, "Mode")
    {
        if (m->data == nullptr)
            break;
        // The mode texts are compared without regard to case but with no prefix allowed. One
        // element per mode is expected; a text listing several modes matches none of them.
        if (spelled(m, "OFF", false))
            opt->RotateMode_OFF = 1;
        else if (spelled(m, "ON", false))
            opt->RotateMode_ON = 1;
        else if (spelled(m, "AUTO", false))
            opt->RotateMode_AUTO = 1;
    }
    if (XMLN* list = xml_node_soap_get(node, "DegreeList")) {
        // Reset only when the element is there: parsing again into the same record replaces the
        // angles, while a reply without DegreeList leaves the earlier ones.
        opt->DegreeList.sizeItems = 0;
        VX_FOR_RUN(item, list, "Items")
        {
            if (item->data == nullptr)
                break;
            // Past the cap the loop reads on without storing. atoi gives 0 for text that is no
            // number, and that 0 still takes a slot. The 10 must stay within the size of Items.
            if (opt->DegreeList.sizeItems < 10) // first 10 kept
                opt->DegreeList.Items[opt->DegreeList.sizeItems++] = atoi(item->data);
        }
    }
    return 1;
}

int parse_VideoSourceConfigurationOptions(XMLN* node, onvif_VideoSourceConfigurationOptions* opt)
{
    const char* max = xml_attr_get(node, "MaximumNumberOfProfiles");
    // The flag follows the presence of the attribute, not its value, so a limit of 0 is still
    // reported as sent.
    if (max) {
        opt->MaximumNumberOfProfiles = atoi(max);
        opt->MaximumNumberOfProfilesFlag = 1;
    }
    onvif_child_into(node, "BoundsRange", parse_IntRectangleRange, &opt->BoundsRange);
    // The capacity of 10 tokens comes from the array type, so changing the field in the record is
    // enough to change the cap.
    walk_texts_keep_first(node, "VideoSourceTokensAvailable", opt->VideoSourceTokensAvailable,
        &opt->sizeVideoSourceTokensAvailable);
    // Walked down by hand because Reboot is an attribute of Rotate itself, while
    // parse_RotateOptions reads only child elements.
    if (XMLN* ext = xml_node_soap_get(node, "Extension")) {
        if (XMLN* rot = xml_node_soap_get(ext, "Rotate")) {
            const char* reboot = xml_attr_get(rot, "Reboot");
            // The target is a single bit, which keeps only the lowest bit of what is assigned: a 2
            // would be stored as 0. Reducing the result to 1 or 0 avoids that.
            if (reboot)
                opt->Extension.Rotate.Reboot = parse_Bool(reboot) ? 1 : 0;
            parse_RotateOptions(rot, &opt->Extension.Rotate);
            opt->Extension.RotateFlag = 1;
        }
        // Set outside the Rotate branch, so an Extension holding other things also sets it and
        // RotateFlag then stays as it was.
        opt->ExtensionFlag = 1;
    }
    return 1;
}

int parse_AudioEncoderConfigurationOption(XMLN* node, onvif_AudioEncoderConfigurationOption* opt)
{
    VX_CHILD_ENUM(node, "Encoding", opt->Encoding, AudioEncoding);
    // The lists have no presence flags. The results are ignored, and a missing list leaves its
    // part of the record unchanged.
    onvif_child_into(node, "BitrateList", parse_IntList, &opt->BitrateList);
    onvif_child_into(node, "SampleRateList", parse_IntList, &opt->SampleRateList);
    return 1;
}

int parse_AudioOutputConfiguration(XMLN* node, onvif_AudioOutputConfiguration* cfg)
{
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_TEXT(node, "OutputToken", cfg->OutputToken);
    // Text and flag are set together, so a reader can rely on SendPrimacy whenever SendPrimacyFlag
    // is 1.
    if (const char* t = onvif_child_text(node, "SendPrimacy")) {
        onvif_copy_text(cfg->SendPrimacy, int(sizeof(cfg->SendPrimacy)), t);
        cfg->SendPrimacyFlag = 1;
    }
    VX_CHILD_INT(node, "OutputLevel", cfg->OutputLevel);
    return 1;
}

// Both text lists reset their counts before walking, so a missing list ends with a count of 0.
// OutputLevelRange is not reset and keeps its earlier values when absent.
int parse_AudioOutputConfigurationOptions(XMLN* node, onvif_AudioOutputConfigurationOptions* opt)
{
    walk_texts(node, "OutputTokensAvailable", opt->OutputTokensAvailable, &opt->sizeOutputTokensAvailable);
    walk_texts(node, "SendPrimacyOptions", opt->SendPrimacyOptions, &opt->sizeSendPrimacyOptions);
    child_int_range(node, "OutputLevelRange", &opt->OutputLevelRange);
    return 1;
}

int parse_AudioDecoderConfiguration(XMLN* node, onvif_AudioDecoderConfiguration* cfg)
{
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    VX_ATTR_TEXT(node, "token", cfg->token);
    return 1;
}

// Serves all three decoder codecs, since the G711 and G726 option types are aliases of the AAC
// one.
int parse_AACDecOptions(XMLN* node, onvif_AACDecOptions* opt)
{
    onvif_child_into(node, "Bitrate", parse_IntList, &opt->Bitrate);
    onvif_child_into(node, "SampleRateRange", parse_IntList, &opt->SampleRateRange);
    return 1;
}

int parse_G711DecOptions(XMLN* node, onvif_G711DecOptions* opt)
{
    // opt needs no cast because its type is the AAC type under another name; a separate struct for
    // G711 would need its own parsing here.
    return parse_AACDecOptions(node, opt);
}

int parse_G726DecOptions(XMLN* node, onvif_G726DecOptions* opt)
{
    return parse_AACDecOptions(node, opt);
}

// The flags are what tells the three codecs apart for a reader: each is set only when the element
// of that codec was found and parsed.
int parse_AudioDecoderConfigurationOptions(XMLN* node, onvif_AudioDecoderConfigurationOptions* opt)
{
    if (onvif_child_into(node, "AACDecOptions", parse_AACDecOptions, &opt->AACDecOptions))
        opt->AACDecOptionsFlag = 1;
    if (onvif_child_into(node, "G711DecOptions", parse_G711DecOptions, &opt->G711DecOptions))
        opt->G711DecOptionsFlag = 1;
    if (onvif_child_into(node, "G726DecOptions", parse_G726DecOptions, &opt->G726DecOptions))
        opt->G726DecOptionsFlag = 1;
    return 1;
}

// Reads from two places: token and Enabled are attributes of the element, the rest are its
// children.
int parse_VideoSourceMode(XMLN* node, onvif_VideoSourceMode* mode)
{
    VX_CHILD_FLOAT(node, "MaxFramerate", mode->MaxFramerate);
    VX_CHILD_TEXT(node, "Encodings", mode->Encodings);
    if (const char* t = onvif_child_text(node, "Description")) {
        onvif_copy_text(mode->Description, int(sizeof(mode->Description)), t);
        mode->DescriptionFlag = 1;
    }
    VX_ATTR_TEXT(node, "token", mode->token);
    // Writes the value both ways when the attribute is there, so false clears an earlier 1;
    // without the attribute the field is left alone.
    if (const char* t = xml_attr_get(node, "Enabled"))
        mode->Enabled = parse_Bool(t) ? 1 : 0;
    if (const char* t = onvif_child_text(node, "Reboot"))
        mode->Reboot = parse_Bool(t) ? 1 : 0;
    onvif_child_into(node, "MaxResolution", parse_VideoResolution, &mode->MaxResolution);
    return 1;
}

// All values are attributes. X, Y and Z have no flags, so an absent one keeps the number already
// in the record, while Colorspace and Likelihood record their presence.
int parse_Color(XMLN* node, onvif_Color* color)
{
    const char* t;
    // atof gives 0 for text that is no number, so such an attribute overwrites the component with
    // 0 instead of leaving it.
    if ((t = xml_attr_get(node, "X")) != nullptr)
        color->X = float(atof(t));
    if ((t = xml_attr_get(node, "Y")) != nullptr)
        color->Y = float(atof(t));
    if ((t = xml_attr_get(node, "Z")) != nullptr)
        color->Z = float(atof(t));
    if ((t = xml_attr_get(node, "Colorspace")) != nullptr) {
        onvif_copy_text(color->Colorspace, int(sizeof(color->Colorspace)), t);
        color->ColorspaceFlag = 1;
    }
    if ((t = xml_attr_get(node, "Likelihood")) != nullptr) {
        color->Likelihood = float(atof(t));
        color->LikelihoodFlag = 1;
    }
    return 1;
}

int parse_ColorspaceRange(XMLN* node, onvif_ColorspaceRange* range)
{
    child_float_range(node, "X", &range->X);
    child_float_range(node, "Y", &range->Y);
    child_float_range(node, "Z", &range->Z);
    VX_CHILD_TEXT(node, "Colorspace", range->Colorspace);
    return 1;
}

// Appends behind the counts already in the record and does not reset them, so the caller must pass
// both as zero; a second parse into the same record would add to the first.
int parse_ColorOptions(XMLN* node, onvif_ColorOptions* opt)
{
    VX_FOR_RUN(c, node, "ColorList")
    {
        // The slot is counted before its content is parsed, so an entry without attributes still
        // counts. Of 12 entries the first 10 are kept and the loop runs on without storing.
        if (opt->sizeColorList < 10)
            parse_Color(c, &opt->ColorList[opt->sizeColorList++]);
    }
    VX_FOR_RUN(c, node, "ColorspaceRange")
    {
        if (opt->sizeColorspaceRange < 10)
            parse_ColorspaceRange(c, &opt->ColorspaceRange[opt->sizeColorspaceRange++]);
    }
    return 1;
}

// Either part may be missing, so the two flags are independent of each other; Transparent is a
// range here, not a single value.
int parse_OSDColorOptions(XMLN* node, onvif_OSDColorOptions* opt)
{
    if (onvif_child_into(node, "Color", parse_ColorOptions, &opt->Color))
        opt->ColorFlag = 1;
    if (onvif_child_into(node, "Transparent", parse_IntRange, &opt->Transparent))
        opt->TransparentFlag = 1;
    return 1;
}

int parse_OSDTextOptions(XMLN* node, onvif_OSDTextOptions* opt)
{
    VX_FOR_RUN(t, node, "Type")
    {
        if (t->data == nullptr)
            break;
        // Prefixes are accepted here, so both Plain and tt:Plain match. The whole word is
        // compared, so DateAndTime is not taken for Date and the order of the tests does not
        // matter.
        if (spelled(t, "Plain", true))
            opt->OSDTextType_Plain = 1;
        else if (spelled(t, "Date", true))
            opt->OSDTextType_Date = 1;
        else if (spelled(t, "Time", true))
            opt->OSDTextType_Time = 1;
        else if (spelled(t, "DateAndTime", true))
            opt->OSDTextType_DateAndTime = 1;
    }
    if (onvif_child_into(node, "FontSizeRange", parse_IntRange, &opt->FontSizeRange))
        opt->FontSizeRangeFlag = 1;
    // The two format lists have counts instead of flags: a device offering none leaves 0, since
    // the walk resets the count first.
    walk_texts_keep_first(node, "DateFormat", opt->DateFormat, &opt->sizeDateFormat);
    walk_texts_keep_first(node, "TimeFormat", opt->TimeFormat, &opt->sizeTimeFormat);
    // Font and background colours go through the same parser into separate records, so each has
    // its own set of inner flags.
    if (onvif_child_into(node, "FontColor", parse_OSDColorOptions, &opt->FontColor))
        opt->FontColorFlag = 1;
    if (onvif_child_into(node, "BackgroundColor", parse_OSDColorOptions, &opt->BackgroundColor))
        opt->BackgroundColorFlag = 1;
    return 1;
}

int parse_OSDImgOptions(XMLN* node, onvif_OSDImgOptions* opt)
{
    walk_texts_keep_first(node, "ImagePath", opt->ImagePath, &opt->sizeImagePath);
    return 1;
}

// The limits are attributes of the element, not children. Each but Total is read together with a
// flag, so an unsent limit is not mistaken for 0.
int parse_MaximumNumberOfOSDs(XMLN* node, onvif_MaximumNumberOfOSDs* max)
{
    VX_ATTR_INT(node, "Total", max->Total);
    VX_ATTR_INT_FLAG(node, "Image", max->Image, max->ImageFlag);
    VX_ATTR_INT_FLAG(node, "PlainText", max->PlainText, max->PlainTextFlag);
    VX_ATTR_INT_FLAG(node, "Date", max->Date, max->DateFlag);
    VX_ATTR_INT_FLAG(node, "Time", max->Time, max->TimeFlag);
    VX_ATTR_INT_FLAG(node, "DateAndTime", max->DateAndTime, max->DateAndTimeFlag);
    return 1;
}

int parse_OSDOptions(XMLN* node, onvif_OSDOptions* opt)
{
    // Kinds and positions are collected as sets in two separate walks; an element without text
    // ends only its own walk, so a bad Type does not hide the positions.
    VX_FOR_RUN(t, node, "Type")
    {
        if (t->data == nullptr)
            break;
        if (spelled(t, "Text", true))
            opt->OSDType_Text = 1;
        else if (spelled(t, "Image", true))
            opt->OSDType_Image = 1;
        else if (spelled(t, "Extended", true))
            opt->OSDType_Extended = 1;
    }
    VX_FOR_RUN(p, node, "PositionOption")
    {
        if (p->data == nullptr)
            break;
        if (spelled(p, "UpperLeft", true))
            opt->OSDPosType_UpperLeft = 1;
        else if (spelled(p, "UpperRight", true))
            opt->OSDPosType_UpperRight = 1;
        else if (spelled(p, "LowerLeft", true))
            opt->OSDPosType_LowerLeft = 1;
        else if (spelled(p, "LowerRight", true))
            opt->OSDPosType_LowerRight = 1;
        else if (spelled(p, "Custom", true))
            opt->OSDPosType_Custom = 1;
    }
    XMLN* c;
    // No flag marks this element as present; a reader has to go by the flags inside
    // MaximumNumberOfOSDs.
    if ((c = xml_node_soap_get(node, "MaximumNumberOfOSDs")) != nullptr)
        parse_MaximumNumberOfOSDs(c, &opt->MaximumNumberOfOSDs);
    if (onvif_child_into(node, "TextOption", parse_OSDTextOptions, &opt->TextOption))
        opt->TextOptionFlag = 1;
    if (onvif_child_into(node, "ImageOption", parse_OSDImgOptions, &opt->ImageOption))
        opt->ImageOptionFlag = 1;
    return 1;
}

// Two levels are read: the colour components are attributes of the Color child, but Transparent is
// an attribute of node itself and is read even when Color is missing.
int parse_OSDColor(XMLN* node, onvif_OSDColor* color)
{
    if (XMLN* c = xml_node_soap_get(node, "Color")) {
        const char* t;
        if ((t = xml_attr_get(c, "X")) != nullptr)
            color->X = float(atof(t));
        if ((t = xml_attr_get(c, "Y")) != nullptr)
            color->Y = float(atof(t));
        if ((t = xml_attr_get(c, "Z")) != nullptr)
            color->Z = float(atof(t));
        VX_ATTR_TEXT_FLAG(c, "Colorspace", color->Colorspace, color->ColorspaceFlag);
    }
    VX_ATTR_INT_FLAG(node, "Transparent", color->Transparent, color->TransparentFlag);
    return 1;
}

int parse_OSDPosConfiguration(XMLN* node, onvif_OSDPosConfiguration* pos)
{
    VX_CHILD_ENUM(node, "Type", pos->Type, OSDPosType);
    if (XMLN* p = xml_node_soap_get(node, "Pos")) {
        const char* t;
        // The coordinate names are lower case here, unlike the upper-case X and Y of the colours.
        if ((t = xml_attr_get(p, "x")) != nullptr)
            pos->Pos.x = float(atof(t));
        if ((t = xml_attr_get(p, "y")) != nullptr)
            pos->Pos.y = float(atof(t));
        // Says that Pos was there, not that both coordinates were: a missing x or y keeps its
        // earlier value.
        pos->PosFlag = 1;
    }
    return 1;
}

// Each optional part is stored with its own flag, whatever Type says. A reader should look at Type
// for the kind of text and at the flags for the parts that came with it.
int parse_OSDTextConfiguration(XMLN* node, onvif_OSDTextConfiguration* text)
{
    VX_CHILD_ENUM(node, "Type", text->Type, OSDTextType);
    if (const char* t = onvif_child_text(node, "DateFormat")) {
        onvif_copy_text(text->DateFormat, int(sizeof(text->DateFormat)), t);
        text->DateFormatFlag = 1;
    }
    if (const char* t = onvif_child_text(node, "TimeFormat")) {
        onvif_copy_text(text->TimeFormat, int(sizeof(text->TimeFormat)), t);
        text->TimeFormatFlag = 1;
    }
    VX_CHILD_INT_FLAG(node, "FontSize", text->FontSize, text->FontSizeFlag);
    // Uses parse_OSDColor for one chosen colour, in contrast to the options above, where
    // parse_OSDColorOptions reads the colours on offer.
    if (onvif_child_into(node, "FontColor", parse_OSDColor, &text->FontColor))
        text->FontColorFlag = 1;
    if (onvif_child_into(node, "BackgroundColor", parse_OSDColor, &text->BackgroundColor))
        text->BackgroundColorFlag = 1;
    if (const char* t = onvif_child_text(node, "PlainText")) {
        onvif_copy_text(text->PlainText, int(sizeof(text->PlainText)), t);
        text->PlainTextFlag = 1;
    }
    return 1;
}

int parse_OSDImgConfiguration(XMLN* node, onvif_OSDImgConfiguration* img)
{
    VX_CHILD_TEXT(node, "ImgPath", img->ImgPath);
    return 1;
}

// Type is not compared with the parts that follow, so TextStringFlag and ImageFlag, not Type, tell
// which of TextString and Image was filled.
int parse_OSDConfiguration(XMLN* node, onvif_OSDConfiguration* osd)
{
    VX_ATTR_TEXT(node, "token", osd->token);
    VX_CHILD_TEXT(node, "VideoSourceConfigurationToken", osd->VideoSourceConfigurationToken);
    VX_CHILD_ENUM(node, "Type", osd->Type, OSDType);
    XMLN* c;
    // Position has no flag of its own in this parser; only PosFlag inside it shows that
    // coordinates were sent.
    if ((c = xml_node_soap_get(node, "Position")) != nullptr)
        parse_OSDPosConfiguration(c, &osd->Position);
    if (onvif_child_into(node, "TextString", parse_OSDTextConfiguration, &osd->TextString))
        osd->TextStringFlag = 1;
    if (onvif_child_into(node, "Image", parse_OSDImgConfiguration, &osd->Image))
        osd->ImageFlag = 1;
    return 1;
}

// The four bits are values, not presence flags: an absent element leaves its bit as it was, which
// in a zeroed record reads as not supported.
int parse_PTZStatusFilterOptions(XMLN* node, onvif_PTZStatusFilterOptions* opt)
{
    const char* t;
    if ((t = onvif_child_text(node, "PanTiltStatusSupported")) != nullptr)
        opt->PanTiltStatusSupported = parse_Bool(t) ? 1 : 0;
    if ((t = onvif_child_text(node, "ZoomStatusSupported")) != nullptr)
        opt->ZoomStatusSupported = parse_Bool(t) ? 1 : 0;
    if ((t = onvif_child_text(node, "PanTiltPositionSupported")) != nullptr)
        opt->PanTiltPositionSupported = parse_Bool(t) ? 1 : 0;
    if ((t = onvif_child_text(node, "ZoomPositionSupported")) != nullptr)
        opt->ZoomPositionSupported = parse_Bool(t) ? 1 : 0;
    return 1;
}

int parse_MetadataConfigurationOptionsExtension(XMLN* node, onvif_MetadataConfigurationOptionsExtension* ext)
{
    // Keeps at most 4 names of up to 31 characters, as the array in the record sets both limits.
    walk_texts(node, "CompressionType", ext->CompressionType, &ext->sizeCompressionType);
    return 1;
}

int parse_MetadataConfigurationOptions(XMLN* node, onvif_MetadataConfigurationOptions* opt)
{
    // GeoLocation takes the attribute's value, so a false leaves 0 just as a missing attribute
    // does in a zeroed record.
    if (const char* t = xml_attr_get(node, "GeoLocation"))
        opt->GeoLocation = parse_Bool(t) ? 1 : 0;
    onvif_child_into(node, "PTZStatusFilterOptions", parse_PTZStatusFilterOptions, &opt->PTZStatusFilterOptions);
    // Only the extension's presence is recorded; the result for PTZStatusFilterOptions is dropped,
    // so its absence looks the same as four false values.
    if (onvif_child_into(node, "Extension", parse_MetadataConfigurationOptionsExtension, &opt->Extension))
        opt->ExtensionFlag = 1;
    return 1;
}
