// Message boxes with buttons of their own text: the box made with them, the
// answer of the default and escape buttons, the logged child's default, and the
// answer of the button a user clicks.
#include "ui/kit/prompt.h"

#include "tests/app/app_test_env.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vxtest;

namespace {

PromptRequest deletionBox()
{
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = QStringLiteral("Delete local recordings");
    request.text = QStringLiteral("Permanently delete?");
    request.customButtons = {
        {QStringLiteral("Delete permanently"), QMessageBox::DestructiveRole, QMessageBox::Yes, false, false},
        {QStringLiteral("Cancel"), QMessageBox::RejectRole, QMessageBox::Cancel, true, true},
    };
    return request;
}

} // namespace

TEST(PromptCustomButtons, TheBoxCarriesThemWithTheirDefaultAndEscape)
{
    AppTestEnv env;
    const std::unique_ptr<QMessageBox> box = Prompt::messageBox(nullptr, deletionBox());
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    texts.sort();
    EXPECT_EQ(texts, (QStringList {"Cancel", "Delete permanently"}));
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Prompt::defaultAnswer(deletionBox()), QMessageBox::Cancel);
    EXPECT_EQ(Prompt::escapeAnswer(deletionBox()), QMessageBox::Cancel);
}

TEST(PromptCustomButtons, ALoggedChildTakesTheDefaultAndAClickGivesItsAnswer)
{
    AppTestEnv env;
    const QString log = env.folder("log") + QStringLiteral("/prompts.txt");
    setenv("VX_PROMPT_LOG", log.toLocal8Bit().constData(), 1);
    EXPECT_EQ(Prompt::message(nullptr, deletionBox()), QMessageBox::Cancel);
    unsetenv("VX_PROMPT_LOG");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Delete local recordings"));

    // A real box, answered by clicking its destructive button once it shows (given
    // up with Escape after many tries, so the test cannot hang).
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible())
                continue;
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QStringLiteral("Delete permanently") && ++tries > 0) {
                    poll.stop();
                    b->click();
                    return;
                }
            }
        }
        if (++tries > 3000) {
            poll.stop();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    box->reject();
        }
    });
    poll.start(10);
    EXPECT_EQ(Prompt::message(nullptr, deletionBox()), QMessageBox::Yes);
}

// A custom entry without text is the standard button of its answer: Qt's own text
// and role, still the default and escape button when marked so.
TEST(PromptCustomButtons, AnEntryWithoutTextIsTheStandardButton)
{
    AppTestEnv env;
    PromptRequest request = deletionBox();
    request.customButtons[1].text.clear();
    const std::unique_ptr<QMessageBox> box = Prompt::messageBox(nullptr, request);
    QAbstractButton* cancel = box->button(QMessageBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(box->buttonRole(cancel), QMessageBox::RejectRole);
    EXPECT_FALSE(cancel->text().isEmpty());
    EXPECT_EQ(box->defaultButton(), cancel);
    EXPECT_EQ(box->escapeButton(), cancel);
    EXPECT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(cancel->property("promptAnswer").toInt(), int(QMessageBox::Cancel));
}
