/*
 * Turns the command line into an AnalyzeOptions and refuses combinations that do not belong
 * together. A first argument of --probe takes a short path of its own that returns before the
 * other rules apply; otherwise the first argument is the input and the rest are read in one
 * left-to-right pass. Values are checked as they are read, while rules between options wait until
 * the pass is over, so options may come in any order. The first problem ends the parsing with a
 * message in error, and the options object may then be partly filled, so use it only after a true
 * result.
 */
#include "tools/vx-analyze/analyze_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// The whole text has to be a finite number: "0.5x" fails because strtod stops at the x, "1e999"
// because it sets errno, and "nan" because it is not finite. out is written even when the result
// is false.
bool parseNumber(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}

bool parseUnsigned(const std::string& text, uint32_t low, uint32_t high, uint32_t& out)
{
    // strtoull would accept a minus sign and wrap the value, so only digits pass. Ten digits
    // cannot overflow 64 bits, which leaves the range test below to catch values such as
    // 4294967296.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v < low || v > high)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

} // namespace

bool parseFourFractions(const std::string& text, double out[4])
{
    std::stringstream in(text);
    std::string part;
    int n = 0;
    while (std::getline(in, part, ',')) {
        // The count is tested first, so a fifth part is refused before out[4] could be written. An
        // empty part, as in "0,,1,1", fails as a number.
        if (n == 4 || !parseNumber(part, out[n]) || out[n] < 0 || out[n] > 1)
            return false;
        ++n;
    }
    // getline yields no empty part after a final comma, so "0,0,1,1," would also count four; the
    // last character tells them apart.
    return n == 4 && !text.empty() && text.back() != ',';
}

