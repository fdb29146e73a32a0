// Search reply parsers over replies written from the ONVIF search schema:
// result pages, time bits, media attributes and event results.
#include "onvif/services/search/tse_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// This has to be a macro: it is pasted between string literals, which the compiler joins only when
// they are adjacent. The leading space in each piece separates the attributes from the element
// name and from each other.
#define NS                                                                                                     \
    " xmlns:tse=\"http://www.onvif.org/ver10/search/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""     \
    " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""

// Writes one recording entry with a single video track. The two times are passed as text and go in
// unchecked, so a caller can also supply one that does not convert.
std::string info(const char* token, const char* earliest, const char* latest)
{
    return std::string("<tt:RecordingInformation><tt:RecordingToken>") + token + "</tt:RecordingToken><tt:Source>"
           "<tt:SourceId>P1</tt:SourceId></tt:Source><tt:EarliestRecording>" + earliest + "</tt:EarliestRecording>"
           "<tt:LatestRecording>" + latest + "</tt:LatestRecording><tt:Content>c</tt:Content>"
           "<tt:Track><tt:TrackToken>VIDEO001</tt:TrackToken><tt:TrackType>Video</tt:TrackType><tt:DataFrom>"
           "2026-01-01T00:00:00Z</tt:DataFrom></tt:Track><tt:RecordingStatus>Recording</tt:RecordingStatus>"
           "</tt:RecordingInformation>";
}

// Takes the parser through three replies: no result list, a list with only a state, and a list
// with two recordings. The return value tells whether the list element was there, not whether
// anything was found.
TEST(TseParse, RecordingResultsNeedAResultListAndSetTimeBitsOnlyWhenTheyConvert)
{
    ParsedXml none("<tse:GetRecordingSearchResultsResponse" NS "/>");
    tse_GetRecordingSearchResults_RES res = {};
    EXPECT_EQ(0, parse_tse_GetRecordingSearchResults(none.root(), &res));

    // A search still running may have no results yet. That counts as a successful parse, with the
    // state set and the result pointer left null.
    ParsedXml empty("<tse:GetRecordingSearchResultsResponse" NS "><tse:ResultList><tt:SearchState>Searching"
                    "</tt:SearchState></tse:ResultList></tse:GetRecordingSearchResultsResponse>");
    EXPECT_EQ(1, parse_tse_GetRecordingSearchResults(empty.root(), &res));
    EXPECT_EQ(SearchState_Searching, res.SearchState);
    EXPECT_EQ(nullptr, res.RecordingInformation);

    // The same result struct is used again, so the state must change from Searching to Completed.
    // The second entry has an unusable earliest time but a good latest one, which shows that the
    // two flags are set independently.
    ParsedXml doc("<tse:GetRecordingSearchResultsResponse" NS "><tse:ResultList><tt:SearchState>Completed"
                  "</tt:SearchState>" + info("Rec_1", "2026-01-01T00:00:00Z", "2026-01-01T01:00:00Z") +
                  info("Rec_2", "not a time", "2026-01-02T00:00:00Z") + "</tse:ResultList>"
                  "</tse:GetRecordingSearchResultsResponse>");
    ASSERT_EQ(1, parse_tse_GetRecordingSearchResults(doc.root(), &res));
    EXPECT_EQ(SearchState_Completed, res.SearchState);
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(nullptr, res.RecordingInformation);
    // This refers into the list node and is valid only until the list is freed at the end of the
    // test.
    const onvif_RecordingInformation& a = res.RecordingInformation->RecordingInformation;
    EXPECT_EQ(1u, a.EarliestRecordingFlag);
    EXPECT_EQ(1u, a.LatestRecordingFlag);
    // One hour lies between the two times. Comparing the difference avoids writing out absolute
    // second counts.
    EXPECT_EQ(3600, a.LatestRecording - a.EarliestRecording);
    EXPECT_EQ(RecordingStatus_Recording, a.RecordingStatus);
    ASSERT_EQ(1u, a.sizeTrack);
    EXPECT_EQ(TrackType_Video, a.Track[0].TrackType);
    ASSERT_NE(nullptr, res.RecordingInformation->next);
    // Results keep the order of the document, so the second node is Rec_2. Its bad time does not
    // drop the entry.
    const onvif_RecordingInformation& b = res.RecordingInformation->next->RecordingInformation;
    EXPECT_EQ(0u, b.EarliestRecordingFlag); // a time that does not convert is not flagged
    // The value stays 0, which is also a valid time, so callers have to look at the flag.
    EXPECT_EQ(0, b.EarliestRecording);
    EXPECT_EQ(1u, b.LatestRecordingFlag);
    // The parser allocates the nodes and the caller releases them. The references a and b must not
    // be used after this.
    onvif_free_RecordingInformations(&res.RecordingInformation);
}

