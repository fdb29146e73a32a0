// The application as a process: a second start is refused with the box's text,
// and a termination signal ends the event loop so that the list is saved.
#include "tests/app/app_test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// One private account for the application processes of a test.
class ClientAccount {
public:
    ClientAccount()
    {
        const QString home = env_.folder(QStringLiteral("client-home"));
        const QString runtime = home + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        chmod(runtime.toUtf8().constData(), 0700);
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("HOME"), home);
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment_.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment_.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + "/no-bus");
        environment_.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        environment_.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
        environment_.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment_.insert(QStringLiteral("VX_PROMPT_LOG"), home + QStringLiteral("/prompts.log"));
        settingsPath_ = home + QStringLiteral("/config/Vextora/VMS.conf");
        logPath_ = home + QStringLiteral("/data/Vextora/VMS/vextoravms.log");
        promptsPath_ = home + QStringLiteral("/prompts.log");
    }

    // The client runs in a network namespace of its own: its start-up discovery
    // sends WS-Discovery multicast, which must never leave this machine's loopback.
    // unshare replaces itself with the client, so signals reach the client directly.
    void start(QProcess& process) const
    {
        process.setProcessEnvironment(environment_);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral(VX_CLIENT_EXE)});
    }

    // Waits (bounded) until the window reports it is up.
    bool waitReady(QProcess& process) const
    {
        for (int i = 0; i < 600; i++) {
            QFile log(logPath_);
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("[MAIN] window ready"))
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }

    QByteArray readFile(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray log() const { return readFile(logPath_); }
    const QString& settingsPath() const { return settingsPath_; }
    const QString& promptsPath() const { return promptsPath_; }

private:
    vxtest::AppTestEnv env_;
    QProcessEnvironment environment_;
    QString settingsPath_;
    QString logPath_;
    QString promptsPath_;
};

TEST(ClientProcess, TerminationSavesTheListAndASecondStartIsRefused)
{
    ClientAccount account;
    QDir().mkpath(QFileInfo(account.settingsPath()).absolutePath());
    {
        QSettings saved(account.settingsPath(), QSettings::IniFormat);
        saved.beginWriteArray(QStringLiteral("devices"));
        saved.setArrayIndex(0);
        saved.setValue(QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
        saved.setValue(QStringLiteral("port"), 8080);
        saved.setValue(QStringLiteral("user"), QStringLiteral("admin"));
        saved.setValue(QStringLiteral("pass"), QStringLiteral("plain"));
        saved.endArray();
    }

    QProcess first;
    account.start(first);
    ASSERT_TRUE(account.waitReady(first)) << "the first instance did not come up";

    const QByteArray settingsBefore = account.readFile(account.settingsPath());
    QProcess second;
    account.start(second);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(account.readFile(account.promptsPath()).contains("The Vextora Client application is already running."));
    EXPECT_EQ(account.readFile(account.settingsPath()), settingsBefore) << "the second start leaves the settings alone";

    kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    QSettings saved(account.settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(saved.beginReadArray(QStringLiteral("devices")), 1);
    saved.setArrayIndex(0);
    EXPECT_EQ(saved.value(QStringLiteral("ip")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(saved.contains(QStringLiteral("is_p2p"))) << "written by the save at shutdown";
    EXPECT_EQ(saved.value(QStringLiteral("pass")).toString(), QStringLiteral("plain")) << "no secret store here";
    saved.endArray();
    EXPECT_EQ(QFile(account.settingsPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

// A settings file cut in half (no "size" line): the start keeps it whole beside
// itself before anything writes the file, and the exit save keeps the sound entry.
TEST(ClientProcess, ADamagedDeviceListIsKeptBeforeTheFirstWrite)
{
    ClientAccount account;
    QDir().mkpath(QFileInfo(account.settingsPath()).absolutePath());
    const QByteArray damaged = "[devices]\n1\\ip=127.0.0.1\n1\\port=8080\n2\\ip=127.0.0.2\n";
    {
        QFile file(account.settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    QProcess client;
    account.start(client);
    ASSERT_TRUE(account.waitReady(client)) << "the client did not come up";
    kill(static_cast<pid_t>(client.processId()), SIGTERM);
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitCode(), 0);

    const QDir folder = QFileInfo(account.settingsPath()).absoluteDir();
    const QStringList copies = folder.entryList({QStringLiteral("VMS.conf.damaged-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(account.readFile(folder.filePath(copies[0])), damaged);
    QSettings saved(account.settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("devices/1/ip")).toString(), QStringLiteral("127.0.0.1"));
}

// A settings file hand-edited or written by another version, every interval, count,
// level and limit out of its range: the window still comes up, and the log names
// each key once with the default taken instead.
TEST(ClientProcess, OutOfRangeSettingsStillBringTheWindowUp)
{
    ClientAccount account;
    QDir().mkpath(QFileInfo(account.settingsPath()).absolutePath());
    const std::pair<const char*, const char*> bad[] = {
        {"probeInterval", "0"},
        {"renewInterval", "-1"},
        {"pollInterval", "0"},
        {"numOfPollWindows", "-4"},
        {"logLevel", "99"},
        {"recordTime", "-1"},
        {"recordSize", "-1"},
    };
    {
        QFile file(account.settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The tour starts with the window, so its timer is armed from these values.
        file.write("[General]\nautoStartPoll=1\n");
        for (const auto& [key, value] : bad)
            file.write(QByteArray(key) + '=' + value + '\n');
        file.write("[localArchive]\nfifo=false\n");
    }
    QProcess client;
    account.start(client);
    ASSERT_TRUE(account.waitReady(client)) << "the client did not come up:\n" << account.log().toStdString();

    const QList<QByteArray> lines = account.log().split('\n');
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(key);
        const QByteArray named = QByteArray("[WARN] [SETTINGS] ") + key + '=' + value + ' ';
        int count = 0;
        for (const QByteArray& line : lines)
            count += line.contains(named) ? 1 : 0;
        EXPECT_EQ(count, 1);
    }
    kill(static_cast<pid_t>(client.processId()), SIGTERM);
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
}

} // namespace
