// ONVIF enumeration converters: every member both ways, fallbacks, and the
// documented edge cases.
#include "onvif/model/onvif_enums.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Runs the ONVIF enumeration converters through one table, where each row pairs the texts of an
// enumeration with its two converters behind plain int signatures, so a single loop can check them
// all. The rows come from including the .def list while VX_M and VX_ENUM are defined here. A
// member's value is its position in texts, so the list must be in value order from 0. Since a
// wrong text in the list would reach both sides of the comparison, a further test pins chosen
// pairs with literals.
struct EnumRow {
    const char* name;
    std::vector<const char*> texts;
    const char* fallback;
    // What from_string returns for unknown, empty or null text: -1, or the value of a member that
    // serves as default.
    int unmatched;
    const char* (*to_string)(int);
    int (*from_string)(const char*);
};

// Built from the same table as the converters, but checked against the
// converters' behaviour rather than their internals.
#define VX_M(T, id, text) text,
// VX_M leaves each text with a comma behind it, so the members fill a braced list, where a
// trailing comma is allowed. The lambda captures nothing and so converts to a function pointer; it
// also turns the enumeration into int.
#define VX_ENUM(T, fallback, unmatched, ...)                                                       \
    EnumRow{#T, {__VA_ARGS__}, fallback, unmatched, onvif_##T##ToString,                            \
        [](const char* s) { return int(onvif_StringTo##T(s)); }},
const std::vector<EnumRow> kEnums = {
#include "onvif/model/onvif_enums.def"
};
#undef VX_ENUM
#undef VX_M

std::string swap_case(const char* s)
{
    std::string out(s);
    // Turns "h264" into "H264" and back. The casts to unsigned char matter because isupper and its
    // relatives are undefined for negative values.
    for (char& c : out)
        c = std::isupper((unsigned char)c) ? char(std::tolower((unsigned char)c))
                                           : char(std::toupper((unsigned char)c));
    return out;
}

// Guards the loop below, which would pass silently over an enumeration missing from the list.
TEST(OnvifEnums, TableHoldsAllSixtyTwo) { EXPECT_EQ(62u, kEnums.size()); }

TEST(OnvifEnums, EveryMemberRoundTripsAndFallbacksHold)
{
    for (const EnumRow& e : kEnums) {
        SCOPED_TRACE(e.name);
        const int n = int(e.texts.size());
        for (int v = 0; v < n; v++) {
            EXPECT_STREQ(e.texts[v], e.to_string(v));
            EXPECT_EQ(v, e.from_string(e.texts[v]));
            EXPECT_EQ(v, e.from_string(swap_case(e.texts[v]).c_str()));
        }
        // n is the first value past the last member, so this catches a bound that is off by one.
        EXPECT_STREQ(e.fallback, e.to_string(n));
        EXPECT_STREQ(e.fallback, e.to_string(-1));
        EXPECT_STREQ(e.fallback, e.to_string(1000));
        EXPECT_EQ(e.unmatched, e.from_string("no such member"));
        EXPECT_EQ(e.unmatched, e.from_string(""));
        EXPECT_EQ(e.unmatched, e.from_string(nullptr));
        // Whole-text comparison: no prefix match, no trimming.
        EXPECT_EQ(e.unmatched, e.from_string((std::string(e.texts[0]) + " ").c_str()));
        // The unmatched value is -1 or a member.
        EXPECT_TRUE(e.unmatched == -1 || (e.unmatched >= 0 && e.unmatched < n));
    }
}

TEST(OnvifEnums, DocumentedCases)
{
    EXPECT_EQ(VideoEncoding_H264, onvif_StringToVideoEncoding("h264"));
    EXPECT_EQ(2, onvif_StringToVideoEncoding("H264"));
    EXPECT_EQ(-1, onvif_StringToVideoEncoding("h264 "));
    EXPECT_EQ(-1, onvif_StringToVideoEncoding("H265"));
    // H264 is member 2. The values 3 and -1 are no members and give the fallback, which happens to
    // be H264 too.
    EXPECT_STREQ("H264", onvif_VideoEncodingToString(3));
    EXPECT_STREQ("H264", onvif_VideoEncodingToString(-1));
    EXPECT_EQ(2, onvif_StringToUserLevel("Guest"));
    EXPECT_STREQ("User", onvif_UserLevelToString(9));
    EXPECT_STREQ("RTP-Multicast", onvif_StreamTypeToString(1));
    EXPECT_STREQ("RTP-Unicast", onvif_StreamTypeToString(5));
    EXPECT_EQ(0, onvif_StringToScopeDefinition("fixed"));
    // Here unmatched text gives a member, 1, and not -1.
    EXPECT_EQ(1, onvif_StringToScopeDefinition(""));
    EXPECT_STREQ("Configurable", onvif_ScopeDefinitionToString(7));
    EXPECT_EQ(2, onvif_StringToFocusDirection("AUTO"));
    // Unknown text gives the same 2 as "AUTO", so a caller cannot tell the two apart.
    EXPECT_EQ(2, onvif_StringToFocusDirection("sideways"));
    EXPECT_EQ(1, onvif_StringToPTZPresetTourOperation("Resume"));
    EXPECT_EQ(4, onvif_StringToDot11SignalStrength("very good"));
    EXPECT_STREQ("inactive", onvif_RelayLogicalStateToString(2));
    EXPECT_STREQ("closed", onvif_RelayIdleStateToString(2));
    EXPECT_STREQ("Bistable", onvif_RelayModeToString(-3));
    EXPECT_STREQ("Unknown", onvif_RecordingStatusToString(6));
    EXPECT_EQ(-1, onvif_StringToCapabilityCategory("Everything"));
    EXPECT_STREQ("Ad-hoc", onvif_Dot11StationModeToString(Dot11StationMode_Adhoc));
}

TEST(OnvifEnums, ValuesAreThirtyTwoBit)
{
    EXPECT_EQ(4u, sizeof(onvif_VideoEncoding));
    // The -1 for no match has to survive being stored in the enumeration type.
    onvif_VideoEncoding e = onvif_StringToVideoEncoding("bogus");
    EXPECT_EQ(-1, int(e));
}

} // namespace
