// The camera login dialog in both modes: what each mode accepts and refuses, the
// camera-login layout and feedback line, busy state, focus and the method box.
#include "ui/devices/setloginuser.h"

#include "ui/kit/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shared by both modes and both fields. The table puts the limit at 31 bytes of UTF-8 per field:
// 31 pass, 32 are refused.
const QString kTooLong = QStringLiteral("The camera username or password is too long for this client.");
// Expected from the camera login alone. The plain mode accepts a blank or empty user name, so its
// rows carry no error for one.
const QString kNoUser = QStringLiteral("Enter the camera username.");
// Expected in both modes, whether the control character sits in the user name (CR LF) or in the
// password (a tab).
const QString kControl =
    QStringLiteral("The camera username and password cannot contain line breaks, tabs or other control characters.");

// The lookups in this group go by object name, so renaming a widget in the dialog breaks them.
// findChild gives null for an unknown name, and most callers dereference the result directly.
QLineEdit* userEdit(SetLoginUser& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("editUsername"));
}
QLineEdit* passwordEdit(SetLoginUser& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"));
}
QPushButton* confirmButton(SetLoginUser& dialog)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("btnConfirm"));
}
QPushButton* cancelButton(SetLoginUser& dialog)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"));
}
QComboBox* methodBox(SetLoginUser& dialog)
{
    return dialog.findChild<QComboBox*>(QStringLiteral("cmbAuthMethod"));
}
// Null in the plain mode, because the label exists once enablePlaybackLogin or enableLoginCheck
// has run. Call this after the mode is chosen.
QLabel* feedbackLabel(SetLoginUser& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("playbackLoginFeedback"));
}

// Records every prompt instead of showing it.
struct PromptRecorder {
    // The handler captures this, so the recorder must stay where it was built and outlive the
    // prompts. The tests declare it before the dialog, which means it is destroyed after the
    // dialog.
    PromptRecorder()
    {
        Prompt::setHandler([this](const PromptRequest& request) {
            texts.append(request.text);
            return QMessageBox::Ok;
        });
    }
    // The handler is global. Left in place, it would write into a destroyed recorder when a later
    // test prompts.
    ~PromptRecorder() { Prompt::setHandler(nullptr); }
    QStringList texts;
};

// One row drives both modes with the same input. The two error fields differ where the modes
// disagree about a missing user name.
struct EntryCase {
    const char* name;
    QString user;
    QString password;
    QString plainError;  // empty: the plain mode accepts
    QString cameraError; // empty: the camera login asks to connect
};

QString repeated(const QString& unit, int count)
{
    return unit.repeated(count);
}

// The wide rows show that the limit counts bytes and not characters: 10 characters give 30 bytes
// and pass, 11 give 33 and are refused. The row with a blank user and a 40-byte password breaks
// two rules at once, which pins the order of the checks: the camera login names the missing user
// first, while the plain mode has no such rule and reports the length.
std::vector<EntryCase> entryCases()
{
    const QString a = QStringLiteral("a");
    // A single QString character, so repeated(wide, n) has length n but takes 3 * n bytes once
    // encoded.
    const QString wide = QString::fromUtf8("\xE7\x9B\xB8"); // three bytes in UTF-8
    return {
        {"user31", repeated(a, 31), QStringLiteral("pw"), {}, {}},
        {"user32", repeated(a, 32), QStringLiteral("pw"), kTooLong, kTooLong},
        {"user10wide", repeated(wide, 10), QStringLiteral("pw"), {}, {}},
        {"user11wide", repeated(wide, 11), QStringLiteral("pw"), kTooLong, kTooLong},
        {"password31", QStringLiteral("admin"), repeated(a, 31), {}, {}},
        {"password32", QStringLiteral("admin"), repeated(a, 32), kTooLong, kTooLong},
        {"password11wide", QStringLiteral("admin"), repeated(wide, 11), kTooLong, kTooLong},
        {"blankUser", QStringLiteral("   "), QStringLiteral("pw"), {}, kNoUser},
        {"emptyUser", QString(), QString(), {}, kNoUser},
        {"surroundingBlanks", QStringLiteral("  admin "), QStringLiteral(" secret "), {}, {}},
        {"blankUserTooLongPassword", QStringLiteral(" "), repeated(a, 40), kTooLong, kNoUser},
        {"markupUser", QStringLiteral("op&1"), QStringLiteral("p\"w\\"), {}, {}},
        {"injectedUser", QStringLiteral("adm\"in\r\nX-Injected: yes"), QStringLiteral("pw"), kControl, kControl},
        {"tabbedPassword", QStringLiteral("admin"), QStringLiteral("p\tw"), kControl, kControl},
    };
}

