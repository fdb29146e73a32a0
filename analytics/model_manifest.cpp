/*
 * Reads a model package's JSON manifest into a checked NativeModelManifest, and keeps the path of
 * the preferred one in the settings. Every public function ends in readManifest, which applies its
 * rules in a fixed order and stops at the first broken one, so a result is either complete or
 * absent. The rule's text reaches the caller only through diagnoseNativeModelManifest. Optional
 * keys that are absent leave the manifest's defaults, while keys that are present but malformed
 * fail the whole read.
 */
#include "analytics/model_manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VextoraAnalytics {

namespace {

// Collects the first failed rule; a null sink keeps the reader silent.
class Failure {
public:
    explicit Failure(QString* sink) : sink_(sink) {}
    // Returns the empty result itself, so that "return fail(...)" both records the rule and leaves
    // the reader.
    std::optional<NativeModelManifest> operator()(const QString& rule) const
    {
        if (sink_)
            *sink_ = rule;
        return std::nullopt;
    }

private:
    QString* sink_;
};

// An exact integer within the 32-bit range, or `fallback`.
qint64 exactInteger(const QJsonValue& value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined. With these tests 3.0 gives 3, while 3.5 and 2147483648 give the fallback. Callers
    // pick a fallback that their own range check refuses.
    if (!std::isfinite(d) || std::floor(d) != d || d < std::numeric_limits<int32_t>::min() ||
        d > std::numeric_limits<int32_t>::max())
        return fallback;
    return static_cast<qint64>(d);
}

bool validTensorName(const QString& name)
{
    if (name.isEmpty() || name.size() > 127)
        return false;
    // 0x21 to 0x7E leaves out the space (0x20), control characters and DEL (0x7F).
    for (QChar ch : name)
        if (ch.unicode() < 0x21 || ch.unicode() > 0x7E)
            return false;
    return true;
}

bool validLabelCharacters(const QString& label)
{
    // Going through UCS-4 judges a surrogate pair as one code point, so format characters above
    // U+FFFF are caught too.
    for (char32_t code : label.toUcs4()) {
        switch (QChar::category(code)) {
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
            return false;
        default:
            break;
        }
    }
    return true;
}

// The canonical path of a companion file, or empty when it breaks the rule.
QString resolveCompanion(const QJsonValue& value, const QString& folder, const QString& extension,
                         qint64 limit)
{
    // A missing or non-string value reads as an empty name and fails here. Refusing separators and
    // the colon keeps the name from reaching into another folder or drive.
    const QString name = value.toString();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return {};
    if (!name.endsWith(extension, Qt::CaseInsensitive))
        return {};
    const QFileInfo info(QDir(folder).filePath(name));
    if (info.isSymLink() || !info.isFile() || info.size() < 1 || info.size() > limit)
        return {};
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    // The folder comes from the manifest's canonical path, so both sides are free of links and can
    // be compared as text. A file that really lives elsewhere fails.
    if (QFileInfo(canonical).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return {};
    return canonical;
}

std::optional<NativeModelManifest> readManifest(const QString& path, QString* sink)
{
    const Failure fail(sink);
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("model.json is not a file"));
    if (info.size() < 1 || info.size() > kManifestMaxBytes)
        return fail(QStringLiteral("model.json must hold 1 to 65536 bytes"));
    const QString canonical = info.canonicalFilePath();
    QFile file(canonical);
    if (canonical.isEmpty() || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("model.json cannot be opened"));
    // The file may have grown since its size was checked. Asking for one byte more than the limit
    // makes that visible without reading an unbounded amount.
    const QByteArray bytes = file.read(kManifestMaxBytes + 1);
    if (bytes.size() > kManifestMaxBytes || !file.atEnd())
        return fail(QStringLiteral("model.json must hold 1 to 65536 bytes"));

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("model.json is not valid JSON: %1").arg(parseError.errorString()));
    if (!document.isObject())
        return fail(QStringLiteral("model.json is not a JSON object"));
    const QJsonObject json = document.object();

    // A missing schema or a string such as "1" reads as 0 and is refused.
    if (json.value(QLatin1String("schema")).toDouble(0) != 1.0)
        return fail(QStringLiteral("\"schema\" must be 1"));
    if (json.value(QLatin1String("format")).toString() != QLatin1String("yolox-raw-ncnn"))
        return fail(QStringLiteral("\"format\" must be \"yolox-raw-ncnn\""));

