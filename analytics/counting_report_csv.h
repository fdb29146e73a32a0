// A counting report as CSV text: UTF-8, CRLF line ends, seven fields on every row.
#pragma once

#include "analytics/counting_records.h"

#include <string>
#include <string_view>

namespace VextoraAnalytics {

// Header, the run row, one row per lane, one per gap.
std::string countingReportCsv(const CountingReport& report);
// The same, followed by the context rows (key, quoted value, five empty fields).
std::string countingReportCsv(const CountingReport& report, const CountingReportContext& context);

// The text in double quotes with inner quotes doubled; an apostrophe after the opening
// quote keeps a spreadsheet from reading a formula (=, +, -, @ first, or a leading control).
std::string quoteCsvText(std::string_view text);

} // namespace VextoraAnalytics
