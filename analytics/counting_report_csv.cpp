// Writes counting reports as CSV rows: run, lanes, gaps and the optional context.
#include "analytics/counting_report_csv.h"

namespace VextoraAnalytics {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kHeader[] = "record_type,lane,in,out,start_offset_ms,end_offset_ms,analyzed_frames";

// A leading tab or line break counts on its own, even with nothing after it. Otherwise blanks are
// skipped first, so "  =1" is caught as well as "=1", while text of spaces alone is not.
bool formulaLead(std::string_view text)
{
    if (text.empty())
        return false;
    const char first = text.front();
    if (first == '\t' || first == '\n' || first == '\r')
        return true;
    const size_t lead = text.find_first_not_of(" \t\n\r");
    if (lead == std::string_view::npos)
        return false;
    const char c = text[lead];
    return c == '=' || c == '+' || c == '-' || c == '@';
}

// The key is written without quotes, so it must hold no comma, quote or line break. The five
// commas fill the row up to seven fields.
void contextRow(std::string& out, const char* key, std::string_view value)
{
    out += key;
    out += ',';
    out += quoteCsvText(value);
    out += ",,,,,";
    out += kLineEnd;
}

} // namespace

// The text =a"b becomes "'=a""b" with its outer quotes; empty text becomes a bare pair of quotes.
std::string quoteCsvText(std::string_view text)
{
    std::string out = "\"";
    if (formulaLead(text))
        out += '\'';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string countingReportCsv(const CountingReport& report)
{
    std::string out = kHeader;
    out += kLineEnd;
    out += "run,,,,0," + std::to_string(report.endOffsetMs) + ',' + std::to_string(report.analyzedFrames) + kLineEnd;
    // The trailing commas stand for the offsets and the frame count, which a lane does not have;
    // the gap row likewise leaves lane, in, out and the frame count empty.
    for (const LaneTotal& lane : report.lanes)
        out += "lane," + quoteCsvText(lane.name) + ',' + std::to_string(lane.in) + ',' + std::to_string(lane.out)
            + ",,," + kLineEnd;
    for (const AnalysisGap& gap : report.gaps)
        out += "gap,,,," + std::to_string(gap.startOffsetMs) + ',' + std::to_string(gap.endOffsetMs) + ','
            + kLineEnd;
    return out;
}

// The first four context rows are written even when their values are empty; the remaining ones
// appear only when set, so a reader must go by key and not by row position.
std::string countingReportCsv(const CountingReport& report, const CountingReportContext& context)
{
    std::string out = countingReportCsv(report);
    contextRow(out, "object_class", context.objectClass);
    contextRow(out, "mode", context.mode);
    contextRow(out, "started_at_utc", context.startedAtUtc);
    contextRow(out, "ended_at_utc", context.endedAtUtc);
    if (context.analysisFpsLimit != 0)
        contextRow(out, "analysis_fps_limit", std::to_string(context.analysisFpsLimit));
    if (context.occupancyLimit != 0)
        contextRow(out, "occupancy_limit", std::to_string(context.occupancyLimit));
    if (context.previewClass)
        contextRow(out, "preview_class", "true");
    return out;
}

} // namespace VextoraAnalytics
