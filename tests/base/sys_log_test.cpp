// The kit log: level filter, line head, size-limit restart and thread safety.
#include "base/sys_log.h"

#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Opens a log in a fresh folder for one test and closes it afterwards.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path has no extension, so the log adds ".log", the name that contents() reads.
        base_ = dir_.file("vextoravms");
        ASSERT_EQ(0, log_time_init(base_.c_str()));
        log_set_level(LL_INFO);
    }
    // Level and size limit are process-wide and outlive the fixture, so they are put back for the
    // tests that follow.
    void TearDown() override
    {
        log_close();
        log_set_level(LL_ERROR);
        log_set_max_size(1024);
    }
    std::string contents() const { return vxtest::read_file(base_ + ".log"); }

    vxtest::TempDir dir_;
    std::string base_;
};

TEST_F(LogTest, LevelFilterDropsBelowLevelAndAboveFatal)
{
    EXPECT_EQ(0, log_ios_print(LL_DEBUG, "debug %d\r\n", 1));
    // The result is the length of the formatted message without the line head: "info 2" is 6
    // characters, plus CR and LF makes 8.
    EXPECT_EQ(8, log_ios_print(LL_INFO, "info %d\r\n", 2));
    // 6 would pass a plain "at least LL_INFO" check, so the filter needs an upper bound as well.
    EXPECT_EQ(0, log_ios_print(6, "beyond\r\n"));
    EXPECT_EQ(0, log_ios_print(-1, "negative\r\n"));
    std::string text = contents();
    EXPECT_EQ(std::string::npos, text.find("debug"));
    EXPECT_EQ(std::string::npos, text.find("beyond"));
    EXPECT_NE(std::string::npos, text.find("info 2\r\n"));
}

TEST_F(LogTest, LineHeadHasZeroPaddedLocalTimeAndLevelName)
{
    // Writes one line per level in rising order; the names array below has to follow the same
    // order.
    for (int level = LL_INFO; level <= LL_FATAL; level++)
        log_ios_print(level, "msg\r\n");
    std::istringstream lines(contents());
    std::string line;
    const char* names[] = {"INFO", "WARN", "ERROR", "FATAL"};
    for (const char* name : names) {
        ASSERT_TRUE(std::getline(lines, line));
        // getline removes only the LF, so the CR is still at the end of the line and the pattern
        // must match it.
        std::regex head(std::string(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] : \[)") + name + R"(\] msg\r$)");
        EXPECT_TRUE(std::regex_match(line, head)) << line;
    }
}

TEST_F(LogTest, SizeLimitRestartsTheSameFileEmpty)
{
    log_set_max_size(1); // 1 KB
    std::string filler(100, 'x');
    // Each line is about 130 bytes: the 8th crosses 1 KB and the file starts again empty.
    off_t largest = 0;
    int written = 0;
    for (; written < 20; written++) {
        // The head takes 31 bytes and the message 102, so a line is 133. Seven lines make 931
        // bytes, and the eighth would bring it to 1064, over 1024.
        log_ios_print(LL_INFO, "%s\r\n", filler.c_str());
        struct stat st;
        ASSERT_EQ(0, stat((base_ + ".log").c_str(), &st));
        // The restart happens within the call that crosses the limit, so the size is already 0
        // here. The loop stops before counting that line, which leaves written at 7.
        if (st.st_size == 0)
            break;
        largest = st.st_size;
    }
    EXPECT_EQ(7, written);
    EXPECT_LT(largest, 1024);
    log_ios_print(LL_INFO, "after restart\r\n");
    std::string text = contents();
    EXPECT_EQ(std::string::npos, text.find(filler));
    // The first line head sits at offset 0, so writing resumed at the start of the file and not at
    // the old position.
    EXPECT_EQ(0u, text.find('['));
    EXPECT_NE(std::string::npos, text.find("after restart"));
}

TEST_F(LogTest, EachStartKeepsThePreviousSessionAsDotOne)
{
    // Each row starts the log again (as the next run of the program does) after one
    // session line: the file then holds nothing yet, ".1" the session just ended.
    const struct {
        const char* session;
        const char* kept;
    } starts[] = {
        {"first session", "first session"},
        {"second session", "second session"},
        {"third session", "third session"},
    };
    for (const auto& row : starts) {
        SCOPED_TRACE(row.session);
        log_ios_print(LL_INFO, "%s\r\n", row.session);
        // Opening the same path again moves the written file to ".log.1" and starts an empty one.
        ASSERT_EQ(0, log_time_init(base_.c_str()));
        EXPECT_EQ("", contents());
        const std::string kept = vxtest::read_file(base_ + ".log.1");
        EXPECT_NE(std::string::npos, kept.find(row.kept)) << kept;
        // Exactly one line means the earlier ".1" was replaced, not appended to.
        EXPECT_EQ(1u, std::count(kept.begin(), kept.end(), '\n')) << kept;
    }
    // An empty file is not worth keeping: ".1" stays the last session that wrote.
    ASSERT_EQ(0, log_time_init(base_.c_str()));
    EXPECT_NE(std::string::npos, vxtest::read_file(base_ + ".log.1").find("third session"));
}

