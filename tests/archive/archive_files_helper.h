// Makes recording files for the archive tests: managed and unmanaged segments with
// or without their index, segments still being written, and a volume reading that
// grows by a fixed amount for every managed segment deleted.
#pragma once

#include "archive/local_recording_start_check.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vxtest {

inline const QString kArchiveCamera =
    QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
inline const QString kOtherCamera =
    QStringLiteral("ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100");

// Writes bytes to path (replacing it).
void writeFile(const QString& path, const QByteArray& bytes = QByteArray("RIFF"));

// A finished managed segment name, ordered by n: "vxr-live-<17 digits>-<32 hex>.avi".
QString managedName(int n, const QString& suffix = QStringLiteral(".avi"));

// An unmanaged segment name whose "cam-" prefix is the first 8 characters of camera.
QString unmanagedName(const QString& camera, int n);

// Writes the index of media naming camera.
void writeIndex(const QString& media, const QString& camera, qint64 startUtcMs = 1700000000000);

// Number of managed ".avi" segments in folder.
int managedCount(const QString& folder);

// A volume of totalBytes whose free space is initialFree plus perDeleted for each
// managed segment gone from folder since the reading was made.
struct GrowingVolume {
    GrowingVolume(const QString& folder, int64_t totalBytes, int64_t initialFree, int64_t perDeleted);
    LocalRecordingStartCheck::Volume operator()(const QString& folder) const;

    QString folder;
    int64_t totalBytes;
    int64_t initialFree;
    int64_t perDeleted;
    int initialCount;
};

} // namespace vxtest
