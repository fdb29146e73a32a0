// Runs a command-line tool to its end with standard input on /dev/null and its
// output and errors captured (the vx-onvif and vx-rtsp tool tests).
#pragma once

#include "tests/common/test_util.h"

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vxtest {

struct ToolRun {
    int status = -1; // exit status, -1 when it did not run or exit normally
    std::string out;
    std::string err;
};

// argv[0] is the program's path.
inline ToolRun run_program(std::vector<std::string> all)
{
    TempDir dir;
    std::string out_file = dir.file("out");
    std::string err_file = dir.file("err");
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ToolRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        run.status = WEXITSTATUS(wstatus);
    run.out = read_file(out_file);
    run.err = read_file(err_file);
    return run;
}

} // namespace vxtest