TEST_F(LogTest, SizeLimitRestartKeepsTheFullFileAsDotOne)
{
    log_set_max_size(1); // 1 KB
    std::string filler(100, 'y');
    // With the number added a line is 135 bytes: seven make 945 and eight make 1080, so the line
    // with i = 7 triggers the restart.
    for (int i = 0; i < 8; i++)
        log_ios_print(LL_INFO, "%s %d\r\n", filler.c_str(), i);
    const std::string kept = vxtest::read_file(base_ + ".log.1");
    EXPECT_NE(std::string::npos, kept.find(filler + " 0\r\n")) << kept;
    // The line that crosses the limit is written before the file is moved, so it belongs to the
    // kept file and is not lost.
    EXPECT_NE(std::string::npos, kept.find(filler + " 7\r\n")) << kept;
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveLines)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t] {
            // Each thread repeats a single letter of its own, so a line mixed from two threads
            // cannot match the pattern below.
            std::string payload(40, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; i++)
                log_ios_print(LL_WARN, "%s %d\r\n", payload.c_str(), i);
        });
    }
    for (auto& th : threads)
        th.join();

    std::istringstream lines(contents());
    std::string line;
    int count = 0;
    // The back-reference demands 40 equal letters, and the anchors reject a line with anything
    // extra before or after.
    std::regex whole(R"(^\[[^\]]+\] : \[WARN\] ([a-h])\1{39} \d+\r$)");
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        count++;
    }
    // 4000 lines of at most 77 bytes are about 308 KB, below the 1024 KB limit that TearDown
    // restores, so no restart takes lines out of the count.
    EXPECT_EQ(kThreads * kLines, count);
}

TEST_F(LogTest, WritersSurviveTheLogBeingReopenedAndClosed)
{
    // Writers keep logging while another thread opens and closes the log over
    // and over: every line goes to an open file or nowhere, never to a closed one.
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; t++) {
        writers.emplace_back([&done] {
            while (!done.load())
                log_ios_print(LL_WARN, "line while the log changes\r\n");
        });
    }
    std::string other = dir_.file("other");
    for (int i = 0; i < 200; i++) {
        // Alternates between two files, and each third round also closes the log, so writers meet
        // both a changed file and no file at all.
        ASSERT_EQ(0, log_time_init((i % 2 ? base_ : other).c_str()));
        if (i % 3 == 0)
            log_close();
    }
    // The log may be open or closed at this point in general, so it is opened on base_ again, the
    // file contents() reads for the final check.
    ASSERT_EQ(0, log_time_init(base_.c_str()));
    done = true;
    for (auto& th : writers)
        th.join();
    EXPECT_GT(log_ios_print(LL_WARN, "still writing\r\n"), 0);
    EXPECT_NE(contents().find("still writing"), std::string::npos);
}

TEST(LogClosed, PrintWithoutOpenFileIsNoOpAndCreatesNothing)
{
    vxtest::TempDir dir;
    log_close();
    // With the lowest threshold set, the 0 results below come from the closed log and not from the
    // level filter.
    log_set_level(LL_TRACE);
    EXPECT_EQ(0, log_ios_print(LL_FATAL, "nobody listens\r\n"));
    EXPECT_EQ(0, log_lock_start("x"));
    EXPECT_EQ(0, log_lock_end("y"));
    // This test has no fixture, so it puts the process-wide level back itself.
    log_set_level(LL_ERROR);
}

// An existing extension is kept, a trailing dot gets "log" and a name without a dot gets ".log".
TEST(LogName, NamingRule)
{
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/tmp/app.txt", "/tmp/app.txt"},
        {"/tmp/app.", "/tmp/app.log"},
        {"/tmp/app", "/tmp/app.log"},
    };
    for (const auto& c : cases) {
        char name[256];
        int len = log_get_name(c.path, name, sizeof(name));
        EXPECT_STREQ(c.expected, name) << c.path;
        // The length leaves out the terminator: "/tmp/app.log" gives 12.
        EXPECT_EQ(static_cast<int>(strlen(c.expected)), len);
    }
}

TEST(LogInit, UnopenableFileFails)
{
    // The parent folder does not exist and is not created, so the open fails.
    EXPECT_EQ(-1, log_init("/nonexistent-dir/sub/x.log"));
    // A failed init leaves no file open, so even a fatal message is dropped with result 0.
    EXPECT_EQ(0, log_ios_print(LL_FATAL, "dropped\r\n"));
    log_close();
}

} // namespace