    NativeModelManifest manifest;
    manifest.manifestPath = canonical;
    manifest.purpose = json.value(QLatin1String("purpose")).toString();

    const QString folder = QFileInfo(canonical).absolutePath();
    // An empty path marks a broken companion rule. It is reported only after the optional keys
    // below, so a manifest with a bad score_floor and a missing param names score_floor.
    manifest.paramPath =
        resolveCompanion(json.value(QLatin1String("param")), folder, QStringLiteral(".param"), kGraphMaxBytes);
    manifest.weightsPath = resolveCompanion(json.value(QLatin1String("weights")), folder,
                                            QStringLiteral(".bin"), kWeightsMaxBytes);

    manifest.inputBlob = json.value(QLatin1String("input_blob")).toString();
    manifest.outputBlob = json.value(QLatin1String("output_blob")).toString();
    // Missing or malformed numbers become 0 here and are left to validYoloXOptions further down.
    // exactInteger keeps them within 32 bits, so the casts below lose nothing.
    const qint64 width = exactInteger(json.value(QLatin1String("input_width")), 0);
    const qint64 height = exactInteger(json.value(QLatin1String("input_height")), 0);
    const qint64 classes = exactInteger(json.value(QLatin1String("classes")), 0);
    manifest.options.inputWidth = static_cast<int32_t>(width);
    manifest.options.inputHeight = static_cast<int32_t>(height);
    manifest.options.classes = static_cast<int32_t>(classes);

    if (json.contains(QLatin1String("person_class_id"))) {
        // The fallback is -1 because 0 is a valid class. When classes itself was unreadable it is
        // 0, so any person_class_id fails here, before the message about classes is reached.
        const qint64 person = exactInteger(json.value(QLatin1String("person_class_id")), -1);
        if (person < 0 || person >= classes)
            return fail(QStringLiteral("\"person_class_id\" must be 0 to classes-1"));
        manifest.options.personClassId = static_cast<uint32_t>(person);
    }
    if (json.contains(QLatin1String("score_floor"))) {
        const double floor = json.value(QLatin1String("score_floor")).toDouble(0);
        // The value is tested again as a float, since that is what gets stored: 1e-50 is above 0
        // as a double but becomes 0 as a float.
        if (!(floor > 0 && floor <= 1 && static_cast<float>(floor) > 0))
            return fail(QStringLiteral("\"score_floor\" must be above 0 and at most 1"));
        manifest.options.scoreFloor = static_cast<float>(floor);
    }
    if (json.contains(QLatin1String("nms_overlap"))) {
        const double overlap = json.value(QLatin1String("nms_overlap")).toDouble(0);
        // Both ends need the float test: 0.99999999999 is below 1 as a double but rounds to 1 as a
        // float.
        if (!(overlap > 0 && overlap < 1 && static_cast<float>(overlap) > 0 && static_cast<float>(overlap) < 1))
            return fail(QStringLiteral("\"nms_overlap\" must be above 0 and below 1"));
        manifest.options.nmsOverlap = static_cast<float>(overlap);
    }
    if (json.contains(QLatin1String("detection_fps"))) {
        const qint64 fps = exactInteger(json.value(QLatin1String("detection_fps")), 0);
        if (fps < 1 || fps > 30)
            return fail(QStringLiteral("\"detection_fps\" must be 1 to 30"));
        manifest.detectionFps = static_cast<uint32_t>(fps);
    }

    if (manifest.paramPath.isEmpty())
        return fail(QStringLiteral("\"param\" must name a .param file of 1 to 4194304 bytes in the package folder"));
    if (manifest.weightsPath.isEmpty())
        return fail(QStringLiteral("\"weights\" must name a .bin file of 1 to 134217728 bytes in the package folder"));
    if (!validTensorName(manifest.inputBlob))
        return fail(QStringLiteral("\"input_blob\" must be 1 to 127 printable ASCII characters without space"));
    if (!validTensorName(manifest.outputBlob))
        return fail(QStringLiteral("\"output_blob\" must be 1 to 127 printable ASCII characters without space"));
    if (!validYoloXOptions(manifest.options))
        return fail(QStringLiteral("\"input_width\" and \"input_height\" must be 32 to 1280 in steps of 32, "
                                   "\"classes\" 1 to 256"));

