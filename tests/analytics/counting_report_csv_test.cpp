// Counting reports as CSV: golden texts and the quoting that keeps formulas out.
#include "analytics/counting_report_csv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace VextoraAnalytics;

// Every text comes out in quotes with inner quotes doubled. An apostrophe goes in front when the
// first character after leading spaces and line breaks is one of the formula signs tested here, or
// when the text starts with a tab or line break. It precedes the blanks too, so "  -5" becomes "'
// -5". A sign further in, as in 5-3, changes nothing.
TEST(QuoteCsvText, Cases)
{
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"Gate 1", "\"Gate 1\""},
        {"a,b", "\"a,b\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"=SUM(A1)", "\"'=SUM(A1)\""},
        {"+1", "\"'+1\""},
        {"@cmd", "\"'@cmd\""},
        {"  -5", "\"'  -5\""},
        {" \r\n=x", "\"' \r\n=x\""},
        {"\tname", "\"'\tname\""},
        {"\nname", "\"'\nname\""},
        {"\rname", "\"'\rname\""},
        {"   ", "\"   \""},
        {"a-b", "\"a-b\""},
        {"5-3", "\"5-3\""},
        {"Einfahrt Süd", "\"Einfahrt Süd\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoteCsvText(c.text), c.quoted) << c.text;
}

// Shared by both report tests. The lane names need quoting for different reasons, a comma and a
// leading equals sign.
CountingReport twoLanes()
{
    CountingReport report;
    report.endOffsetMs = 125000;
    report.analyzedFrames = 1180;
    report.lanes = {{"North, gate", 12, 7}, {"=cmd", 0, 3}};
    report.gaps = {{500, 3000}, {60000, 61200}};
    return report;
}

TEST(CountingReportCsv, GoldenTexts)
{
    // Each row has seven columns, so unused ones stay as empty fields: a lane row ends in three
    // commas and a gap row starts with four. The largest numbers check that 64-bit values print
    // unsigned and in full.
    struct Case {
        const char* name;
        CountingReport report;
        std::string csv;
    };
    const Case cases[] = {
        {"an empty run", CountingReport {},
         "record_type,lane,in,out,start_offset_ms,end_offset_ms,analyzed_frames\r\n"
         "run,,,,0,0,0\r\n"},
        {"lanes quoted, gaps in order", twoLanes(),
         "record_type,lane,in,out,start_offset_ms,end_offset_ms,analyzed_frames\r\n"
         "run,,,,0,125000,1180\r\n"
         "lane,\"North, gate\",12,7,,,\r\n"
         "lane,\"'=cmd\",0,3,,,\r\n"
         "gap,,,,500,3000,\r\n"
         "gap,,,,60000,61200,\r\n"},
        {"largest numbers", CountingReport {18446744073709551615ULL, 18446744073709551615ULL,
                                            {{"", 18446744073709551615ULL, 0}}, {}},
         "record_type,lane,in,out,start_offset_ms,end_offset_ms,analyzed_frames\r\n"
         "run,,,,0,18446744073709551615,18446744073709551615\r\n"
         "lane,\"\",18446744073709551615,0,,,\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countingReportCsv(c.report), c.csv) << c.name;
}

TEST(CountingReportCsv, ContextRows)
{
    // Taken from the call without a context, so the cases below pin down just the added rows and
    // that they follow the counts unchanged.
    const std::string counts = countingReportCsv(twoLanes());
    CountingReportContext full;
    full.objectClass = "person";
    full.mode = "line";
    full.startedAtUtc = "2026-12-16T01:00:00Z";
    full.endedAtUtc = "2026-12-16T01:02:05Z";
    full.occupancyLimit = 25;
    full.previewClass = true;
    full.analysisFpsLimit = 5;
    // Starts as a copy, so the two times stay equal and only the fields set below differ.
    CountingReportContext plain = full;
    plain.objectClass = "car \"blue\"";
    plain.mode = "zone";
    // Zero and false mean not set: their rows are left out altogether instead of being written as
    // 0 or false.
    plain.occupancyLimit = 0;
    plain.previewClass = false;
    plain.analysisFpsLimit = 0;

    struct Case {
        const char* name;
        CountingReportContext context;
        std::string rows;
    };
    // Context values are all quoted as text in the lane column, numbers and the flag included. The
    // row order is fixed, with the rate before the occupancy limit.
    const Case cases[] = {
        {"every item", full,
         "object_class,\"person\",,,,,\r\n"
         "mode,\"line\",,,,,\r\n"
         "started_at_utc,\"2026-12-16T01:00:00Z\",,,,,\r\n"
         "ended_at_utc,\"2026-12-16T01:02:05Z\",,,,,\r\n"
         "analysis_fps_limit,\"5\",,,,,\r\n"
         "occupancy_limit,\"25\",,,,,\r\n"
         "preview_class,\"true\",,,,,\r\n"},
        {"no limit, no rate, no preview class", plain,
         "object_class,\"car \"\"blue\"\"\",,,,,\r\n"
         "mode,\"zone\",,,,,\r\n"
         "started_at_utc,\"2026-12-16T01:00:00Z\",,,,,\r\n"
         "ended_at_utc,\"2026-12-16T01:02:05Z\",,,,,\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countingReportCsv(twoLanes(), c.context), counts + c.rows) << c.name;
}

} // namespace
