// Parse speed of the kit's XML parser against pugixml on a 40 KB ONVIF-shaped
// reply (a GetProfiles response). Each iteration copies the text into the parse
// buffer (both parse in place), parses it and frees the tree. The summary at the
// end takes each benchmark's best repetition.
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "bench/bench_process.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds one synthetic SOAP reply, times three benchmark functions on it and reduces their runs to
// one throughput each. The first call to reply() assembles the text and later calls share it, so
// both parsers see identical bytes. Each benchmark reports the bytes it went through, which the
// library turns into a bytes_per_second counter; SideBySideReporter collects that counter as
// results arrive and prints the comparison in Finalize.
std::string profile(int n)
{
    std::string i = std::to_string(n);
    // The number goes into tokens and names only, so the profiles are otherwise identical. Literal
    // + i at the start makes the chain a std::string, which the later + operators need.
    return "      <trt:Profiles token=\"Profile_" + i + "\" fixed=\"true\">\n"
           "        <tt:Name>Profile " + i + "</tt:Name>\n"
           "        <tt:VideoSourceConfiguration token=\"VideoSourceConfig_" + i + "\">\n"
           "          <tt:Name>VideoSourceConfig</tt:Name>\n"
           "          <tt:UseCount>3</tt:UseCount>\n"
           "          <tt:SourceToken>VideoSource_1</tt:SourceToken>\n"
           "          <tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/>\n"
           "        </tt:VideoSourceConfiguration>\n"
           "        <tt:AudioSourceConfiguration token=\"AudioSourceConfig_" + i + "\">\n"
           "          <tt:Name>AudioSourceConfig</tt:Name>\n"
           "          <tt:UseCount>3</tt:UseCount>\n"
           "          <tt:SourceToken>AudioSource_1</tt:SourceToken>\n"
           "        </tt:AudioSourceConfiguration>\n"
           "        <tt:VideoEncoderConfiguration token=\"VideoEncoder_" + i + "\" encoding=\"H264\">\n"
           "          <tt:Name>VideoEncoder_" + i + "</tt:Name>\n"
           "          <tt:UseCount>1</tt:UseCount>\n"
           "          <tt:Encoding>H264</tt:Encoding>\n"
           "          <tt:Resolution>\n"
           "            <tt:Width>1920</tt:Width>\n"
           "            <tt:Height>1080</tt:Height>\n"
           "          </tt:Resolution>\n"
           "          <tt:Quality>4</tt:Quality>\n"
           "          <tt:RateControl>\n"
           "            <tt:FrameRateLimit>25</tt:FrameRateLimit>\n"
           "            <tt:EncodingInterval>1</tt:EncodingInterval>\n"
           "            <tt:BitrateLimit>4096</tt:BitrateLimit>\n"
           "          </tt:RateControl>\n"
           "          <tt:H264>\n"
           "            <tt:GovLength>50</tt:GovLength>\n"
           "            <tt:H264Profile>Main</tt:H264Profile>\n"
           "          </tt:H264>\n"
           "          <tt:Multicast>\n"
           "            <tt:Address>\n"
           "              <tt:Type>IPv4</tt:Type>\n"
           "              <tt:IPv4Address>239.0.1.0</tt:IPv4Address>\n"
           "            </tt:Address>\n"
           "            <tt:Port>0</tt:Port>\n"
           "            <tt:TTL>5</tt:TTL>\n"
           "            <tt:AutoStart>false</tt:AutoStart>\n"
           "          </tt:Multicast>\n"
           "          <tt:SessionTimeout>PT60S</tt:SessionTimeout>\n"
           "        </tt:VideoEncoderConfiguration>\n"
           "        <tt:PTZConfiguration token=\"PTZ_" + i + "\" MoveRamp=\"0\" PresetRamp=\"0\">\n"
           "          <tt:Name>PTZ</tt:Name>\n"
           "          <tt:UseCount>3</tt:UseCount>\n"
           "          <tt:NodeToken>PTZNode_1</tt:NodeToken>\n"
           "          <tt:DefaultContinuousPanTiltVelocitySpace>http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace</tt:DefaultContinuousPanTiltVelocitySpace>\n"
           "          <tt:DefaultPTZSpeed>\n"
           "            <tt:PanTilt x=\"0.5\" y=\"0.5\" space=\"http://www.onvif.org/ver10/tptz/PanTiltSpaces/GenericSpeedSpace\"/>\n"
           "            <tt:Zoom x=\"0.5\" space=\"http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace\"/>\n"
           "          </tt:DefaultPTZSpeed>\n"
           "          <tt:DefaultPTZTimeout>PT5S</tt:DefaultPTZTimeout>\n"
           "        </tt:PTZConfiguration>\n"
           "      </trt:Profiles>\n";
}

