// An exported device list holds plain passwords: it is written owner-only, also
// over an older file that others could read and whatever the process umask.
#include "app/device_list_file.h"

#include "app/text_field.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives 0 when the file cannot be examined, which can never equal the expected 0600, so a missing
// file fails the check. The mask drops the file type and keeps the permission and special bits.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST(DeviceListExportMode, WrittenFileIsOwnerOnly)
{
    vxtest::AppTestEnv env;
    ONVIF_DEVICE_EX device = vxtest::makeDevice("192.0.2.1", 80);
    copyTextField(device.onvif_device.username, QStringLiteral("admin"));
    copyTextField(device.onvif_device.password, QStringLiteral("s3cret"));
    const QList<ONVIF_DEVICE_EX> devices {device};

    // A umask of 0 removes no permission bits, so those rows show that the mode comes from the
    // writer itself.
    const struct {
        const char* name;
        int olderFileMode; // 0: no older file
        mode_t umask;
    } rows[] = {
        {"new.xml", 0, 022},
        {"new-open-umask.xml", 0, 0},
        {"over-readable.xml", 0644, 022},
        {"over-world-writable.xml", 0666, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(env.root()).filePath(QString::fromLatin1(row.name));
        if (row.olderFileMode != 0) {
            QFile older(path);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.close();
            // The mode is set explicitly because the umask in force at creation would take bits
            // away, for example 0666 to 0644 under 022.
            ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode_t(row.olderFileMode)), 0);
        }
        // The umask belongs to the whole process. It is put back before the assertion, since a
        // failed ASSERT leaves the test at once and would pass the changed mask on to later tests.
        const mode_t previous = umask(row.umask);
        const bool written = writeDeviceListFile(path, devices);
        umask(previous);
        ASSERT_TRUE(written);
        EXPECT_EQ(modeOf(path), mode_t(0600));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("s3cret")) << "the documented format keeps the password";
    }
}
