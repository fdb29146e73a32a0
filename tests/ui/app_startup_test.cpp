// Start-up steps in the test process: the prompt seam, the first-run archive mark
// and the style sheet.
#include "ui/main/app_startup.h"

#include "app/app_state.h"
#include "tests/app/app_test_env.h"
#include "ui/kit/prompt.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Calls the prompt functions and start-up steps directly in the test process, with no box waiting
// for a user. A prompt is answered either by a handler the test installs or, without one and with
// VX_PROMPT_LOG naming a file, by a logged line and the default or cancelling answer. Handlers,
// the environment variable and the application's style sheet are shared by the whole process, so
// the tests take back what they set. The start-up tests prepare files and settings first, run the
// step, then look at what it left behind.
TEST(Prompt, TheSeamAnswersInsteadOfABox)
{
    std::vector<PromptRequest> seen;
    Prompt::setHandler([&](const PromptRequest& request) {
        seen.push_back(request);
        return QMessageBox::Ok;
    });
    showAlreadyRunning();
    // Removed before the first ASSERT: a failed one returns at once, and the handler would stay
    // installed with a reference to the dead local list.
    Prompt::setHandler(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].minimumWidth, 420);
    EXPECT_EQ(seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(seen[0].text, QStringLiteral("<b>Information:</b><br>The Vextora Client application is already running."
                                           "<br><br>Please close the existing instance before starting a new one."));
}

TEST(Prompt, AChildProcessLogsEachPromptAndTakesTheDefault)
{
    vxtest::AppTestEnv env;
    const QString log = env.root() + QStringLiteral("/prompts.log");
    qputenv("VX_PROMPT_LOG", log.toUtf8());
    PromptRequest request;
    request.title = QStringLiteral("Title");
    // The log holds one prompt a line, so the line break has to come out as a space.
    request.text = QStringLiteral("line one\nline two");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    // No is the default here, so an answer of No cannot come from a rule that simply accepts.
    request.defaultButton = QMessageBox::No;
    EXPECT_EQ(Prompt::message(nullptr, request), QMessageBox::No);
    EXPECT_TRUE(Prompt::openUrl(QUrl(QStringLiteral("https://www.example.com/a?b=c"))));
    qunsetenv("VX_PROMPT_LOG");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        QByteArray("message\t1\tTitle\tline one line two\nurl\thttps://www.example.com/a?b=c\n"));
}

TEST(Prompt, FileAndModalDialogsGoThroughTheSeam)
{
    vxtest::AppTestEnv env;
    FileRequest request;
    request.kind = FileRequest::Save;
    // The tab reaches the handler unchanged, but the log separates its fields by tabs and so has a
    // space in its place.
    request.caption = QStringLiteral("Export\tlist");
    QString asked;
    Prompt::setFileHandler([&asked](const FileRequest& file) {
        asked = file.caption;
        return QStringLiteral("/chosen.xml");
    });
    EXPECT_EQ(Prompt::fileName(nullptr, request), QStringLiteral("/chosen.xml"));
    EXPECT_EQ(asked, request.caption);
    Prompt::setFileHandler(nullptr);

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Some dialog"));
    Prompt::setDialogHandler([](QDialog& shown) {
        // accept() sets the result without an event loop running, so the handler can answer for a
        // dialog that never opened.
        shown.accept();
        return shown.result();
    });
    EXPECT_EQ(Prompt::exec(dialog), QDialog::Accepted);
    Prompt::setDialogHandler(nullptr);

    // A child process without handlers logs them and cancels both.
    const QString log = env.root() + QStringLiteral("/prompts.log");
    qputenv("VX_PROMPT_LOG", log.toUtf8());
    EXPECT_TRUE(Prompt::fileName(nullptr, request).isEmpty());
    EXPECT_EQ(Prompt::exec(dialog), QDialog::Rejected);
    qunsetenv("VX_PROMPT_LOG");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The answer above was in /: the next dialog of that kind starts there.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("file\tsave\tExport list\t/\ndialog\tSome dialog\n"));
}

TEST(StartUp, FirstRunMark)
{
    enum Folder { Missing, Present, DanglingLink };
    struct Case {
        Folder folder;
        bool otherKey;
        bool marked;
    };
    // The mark is expected for a missing folder with no earlier settings. A dangling link counts
    // as present, although a plain existence check, which follows links, would report it missing.
    const Case cases[] = {
        {Missing, false, true},
        {Present, false, false},
        {DanglingLink, false, false},
        {Missing, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << " " << c.otherKey);
        // A new environment for each row: a record folder left by the Present row would make
        // creating the link in the next one fail.
        vxtest::AppTestEnv env;
        const QString record = QDir(env.binFolder()).filePath(QStringLiteral("record"));
        if (c.folder == Present)
            QDir().mkdir(record);
        if (c.folder == DanglingLink) {
            ASSERT_TRUE(QFile::link(env.root() + QStringLiteral("/gone"), record));
        }
        if (c.otherKey)
            QSettings().setValue(QStringLiteral("probeInterval"), 30);
        // Puts the key into the settings storage before the step under test looks for it.
        QSettings().sync();
        prepareFirstRunArchive();
        QSettings settings;
        // Presence is checked apart from the value, because toBool() on an absent key gives false
        // just like a stored false.
        EXPECT_EQ(settings.contains(QStringLiteral("localArchive/firstRunFifoOffer")), c.marked);
        if (c.marked) {
            EXPECT_EQ(settings.value(QStringLiteral("localArchive/firstRunFifoOffer")).toBool(), true);
        }
    }
}

TEST(StartUp, StyleSheetBesideTheExecutable)
{
    vxtest::AppTestEnv env;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    setAppStyleSheet(*app);
    EXPECT_TRUE(app->styleSheet().isEmpty()) << "no file: the default look";

    QFile css(QDir(env.binFolder()).filePath(QStringLiteral("VextoraClient.css")));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("QLabel { color: red; }");
    // Closing flushes the buffered text; until then the file could still read as empty.
    css.close();
    setAppStyleSheet(*app);
    EXPECT_EQ(app->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    // The application object outlives this test, and a sheet left on it would restyle the widgets
    // of later ones.
    app->setStyleSheet(QString());
}

} // namespace
