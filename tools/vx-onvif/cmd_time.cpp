// vx-onvif time: the camera's clock mode, time zone, daylight saving and clock,
// and setting it the way the date and time dialog does (the same request).
#include "tools/vx-onvif/commands.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_clock_set.h"
#include "onvif/services/device/tds_res.h"
#include "tools/vx-onvif/device_args.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Prints a camera's clock state and, when --set or --tz is given, changes it first. cmd_time
// parses the arguments into TimeArgs and fills a device record. A change starts by reading the
// camera's current state, lays the options over it and sends one set request. print_clock then
// asks the camera again, so the output is what the camera reports and not what was requested.
// Wrong options end with status 2, a failed exchange with the camera with 1.
const char kUsage[] = "usage: vx-onvif time --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
                      "                     [--timeout MS] [--set computer|ntp|\"YYYY-MM-DD HH:MM:SS\"] [--tz TZ]\n";

struct TimeArgs {
    DeviceArgs device;
    std::string set;      // empty: only print
    // Kept apart from tz so that --tz "" still counts as a given zone and does not fall back to
    // the camera's.
    bool has_tz = false;
    std::string tz;
};

std::string parse_args(int argc, char** argv, TimeArgs* a)
{
    // The lambda sees just the names the shared device options did not take. A repeated option
    // overwrites the earlier one, so the last --set wins.
    return parse_device_command(argc, argv, &a->device, [a](const char* name, const char* value) -> std::string {
        if (strcmp(name, "--set") == 0) {
            a->set = value;
            return "";
        }
        if (strcmp(name, "--tz") == 0) {
            a->has_tz = true;
            a->tz = value;
            return "";
        }
        return kNotThisOption;
    });
}

// "YYYY-MM-DD HH:MM:SS" in the computer's local time; false when it is not one.
bool parse_local(const std::string& text, time_t* out)
{
    struct tm tm {};
    char rest = 0;
    // The seventh conversion catches trailing text: "2024-05-01 10:20:30" fills six fields and
    // passes, while the same text with an "x" behind it fills seven and is refused.
    if (sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
            &tm.tm_min, &tm.tm_sec, &rest) != 6)
        return false;
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59)
        return false;
    // struct tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // -1 lets mktime work out from the computer's zone rules whether daylight saving applies on
    // that date; a fixed 0 would put summer times an hour off.
    tm.tm_isdst = -1;
    *out = mktime(&tm);
    return *out != time_t(-1);
}

int print_clock(ONVIF_DEVICE* device)
{
    tds_GetSystemDateAndTime_RES reply {};
    if (!onvif_tds_GetSystemDateAndTime(device, nullptr, &reply)) {
        fprintf(stderr, "vx-onvif time: %s\n", error_text(device).c_str());
        return 1;
    }
    char tz[sizeof(reply.TZ)];
    onvif_clock_plain_tz(reply.TZ, tz, int(sizeof(tz)));
    // Local time is preferred when the reply carries it, and the tag at the end of the clock line
    // tells which of the two was printed.
    const bool local = reply.LocalDateTimeFlag;
    const onvif_DateTime& t = local ? reply.LocalDateTime : reply.UTCDateTime;
    printf("mode: %s\n", reply.DateTimeType == SetDateTimeType_NTP ? "NTP" : "Manual");
    // A missing zone and an empty one both print as "-", so the line keeps a value for scripts.
    printf("tz: %s\n", reply.TimeZoneFlag && tz[0] != '\0' ? tz : "-");
    printf("dst: %s\n", reply.DaylightSavings ? "on" : "off");
    printf("clock: %04d-%02d-%02d %02d:%02d:%02d (%s)\n", t.Date.Year, t.Date.Month, t.Date.Day, t.Time.Hour,
        t.Time.Minute, t.Time.Second, local ? "Local" : "UTC");
    return 0;
}

} // namespace

int cmd_time(int argc, char** argv)
{
    TimeArgs args;
    const std::string error = parse_args(argc, argv, &args);
    if (!error.empty()) {
        fprintf(stderr, "vx-onvif time: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    init_device_from_args(&device, args.device);

    if (!args.set.empty() || args.has_tz) {
        // What the camera reports is kept where the options leave it alone.
        tds_GetSystemDateAndTime_RES now {};
        if (!onvif_tds_GetSystemDateAndTime(&device, nullptr, &now)) {
            fprintf(stderr, "vx-onvif time: %s\n", error_text(&device).c_str());
            return 1;
        }
        char kept[sizeof(now.TZ)];
        onvif_clock_plain_tz(now.TZ, kept, int(sizeof(kept)));
        // --tz wins, then the zone the camera reported, then null when it reported none. The
        // pointer refers into args or kept, so both must outlive the building of the request.
        const char* tz = args.has_tz ? args.tz.c_str() : (now.TimeZoneFlag ? kept : nullptr);
        int ntp = now.DateTimeType == SetDateTimeType_NTP;
        // The computer's present time is the starting value; a date and time given with --set
        // replaces it.
        time_t utc = time(nullptr);
        if (args.set == "ntp")
            ntp = 1;
        else if (args.set == "computer")
            ntp = 0;
        else if (!args.set.empty()) {
            if (!parse_local(args.set, &utc)) {
                fprintf(stderr, "vx-onvif time: --set takes computer, ntp or \"YYYY-MM-DD HH:MM:SS\"\n%s", kUsage);
                return 2;
            }
            ntp = 0;
        } else if (!ntp) {
            // Reached with --tz alone on a manual clock. utc holds the computer's time here, so
            // going on would change the camera's clock as well as its zone.
            fprintf(stderr, "vx-onvif time: a manual clock needs --set to change its time zone\n%s", kUsage);
            return 2;
        }
        tds_SetSystemDateAndTime_REQ request;
        // No option covers daylight saving, so the camera's own setting is handed back unchanged.
        if (!onvif_clock_build_request(&request, ntp, tz, now.DaylightSavings, utc)) {
            fprintf(stderr, "vx-onvif time: the time zone is too long for the camera (at most %d bytes)\n",
                ONVIF_CLOCK_MAX_TZ_BYTES);
            return 2;
        }
        if (!onvif_tds_SetSystemDateAndTime(&device, &request, nullptr)) {
            fprintf(stderr, "vx-onvif time: %s\n", error_text(&device).c_str());
            return 1;
        }
    }
    return print_clock(&device);
}
