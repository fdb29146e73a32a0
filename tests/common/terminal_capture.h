// Standard output and standard error sent to a file while a test runs, to show
// what the code under test would have printed on the operator's terminal.
#pragma once

#include "tests/common/test_util.h"

#include <cstdio>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vxtest {

class TerminalCapture {
public:
    explicit TerminalCapture(std::string path) : path_(std::move(path))
    {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = dup(STDOUT_FILENO);
        savedErr_ = dup(STDERR_FILENO);
        const int sink = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (sink >= 0) {
            dup2(sink, STDOUT_FILENO);
            dup2(sink, STDERR_FILENO);
            close(sink);
        }
    }
    ~TerminalCapture() { restore(); }
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;

    // Gives the terminal back and returns what reached it meanwhile.
    std::string take()
    {
        restore();
        return read_file(path_);
    }

private:
    void restore()
    {
        if (savedOut_ < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut_, STDOUT_FILENO);
        dup2(savedErr_, STDERR_FILENO);
        close(savedOut_);
        close(savedErr_);
        savedOut_ = savedErr_ = -1;
    }

    std::string path_;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

} // namespace vxtest
