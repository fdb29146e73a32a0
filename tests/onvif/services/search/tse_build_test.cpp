// Search request bodies: golden texts per conditional branch, bounds, and
// validation against the ONVIF search schema.
#include "onvif/services/search/tse_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::BodyFn;
using Row = vxtest::BodyRow;


// Builds the request table that both the golden and the schema test run. A row holds a label, a
// bound builder, the root element name and the exact expected text; the windowed event row fills
// one more field. The rows run after this function has returned, and requests are changed between
// pushes, so each row depends on seeing its request as it stood when it was pushed.
std::vector<Row> rows()
{
    std::vector<Row> r;
    {
        tse_GetRecordingInformation_REQ q = {};
        // The ampersand makes the row cover escaping: the token must come out as Rec&amp;1, or the
        // body would not be well-formed XML.
        strcpy(q.RecordingToken, "Rec&1");
        r.push_back({"GetRecordingInformation", vxtest::bind_body(build_tse_GetRecordingInformation_xml, q),
            "tse:GetRecordingInformation",
            "<tse:GetRecordingInformation><tse:RecordingToken>Rec&amp;1</tse:RecordingToken>"
            "</tse:GetRecordingInformation>"});
    }
    {
        tse_GetMediaAttributes_REQ q = {};
        // Slots 1 and 9 are filled and slot 0 stays empty, so the builder has to skip empty slots
        // rather than stop at the first one. Two elements are expected, in slot order.
        strcpy(q.RecordingTokens[1], "Rec_2");
        strcpy(q.RecordingTokens[9], "Rec_10");
        // Times are seconds since 1970 in UTC, so 3600 is written as 1970-01-01T01:00:00Z.
        q.Time = 3600;
        r.push_back({"GetMediaAttributes", vxtest::bind_body(build_tse_GetMediaAttributes_xml, q), "tse:GetMediaAttributes",
            "<tse:GetMediaAttributes><tse:RecordingTokens>Rec_2</tse:RecordingTokens><tse:RecordingTokens>Rec_10"
            "</tse:RecordingTokens><tse:Time>1970-01-01T01:00:00Z</tse:Time></tse:GetMediaAttributes>"});
    }
    {
        tse_FindRecordings_REQ q = {};
        // Durations are seconds written in the PTnS form, here PT10S. With nothing else set, the
        // Scope element is still written, but MaxMatches is left out because its flag is 0.
        q.KeepAliveTime = 10;
        r.push_back({"FindRecordings_empty_scope", vxtest::bind_body(build_tse_FindRecordings_xml, q), "tse:FindRecordings",
            "<tse:FindRecordings><tse:Scope></tse:Scope><tse:KeepAliveTime>PT10S</tse:KeepAliveTime>"
            "</tse:FindRecordings>"});
        // The flag decides whether MaxMatches appears. Setting the keep-alive to 0 at the same
        // time shows that zero is a value and not an omission: the element stays, as PT0S.
        q.MaxMatchesFlag = 1;
        q.MaxMatches = 16;
        q.KeepAliveTime = 0;
        // Here a count says how many entries are used, unlike the token slots of
        // GetMediaAttributes, where a filled slot is enough.
        q.Scope.IncludedRecordingsCount = 1;
        strcpy(q.Scope.IncludedRecordings[0], "Rec_1");
        r.push_back({"FindRecordings_max", vxtest::bind_body(build_tse_FindRecordings_xml, q), "tse:FindRecordings",
            "<tse:FindRecordings><tse:Scope><tt:IncludedRecordings>Rec_1</tt:IncludedRecordings></tse:Scope>"
            "<tse:MaxMatches>16</tse:MaxMatches><tse:KeepAliveTime>PT0S</tse:KeepAliveTime></tse:FindRecordings>"});
    }
    {
        tse_GetRecordingSearchResults_REQ q = {};
        strcpy(q.SearchToken, "Search_1");
        q.WaitTimeFlag = 1;
        q.WaitTime = 5;
        // The four result builders go into one function pointer type without a cast, which
        // compiles only while they all take the same request type. Giving one of them its own type
        // would break this table.
        struct {
            const char* name;
            int (*fn)(char*, int, ONVIF_DEVICE*, tse_GetRecordingSearchResults_REQ*);
        } ops[] = {{"GetRecordingSearchResults", build_tse_GetRecordingSearchResults_xml},
            {"GetEventSearchResults", build_tse_GetEventSearchResults_xml},
            {"GetMetadataSearchResults", build_tse_GetMetadataSearchResults_xml},
            {"GetPTZPositionSearchResults", build_tse_GetPTZPositionSearchResults_xml}};
        for (const auto& op : ops) {
            // The name gives both the row label and the tags, so GetEventSearchResults expects the
            // root tse:GetEventSearchResults.
            std::string root = std::string("tse:") + op.name;
            r.push_back({op.name, vxtest::bind_body(op.fn, q), root,
                "<" + root + "><tse:SearchToken>Search_1</tse:SearchToken><tse:WaitTime>PT5S</tse:WaitTime></" +
                    root + ">"});
        }
        // SearchToken and WaitTime carry over from above. The expected text fixes the order:
        // MinResults, MaxResults, then WaitTime.
        q.MinResultsFlag = q.MaxResultsFlag = 1;
        q.MinResults = 1;
        q.MaxResults = 8;
        r.push_back({"GetRecordingSearchResults_all", vxtest::bind_body(build_tse_GetRecordingSearchResults_xml, q),
            "tse:GetRecordingSearchResults",
            "<tse:GetRecordingSearchResults><tse:SearchToken>Search_1</tse:SearchToken><tse:MinResults>1"
            "</tse:MinResults><tse:MaxResults>8</tse:MaxResults><tse:WaitTime>PT5S</tse:WaitTime>"
            "</tse:GetRecordingSearchResults>"});
        // One request serves both the state and the end row, as the token is the only field either
        // body carries.
        tse_GetSearchState_REQ s = {};
        strcpy(s.SearchToken, "Search_1");
        r.push_back({"GetSearchState", vxtest::bind_body(build_tse_GetSearchState_xml, s), "tse:GetSearchState",
            "<tse:GetSearchState><tse:SearchToken>Search_1</tse:SearchToken></tse:GetSearchState>"});
        r.push_back({"EndSearch", vxtest::bind_body(build_tse_EndSearch_xml, s), "tse:EndSearch",
            "<tse:EndSearch><tse:SearchToken>Search_1</tse:SearchToken></tse:EndSearch>"});
    }
    {
        // StartPoint has no flag, so a zero is written as the epoch itself. Scope and SearchFilter
        // are likewise written when empty, while EndPoint and MaxMatches wait for their flags.
        tse_FindEvents_REQ q = {};
        q.IncludeStartState = 1;
        q.KeepAliveTime = 10;
        r.push_back({"FindEvents_empty_filter", vxtest::bind_body(build_tse_FindEvents_xml, q), "tse:FindEvents",
            "<tse:FindEvents><tse:StartPoint>1970-01-01T00:00:00Z</tse:StartPoint><tse:Scope></tse:Scope>"
            "<tse:SearchFilter></tse:SearchFilter><tse:IncludeStartState>true</tse:IncludeStartState>"
            "<tse:KeepAliveTime>PT10S</tse:KeepAliveTime></tse:FindEvents>"});
        // IncludeStartState and KeepAliveTime stay set from the row before. The window of 60 to
        // 120 seconds becomes 00:01:00Z to 00:02:00Z.
        q.EndPointFlag = q.MaxMatchesFlag = 1;
        q.StartPoint = 60;
        q.EndPoint = 120;
        q.MaxMatches = 3;
        q.SearchFilter.TopicExpressionCount = 1;
        strcpy(q.SearchFilter.TopicExpression[0].Dialect, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
        strcpy(q.SearchFilter.TopicExpression[0].Expression, "tns1:RecordingHistory//.");
        r.push_back({"FindEvents_window", vxtest::bind_body(build_tse_FindEvents_xml, q), "tse:FindEvents",
            "<tse:FindEvents><tse:StartPoint>1970-01-01T00:01:00Z</tse:StartPoint><tse:EndPoint>1970-01-01T00:02:00Z"
            "</tse:EndPoint><tse:Scope></tse:Scope><tse:SearchFilter><wsnt:TopicExpression dialect=\"http://"
            "www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">tns1:RecordingHistory//.</wsnt:TopicExpression>"
            "</tse:SearchFilter><tse:IncludeStartState>true</tse:IncludeStartState><tse:MaxMatches>3"
            "</tse:MaxMatches><tse:KeepAliveTime>PT10S</tse:KeepAliveTime></tse:FindEvents>",
            // The event filter writer's lower-case "dialect", which cameras expect.
            "attribute 'dialect'"});
    }
    {
        tse_FindMetadata_REQ q = {};
        strcpy(q.MetadataFilter.MetadataStreamFilter, "//tt:Object");
        q.KeepAliveTime = 5;
        r.push_back({"FindMetadata", vxtest::bind_body(build_tse_FindMetadata_xml, q), "tse:FindMetadata",
            "<tse:FindMetadata><tse:StartPoint>1970-01-01T00:00:00Z</tse:StartPoint><tse:Scope></tse:Scope>"
            "<tse:MetadataFilter><tt:MetadataStreamFilter>//tt:Object</tt:MetadataStreamFilter></tse:MetadataFilter>"
            "<tse:KeepAliveTime>PT5S</tse:KeepAliveTime></tse:FindMetadata>"});
        // Only the zoom flags are set, so neither position writes any other part. The minimum zoom
        // stays 0 and is still written, as 0.000000, because the flag and not the value decides.
        // EnterOrExit has no flag here and comes out as false.
        tse_FindPTZPosition_REQ p = {};
        p.KeepAliveTime = 5;
        p.SearchFilter.MinPosition.ZoomFlag = 1;
        p.SearchFilter.MaxPosition.ZoomFlag = 1;
        p.SearchFilter.MaxPosition.Zoom.x = 1;
        r.push_back({"FindPTZPosition", vxtest::bind_body(build_tse_FindPTZPosition_xml, p), "tse:FindPTZPosition",
            "<tse:FindPTZPosition><tse:StartPoint>1970-01-01T00:00:00Z</tse:StartPoint><tse:Scope></tse:Scope>"
            "<tse:SearchFilter><tt:MinPosition><tt:Zoom x=\"0.000000\"></tt:Zoom></tt:MinPosition><tt:MaxPosition>"
            "<tt:Zoom x=\"1.000000\"></tt:Zoom></tt:MaxPosition><tt:EnterOrExit>false</tt:EnterOrExit></tse:SearchFilter>"
            "<tse:KeepAliveTime>PT5S</tse:KeepAliveTime></tse:FindPTZPosition>"});
    }
    return r;
}

TEST(TseBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

TEST(TseBuild, BodiesValidateAgainstSchema)
{
    // GTEST_SKIP returns from the test, so no row is run when the kit is absent.
    if (!vxtest::schema_kit_present())
        GTEST_SKIP() << "ONVIF schema kit not installed";
    vxtest::expect_schema_rows(rows());
}

// A null request has to give -1 before anything is written. The buffer starts with a known text,
// so even a single terminator stored at its front would fail the last check.
TEST(TseBuild, MissingRequestIsRefused)
{
    char buf[128] = "untouched";
    EXPECT_EQ(-1, build_tse_FindRecordings_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_tse_FindEvents_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_tse_EndSearch_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_STREQ("untouched", buf);
}

} // namespace