    if (json.contains(QLatin1String("class_ids"))) {
        const QJsonValue value = json.value(QLatin1String("class_ids"));
        if (!value.isArray())
            return fail(QStringLiteral("\"class_ids\" must be an array"));
        const QJsonArray ids = value.toArray();
        if (ids.isEmpty() || ids.size() > classes)
            return fail(QStringLiteral("\"class_ids\" must hold 1 to classes entries"));
        for (const QJsonValue& entry : ids) {
            const qint64 id = exactInteger(entry, -1);
            if (id < 0 || id >= classes)
                return fail(QStringLiteral("\"class_ids\" entries must be 0 to classes-1"));
            manifest.classIds.push_back(static_cast<uint32_t>(id));
        }
        // Sorting puts equal ids side by side for adjacent_find: 2, 0, 2 becomes 0, 2, 2 and is
        // refused. It also means classIds is ascending whatever order the file used.
        std::sort(manifest.classIds.begin(), manifest.classIds.end());
        if (std::adjacent_find(manifest.classIds.begin(), manifest.classIds.end()) != manifest.classIds.end())
            return fail(QStringLiteral("\"class_ids\" holds a class twice"));
    }

    if (json.contains(QLatin1String("counting_classes"))) {
        const QJsonValue value = json.value(QLatin1String("counting_classes"));
        if (!value.isArray())
            return fail(QStringLiteral("\"counting_classes\" must be an array"));
        const QJsonArray entries = value.toArray();
        if (entries.isEmpty() || entries.size() > classes)
            return fail(QStringLiteral("\"counting_classes\" must hold 1 to classes entries"));
        for (const QJsonValue& entryValue : entries) {
            // An entry that is not an object reads as an empty one, so its id becomes -1 and fails
            // below.
            const QJsonObject entry = entryValue.toObject();
            const qint64 id = exactInteger(entry.value(QLatin1String("id")), -1);
            if (id < 0 || id >= classes)
                return fail(QStringLiteral("a counting class \"id\" must be 0 to classes-1"));
            // Unlike class_ids, these entries keep the file's order, so duplicates are searched
            // for among those already accepted.
            const bool taken = std::any_of(manifest.countingClasses.begin(), manifest.countingClasses.end(),
                                           [id](const NativeCountingClass& c) { return c.id == id; });
            if (taken)
                return fail(QStringLiteral("a counting class \"id\" is given twice"));
            // Trimmed before the length check, so surrounding blanks neither count towards the 48
            // UTF-16 units nor rescue a blank label.
            const QString label = entry.value(QLatin1String("label")).toString().trimmed();
            if (label.isEmpty() || label.size() > 48)
                return fail(QStringLiteral("a counting class \"label\" must be 1 to 48 characters"));
            const QJsonValue preview = entry.value(QLatin1String("preview"));
            // Only an absent preview counts as false. A null, a 1 or the string "true" is refused
            // rather than silently read as false.
            if (!preview.isUndefined() && !preview.isBool())
                return fail(QStringLiteral("a counting class \"preview\" must be true or false"));
            if (!validLabelCharacters(label))
                return fail(QStringLiteral("a counting class \"label\" holds a control or format character"));
            manifest.countingClasses.push_back({static_cast<uint32_t>(id), label, preview.toBool(false)});
        }
    }
    return manifest;
}

} // namespace

std::optional<NativeModelManifest> readNativeModelManifest(const QString& path)
{
    return readManifest(path, nullptr);
}

std::optional<NativeModelManifest> diagnoseNativeModelManifest(const QString& path, QString& failure)
{
    // Cleared first, so after a successful read the text is empty and not left over from an
    // earlier call.
    failure.clear();
    return readManifest(path, &failure);
}

std::optional<NativeModelManifest> readPreferredNativeModel(const QSettings& settings)
{
    const QVariant value = settings.value(QLatin1String(kModelManifestKey));
    if (!value.isValid())
        return std::nullopt;
    // The manifest is read and checked again on each call, so a package changed or removed since
    // it was remembered gives nothing.
    return readNativeModelManifest(value.toString());
}

std::optional<NativeModelManifest> rememberNativeModel(QSettings& settings, const QString& path)
{
    // The canonical path is what gets stored, so the setting does not depend on the working
    // directory or on a link that may later point elsewhere. It is empty when the file does not
    // exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    auto manifest = readNativeModelManifest(canonical);
    // Stored only after the manifest passed every check; a failed attempt leaves the earlier
    // preference in place.
    if (manifest)
        settings.setValue(QLatin1String(kModelManifestKey), canonical);
    return manifest;
}

} // namespace VextoraAnalytics
