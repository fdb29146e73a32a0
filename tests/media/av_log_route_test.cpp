// FFmpeg's messages reach the application's log at their level, never the terminal.
#include "media/decode/av_log_route.h"

#include "base/sys_log.h"
#include "tests/common/test_util.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(AvLogRoute, LevelsMapOntoTheLogs)
{
    const struct {
        int av;
        int log;
    } cases[] = {
        {AV_LOG_PANIC, LL_FATAL}, {AV_LOG_FATAL, LL_FATAL}, {AV_LOG_ERROR, LL_ERROR}, {AV_LOG_WARNING, LL_WARN},
        {AV_LOG_INFO, LL_INFO}, {AV_LOG_VERBOSE, LL_DEBUG}, {AV_LOG_DEBUG, LL_DEBUG}, {AV_LOG_TRACE, LL_TRACE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(av_log_route_level(c.av), c.log) << c.av;
}

// What a decoder says goes into the log file with its level; standard error and
// standard output stay empty.
TEST(AvLogRoute, DecoderMessagesGoToTheLogNotTheTerminal)
{
    vxtest::TempDir dir;
    const std::string base = dir.file("vextoravms");
    ASSERT_EQ(0, log_time_init(base.c_str()));
    log_set_level(LL_INFO);
    const std::string terminal = dir.file("terminal.txt");
    fflush(stdout);
    fflush(stderr);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    const int sink = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(sink, 0);
    dup2(sink, STDOUT_FILENO);
    dup2(sink, STDERR_FILENO);

    av_log_route_install();
    const int savedLevel = av_log_get_level();
    av_log_set_level(AV_LOG_INFO);
    av_log(nullptr, AV_LOG_ERROR, "missing picture in access unit with size %d\n", 21);
    av_log(nullptr, AV_LOG_WARNING, "no frame!\n");
    av_log(nullptr, AV_LOG_DEBUG, "below the level\n");

    fflush(stdout);
    fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    close(sink);
    av_log_set_callback(av_log_default_callback);
    av_log_set_level(savedLevel);
    log_close();
    log_set_level(LL_ERROR);

    EXPECT_EQ(vxtest::read_file(terminal), "");
    const std::string logged = vxtest::read_file(base + ".log");
    EXPECT_NE(logged.find("[ERROR] [FFmpeg] missing picture in access unit with size 21\r\n"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("[WARN] [FFmpeg] no frame!\r\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("below the level"), std::string::npos) << logged;
}

} // namespace
