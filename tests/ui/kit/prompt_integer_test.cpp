// The number prompt of the seam: the handler sees the request and its answer is
// kept inside the range; a cancelled answer is empty; a logged child writes the
// prompt and is cancelled without a window.
#include "ui/kit/prompt.h"

#include "tests/app/app_test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vxtest;

namespace {

IntegerRequest lineHeight()
{
    IntegerRequest request;
    request.title = QStringLiteral("Counting preview");
    request.label = QStringLiteral("Horizontal line:");
    request.value = 50;
    request.minimum = 10;
    request.maximum = 90;
    return request;
}

} // namespace

TEST(PromptInteger, TheHandlerAnswersWithinTheRange)
{
    AppTestEnv env;
    struct Case {
        std::optional<int> answer;
        std::optional<int> expected;
    };
    const std::vector<Case> cases = {{40, 40}, {5, 10}, {95, 90}, {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        IntegerRequest seen;
        Prompt::setIntegerHandler([&](const IntegerRequest& r) {
            seen = r;
            return c.answer;
        });
        EXPECT_EQ(Prompt::integer(nullptr, lineHeight()), c.expected);
        EXPECT_EQ(seen.title, QStringLiteral("Counting preview"));
        EXPECT_EQ(seen.value, 50);
        EXPECT_EQ(seen.minimum, 10);
        EXPECT_EQ(seen.maximum, 90);
    }
    Prompt::setIntegerHandler(nullptr);
}

TEST(PromptInteger, ALoggedChildIsCancelledAndWritesTheLabel)
{
    AppTestEnv env;
    const QString log = env.folder("log") + QStringLiteral("/prompts.txt");
    setenv("VX_PROMPT_LOG", log.toLocal8Bit().constData(), 1);
    EXPECT_EQ(Prompt::integer(nullptr, lineHeight()), std::nullopt);
    unsetenv("VX_PROMPT_LOG");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("integer\tHorizontal line:\n"));
}
