/*
 * Calls a tool's command inside the test process with string streams in place of the standard
 * ones, returns its status with both outputs, and splits such text into lines for comparison.
 */
#include "tests/common/command_run.h"

#include <sstream>

namespace vxtest {

CommandRun run_command(ToolCommand command, const std::vector<std::string>& args, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = command(args, in, out, err);
    return CommandRun{status, out.str(), err.str()};
}

std::vector<std::string> text_lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // "a\n\nb\n" gives "a", "" and "b"; the final line end adds no empty line.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace vxtest
