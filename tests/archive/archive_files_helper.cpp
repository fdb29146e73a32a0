// Recording files and volume readings for the archive tests.
#include "tests/archive/archive_files_helper.h"

#include "archive/local_recording_catalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vxtest {

// Creates the named files, index records and disk readings that archive tests work on, without
// encoding any video. The name builders only return strings; writeFile and writeIndex put
// something on disk. GrowingVolume recounts the managed files at each reading, so deleting one
// shows up as free space. The writers use ASSERT, which ends only the helper, so the calling test
// goes on after a failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QString managedName(int n, const QString& suffix)
{
    // Both numbers have a fixed width, so sorting by name sorts by n: 26 gives 20260101000000026
    // and a hexadecimal part ending in 1a.
    return QStringLiteral("vxr-live-%1-%2%3")
        .arg(20260101000000000LL + n, 17, 10, QLatin1Char('0'))
        .arg(QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')), suffix);
}

QString unmanagedName(const QString& camera, int n)
{
    return QStringLiteral("cam-%1-%2_20260101_%3.avi")
        .arg(camera.left(8), QStringLiteral("%1").arg(n, 16, 16, QLatin1Char('0')))
        .arg(120000000 + n, 9, 10, QLatin1Char('0'));
}

void writeIndex(const QString& media, const QString& camera, qint64 startUtcMs)
{
    LocalRecordingCatalog::Segment record;
    record.path = media;
    record.camera = camera;
    record.name = QStringLiteral("Gate");
    record.startUtcMs = startUtcMs;
    record.durationMs = 30000;
    ASSERT_TRUE(LocalRecordingCatalog::write(record)) << media.toStdString();
}

int managedCount(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("vxr-live-*.avi")}, QDir::Files).size();
}

// The count is taken here, so the segments must be in the folder before the volume is constructed.
GrowingVolume::GrowingVolume(const QString& folder_, int64_t total, int64_t free, int64_t per)
    : folder(folder_), totalBytes(total), initialFree(free), perDeleted(per), initialCount(managedCount(folder_))
{
}

LocalRecordingStartCheck::Volume GrowingVolume::operator()(const QString&) const
{
    LocalRecordingStartCheck::Volume v;
    v.folderExists = v.valid = v.ready = v.writable = true;
    v.totalBytes = totalBytes;
    // With 5 segments at first and 3 now, an initialFree of 100 and a perDeleted of 30 read as
    // 160.
    v.freeBytes = initialFree + int64_t(initialCount - managedCount(folder)) * perDeleted;
    return v;
}

} // namespace vxtest