// A fresh dialog and recorder per row keep one entry's stored login, result or prompt from leaking
// into the next.
TEST(SetLoginUser, PlainModeEntries)
{
    for (const EntryCase& entry : entryCases()) {
        SCOPED_TRACE(entry.name);
        PromptRecorder prompts;
        // The dialog starts with a login that no row uses, so an unchanged stored value can be
        // told from one that was just written.
        SetLoginUser dialog(QStringLiteral("old"), QStringLiteral("oldpw"), QStringLiteral("192.0.2.7"), 0, nullptr,
            Qt::WindowCloseButtonHint);
        userEdit(dialog)->setText(entry.user);
        passwordEdit(dialog)->setText(entry.password);
        // click() runs the connected slot before it returns and works on a dialog that was not
        // shown, so the results can be read straight away without an event loop.
        confirmButton(dialog)->click();
        if (entry.plainError.isEmpty()) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(prompts.texts.isEmpty());
            // Compared with the raw entry: "  admin " must be stored with its blanks, since
            // trimming would change the login.
            EXPECT_EQ(dialog.user(), entry.user);
            EXPECT_EQ(dialog.password(), entry.password);
        } else {
            // Rejected is also a QDialog's initial result, so this proves that the dialog was not
            // accepted, not that it was closed.
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            // Comparing the whole list also catches a second prompt for the same click.
            EXPECT_EQ(prompts.texts, QStringList {entry.plainError});
            // Refused entries stay in the fields; the stored login is unchanged.
            EXPECT_EQ(userEdit(dialog)->text(), entry.user);
            EXPECT_EQ(dialog.user(), QStringLiteral("old"));
            EXPECT_EQ(dialog.password(), QStringLiteral("oldpw"));
        }
    }
}

TEST(SetLoginUser, CameraLoginEntries)
{
    for (const EntryCase& entry : entryCases()) {
        SCOPED_TRACE(entry.name);
        PromptRecorder prompts;
        SetLoginUser dialog(QStringLiteral("old"), QString(), QString(), 0, nullptr, Qt::WindowCloseButtonHint);
        // Must come before the fields are filled, because switching to the camera login empties
        // the password.
        dialog.enablePlaybackLogin(QStringLiteral("Lobby"), QStringLiteral("Enter the camera login to open its video."));
        QSignalSpy requested(&dialog, &SetLoginUser::playbackLoginRequested);
        userEdit(dialog)->setText(entry.user);
        passwordEdit(dialog)->setText(entry.password);
        confirmButton(dialog)->click();
        // In this mode refusals go to the feedback label, so a recorded prompt would mean that the
        // plain path ran.
        EXPECT_TRUE(prompts.texts.isEmpty());
        EXPECT_EQ(dialog.result(), QDialog::Rejected); // never accepts by itself
        if (entry.cameraError.isEmpty()) {
            EXPECT_EQ(requested.count(), 1);
            // A confirmed login is stored in the dialog as well as announced, so the owner can
            // read it from user() and password().
            EXPECT_EQ(dialog.user(), entry.user);
            EXPECT_EQ(dialog.password(), entry.password);
        } else {
            EXPECT_EQ(requested.count(), 0);
            EXPECT_EQ(feedbackLabel(dialog)->text(), entry.cameraError);
            EXPECT_EQ(passwordEdit(dialog)->text(), entry.password); // kept
            // A refused entry must not reach the stored login, even though the field still shows
            // it.
            EXPECT_EQ(dialog.user(), QStringLiteral("old"));
        }
    }
}

