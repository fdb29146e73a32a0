// The desktop's secret store through QtKeychain. The SecretSession tests run only
// inside tests/peers/secret_session.sh (a private D-Bus session with gnome-keyring);
// the no-bus test runs everywhere.
#include "app/device_persistence.h"

#include "app/secret_store.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <QFile>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

ONVIF_DEVICE_EX deviceWithPassword(const char* host, const char* password)
{
    ONVIF_DEVICE_EX device = vxtest::makeDevice(host, 80, "");
    snprintf(device.onvif_device.username, sizeof(device.onvif_device.username), "%s", "admin");
    snprintf(device.onvif_device.password, sizeof(device.onvif_device.password), "%s", password);
    return device;
}

QString secretToolLookup(const QString& key)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"), QStringLiteral("Vextora Client")});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

class SecretSession : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VX_SECRET_SESSION") != QLatin1String("1"))
            GTEST_SKIP() << "runs inside tests/peers/secret_session.sh";
        PasswordVault::setBackend(std::make_shared<KeychainSecretStore>(10000));
    }
    vxtest::AppTestEnv env;
};

TEST_F(SecretSession, PasswordsLiveInTheKeyring)
{
    PasswordVault::setBackend(std::make_shared<KeychainSecretStore>(10000));
    QList<ONVIF_DEVICE_EX> list {deviceWithPassword("10.0.0.1", "kept-in-keyring")};
    saveDevices(list);
    EXPECT_TRUE(PasswordVault::available());
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString());
    EXPECT_EQ(secretToolLookup(deviceSecretKey(list[0])), QStringLiteral("kept-in-keyring"));

    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_STREQ(loaded[0].onvif_device.password, "kept-in-keyring");

    QList<ONVIF_DEVICE_EX> none;
    saveDevices(none);
    EXPECT_EQ(secretToolLookup(deviceSecretKey(list[0])), QString());
}

TEST_F(SecretSession, AnOldPlainPasswordMoves)
{
    PasswordVault::setBackend(std::make_shared<KeychainSecretStore>(10000));
    vxtest::writePlainPasswordDevice(QStringLiteral("10.0.0.2"), QStringLiteral("was-plain"));
    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_STREQ(loaded[0].onvif_device.password, "was-plain");
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString());
    EXPECT_EQ(secretToolLookup(deviceSecretKey(loaded[0])), QStringLiteral("was-plain"));
}

// A password goes to the keyring when it is entered (the save on change); the
// exit save writes the file only: a password changed since stays in the file
// until the next start moves it.
TEST_F(SecretSession, TheExitSaveLeavesTheKeyringAlone)
{
    QList<ONVIF_DEVICE_EX> list {deviceWithPassword("10.0.0.5", "entered")};
    const QString key = deviceSecretKey(list[0]);
    saveDevices(list, DeviceSecrets::Store);
    EXPECT_EQ(secretToolLookup(key), QStringLiteral("entered"));
    saveDevices(list, DeviceSecrets::FileOnly);
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString()) << "the keyring holds it";

    snprintf(list[0].onvif_device.password, sizeof(list[0].onvif_device.password), "%s", "changed");
    saveDevices(list, DeviceSecrets::FileOnly);
    EXPECT_EQ(secretToolLookup(key), QStringLiteral("entered")) << "the exit save does not write the keyring";
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QStringLiteral("changed"));

    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_STREQ(loaded[0].onvif_device.password, "changed");
    EXPECT_EQ(secretToolLookup(key), QStringLiteral("changed"));
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString());
}

TEST(SecretStoreNoBus, TheFileKeepsThePasswordOwnerOnlyWithOneWarning)
{
    vxtest::AppTestEnv env;
    const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QString bus = QStringLiteral("unix:path=") + env.root() + QStringLiteral("/no-bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
    PasswordVault::setBackend(std::make_shared<KeychainSecretStore>(10000));

    QList<ONVIF_DEVICE_EX> list {deviceWithPassword("10.0.0.3", "in-file"), deviceWithPassword("10.0.0.4", "too")};
    saveDevices(list);
    EXPECT_FALSE(PasswordVault::available());
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QStringLiteral("in-file"));
    EXPECT_EQ(QFile(env.settingsFile()).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther),
        QFile::Permissions());
    QList<ONVIF_DEVICE_EX> loaded;
    getDevices(loaded);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_STREQ(loaded[1].onvif_device.password, "too");
    EXPECT_EQ(env.logLines().filter(QStringLiteral("[WARN]")).filter(QStringLiteral("unavailable")).size(), 1);

    if (previous.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", previous);
}

} // namespace
