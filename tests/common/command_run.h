// A tool's command called as a function, the way its main calls it, with what it
// printed; and output cut into lines for comparing with a table.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vxtest {

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

using ToolCommand = int (*)(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                            std::ostream& err);

// Runs command with args; input is what it reads on standard input.
CommandRun run_command(ToolCommand command, const std::vector<std::string>& args, const std::string& input = {});

// The lines of text, without their line ends.
std::vector<std::string> text_lines(const std::string& text);

} // namespace vxtest