TEST(SetLoginUser, PlainModeForm)
{
    SetLoginUser dialog(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("192.0.2.7"), 0, nullptr,
        Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("SetLoginUser"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set login user - 192.0.2.7"));
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    EXPECT_EQ(userEdit(dialog)->text(), QStringLiteral("admin"));
    EXPECT_EQ(passwordEdit(dialog)->text(), QStringLiteral("pw"));
    EXPECT_EQ(passwordEdit(dialog)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(confirmButton(dialog)->text(), QStringLiteral("Confirm"));
    // The base state that the other modes change: no feedback label, and a spacer in row 3, which
    // the camera login replaces with the label.
    EXPECT_EQ(feedbackLabel(dialog), nullptr);
    EXPECT_FALSE(dialog.isPlaybackLogin());
    auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->itemAtPosition(3, 1), nullptr);
    EXPECT_NE(grid->itemAtPosition(3, 1)->spacerItem(), nullptr);

    // Feedback belongs to the camera login only.
    dialog.setPlaybackFeedback(QStringLiteral("x"), true, true);
    EXPECT_EQ(passwordEdit(dialog)->text(), QStringLiteral("pw"));
    EXPECT_TRUE(userEdit(dialog)->isEnabled());
    EXPECT_EQ(dialog.password(), QStringLiteral("pw"));

    // Cancel closes without storing.
    userEdit(dialog)->setText(QStringLiteral("other"));
    // The dialog has to be visible first, or the isVisible check after Cancel would hold without
    // the button doing anything.
    dialog.show();
    cancelButton(dialog)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.user(), QStringLiteral("admin"));
}

// Checked mode keeps the plain box's title, button, password and its acceptance
// of an empty user name, but hands a confirmed login to its owner, stays open, and
// tells what the owner reports.
TEST(SetLoginUser, CheckedModeAsksTheOwner)
{
    SetLoginUser dialog(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("192.0.2.7"), 1, nullptr,
        Qt::WindowCloseButtonHint);
    // An empty text still creates the label, which is needed later for the owner's answer.
    dialog.enableLoginCheck(QString());
    EXPECT_FALSE(dialog.isPlaybackLogin());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set login user - 192.0.2.7"));
    EXPECT_EQ(confirmButton(dialog)->text(), QStringLiteral("Confirm"));
    EXPECT_EQ(passwordEdit(dialog)->text(), QStringLiteral("pw"));
    ASSERT_NE(feedbackLabel(dialog), nullptr);
    // Two spies, because the modes announce a confirmed login through different signals and the
    // wrong one must stay silent.
    QSignalSpy checks(&dialog, &SetLoginUser::loginCheckRequested);
    QSignalSpy cameraLogins(&dialog, &SetLoginUser::playbackLoginRequested);
    dialog.show();

    // An empty user name would be refused by the camera login. Here it has to pass and replace the
    // stored "admin" with an empty string.
    userEdit(dialog)->clear();
    passwordEdit(dialog)->setText(QStringLiteral("new"));
    confirmButton(dialog)->click();
    EXPECT_EQ(checks.count(), 1);
    EXPECT_EQ(cameraLogins.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.user(), QString());
    EXPECT_EQ(dialog.password(), QStringLiteral("new"));

    dialog.setPlaybackFeedback(QStringLiteral("Checking camera login\u2026"), true, false);
    EXPECT_FALSE(confirmButton(dialog)->isEnabled());
    confirmButton(dialog)->click(); // disabled while the check runs
    EXPECT_EQ(checks.count(), 1);
    // Passing false for busy ends the check. The last argument is false too, so the typed password
    // survives a refusal.
    dialog.setPlaybackFeedback(QStringLiteral("refused"), false, false);
    EXPECT_EQ(feedbackLabel(dialog)->text(), QStringLiteral("refused"));
    EXPECT_EQ(passwordEdit(dialog)->text(), QStringLiteral("new")); // kept for the next try
    EXPECT_TRUE(dialog.isVisible());
}

TEST(SetLoginUser, MethodBox)
{
    struct Row {
        signed char stored;
        int shown;
    };
    // Stored 0 selects entry 0, and the other values tried, 1, 5 and -1, select entry 1.
    // Out-of-range values therefore still show a valid choice.
    for (const Row row : {Row {0, 0}, Row {1, 1}, Row {5, 1}, Row {-1, 1}}) {
        // Cast to int so that a failure prints the number and not a character.
        SCOPED_TRACE(static_cast<int>(row.stored));
        SetLoginUser dialog(QStringLiteral("admin"), QStringLiteral("pw"), QString(), row.stored, nullptr,
            Qt::WindowCloseButtonHint);
        QComboBox* box = methodBox(dialog);
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(0), QStringLiteral("HTTP Digest"));
        EXPECT_EQ(box->itemText(1), QStringLiteral("WS-Username Token"));
        EXPECT_EQ(box->currentIndex(), row.shown);
        // Showing entry 1 for a stored 5 must not rewrite the value: authMethod() still returns 5
        // at this point.
        EXPECT_EQ(dialog.authMethod(), row.stored); // until confirmed
        // Picks the entry not shown, so confirming has to change the result. For a stored 5 the
        // box shows 1, this selects 0, and authMethod() becomes 0.
        box->setCurrentIndex(1 - row.shown);
        confirmButton(dialog)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.authMethod(), 1 - row.shown);
    }
}

