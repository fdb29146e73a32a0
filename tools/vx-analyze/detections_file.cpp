/*
 * Parses a text of detections line by line into frames ordered by time. Each line is split at its
 * tabs, its fields are checked by strict number readers, and the detection is added to the last
 * frame or to a new one when the time moves on. The first bad line stops the reading, and frames
 * read before it stay in the caller's vector.
 */
#include "tools/vx-analyze/detections_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t tab = line.find('\t', from);
        // Empty fields are kept: "5", tab, tab, "7" gives three fields. An empty line gives one
        // empty field, so the caller can read f[0] without a check.
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos)
            return fields;
        from = tab + 1;
    }
}

bool readUnsigned(const std::string& text, uint64_t high, uint64_t& out)
{
    // Nineteen digits stay below 2^64, so strtoull cannot overflow; the digit test refuses the
    // signs and leading spaces it would accept.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtoull(text.c_str(), nullptr, 10);
    return out <= high;
}

bool readReal(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    // The end pointer refuses trailing text such as "0.5x", and isfinite refuses the "nan" and
    // "inf" that strtod reads as numbers.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}

} // namespace

bool readDetectionFrames(std::istream& in, std::vector<DetectionFrame>& frames, std::string& error)
{
    // Bounds keep a hostile file from holding the machine: a day of frames, and the
    // tracker's own capacity per frame.
    constexpr uint64_t kLatestMs = 86'400'000ULL * 365;
    constexpr size_t kMostPerFrame = 1024;
    constexpr size_t kLongestLine = 4096;
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kLongestLine)
            return fail("too long");
        const std::vector<std::string> f = splitTabs(line);
        uint64_t ms = 0;
        if (!readUnsigned(f[0], kLatestMs, ms))
            return fail("the time is not a number of milliseconds");
        if (f.size() != 1 && f.size() != 7)
            return fail("want MS, or MS CLASS SCORE L T R B separated by tabs");
        if (!frames.empty() && ms < frames.back().ms)
            return fail("the time goes back");
        // Times 100, 100, 140 make two frames. A line holding only MS still opens its frame here
        // before the loop moves on.
        if (frames.empty() || frames.back().ms != ms)
            frames.push_back(DetectionFrame{ms, {}});
        if (f.size() == 1)
            continue;
        uint64_t classId = 0;
        if (!readUnsigned(f[1], 255, classId))
            return fail("the class is not 0..255");
        double v[5];
        for (int k = 0; k < 5; ++k) {
            if (!readReal(f[2 + k], v[k]))
                return fail("not a number: " + f[2 + k]);
        }
        if (v[0] < 0 || v[0] > 1)
            return fail("the score is not 0..1");
        if (frames.back().detections.size() >= kMostPerFrame)
            return fail("more than 1024 detections in one frame");
        VextoraAnalytics::ObjectDetection d;
        d.classId = static_cast<uint32_t>(classId);
        d.score = static_cast<float>(v[0]);
        d.left = v[1];
        d.top = v[2];
        d.right = v[3];
        d.bottom = v[4];
        frames.back().detections.push_back(d);
    }
    return true;
}
