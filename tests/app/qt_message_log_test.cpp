// Qt's messages reach the application's log at their level, never the terminal.
#include "app/qt_message_log.h"

#include "base/sys_log.h"
#include "tests/common/terminal_capture.h"
#include "tests/common/test_util.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {

TEST(QtMessageLog, TypesMapOntoTheLogLevels)
{
    EXPECT_EQ(qt_message_log_level(QtDebugMsg), LL_DEBUG);
    EXPECT_EQ(qt_message_log_level(QtInfoMsg), LL_INFO);
    EXPECT_EQ(qt_message_log_level(QtWarningMsg), LL_WARN);
    EXPECT_EQ(qt_message_log_level(QtCriticalMsg), LL_ERROR);
    EXPECT_EQ(qt_message_log_level(QtFatalMsg), LL_FATAL);
}

TEST(QtMessageLog, WarningsGoToTheLogNotTheTerminal)
{
    vxtest::TempDir dir;
    const std::string base = dir.file("vextoravms");
    ASSERT_EQ(0, log_time_init(base.c_str()));
    log_set_level(LL_INFO);
    vxtest::TerminalCapture terminal(dir.file("terminal.txt"));

    qt_message_log_install();
    qWarning("PulseAudioService: pa_context_connect() failed");
    qCritical("critical %d", 2);
    qDebug("below the level");

    const std::string printed = terminal.take();
    qInstallMessageHandler(nullptr);
    log_close();
    log_set_level(LL_ERROR);

    EXPECT_EQ(printed, "");
    const std::string logged = vxtest::read_file(base + ".log");
    EXPECT_NE(logged.find("[WARN] [Qt default] PulseAudioService: pa_context_connect() failed\r\n"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("[ERROR] [Qt default] critical 2\r\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("below the level"), std::string::npos) << logged;
}

} // namespace