TEST(SetLoginUser, CameraLoginLayout)
{
    // Starts with a saved password, so the checks for an empty one further down prove that it was
    // cleared.
    SetLoginUser dialog(QStringLiteral("admin"), QStringLiteral("saved"), QString(), 1, nullptr,
        Qt::WindowCloseButtonHint);
    dialog.enablePlaybackLogin(QStringLiteral("Lobby"),
        QStringLiteral("The camera rejected the saved login. Check the username and password."));
    EXPECT_TRUE(dialog.isPlaybackLogin());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Camera login \xE2\x80\x94 Lobby"));
    EXPECT_EQ(confirmButton(dialog)->text(), QStringLiteral("Connect"));
    // Being the default button is what lets Return in the dialog start the connection.
    EXPECT_TRUE(confirmButton(dialog)->isDefault());
    QLabel* feedback = feedbackLabel(dialog);
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->text(), QStringLiteral("The camera rejected the saved login. Check the username and password."));
    // Plain text keeps markup characters in a message from being interpreted as rich text.
    EXPECT_EQ(feedback->textFormat(), Qt::PlainText);
    EXPECT_TRUE(feedback->wordWrap());
    auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    // If the label were not in the grid, indexOf would give -1 and the variables would keep their
    // starting values, so the comparison below would fail.
    grid->getItemPosition(grid->indexOf(feedback), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(std::make_tuple(row, column, rowSpan, columnSpan), std::make_tuple(3, 0, 1, 2));
    // The spacer has to be gone from the whole grid, not just covered by the label that now spans
    // both columns of row 3.
    for (int index = 0; index < grid->count(); index++)
        EXPECT_EQ(grid->itemAt(index)->spacerItem(), nullptr) << index;
    // The password starts empty, field and stored value alike.
    EXPECT_TRUE(passwordEdit(dialog)->text().isEmpty());
    EXPECT_TRUE(dialog.password().isEmpty());
    EXPECT_EQ(methodBox(dialog)->currentIndex(), 1);

    // Without a camera name the title must also lose the dash, not end in a dangling separator.
    SetLoginUser unnamed(QString(), QString(), QString(), 0, nullptr, Qt::WindowCloseButtonHint);
    unnamed.enablePlaybackLogin(QString(), QStringLiteral("Enter the camera login to open its video."));
    EXPECT_EQ(unnamed.windowTitle(), QStringLiteral("Camera login"));
}