bool parseAnalyzeOptions(const std::vector<std::string>& args, AnalyzeOptions& o, std::string& error)
{
    if (args.empty()) {
        error = "no input";
        return false;
    }
    size_t i = 0;
    if (args[0] == "--probe") {
        if (args.size() < 2 || args[1].empty()) {
            error = "--probe needs MODEL.json";
            return false;
        }
        o.probe = true;
        o.model = args[1];
        i = 2;
        while (i < args.size()) {
            if (args[i] != "--size" || i + 1 >= args.size()) {
                error = "unknown option for --probe: " + args[i];
                return false;
            }
            int w = 0;
            int h = 0;
            char tail = 0;
            // The extra %c catches trailing text: "640x480" converts two fields and passes,
            // "640x480p" converts three and is refused.
            if (std::sscanf(args[i + 1].c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 4096 ||
                h > 4096) {
                error = "--size wants WxH";
                return false;
            }
            o.size = std::make_pair(w, h);
            i += 2;
        }
        return true;
    }
    // A lone "-" is a valid input, while any other text starting with a dash is taken for a
    // misplaced option.
    if (args[0].empty() || (args[0][0] == '-' && args[0] != "-")) {
        error = "the first argument is the input";
        return false;
    }
    o.input = args[0];
    // Shared by the three detector options, so a second one is refused even when it repeats the
    // first.
    auto setDetector = [&](AnalyzeOptions::Detector d) {
        if (o.detector != AnalyzeOptions::Detector::None) {
            error = "give one of --model, --contrast and --detections";
            return false;
        }
        o.detector = d;
        return true;
    };
    for (i = 1; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt == "--contrast") {
            if (!setDetector(AnalyzeOptions::Detector::Contrast))
                return false;
            continue;
        }
        if (opt == "--paced") {
            o.paced = true;
            continue;
        }
        // From here on each option takes a value. An unknown option in last place is therefore
        // reported as lacking a value, not as unknown.
        if (i + 1 >= args.size()) {
            error = opt + " needs a value";
            return false;
        }
        // Advances past the value, which is taken as it stands: "-p -x" makes "-x" the password.
        const std::string& val = args[++i];
        double v[4];
        uint32_t n = 0;
        if (opt == "-u") {
            o.user = val;
        } else if (opt == "-p") {
            o.password = val;
        } else if (opt == "-t") {
            if (val != "tcp" && val != "udp") {
                error = "-t wants tcp or udp";
                return false;
            }
            o.udp = val == "udp";
        } else if (opt == "--line") {
            if (!parseFourFractions(val, v)) {
                error = "--line wants X1,Y1,X2,Y2 within 0..1";
                return false;
            }
            o.lineFirst = VextoraAnalytics::Point{v[0], v[1]};
            o.lineSecond = VextoraAnalytics::Point{v[2], v[3]};
        } else if (opt == "--zone") {
            if (!parseFourFractions(val, v)) {
                error = "--zone wants L,T,R,B within 0..1";
                return false;
            }
            o.zone = VextoraAnalytics::CountingZone{v[0], v[1], v[2], v[3]};
        } else if (opt == "--lane") {
            o.lane = val;
        } else if (opt == "--model") {
            if (!setDetector(AnalyzeOptions::Detector::Model))
                return false;
            o.model = val;
        } else if (opt == "--detections") {
            if (!setDetector(AnalyzeOptions::Detector::Detections))
                return false;
            o.detections = val;
        } else if (opt == "--class") {
            if (!parseUnsigned(val, 0, 255, n)) {
                error = "--class wants a class id 0..255";
                return false;
            }
            o.classes.push_back(n);
        } else if (opt == "--fps") {
            if (!parseUnsigned(val, 1, 30, n)) {
                error = "--fps wants 1..30";
                return false;
            }
            o.fps = n;
        } else if (opt == "--person-class") {
            if (!parseUnsigned(val, 0, 255, n)) {
                error = "--person-class wants a class id 0..255";
                return false;
            }
            o.personClass = n;
        } else if (opt == "--seconds") {
            if (!parseNumber(val, o.seconds) || o.seconds <= 0 || o.seconds > 86400) {
                error = "--seconds wants a positive number";
                return false;
            }
        } else if (opt == "--print") {
            // The list replaces the earlier choice instead of adding to it, so "--print tracks"
            // leaves only the tracks on. An empty value turns all three off.
            o.printDetections = o.printTracks = o.printCrossings = false;
            std::stringstream in(val);
            std::string item;
            while (std::getline(in, item, ',')) {
                if (item == "detections")
                    o.printDetections = true;
                else if (item == "tracks")
                    o.printTracks = true;
                else if (item == "crossings")
                    o.printCrossings = true;
                else {
                    error = "--print wants detections, tracks or crossings";
                    return false;
                }
            }
        } else if (opt == "--csv") {
            if (val.empty()) {
                error = "--csv wants a file";
                return false;
            }
            o.csv = val;
        } else {
            error = "unknown option " + opt;
            return false;
        }
    }
    // Equal means both were given or neither was; exactly one has to be present. Testing lineFirst
    // is enough, as both ends of the line are set together.
    if (o.lineFirst.has_value() == o.zone.has_value()) {
        error = "give one of --line and --zone";
        return false;
    }
    if (o.detector == AnalyzeOptions::Detector::None) {
        error = "give one of --model, --contrast and --detections";
        return false;
    }
    if (!o.classes.empty() && o.detector != AnalyzeOptions::Detector::Model) {
        error = "--class goes with --model";
        return false;
    }
    if (o.fps && o.detector == AnalyzeOptions::Detector::Contrast) {
        error = "--fps goes with --model or --detections";
        return false;
    }
    if (o.personClass && o.detector != AnalyzeOptions::Detector::Detections) {
        error = "--person-class goes with --detections";
        return false;
    }
    // Each side requires the other: "-" with --model is refused, and so is a named input with
    // --detections.
    if ((o.input == "-") != (o.detector == AnalyzeOptions::Detector::Detections)) {
        error = "the input is - exactly with --detections";
        return false;
    }
    // The option accepts only values above 0, so a value of 0 or less here means that --seconds
    // was not given.
    if (isStreamInput(o.input) && o.seconds <= 0) {
        error = "an rtsp:// input needs --seconds";
        return false;
    }
    if (o.paced && !isStreamInput(o.input)) {
        error = "--paced goes with an rtsp:// input";
        return false;
    }
    return true;
}

bool isStreamInput(const std::string& input)
{
    return input.rfind("rtsp://", 0) == 0 || input.rfind("rtsps://", 0) == 0;
}
