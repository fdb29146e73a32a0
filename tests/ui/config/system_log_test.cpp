// The system log dialog on the camera simulator: the read, a reply without text,
// the suggested file name, and saving through a file that is replaced whole.
#include "ui/config/system_log.h"

#include "tests/ui/config/config_sim_env.h"
#include "ui/kit/device_call.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

TEST(SystemLogName, KeepsOnlySafeHostCharacters)
{
    const QDateTime at(QDate(2026, 3, 7), QTime(9, 5));
    const struct {
        const char* host;
        int type;
        const char* name;
    } cases[] = {
        {"cam1", 0, "cam1-2026-3-7-9-5-System.txt"},
        {"192.168.1.20", 1, "192.168.1.20-2026-3-7-9-5-Access.txt"},
        {"fe80::1%eth0", 0, "fe80__1_eth0-2026-3-7-9-5-System.txt"},
        {"../../etc/x", 0, ".._.._etc_x-2026-3-7-9-5-System.txt"},
        {"cam_a-b", 0, "cam_a-b-2026-3-7-9-5-System.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLog::suggestedFileName(QString::fromUtf8(c.host), at, c.type), QString::fromUtf8(c.name));
    EXPECT_FALSE(SystemLog::suggestedFileName(QStringLiteral("a/b\\c"), at, 0).contains(QLatin1Char('/')));
}

class SystemLogSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }
    static QString shown(SystemLog& dialog) { return dialog.findChild<QPlainTextEdit*>(QStringLiteral("editLog"))->toPlainText(); }

    vxtest::ConfigSimEnv sim;
    vxtest::TempDir dir;
};

TEST_F(SystemLogSim, ReadsOnOpeningAndSavesWhatIsShown)
{
    ASSERT_TRUE(sim.sim.control("{\"system_log\": \"line one\\nline two\\n\"}"));
    SystemLog dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(dialog).isEmpty(); }, 30000));
    EXPECT_EQ(shown(dialog), QStringLiteral("System log\nline one\nline two\n"));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("labTips"))->text().startsWith(QStringLiteral("System log at ")));

    const QString path = QString::fromStdString(dir.file("saved.txt"));
    QString suggested;
    Prompt::setFileHandler([&](const FileRequest& request) {
        suggested = request.directory;
        return path;
    });
    // The type box moved on without a read: the name still says System.
    dialog.findChild<QComboBox*>(QStringLiteral("cmbLogType"))->setCurrentIndex(1);
    dialog.slotSave();
    // The proposed name in the user's folder (home here: no Documents folder).
    EXPECT_EQ(QFileInfo(suggested).absolutePath(), QDir::homePath()) << suggested.toStdString();
    EXPECT_TRUE(QFileInfo(suggested).fileName().startsWith(QStringLiteral("127.0.0.1-"))) << suggested.toStdString();
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("-System.txt"))) << suggested.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("System log\nline one\nline two\n"));

    // A folder that cannot take the file: the box, and nothing half written.
    Prompt::setFileHandler([&](const FileRequest&) { return QString::fromStdString(dir.file("missing/dir/x.txt")); });
    dialog.slotSave();
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Save system log failed!"));
}

TEST_F(SystemLogSim, AReplyWithoutTextIsAFailureWithItsOwnReason)
{
    ASSERT_TRUE(sim.sim.control("{\"system_log\": null}"));
    SystemLog dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.env.prompts.isEmpty(); }, 30000));
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Get system log failed! reason : The camera sent no log."));
    EXPECT_TRUE(shown(dialog).isEmpty());
    // Nothing read: Save asks for no file.
    dialog.slotSave();
    EXPECT_TRUE(sim.env.files.isEmpty());
}

} // namespace