TEST(SetLoginUser, BusyRefusesConnectCancelStillCloses)
{
    SetLoginUser dialog(QStringLiteral("admin"), QString(), QString(), 0, nullptr, Qt::WindowCloseButtonHint);
    dialog.enablePlaybackLogin(QStringLiteral("Lobby"), QStringLiteral("Enter the camera login to open its video."));
    QSignalSpy requested(&dialog, &SetLoginUser::playbackLoginRequested);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // The window must be on screen before key presses are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    passwordEdit(dialog)->setText(QStringLiteral("secret"));
    // Sent to the dialog itself, where QDialog turns Return into a click on the default button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(requested.count(), 1);

    dialog.setPlaybackFeedback(QStringLiteral("Checking camera login…"), true, false);
    EXPECT_FALSE(userEdit(dialog)->isEnabled());
    EXPECT_FALSE(passwordEdit(dialog)->isEnabled());
    EXPECT_FALSE(methodBox(dialog)->isEnabled());
    EXPECT_FALSE(confirmButton(dialog)->isEnabled());
    EXPECT_TRUE(cancelButton(dialog)->isEnabled());
    // Return and Enter are separate key codes, and both normally trigger the default button, so
    // both are tried while it is disabled.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter);
    // The direct call bypasses the disabled button, so the slot itself has to refuse while the
    // check runs.
    dialog.slotConfirm(); // what a click would run
    EXPECT_EQ(requested.count(), 1);
    EXPECT_TRUE(dialog.isVisible());

    cancelButton(dialog)->click();
    EXPECT_FALSE(dialog.isVisible());
    // Closing during a check must report the end exactly once.
    EXPECT_EQ(finished.count(), 1);
}

TEST(SetLoginUser, FeedbackClearsPasswordAndPlacesFocus)
{
    SetLoginUser dialog(QStringLiteral("admin"), QString(), QString(), 0, nullptr, Qt::WindowCloseButtonHint);
    dialog.enablePlaybackLogin(QStringLiteral("Lobby"), QStringLiteral("Enter the camera login to open its video."));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    passwordEdit(dialog)->setText(QStringLiteral("wrong"));
    confirmButton(dialog)->click();
    // Shows that the password was stored, without which the later check for an empty one would
    // prove nothing.
    EXPECT_EQ(dialog.password(), QStringLiteral("wrong"));
    // Goes through the busy state first because it disables the fields, and a disabled widget
    // cannot take focus. The next feedback must enable them before it moves the focus.
    dialog.setPlaybackFeedback(QStringLiteral("Checking camera login…"), true, false);

    const QString rejected = QStringLiteral("The camera rejected the login. Check the username, password and camera permissions.");
    dialog.setPlaybackFeedback(rejected, false, true);
    EXPECT_EQ(feedbackLabel(dialog)->text(), rejected);
    EXPECT_TRUE(passwordEdit(dialog)->text().isEmpty());
    EXPECT_TRUE(dialog.password().isEmpty());
    EXPECT_TRUE(confirmButton(dialog)->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), passwordEdit(dialog));

    // Without a user name (blanks count as none) the user name field gets the focus.
    userEdit(dialog)->setText(QStringLiteral("  "));
    // The password is left alone this time, so the changed focus comes from the blank user name.
    dialog.setPlaybackFeedback(rejected, false, false);
    EXPECT_EQ(dialog.focusWidget(), userEdit(dialog));
}

} // namespace