// Seven tracks, T0 to T6, are sent and five are kept. The surplus is dropped without failing the
// parse, and T4 in the last slot shows that the first five are the ones that stay.
TEST(TseParse, RecordingInformationKeepsFiveTracks)
{
    std::string tracks;
    for (int i = 0; i < 7; i++)
        tracks += "<tt:Track><tt:TrackToken>T" + std::to_string(i) + "</tt:TrackToken></tt:Track>";
    ParsedXml doc("<tse:GetRecordingInformationResponse" NS "><tse:RecordingInformation><tt:RecordingToken>Rec_1"
                  "</tt:RecordingToken>" + tracks + "</tse:RecordingInformation></tse:GetRecordingInformationResponse>");
    tse_GetRecordingInformation_RES res = {};
    ASSERT_EQ(1, parse_tse_GetRecordingInformation(doc.root(), &res));
    EXPECT_EQ(5u, res.sizeTrack);
    EXPECT_STREQ("T4", res.Track[4].TrackToken);
}

// Sends five tracks where four are kept, and a second MediaAttributes element that must not
// overwrite the first.
TEST(TseParse, MediaAttributesReadTheFirstAndKeepFourTracks)
{
    ParsedXml none("<tse:GetMediaAttributesResponse" NS "/>");
    // Static storage keeps the struct off the stack. The memset gives it the zero start that the
    // flag checks below rely on.
    static tse_GetMediaAttributes_RES res;
    memset(&res, 0, sizeof(res));
    EXPECT_EQ(0, parse_tse_GetMediaAttributes(none.root(), &res));
    std::string tracks;
    for (int i = 0; i < 5; i++)
        tracks += "<tt:TrackAttributes><tt:TrackInformation><tt:TrackToken>T" + std::to_string(i) +
                  "</tt:TrackToken></tt:TrackInformation><tt:VideoAttributes><tt:Width>1920</tt:Width><tt:Height>1080"
                  "</tt:Height><tt:Encoding>H264</tt:Encoding><tt:Framerate>25</tt:Framerate></tt:VideoAttributes>"
                  "</tt:TrackAttributes>";
    ParsedXml doc("<tse:GetMediaAttributesResponse" NS "><tse:MediaAttributes><tt:RecordingToken>Rec_1"
                  "</tt:RecordingToken>" + tracks + "<tt:From>2026-01-01T00:00:00Z</tt:From><tt:Until>"
                  "2026-01-01T00:00:10Z</tt:Until></tse:MediaAttributes><tse:MediaAttributes><tt:RecordingToken>"
                  "Rec_2</tt:RecordingToken></tse:MediaAttributes></tse:GetMediaAttributesResponse>");
    ASSERT_EQ(1, parse_tse_GetMediaAttributes(doc.root(), &res));
    // Rec_2 here would mean that a later MediaAttributes element had replaced the first.
    EXPECT_STREQ("Rec_1", res.RecordingToken);
    EXPECT_EQ(4u, res.sizeTrackAttributes);
    EXPECT_EQ(1u, res.TrackAttributes[0].VideoAttributesFlag);
    // The tracks carry video attributes only, so the audio flag has to stay 0.
    EXPECT_EQ(0u, res.TrackAttributes[0].AudioAttributesFlag);
    // Index 3 is the last slot kept, so this shows that the nested attributes are read for later
    // tracks as well as the first.
    EXPECT_EQ(1080, res.TrackAttributes[3].VideoAttributes.Height);
    EXPECT_EQ(10, res.Until - res.From);
}

