// The include rules of the ONVIF layer's folders (scripts/check_onvif_includes.py),
// proved on a small tree of its own and then run over the real one.
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <string>

namespace {

// Runs the include checker as a child process and judges it by its exit status and printed text.
// The fixture tests write small trees into a temporary folder with write_file and include_of, pass
// its root to run_check and compare the CheckRun that comes back; the last test passes the source
// tree itself. Status 0 means the rules hold and 1 that one is broken. A status of -1 means the
// checker could not be started or did not exit normally, so it matches neither expectation.
struct CheckRun {
    int status;
    std::string output;
};

CheckRun run_check(const std::string& root)
{
    // The error stream is folded into the pipe, so a Python traceback also lands in output and
    // shows up in the failure message.
    std::string cmd = "/usr/bin/python3 " + vxtest::source_dir() + "/scripts/check_onvif_includes.py " + root + " 2>&1";
    CheckRun run{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return run;
    char line[512];
    // A line longer than 511 characters arrives in pieces, which the appends join again. The pipe
    // is read to its end before pclose, so the child can finish writing.
    while (fgets(line, sizeof(line), p))
        run.output += line;
    int st = pclose(p);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return run;
}

void write_file(const std::string& root, const std::string& rel, const std::string& text)
{
    std::filesystem::path path = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the checker starts.
    std::ofstream(path) << text;
}

std::string include_of(const std::string& target)
{
    return "#include \"" + target + "\"\n";
}

TEST(OnvifIncludeRules, FixtureTreeAllowedIncludesPass)
{
    vxtest::TempDir root;
    write_file(root.path(), "onvif/model/a.h", include_of("base/x.h") + include_of("onvif/model/b.h") + "#include \"b.h\"\n");
    write_file(root.path(), "onvif/core/c.cpp", include_of("onvif/model/a.h") + include_of("onvif/core/ops/t.def"));
    write_file(root.path(), "onvif/services/media2/m.cpp",
        include_of("onvif/core/c.h") + include_of("onvif/services/media/trt.h") + "#include <string>\n");
    write_file(root.path(), "onvif/events/e.cpp", include_of("onvif/services/events/tev.h") + include_of("onvif/core/c.h"));
    write_file(root.path(), "onvif/device_state/d.cpp", include_of("onvif/events/e.h") + include_of("onvif/services/media2/m.h"));
    write_file(root.path(), "onvif/onvif_startup.cpp", include_of("onvif/device_state/d.h"));
    CheckRun run = run_check(root.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

TEST(OnvifIncludeRules, FixtureTreeEachBrokenRuleIsNamed)
{
    struct {
        const char* file;
        const char* target;
    } cases[] = {
        {"onvif/model/a.h", "onvif/core/onvif_out.h"},             // model sees only base and itself
        {"onvif/model/b.h", "onvif/services/device/tds_req.h"},
        {"onvif/core/c.cpp", "onvif/services/ptz/ptz_build.h"},    // core adds model only
        {"onvif/core/d.cpp", "onvif/events/onvif_event.h"},
        {"onvif/services/ptz/p.cpp", "onvif/services/imaging/img.h"}, // a pair not allowed
        {"onvif/services/media/m.cpp", "onvif/services/media2/tr2.h"}, // pairs have a direction
        {"onvif/services/replay/r.cpp", "onvif/device_state/x.h"},  // services sit below
        {"onvif/discovery/q.cpp", "media/rtsp/rtsp_client.h"},      // a higher layer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        vxtest::TempDir root;
        write_file(root.path(), c.file, "// one line first\n" + include_of(c.target));
        CheckRun run = run_check(root.path());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(std::string(c.file) + ":2: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.target), std::string::npos) << run.output;
    }
}

TEST(OnvifIncludeRules, TheSourceTreeKeepsThem)
{
    CheckRun run = run_check(vxtest::source_dir());
    EXPECT_EQ(run.status, 0) << run.output;
}

} // namespace
