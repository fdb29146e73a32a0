// The users dialogs on the camera simulator: the table, add, change (an empty
// password keeps the camera's, every level is kept), delete (after a question), the length limit, and no typed password in
// the log.
#include "ui/config/user_manager.h"

#include "base/sys_log.h"
#include "tests/base/kit_log_capture.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/config/add_user.h"
#include "ui/kit/device_call.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Gives the 64 lowercase hex digits of the SHA-256 of text. The tests look for this digest in the
// simulator's state, so they can tell which password the camera holds without the plain text
// appearing there.
std::string sha(const char* text)
{
    return QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toHex().toStdString();
}

// One set of input for the editor. A level of 0 or more is chosen as a combo box index, while -1
// leaves the level the editor opened with.
struct Typed {
    QString name, password, repeat;
    int level = 0;
};

class UserManagerSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(sim.sim.control("{\"users\": [{\"name\": \"admin\", \"password\": \"admin\", \"level\": "
                                    "\"Administrator\"}, {\"name\": \"guest\", \"password\": \"g1\", \"level\": "
                                    "\"Anonymous\"}]}"));
    }

    // The editor the manager opens is filled with typed and confirmed; what it
    // showed is kept in shown.
    void typeInEditor(const Typed& typed)
    {
        // The handler runs later, when the manager opens its editor, so typed is captured by
        // value. It stays installed until another handler replaces it, which is why a test calls
        // this again before it enters different data.
        Prompt::setDialogHandler([this, typed](QDialog& dialog) {
            auto* editor = qobject_cast<AddUser*>(&dialog);
            // Any dialog other than the user editor is turned away unfilled, so an unexpected one
            // cannot pass for a confirmed edit.
            if (editor == nullptr)
                return int(QDialog::Rejected);
            auto* name = editor->findChild<QLineEdit*>(QStringLiteral("editUserName"));
            auto* level = editor->findChild<QComboBox*>(QStringLiteral("cmbUserLevel"));
            // What the editor offers has to be read before the lines below overwrite it.
            shownName = name->text();
            shownLevel = level->currentIndex();
            shownEcho = editor->findChild<QLineEdit*>(QStringLiteral("editUserPass"))->echoMode();
            // An editor that locks the name keeps the one it shows, so typed.name counts only
            // where the name can be edited.
            if (name->isEnabled())
                name->setText(typed.name);
            editor->findChild<QLineEdit*>(QStringLiteral("editUserPass"))->setText(typed.password);
            editor->findChild<QLineEdit*>(QStringLiteral("editUserPass2"))->setText(typed.repeat);
            if (typed.level >= 0)
                level->setCurrentIndex(typed.level);
            // The click runs the editor's own checks. If they refuse the input, the result is
            // still QDialog's initial Rejected, and the manager sees a cancelled dialog.
            editor->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
            return editor->result();
        });
    }

    // Waits up to 30 seconds for both conditions. The row count alone is not enough: after a
    // change the table has as many rows as before, and only the emptied status label tells that
    // the call is over.
    bool waitRows(UserManager& dialog, int rows)
    {
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableUser"));
        return QTest::qWaitFor([&] { return table->rowCount() == rows && !hasCall(dialog); }, 30000);
    }
    // A text in the status label is taken as the sign that a camera call is still running.
    static bool hasCall(UserManager& dialog) { return !dialog.findChild<QLabel*>(QStringLiteral("labStatus"))->text().isEmpty(); }
    static void select(UserManager& dialog, int row)
    {
        dialog.findChild<QTableWidget*>(QStringLiteral("tableUser"))->setCurrentCell(row, 0);
    }
    static QString cell(UserManager& dialog, int row, int column)
    {
        QTableWidgetItem* item = dialog.findChild<QTableWidget*>(QStringLiteral("tableUser"))->item(row, column);
        return item != nullptr ? item->text() : QStringLiteral("<none>");
    }

    vxtest::ConfigSimEnv sim;
    QString shownName;
    // Starts at -2, which is neither a list index nor Qt's -1 for no selection, so a handler that
    // never ran cannot satisfy a check.
    int shownLevel = -2;
    QLineEdit::EchoMode shownEcho = QLineEdit::Normal;
};