// An event sits two levels down: a wsnt:Message wraps the tt:Message that holds source and data.
// The test follows topic, dialect and data through that nesting into one result node.
TEST(TseParse, EventResultsCarryTheirMessage)
{
    ParsedXml doc("<tse:GetEventSearchResultsResponse" NS "><tse:ResultList><tt:SearchState>Completed</tt:SearchState>"
                  "<tt:Result><tt:RecordingToken>Rec_1</tt:RecordingToken><tt:TrackToken>VIDEO001</tt:TrackToken>"
                  "<tt:Time>2026-01-01T00:00:00Z</tt:Time><tt:Event><wsnt:Topic Dialect=\"d\">tns1:A/B</wsnt:Topic>"
                  "<wsnt:Message><tt:Message UtcTime=\"2026-01-01T00:00:00Z\"><tt:Source><tt:SimpleItem Name=\"R\" "
                  "Value=\"1\"/></tt:Source><tt:Data><tt:SimpleItem Name=\"IsRecording\" Value=\"true\"/></tt:Data>"
                  "</tt:Message></wsnt:Message></tt:Event><tt:StartStateEvent>true</tt:StartStateEvent></tt:Result>"
                  "</tse:ResultList></tse:GetEventSearchResultsResponse>");
    tse_GetEventSearchResults_RES res = {};
    ASSERT_EQ(1, parse_tse_GetEventSearchResults(doc.root(), &res));
    ASSERT_NE(nullptr, res.Result);
    const onvif_FindEventResult& e = res.Result->FindEventResult;
    EXPECT_STREQ("VIDEO001", e.TrackToken);
    EXPECT_EQ(1u, e.Event.TopicFlag);
    EXPECT_STREQ("tns1:A/B", e.Event.Topic);
    EXPECT_STREQ("d", e.Event.Dialect);
    // The reply has no subscription reference, so its flag must stay 0 while the topic flag beside
    // it is set.
    EXPECT_EQ(0u, e.Event.SubscriptionReferenceFlag);
    EXPECT_EQ(1, e.StartStateEvent);
    EXPECT_EQ(1u, e.Event.Message.DataFlag);
    // Releases the result nodes; e refers into the first of them and ends its use here.
    onvif_free_FindEventResults(&res.Result);
}

// Covers the small replies, each with its own zeroed struct so that no value can leak from one
// check into the next.
TEST(TseParse, SummaryTokensStateAndEndpoint)
{
    ParsedXml summary("<tse:GetRecordingSummaryResponse" NS "><tse:Summary><tt:DataFrom>2026-01-01T00:00:00Z"
                      "</tt:DataFrom><tt:DataUntil>2026-01-01T00:01:00Z</tt:DataUntil><tt:NumberRecordings>20"
                      "</tt:NumberRecordings></tse:Summary></tse:GetRecordingSummaryResponse>");
    tse_GetRecordingSummary_RES sum = {};
    EXPECT_EQ(1, parse_tse_GetRecordingSummary(summary.root(), &sum));
    // The two times are one minute apart, which gives 60.
    EXPECT_EQ(60, sum.DataUntil - sum.DataFrom);
    EXPECT_EQ(20, sum.NumberRecordings);
    ParsedXml token("<tse:FindRecordingsResponse" NS "><tse:SearchToken>Search_3</tse:SearchToken>"
                    "</tse:FindRecordingsResponse>");
    tse_FindRecordings_RES tok = {};
    EXPECT_EQ(1, parse_tse_FindRecordings(token.root(), &tok));
    EXPECT_STREQ("Search_3", tok.SearchToken);
    ParsedXml state("<tse:GetSearchStateResponse" NS "><tse:State>Completed</tse:State></tse:GetSearchStateResponse>");
    tse_GetSearchState_RES st = {};
    EXPECT_EQ(1, parse_tse_GetSearchState(state.root(), &st));
    EXPECT_EQ(SearchState_Completed, st.State);
    // The endpoint is a date and time in the reply but seconds since 1970 in the struct, so 42
    // seconds past the epoch reads as 42.
    ParsedXml end("<tse:EndSearchResponse" NS "><tse:Endpoint>1970-01-01T00:00:42Z</tse:Endpoint></tse:EndSearchResponse>");
    tse_EndSearch_RES e = {};
    EXPECT_EQ(1, parse_tse_EndSearch(end.root(), &e));
    EXPECT_EQ(42, e.Endpoint);
}

} // namespace
