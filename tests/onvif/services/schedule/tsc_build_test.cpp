// Schedule request bodies: golden texts per branch, the paged reads' Limit,
// bounds, validation against the schedule schema, and the largest schedule
// against the request buffer.
#include "onvif/services/schedule/tsc_build.h"

#include "onvif/core/onvif_envelope.h"
#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using vxtest::bind_body;
using vxtest::BodyRow;

// Builds a row for the operations whose request is a single token. The root name is derived from
// op and serves for both the root check and the golden text.
BodyRow token_row(const char* op, int (*fn)(char*, int, ONVIF_DEVICE*, char*))
{
    std::string root = std::string("tsc:") + op;
    return {op, [fn](char* b, int n) {
                // The builders take a plain char pointer, so the token is a local array that can
                // be written to, made anew on each call. The lambda captures only the function
                // pointer and stays valid after this function returns.
                char token[100] = "S1";
                return fn(b, n, nullptr, token);
            },
        root, "<" + root + "><tsc:Token>S1</tsc:Token></" + root + ">"};
}

// The same few structures are filled step by step between rows, and they are gone when the
// function returns. Each row therefore needs the contents as they were when it was bound, so the
// order of assignments and push_back calls decides what a row sends.
std::vector<BodyRow> rows()
{
    std::vector<BodyRow> r;
    onvif_TokenList tokens = {};
    r.push_back({"GetSchedules_none", bind_body(build_tsc_GetSchedules_xml, tokens), "tsc:GetSchedules",
        "<tsc:GetSchedules></tsc:GetSchedules>"});
    // Applies to the row just added, so it must stay directly after that push_back. The body is
    // still well formed and still has a golden text; only the schema check expects an error.
    r.back().schema_error = "Missing child element";
    tokens.TokenCount = 1;
    strcpy(tokens.Token[0], "S1");
    r.push_back({"GetScheduleInfo", bind_body(build_tsc_GetScheduleInfo_xml, tokens), "tsc:GetScheduleInfo",
        "<tsc:GetScheduleInfo><tsc:Token>S1</tsc:Token></tsc:GetScheduleInfo>"});
    r.push_back({"GetSpecialDayGroups", bind_body(build_tsc_GetSpecialDayGroups_xml, tokens),
        "tsc:GetSpecialDayGroups", "<tsc:GetSpecialDayGroups><tsc:Token>S1</tsc:Token></tsc:GetSpecialDayGroups>"});
    // With LimitFlag at 0 the request still carries a Limit, and its value is 10.
    onvif_PageRequest page = {};
    r.push_back({"GetScheduleList_flags0", bind_body(build_tsc_GetScheduleList_xml, page), "tsc:GetScheduleList",
        "<tsc:GetScheduleList><tsc:Limit>10</tsc:Limit></tsc:GetScheduleList>"});
    // A limit of -2 is marked as present but cannot be used, so the golden text again has 10.
    page.LimitFlag = 1;
    page.Limit = -2;
    r.push_back({"GetSpecialDayGroupInfoList_negative", bind_body(build_tsc_GetSpecialDayGroupInfoList_xml, page),
        "tsc:GetSpecialDayGroupInfoList",
        "<tsc:GetSpecialDayGroupInfoList><tsc:Limit>10</tsc:Limit></tsc:GetSpecialDayGroupInfoList>"});
    // A usable limit is sent as given, and StartReference follows it because its flag is now set.
    page.Limit = 10;
    page.StartReferenceFlag = 1;
    strcpy(page.StartReference, "r");
    r.push_back({"GetScheduleInfoList", bind_body(build_tsc_GetScheduleInfoList_xml, page), "tsc:GetScheduleInfoList",
        "<tsc:GetScheduleInfoList><tsc:Limit>10</tsc:Limit><tsc:StartReference>r</tsc:StartReference>"
        "</tsc:GetScheduleInfoList>"});

    // The schedule holds a calendar of over 8000 characters plus nested arrays, so it lives on the
    // heap.
    auto s = std::make_unique<onvif_Schedule>();
    *s = {};
    strcpy(s->Name, "Office");
    // Standard and the token attribute are written even when empty, unlike the optional parts,
    // which are left out.
    r.push_back({"CreateSchedule_empty_standard", bind_body(build_tsc_CreateSchedule_xml, *s), "tsc:CreateSchedule",
        "<tsc:CreateSchedule><tsc:Schedule token=\"\"><tsc:Name>Office</tsc:Name><tsc:Standard></tsc:Standard>"
        "</tsc:Schedule></tsc:CreateSchedule>"});
    strcpy(s->token, "S1");
    strcpy(s->Standard, "BEGIN:VCALENDAR\r\nEND:VCALENDAR");
    // The two special days cover the branches: G1 has no time ranges and writes only its token,
    // while G2 has two. The first range of G2 has UntilFlag 0 and so no Until element; the second
    // has both ends.
    s->SpecialDaysCount = 2;
    strcpy(s->SpecialDays[0].GroupToken, "G1");
    strcpy(s->SpecialDays[1].GroupToken, "G2");
    s->SpecialDays[1].TimeRangeCount = 2;
    strcpy(s->SpecialDays[1].TimeRange[0].From, "08:00:00");
    s->SpecialDays[1].TimeRange[1].UntilFlag = 1;
    strcpy(s->SpecialDays[1].TimeRange[1].From, "13:00:00");
    strcpy(s->SpecialDays[1].TimeRange[1].Until, "17:00:00");
    r.push_back({"ModifySchedule", bind_body(build_tsc_ModifySchedule_xml, *s), "tsc:ModifySchedule",
        "<tsc:ModifySchedule><tsc:Schedule token=\"S1\"><tsc:Name>Office</tsc:Name><tsc:Standard>BEGIN:VCALENDAR\r\n"
        "END:VCALENDAR</tsc:Standard><tsc:SpecialDays><tsc:GroupToken>G1</tsc:GroupToken></tsc:SpecialDays>"
        "<tsc:SpecialDays><tsc:GroupToken>G2</tsc:GroupToken><tsc:TimeRange><tsc:From>08:00:00</tsc:From>"
        "</tsc:TimeRange><tsc:TimeRange><tsc:From>13:00:00</tsc:From><tsc:Until>17:00:00</tsc:Until>"
        "</tsc:TimeRange></tsc:SpecialDays></tsc:Schedule></tsc:ModifySchedule>"});

    // Neither flag is set here, so Description and Days are missing from the golden text. The next
    // row sets both.
    onvif_SpecialDayGroup g = {};
    strcpy(g.Name, "Holidays");
    r.push_back({"CreateSpecialDayGroup_name_only", bind_body(build_tsc_CreateSpecialDayGroup_xml, g),
        "tsc:CreateSpecialDayGroup",
        "<tsc:CreateSpecialDayGroup><tsc:SpecialDayGroup token=\"\"><tsc:Name>Holidays</tsc:Name>"
        "</tsc:SpecialDayGroup></tsc:CreateSpecialDayGroup>"});
    strcpy(g.token, "G1");
    g.DescriptionFlag = g.DaysFlag = 1;
    strcpy(g.Description, "public");
    strcpy(g.Days, "RDATE:20261225");
    r.push_back({"ModifySpecialDayGroup", bind_body(build_tsc_ModifySpecialDayGroup_xml, g),
        "tsc:ModifySpecialDayGroup",
        "<tsc:ModifySpecialDayGroup><tsc:SpecialDayGroup token=\"G1\"><tsc:Name>Holidays</tsc:Name>"
        "<tsc:Description>public</tsc:Description><tsc:Days>RDATE:20261225</tsc:Days></tsc:SpecialDayGroup>"
        "</tsc:ModifySpecialDayGroup>"});
    r.push_back(token_row("DeleteSchedule", build_tsc_DeleteSchedule_xml));
    r.push_back(token_row("DeleteSpecialDayGroup", build_tsc_DeleteSpecialDayGroup_xml));
    r.push_back(token_row("GetScheduleState", build_tsc_GetScheduleState_xml));
    return r;
}

