// Runs a command-line tool to its end with standard input on /dev/null and its
// output and errors captured (the vx-onvif and vx-rtsp tool tests).
#pragma once

#include "tests/common/child_run.h"

#include <limits>
#include <string>
#include <vector>

namespace vxtest {

struct ToolRun {
    int status = -1; // exit status, -1 when it did not run or exit normally
    std::string out;
    std::string err;
};

// argv[0] is the program's path; waits for it however long it takes.
inline ToolRun run_program(const std::vector<std::string>& all)
{
    const ChildRun child = run_child(all, std::numeric_limits<int>::max());
    return {child.status, child.out, child.err};
}

} // namespace vxtest
