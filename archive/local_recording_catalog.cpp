// Index files of finished recordings: compact JSON {"v":1,"camera","name",
// "startUtcMs","durationMs","audio"}, written through QSaveFile.
#include "archive/local_recording_catalog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

namespace LocalRecordingCatalog {

namespace {

constexpr qint64 kMaxIndexBytes = maxIndexBytes;
constexpr qint64 kLastStartUtcMs = 253402300799999LL; // 9999-12-31 23:59:59.999 UTC
constexpr qint64 kMaxDurationMs = 604800000LL;        // seven days
constexpr int kMaxNameChars = 160;

QString indexPathOf(const QString& mediaPath)
{
    return mediaPath + QStringLiteral(".vxr-index.json");
}

bool validCameraKey(const QString& key)
{
    // The length is tested first, so an empty key fails here. Upper-case A-F is refused below, not
    // converted.
    if (key.size() != 64)
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

QString cleanName(const QString& name)
{
    // Whitespace is trimmed and collapsed before the cut, so the limit counts cleaned characters.
    // Writing and reading both pass through here, which holds a name from an edited index to the
    // same limit.
    return name.simplified().left(kMaxNameChars);
}

// A regular file that is not a symbolic link.
bool plainFile(const QFileInfo& info)
{
    return !info.isSymLink() && info.isFile();
}

} // namespace

bool write(const Segment& segment)
{
    // Tested before the file is opened, so a refused segment leaves an index already there
    // untouched.
    if (!validCameraKey(segment.camera) || segment.startUtcMs < 1 || segment.durationMs < 1)
        return false;
    QJsonObject object;
    object.insert(QStringLiteral("v"), 1);
    object.insert(QStringLiteral("camera"), segment.camera);
    object.insert(QStringLiteral("name"), cleanName(segment.name));
    object.insert(QStringLiteral("startUtcMs"), segment.startUtcMs);
    object.insert(QStringLiteral("durationMs"), segment.durationMs);
    object.insert(QStringLiteral("audio"), segment.audio);
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);

    QSaveFile file(indexPathOf(segment.path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // After a short write the temporary file is dropped, and an earlier index under this name
    // survives.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // The new index appears under its final name only here. Returning without this commit would
    // discard it.
    return file.commit();
}

Segment read(const QFileInfo& media)
{
    QFileInfo mediaInfo(media);
    // Drops attributes the caller's QFileInfo may have cached, so the checks below see the file as
    // it is now.
    mediaInfo.refresh();
    if (!plainFile(mediaInfo) || !mediaInfo.fileName().endsWith(QStringLiteral(".avi"), Qt::CaseSensitive))
        return Segment();
    const QString mediaPath = mediaInfo.absoluteFilePath();
    const QFileInfo sideIndex(mediaPath + QStringLiteral(".idx"));
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to catch
    // that case too.
    if (sideIndex.exists() || sideIndex.isSymLink())
        return Segment();

    const QFileInfo indexInfo(indexPathOf(mediaPath));
    if (!plainFile(indexInfo) || indexInfo.size() > kMaxIndexBytes)
        return Segment();
    QFile file(indexInfo.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return Segment();
    // Asks for one byte over the limit: a file that grew after the size check comes back as 4097
    // bytes and is refused by fromIndexBytes.
    return fromIndexBytes(file.read(kMaxIndexBytes + 1), mediaPath);
}

Segment fromIndexBytes(const QByteArray& bytes, const QString& mediaPath)
{
    if (bytes.size() > kMaxIndexBytes)
        return Segment();
    // Malformed JSON or a top-level array gives an empty object here, which then fails the version
    // test because a missing "v" reads as 0.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();

    if (object.value(QStringLiteral("v")).toInteger(0) != 1)
        return Segment();
    const QString camera = object.value(QStringLiteral("camera")).toString();
    if (!validCameraKey(camera))
        return Segment();
    const qint64 start = object.value(QStringLiteral("startUtcMs")).toInteger(0);
    // A missing or non-integer start reads as 0 and is refused by the lower bound; the duration
    // below works the same way.
    if (start < 1 || start > kLastStartUtcMs)
        return Segment();
    const qint64 duration = object.value(QStringLiteral("durationMs")).toInteger(0);
    if (duration < 1 || duration > kMaxDurationMs)
        return Segment();

    // Filled only once every check has passed, so callers get a whole record or an empty one. Name
    // and audio never cause a refusal: when missing they become an empty name and false.
    Segment result;
    result.path = mediaPath;
    result.camera = camera;
    result.name = cleanName(object.value(QStringLiteral("name")).toString());
    result.startUtcMs = start;
    result.durationMs = duration;
    result.audio = object.value(QStringLiteral("audio")).toBool(false);
    return result;
}

} // namespace LocalRecordingCatalog
