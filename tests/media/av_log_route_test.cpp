// FFmpeg's messages reach the application's log at their level, never the terminal.
#include "media/decode/av_log_route.h"

#include "base/sys_log.h"
#include "tests/common/terminal_capture.h"
#include "tests/common/test_util.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

namespace {

// Checks the bridge from FFmpeg's av_log to the application's log, first the level mapping as a
// table and then whole messages from av_log to the log file. The second test changes process-wide
// state (the av_log callback and level, the open log and its level), so it puts these back before
// its assertions on the output.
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
    vxtest::TerminalCapture terminal(dir.file("terminal.txt"));

    av_log_route_install();
    const int savedLevel = av_log_get_level();
    // Lets the error and the warning through while the debug message lies below it.
    av_log_set_level(AV_LOG_INFO);
    av_log(nullptr, AV_LOG_ERROR, "missing picture in access unit with size %d\n", 21);
    av_log(nullptr, AV_LOG_WARNING, "no frame!\n");
    av_log(nullptr, AV_LOG_DEBUG, "below the level\n");

    const std::string printed = terminal.take();
    av_log_set_callback(av_log_default_callback);
    av_log_set_level(savedLevel);
    // The log is closed before the file is read back, so that nothing is still unwritten.
    log_close();
    log_set_level(LL_ERROR);

    EXPECT_EQ(printed, "");
    const std::string logged = vxtest::read_file(base + ".log");
    // The message's own line feed must end up as a single CR LF, with the size already formatted
    // in.
    EXPECT_NE(logged.find("[ERROR] [FFmpeg] missing picture in access unit with size 21\r\n"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("[WARN] [FFmpeg] no frame!\r\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("below the level"), std::string::npos) << logged;
}

} // namespace