// A GetProfiles reply of at least 40 KB.
std::string onvif_reply()
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\">\n"
        "  <SOAP-ENV:Body>\n"
        "    <trt:GetProfilesResponse>\n";
    const std::string tail = "    </trt:GetProfilesResponse>\n  </SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n";
    // The closing tags count towards the size, so the finished text has at least 40 * 1024 = 40960
    // bytes. Whole profiles are added, so it passes that mark by less than one profile.
    for (int n = 1; text.size() + tail.size() < 40 * 1024; n++)
        text += profile(n);
    return text + tail;
}

const std::string& reply()
{
    // Built on first use and kept until exit. The benchmarks call this ahead of their timed loop,
    // so building the text is not measured.
    static const std::string text = onvif_reply();
    return text;
}

void BM_VxHxmlParse(benchmark::State& state)
{
    const std::string& text = reply();
    // Allocated once outside the loop, with one extra byte for the terminating zero that the
    // memcpy copies along.
    std::vector<char> buf(text.size() + 1);
    for (auto _ : state) {
        // The copy falls inside the timed part, here and in pugixml_parse alike, so it lowers both
        // rates.
        memcpy(buf.data(), text.data(), text.size() + 1);
        XMLN* root = xxx_hxml_parse(buf.data(), static_cast<int>(text.size()));
        if (root == nullptr) {
            // SkipWithError only marks the run, so the loop has to be left explicitly. The
            // reporter later passes over such a run.
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(root);
        xml_node_del(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// Registers under the function's name, which Finalize looks up as a string: a rename has to be
// made in both places.
BENCHMARK(BM_VxHxmlParse);

// Takes the same steps as BM_VxHxmlParse so that the rates compare; the two pugixml benchmarks
// differ only in the options they pass.
void pugixml_parse(benchmark::State& state, unsigned int options)
{
    const std::string& text = reply();
    std::vector<char> buf(text.size() + 1);
    for (auto _ : state) {
        memcpy(buf.data(), text.data(), text.size() + 1);
        // Declared inside the loop so that its destructor frees the tree within the timed
        // iteration, as xml_node_del does for the kit. The nodes point into buf, which has to
        // outlive the document.
        pugi::xml_document doc;
        pugi::xml_parse_result result = doc.load_buffer_inplace(buf.data(), text.size(), options);
        if (!result) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_PugixmlParse(benchmark::State& state)
{
    pugixml_parse(state, pugi::parse_default);
}
BENCHMARK(BM_PugixmlParse);

// pugixml without entity decoding and line-end normalisation: the closest to
// what the kit's parser does.
void BM_PugixmlParseMinimal(benchmark::State& state)
{
    // parse_minimal is zero; the added flags keep processing instructions and the XML declaration,
    // with which the reply begins, as nodes of the tree.
    pugixml_parse(state, pugi::parse_minimal | pugi::parse_pi | pugi::parse_declaration);
}
BENCHMARK(BM_PugixmlParseMinimal);

// The usual console table, then the throughputs side by side.
class SideBySideReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        // The best repetition of each: other load on the machine only slows a run down.
        for (const Run& run : reports) {
            auto it = run.counters.find("bytes_per_second");
            // With repetitions the library also hands over aggregates such as mean and median;
            // these, failed runs and runs without a byte rate must not enter the best value.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || it == run.counters.end())
                continue;
            // The counter is in bytes per second: 209715200 becomes 200.0 MiB/s.
            double rate = it->second.value / (1024.0 * 1024.0);
            double& best = rates_[run.run_name.function_name];
            if (rate > best)
                best = rate;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printf("\nXML parse of a %zu-byte ONVIF reply, best run (MiB/s):\n", reply().size());
        for (const char* name : {"BM_VxHxmlParse", "BM_PugixmlParse", "BM_PugixmlParseMinimal"}) {
            auto it = rates_.find(name);
            if (it != rates_.end())
                printf("  %-24s %10.1f\n", name, it->second);
        }
        // operator[] gives 0 for a benchmark that did not run, hence the test before the division:
        // -1 is passed in place of a ratio. With 300 for the kit and 400 for pugixml the ratio is
        // 0.75.
        const double pugi = rates_["BM_PugixmlParse"];
        bench_print_ratio("XML parse rate, kit over pugixml", pugi > 0 ? rates_["BM_VxHxmlParse"] / pugi : -1, 0.5,
            BenchGoal::AtLeast);
    }

private:
    // Best MiB/s by function name; all repetitions of a benchmark share one key.
    std::map<std::string, double> rates_;
};

} // namespace

int main(int argc, char** argv)
{
    // Unless told otherwise: repeated runs, interleaved, so that other load on
    // the machine does not favour whichever benchmark happens to run first.
    std::vector<char*> args(argv, argv + argc);
    // args will hold pointers into these two strings, so they have to live as long as argv is
    // used.
    std::string repetitions = "--benchmark_repetitions=10";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool has_repetitions = false;
    // Compares 23 characters, the length of the flag's name, so --benchmark_repetitions=5 matches
    // whatever its value. A command line that sets it gets neither default, interleaving included.
    for (int i = 1; i < argc; i++)
        has_repetitions |= strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!has_repetitions) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows and lowered argc; anything left beyond the
    // program name is reported and ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
