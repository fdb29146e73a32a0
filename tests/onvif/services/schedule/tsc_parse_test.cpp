// Schedule reply parsers over replies written from the schedule WSDL.
#include "onvif/services/schedule/tsc_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vxtest::ParsedXml;

// Wraps the inner XML in the reply element of an operation, with the namespace declared on the
// root. An empty inner string gives a reply without content, used below for the missing cases.
std::string response(const std::string& op, const std::string& inner)
{
    return "<tsc:" + op + "Response xmlns:tsc=\"http://www.onvif.org/ver10/schedule/wsdl\">" + inner + "</tsc:" +
           op + "Response>";
}

// The reference for the next page is a sibling of the list entries, so the parser must pick it up
// as well as count the single ScheduleInfo.
TEST(TscParse, InfoListKeepsReferenceTokenNameAndDescription)
{
    ParsedXml x(response("GetScheduleInfoList", "<tsc:NextStartReference>ref-1</tsc:NextStartReference>"
                                                "<tsc:ScheduleInfo token=\"S1\"><tsc:Name>Office</tsc:Name>"
                                                "<tsc:Description>weekdays</tsc:Description></tsc:ScheduleInfo>"));
    tsc_GetScheduleInfoList_RES r = {};
    ASSERT_EQ(1, parse_tsc_GetScheduleInfoList(x.root(), &r));
    EXPECT_EQ(1u, r.NextStartReferenceFlag);
    EXPECT_STREQ("ref-1", r.NextStartReference);
    ASSERT_EQ(1u, r.ScheduleInfoCount);
    EXPECT_STREQ("S1", r.ScheduleInfo[0].token);
    EXPECT_STREQ("Office", r.ScheduleInfo[0].Name);
    EXPECT_EQ(1u, r.ScheduleInfo[0].DescriptionFlag);
    EXPECT_STREQ("weekdays", r.ScheduleInfo[0].Description);
}

// Two limits are exceeded at once, the calendar length and the number of time ranges, and the
// parser must cut both and still return 1.
TEST(TscParse, ScheduleCutsItsCalendarAndReadsSpecialDays)
{
    // Eleven ranges are made, one more than is kept. The remainder by 10 keeps the hour at two
    // digits, so the eleventh is 00:00:00 again. Only the second range, with i equal to 1, has an
    // Until.
    std::string ranges;
    for (int i = 0; i < 11; i++)
        ranges += "<tsc:TimeRange><tsc:From>0" + std::to_string(i % 10) + ":00:00</tsc:From>" +
                  (i == 1 ? "<tsc:Until>12:00:00</tsc:Until>" : "") + "</tsc:TimeRange>";
    ParsedXml x(response("GetSchedules", "<tsc:Schedule token=\"S1\"><tsc:Name>N</tsc:Name><tsc:Standard>" +
                                             std::string(9000, 'c') +
                                             "</tsc:Standard><tsc:SpecialDays><tsc:GroupToken>G1</tsc:GroupToken>" +
                                             ranges + "</tsc:SpecialDays></tsc:Schedule>"));
    // The reply structure embeds whole schedules with their calendars, so it is put on the heap
    // and cleared there.
    auto r = std::make_unique<tsc_GetSchedules_RES>();
    *r = {};
    ASSERT_EQ(1, parse_tsc_GetSchedules(x.root(), r.get()));
    ASSERT_EQ(1u, r->ScheduleCount);
    const onvif_Schedule& s = r->Schedule[0];
    // The 9000 characters are cut to 8191, the longest calendar the field can hold beside its
    // terminator.
    EXPECT_EQ(8191u, strlen(s.Standard));
    ASSERT_EQ(1, s.SpecialDaysCount);
    EXPECT_STREQ("G1", s.SpecialDays[0].GroupToken);
    // The count must be asserted at exactly 10: a count of 11 would send readers past the stored
    // ranges.
    ASSERT_EQ(10, s.SpecialDays[0].TimeRangeCount);
    // Neighbouring ranges are compared so that an Until read for one cannot leak into the other.
    EXPECT_EQ(0u, s.SpecialDays[0].TimeRange[0].UntilFlag);
    EXPECT_EQ(1u, s.SpecialDays[0].TimeRange[1].UntilFlag);
    EXPECT_STREQ("12:00:00", s.SpecialDays[0].TimeRange[1].Until);
}

TEST(TscParse, GroupsStateAndCapabilities)
{
    ParsedXml g(response("GetSpecialDayGroups", "<tsc:SpecialDayGroup token=\"G1\"><tsc:Name>Holidays</tsc:Name>"
                                                "<tsc:Days>BEGIN:VCALENDAR</tsc:Days></tsc:SpecialDayGroup>"));
    auto gr = std::make_unique<tsc_GetSpecialDayGroups_RES>();
    *gr = {};
    ASSERT_EQ(1, parse_tsc_GetSpecialDayGroups(g.root(), gr.get()));
    ASSERT_EQ(1u, gr->SpecialDayGroupCount);
    EXPECT_EQ(1u, gr->SpecialDayGroup[0].DaysFlag);
    // The group has Days but no Description, so the two flags must differ.
    EXPECT_EQ(0u, gr->SpecialDayGroup[0].DescriptionFlag);

    // A reply without ScheduleState still succeeds and reads as inactive.
    ParsedXml none(response("GetScheduleState", ""));
    tsc_GetScheduleState_RES s = {};
    EXPECT_EQ(1, parse_tsc_GetScheduleState(none.root(), &s));
    EXPECT_EQ(0, s.Active);
    // SpecialDay is false here and yet its flag is 1, because the flag records that the element
    // was present and not what it said. The structure is reused, so Active has to change from 0 to
    // 1.
    ParsedXml state(response("GetScheduleState", "<tsc:ScheduleState><tsc:Active>true</tsc:Active>"
                                                 "<tsc:SpecialDay>false</tsc:SpecialDay></tsc:ScheduleState>"));
    ASSERT_EQ(1, parse_tsc_GetScheduleState(state.root(), &s));
    EXPECT_EQ(1, s.Active);
    EXPECT_EQ(1u, s.SpecialDayFlag);

    // Each attribute has a different number among the limits, so a value taken from the wrong
    // attribute would show up: MaxLimit is 5 and MaxSchedules is 6.
    ParsedXml caps(response("GetServiceCapabilities", "<tsc:Capabilities MaxLimit=\"5\" MaxSchedules=\"6\" "
                                                      "MaxTimePeriodsPerDay=\"3\" MaxSpecialDayGroups=\"2\" "
                                                      "MaxDaysInSpecialDayGroup=\"9\" MaxSpecialDaysSchedules=\"4\" "
                                                      "ExtendedRecurrenceSupported=\"false\" "
                                                      "SpecialDaysSupported=\"true\" StateReportingSupported=\"true\"/>"));
    tsc_GetServiceCapabilities_RES c = {};
    ASSERT_EQ(1, parse_tsc_GetServiceCapabilities(caps.root(), &c));
    EXPECT_EQ(5, c.MaxLimit);
    // Here a missing element is a failure, in contrast to the missing schedule state above.
    ParsedXml empty(response("GetServiceCapabilities", ""));
    tsc_GetServiceCapabilities_RES n = {};
    EXPECT_EQ(0, parse_tsc_GetServiceCapabilities(empty.root(), &n));
}

} // namespace