TEST(TscBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

// Expected difference: an empty token list (Token is required).
TEST(TscBuild, BodiesValidateAgainstSchema)
{
    vxtest::expect_schema_rows(rows());
}

// Fills the calendar, the special days and the time ranges to the counts the builder is given, and
// then builds the whole request with its envelope, not just the body.
TEST(TscBuild, LargestScheduleFitsTheRequest)
{
    auto s = std::make_unique<onvif_Schedule>();
    *s = {};
    strcpy(s->Name, "N");
    // Only 8191 bytes are filled, so the zero left by the clearing above ends the string. The 99
    // characters of each GroupToken rely on the same.
    memset(s->Standard, 'c', 8191);
    s->SpecialDaysCount = 10;
    for (auto& d : s->SpecialDays) {
        memset(d.GroupToken, 'g', 99);
        d.TimeRangeCount = 10;
        for (auto& t : d.TimeRange) {
            strcpy(t.From, "08:00:00");
            t.UntilFlag = 1;
            strcpy(t.Until, "17:00:00");
        }
    }
    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    std::vector<char> buf(ONVIF_REQ_BUF_SIZE);
    int n = build_onvif_req_xml(buf.data(), int(buf.size()), eTSC_CreateSchedule, &device, s.get());
    // The lower bound shows that nothing large was skipped: 8191 calendar characters plus 100
    // ranges at 60 each make 14191. A range with both ends takes 91 characters with its tags, so a
    // complete request is well above that.
    EXPECT_GT(n, 8191 + 10 * 10 * 60);
    // A request that only just filled the buffer would not pass, as the length must be strictly
    // smaller than the buffer.
    EXPECT_LT(n, ONVIF_REQ_BUF_SIZE);
}

} // namespace