TEST_F(UserManagerSim, ListsEveryLevelAndKeepsItOnChange)
{
    UserManager dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitRows(dialog, 2));
    EXPECT_EQ(cell(dialog, 0, 0), QStringLiteral("admin"));
    EXPECT_EQ(cell(dialog, 1, 1), QStringLiteral("Anonymous"));
    EXPECT_EQ(cell(dialog, 1, 2), QStringLiteral("<none>")); // the camera sent no password

    // Changing the anonymous user with both passwords empty: its level is shown
    // and sent back as it is, and the password stays out of the request.
    select(dialog, 1);
    typeInEditor({QString(), QString(), QString(), -1});
    dialog.slotSetUser();
    ASSERT_TRUE(waitRows(dialog, 2));
    EXPECT_EQ(shownName, QStringLiteral("guest"));
    // Index 3 of the level list is Anonymous; the add test below relies on index 4 being Extended.
    EXPECT_EQ(shownLevel, 3);
    EXPECT_EQ(shownEcho, QLineEdit::Password);
    const std::string body = sim.lastBody("SetUser");
    EXPECT_NE(body.find("<tt:UserLevel>Anonymous</tt:UserLevel>"), std::string::npos) << body;
    // The search covers the element name as well, so even an empty password element would fail
    // here.
    EXPECT_EQ(body.find("Password"), std::string::npos) << body;
    // The digest of the old password is still in the camera's state, so leaving the password out
    // did not clear it.
    EXPECT_NE(sim.sim.state().find(sha("g1")), std::string::npos) << sim.sim.state();
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_F(UserManagerSim, AddChecksTheInputThenCreates)
{
    UserManager dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitRows(dialog, 2));
    // The accepted row has to stay last, because the refused rows expect a total of zero
    // CreateUsers requests. The limit counts UTF-8 bytes: 50 characters of U+00E9 take 2 bytes
    // each, 100 in all, and are refused, while 99 plain letters pass.
    const struct {
        Typed typed;
        const char* refusal; // null: accepted
    } cases[] = {
        {{QString(), QStringLiteral("p"), QStringLiteral("p"), 1}, "User name can not be empty"},
        {{QStringLiteral("op"), QStringLiteral("p1"), QStringLiteral("p2"), 1}, "Password does not match"},
        {{QString(100, QLatin1Char('n')), QStringLiteral("p"), QStringLiteral("p"), 1},
            "The user name or password is too long for the camera (at most 99 bytes)."},
        {{QStringLiteral("op"), QString(50, QChar(0x00e9)), QString(50, QChar(0x00e9)), 1},
            "The user name or password is too long for the camera (at most 99 bytes)."},
        {{QString(99, QLatin1Char('n')), QStringLiteral("pw"), QStringLiteral("pw"), 4}, nullptr},
    };
    int rows = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.name.left(10).toStdString());
        sim.env.prompts.clear();
        typeInEditor(c.typed);
        dialog.slotAddUser();
        if (c.refusal != nullptr) {
            ASSERT_EQ(sim.env.prompts.size(), 1);
            EXPECT_EQ(sim.env.prompts[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(sim.count("CreateUsers"), 0);
            continue;
        }
        // The first accepted row raises the expected count from 2 to 3, so the new user is looked
        // up at row index 2.
        ASSERT_TRUE(waitRows(dialog, ++rows));
        EXPECT_TRUE(sim.env.prompts.isEmpty());
        EXPECT_EQ(cell(dialog, rows - 1, 1), QStringLiteral("Extended"));
        EXPECT_NE(sim.sim.state().find(sha("pw")), std::string::npos);
    }
    // A name the camera already has: the failure with the camera's reason.
    typeInEditor({QStringLiteral("admin"), QStringLiteral("x"), QStringLiteral("x"), 0});
    dialog.slotAddUser();
    // This refusal comes from the camera and not from the editor, so the box appears only after
    // the call has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.env.prompts.isEmpty(); }, 30000));
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Add new user failed! reason : ")));
}

TEST_F(UserManagerSim, DeletingAsksAndANewOwnPasswordIsKept)
{
    // Capturing starts before the dialog exists, so the first user list request is covered as
    // well.
    vxtest::KitLogCapture log(LL_DEBUG);
    ASSERT_TRUE(log.ok());
    UserManager dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitRows(dialog, 2));

    // The client's own account: No keeps it.
    Prompt::setHandler([this](const PromptRequest& request) {
        // Replaces the environment's handler, so the request must be stored by hand for the checks
        // below.
        sim.env.prompts.append(request);
        return QMessageBox::No;
    });
    select(dialog, 0);
    dialog.slotDeleteUser();
    ASSERT_EQ(sim.env.prompts.size(), 1);
    // With No as the default button, pressing Enter by habit does not delete the account.
    EXPECT_EQ(sim.env.prompts[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(sim.count("DeleteUsers"), 0);

    // Another account goes on Yes.
    sim.env.prompts.clear();
    sim.env.answerQuestionsYes();
    select(dialog, 1);
    dialog.slotDeleteUser();
    ASSERT_TRUE(waitRows(dialog, 1));
    EXPECT_EQ(sim.env.questions.size(), 1);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
    EXPECT_EQ(sim.count("DeleteUsers"), 1);

    // A new password for the own account is sent and handed to the opener.
    select(dialog, 0);
    typeInEditor({QString(), QStringLiteral("Typed-Secret-7"), QStringLiteral("Typed-Secret-7"), 0});
    dialog.slotSetUser();
    // The row count stays at 1 through a password change, so the test waits for the optional to be
    // filled instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.ownPassword().has_value(); }, 30000));
    EXPECT_EQ(*dialog.ownPassword(), QStringLiteral("Typed-Secret-7"));
    EXPECT_NE(sim.sim.state().find(sha("Typed-Secret-7")), std::string::npos);
    ASSERT_TRUE(waitRows(dialog, 1));
    // The whole flow at DEBUG: the typed password never reaches the log.
    EXPECT_EQ(log.text().find("Typed-Secret-7"), std::string::npos);
    // Shows that the capture did record this flow; with an empty log the check above would pass
    // without proving anything.
    EXPECT_NE(log.text().find("SetUser"), std::string::npos) << log.text();
}

} // namespace
