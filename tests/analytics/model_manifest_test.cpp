// The model package manifest: every rule of the reader, its diagnostic twin and the
// remembered package in the settings.
#include "analytics/model_manifest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

using namespace VextoraAnalytics;

namespace {

// The fatal checks need a void function and leave only this helper, so a caller carries on with
// the failure recorded. Truncating lets a test write the same path repeatedly, and an empty array
// passes because 0 bytes written equals its size.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// These keys are enough for a valid manifest, and the tests change a copy of it. The file names
// must match those the Package constructor writes. With 80 classes the highest valid id is 79.
QJsonObject validJson()
{
    return QJsonObject{{"schema", 1},
                       {"format", "yolox-raw-ncnn"},
                       {"purpose", "people"},
                       {"param", "net.param"},
                       {"weights", "net.bin"},
                       {"input_blob", "images"},
                       {"output_blob", "output"},
                       {"input_width", 416},
                       {"input_height", 256},
                       {"classes", 80}};
}

// A package folder on disk that lives as long as the object: the temporary folder is deleted with
// it, so a manifest must be read while its Package still exists.
class Package {
public:
    Package()
    {
        // A constructor cannot use the fatal ASSERT checks, because they return from the function,
        // so a folder that could not be made is only recorded here.
        EXPECT_TRUE(dir_.isValid());
        writeBytes(file("net.param"), "7767517\n");
        writeBytes(file("net.bin"), QByteArray(16, '\0'));
    }
    // This only builds a path and does not look at the disk, so it also serves for files that are
    // yet to be written or are meant to be missing.
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // The name is fixed, so a second call replaces the first manifest. The method can be const
    // because it changes the disk and not the object.
    QString writeManifest(const QJsonObject& json) const
    {
        writeBytes(file("model.json"), QJsonDocument(json).toJson());
        return file("model.json");
    }

private:
    QTemporaryDir dir_;
};

struct ManifestCase {
    const char* name;
    // The change gets the package as well as the JSON because some cases must also put a file,
    // folder or link beside the manifest.
    std::function<void(QJsonObject&, const Package&)> change;
    bool valid;
    // Most rows look for the key with its quotation marks, so that the text has to name the key
    // itself and not merely use the same word.
    const char* failure;  // part of the diagnostic text when refused
};

} // namespace

TEST(ModelManifest, ValidPackageReadsEveryField)
{
    Package package;
    QJsonObject json = validJson();
    // The optional values differ from the defaults, for example 0.25 against 0.10 and 5 frames per
    // second against 10, so a key that was skipped would show. Person class 0 must also stay
    // distinct from no person class.
    json["person_class_id"] = 0;
    json["score_floor"] = 0.25;
    json["nms_overlap"] = 0.4;
    json["detection_fps"] = 5;
    // Given out of order on purpose: the reader sorts the ids, so {5, 2} is expected back as {2,
    // 5}.
    json["class_ids"] = QJsonArray{5, 2};
    // Class 7 is not among the class ids above, so a counting class need not be one of them. The
    // first label loses its outer spaces, and the second entry leaves out the preview, which then
    // reads as false.
    json["counting_classes"] = QJsonArray{QJsonObject{{"id", 2}, {"label", "  Car  "}, {"preview", true}},
                                          QJsonObject{{"id", 7}, {"label", "Truck"}}};
    // An unknown key does not make the manifest invalid.
    json["unknown_key"] = "ignored";
    const auto manifest = readNativeModelManifest(package.writeManifest(json));
    ASSERT_TRUE(manifest);
    // The reader gives canonical paths, so the expected ones are resolved too; otherwise a
    // temporary folder reached through a link would make equal files look different.
    EXPECT_EQ(manifest->manifestPath, QFileInfo(package.file("model.json")).canonicalFilePath());
    EXPECT_EQ(manifest->paramPath, QFileInfo(package.file("net.param")).canonicalFilePath());
    EXPECT_EQ(manifest->weightsPath, QFileInfo(package.file("net.bin")).canonicalFilePath());
    EXPECT_EQ(manifest->purpose, "people");
    EXPECT_EQ(manifest->inputBlob, "images");
    EXPECT_EQ(manifest->outputBlob, "output");
    EXPECT_EQ(manifest->options.inputWidth, 416);
    EXPECT_EQ(manifest->options.inputHeight, 256);
    EXPECT_EQ(manifest->options.classes, 80);
    EXPECT_FLOAT_EQ(manifest->options.scoreFloor, 0.25f);
    EXPECT_FLOAT_EQ(manifest->options.nmsOverlap, 0.4f);
    EXPECT_EQ(manifest->options.personClassId, std::optional<uint32_t>(0));
    EXPECT_EQ(manifest->detectionFps, 5u);
    EXPECT_EQ(manifest->classIds, (std::vector<uint32_t>{2, 5}));
    // Fatal, because the entries are indexed below.
    ASSERT_EQ(manifest->countingClasses.size(), 2u);
    EXPECT_EQ(manifest->countingClasses[0].id, 2u);
    EXPECT_EQ(manifest->countingClasses[0].label, "Car");
    EXPECT_TRUE(manifest->countingClasses[0].preview);
    EXPECT_EQ(manifest->countingClasses[1].id, 7u);
    EXPECT_FALSE(manifest->countingClasses[1].preview);
}

TEST(ModelManifest, DefaultsWhenOptionalKeysAreAbsent)
{
    Package package;
    const auto manifest = readNativeModelManifest(package.writeManifest(validJson()));
    ASSERT_TRUE(manifest);
    // The defaults for absent keys are fixed here. An absent class list reads as empty, although
    // an empty array written in the manifest is refused in the table below.
    EXPECT_FLOAT_EQ(manifest->options.scoreFloor, 0.10f);
    EXPECT_FLOAT_EQ(manifest->options.nmsOverlap, 0.55f);
    EXPECT_FALSE(manifest->options.personClassId);
    EXPECT_EQ(manifest->detectionFps, 10u);
    EXPECT_TRUE(manifest->classIds.empty());
    EXPECT_TRUE(manifest->countingClasses.empty());
}

// Each row starts from the valid manifest, so its change alone decides the result. Limits are
// tried from both sides where it matters: a blob name of 127 characters passes and 128 fails, 30
// frames per second passes and 31 fails. The two fractions are checked as floats: 1e-50 is above
// zero as a double but becomes 0, and 0.99999999999 becomes 1, which the overlap may not reach
// though the score floor may.
TEST(ModelManifest, RulesTable)
{
    const ManifestCase cases[] = {
        {"schema 2", [](QJsonObject& j, const Package&) { j["schema"] = 2; }, false, "\"schema\""},
        {"schema as text", [](QJsonObject& j, const Package&) { j["schema"] = "1"; }, false, "\"schema\""},
        {"format upper case", [](QJsonObject& j, const Package&) { j["format"] = "YOLOX-RAW-NCNN"; }, false,
         "\"format\""},
        {"param with slash", [](QJsonObject& j, const Package&) { j["param"] = "./net.param"; }, false, "\"param\""},
        {"param with backslash", [](QJsonObject& j, const Package&) { j["param"] = "a\\net.param"; }, false,
         "\"param\""},
        {"param with colon", [](QJsonObject& j, const Package&) { j["param"] = "c:net.param"; }, false, "\"param\""},
        {"param missing file", [](QJsonObject& j, const Package&) { j["param"] = "other.param"; }, false,
         "\"param\""},
        {"param wrong extension", [](QJsonObject& j, const Package&) { j["param"] = "net.bin"; }, false, "\"param\""},
        {"param symbolic link",
         [](QJsonObject& j, const Package& p) {
             // The link points to the valid graph file, so being a link is the only ground for
             // refusal.
             QFile::link(p.file("net.param"), p.file("link.param"));
             j["param"] = "link.param";
         },
         false, "\"param\""},
        {"param upper-case extension",
         [](QJsonObject& j, const Package& p) {
             // The extension is compared without regard to case. The file is written under this
             // exact spelling because a case-sensitive file system would not find it otherwise.
             writeBytes(p.file("NET2.PARAM"), "7767517\n");
             j["param"] = "NET2.PARAM";
         },
         true, ""},
        {"param empty file",
         [](QJsonObject& j, const Package& p) {
             // The name and extension are acceptable here, so the size of zero is what gets it
             // refused.
             writeBytes(p.file("empty.param"), "");
             j["param"] = "empty.param";
         },
         false, "\"param\""},
        {"param over 4 MiB",
         [](QJsonObject& j, const Package& p) {
             // One byte over the limit. The next row uses the limit itself, which is still
             // allowed.
             writeBytes(p.file("big.param"), QByteArray(kGraphMaxBytes + 1, ' '));
             j["param"] = "big.param";
         },
         false, "\"param\""},
        {"param of exactly 4 MiB",
         [](QJsonObject& j, const Package& p) {
             // A graph of nothing but spaces passes, so the reader checks the file's name, kind
             // and size and not its content.
             writeBytes(p.file("big.param"), QByteArray(kGraphMaxBytes, ' '));
             j["param"] = "big.param";
         },
         true, ""},
        {"weights is a folder",
         [](QJsonObject& j, const Package& p) {
             // The folder exists and has the right extension, which shows that the companion must
             // also be a regular file.
             QDir().mkpath(p.file("dir.bin"));
             j["weights"] = "dir.bin";
         },
         false, "\"weights\""},
        {"weights not text", [](QJsonObject& j, const Package&) { j["weights"] = 3; }, false, "\"weights\""},
        {"input blob empty", [](QJsonObject& j, const Package&) { j["input_blob"] = ""; }, false, "\"input_blob\""},
        {"input blob with space", [](QJsonObject& j, const Package&) { j["input_blob"] = "in put"; }, false,
         "\"input_blob\""},
        {"input blob of 128", [](QJsonObject& j, const Package&) { j["input_blob"] = QString(128, 'a'); }, false,
         "\"input_blob\""},
        {"input blob of 127", [](QJsonObject& j, const Package&) { j["input_blob"] = QString(127, 'a'); }, true, ""},
        {"output blob non-ASCII", [](QJsonObject& j, const Package&) { j["output_blob"] = QString::fromUtf8("ausgabe\xc3\xa4"); },
         false, "\"output_blob\""},
        {"width 416.5", [](QJsonObject& j, const Package&) { j["input_width"] = 416.5; }, false, "\"input_width\""},
        {"width 400", [](QJsonObject& j, const Package&) { j["input_width"] = 400; }, false, "\"input_width\""},
        {"width 1312", [](QJsonObject& j, const Package&) { j["input_width"] = 1312; }, false, "\"input_width\""},
        {"width 1280", [](QJsonObject& j, const Package&) { j["input_width"] = 1280; }, true, ""},
        {"height 32", [](QJsonObject& j, const Package&) { j["input_height"] = 32; }, true, ""},
        {"classes missing", [](QJsonObject& j, const Package&) { j.remove("classes"); }, false, "\"classes\""},
        {"classes 257", [](QJsonObject& j, const Package&) { j["classes"] = 257; }, false, "\"classes\""},
        {"person class equal to classes", [](QJsonObject& j, const Package&) { j["person_class_id"] = 80; }, false,
         "\"person_class_id\""},
        {"person class not an integer", [](QJsonObject& j, const Package&) { j["person_class_id"] = "0"; }, false,
         "\"person_class_id\""},
        {"person class 79", [](QJsonObject& j, const Package&) { j["person_class_id"] = 79; }, true, ""},
        {"score floor 0", [](QJsonObject& j, const Package&) { j["score_floor"] = 0; }, false, "\"score_floor\""},
        {"score floor as text", [](QJsonObject& j, const Package&) { j["score_floor"] = "0.5"; }, false,
         "\"score_floor\""},
        {"score floor below the smallest float", [](QJsonObject& j, const Package&) { j["score_floor"] = 1e-50; },
         false, "\"score_floor\""},
        {"overlap rounding to 1", [](QJsonObject& j, const Package&) { j["nms_overlap"] = 0.99999999999; }, false,
         "\"nms_overlap\""},
        {"score floor 1", [](QJsonObject& j, const Package&) { j["score_floor"] = 1; }, true, ""},
        {"overlap 1", [](QJsonObject& j, const Package&) { j["nms_overlap"] = 1; }, false, "\"nms_overlap\""},
        {"fps 0", [](QJsonObject& j, const Package&) { j["detection_fps"] = 0; }, false, "\"detection_fps\""},
        {"fps 31", [](QJsonObject& j, const Package&) { j["detection_fps"] = 31; }, false, "\"detection_fps\""},
        {"fps 30", [](QJsonObject& j, const Package&) { j["detection_fps"] = 30; }, true, ""},
        {"class ids empty", [](QJsonObject& j, const Package&) { j["class_ids"] = QJsonArray{}; }, false,
         "\"class_ids\""},
        {"class ids null", [](QJsonObject& j, const Package&) { j["class_ids"] = QJsonValue(); }, false,
         "\"class_ids\""},
        {"class ids 3 twice", [](QJsonObject& j, const Package&) { j["class_ids"] = QJsonArray{3, 1, 3}; }, false,
         "twice"},
        {"class id 80", [](QJsonObject& j, const Package&) { j["class_ids"] = QJsonArray{80}; }, false,
         "\"class_ids\""},
        {"class id 1.5", [](QJsonObject& j, const Package&) { j["class_ids"] = QJsonArray{1.5}; }, false,
         "\"class_ids\""},
        {"class ids more than classes",
         [](QJsonObject& j, const Package&) {
             // Three ids cannot all differ among two classes, so this list is too long and also
             // repeats an id. The row only asks that the text name the key.
             j["classes"] = 2;
             j["class_ids"] = QJsonArray{0, 1, 1};
         },
         false, "\"class_ids\""},
        {"counting classes not an array", [](QJsonObject& j, const Package&) { j["counting_classes"] = 1; }, false,
         "\"counting_classes\""},
        {"counting label of 49",
         [](QJsonObject& j, const Package&) {
             // The raw text has 51 characters; without the outer spaces 49 remain, one more than
             // allowed.
             j["counting_classes"] = QJsonArray{QJsonObject{{"id", 1}, {"label", " " + QString(49, 'x') + " "}}};
         },
         false, "\"label\""},
        {"counting label of 48 after trimming",
         [](QJsonObject& j, const Package&) {
             // Also 51 characters before trimming, but 48 after it, so the length is measured on
             // the trimmed label. The line break at the end is trimmed away too and does not count
             // as a forbidden character.
             j["counting_classes"] = QJsonArray{QJsonObject{{"id", 1}, {"label", "  " + QString(48, 'x') + "\n"}}};
         },
         true, ""},
        {"counting label holding a tab",
         [](QJsonObject& j, const Package&) {
             // The tab stands between letters, where trimming cannot remove it.
             j["counting_classes"] = QJsonArray{QJsonObject{{"id", 1}, {"label", "a\tb"}}};
         },
         false, "\"label\""},
        {"counting label holding a line separator",
         [](QJsonObject& j, const Package&) {
             // U+2028 is a separator in Unicode and not a control character, so a test for control
             // characters alone would let it through.
             j["counting_classes"] = QJsonArray{QJsonObject{{"id", 1}, {"label", QString("a") + QChar(0x2028) + "b"}}};
         },
         false, "\"label\""},
        {"counting label only spaces",
         [](QJsonObject& j, const Package&) {
             // Not empty as written but empty once trimmed, so the check for an empty label has to
             // follow the trimming.
             j["counting_classes"] = QJsonArray{QJsonObject{{"id", 1}, {"label", "   "}}};
         },
         false, "\"label\""},
        {"counting preview as text",
         [](QJsonObject& j, const Package&) {
             // The text "true" is not converted; the preview must be a JSON boolean.
             j["counting_classes"] = QJsonArray{QJsonObject{{"id", 1}, {"label", "Car"}, {"preview", "true"}}};
         },
         false, "\"preview\""},
        {"counting id twice",
         [](QJsonObject& j, const Package&) {
             // The labels differ, so the repeated id alone causes the refusal.
             j["counting_classes"] = QJsonArray{QJsonObject{{"id", 1}, {"label", "Car"}},
                                                QJsonObject{{"id", 1}, {"label", "Auto"}}};
         },
         false, "twice"},
        {"counting id missing",
         [](QJsonObject& j, const Package&) { j["counting_classes"] = QJsonArray{QJsonObject{{"label", "Car"}}}; },
         false, "\"id\""},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps files made by one case from affecting the next.
        Package package;
        QJsonObject json = validJson();
        // The change must come before the manifest is written, since it edits the JSON in memory
        // and may create the files it names.
        c.change(json, package);
        const QString path = package.writeManifest(json);
        QString failure;
        const auto diagnosed = diagnoseNativeModelManifest(path, failure);
        // Both readers get the same file and must agree, so a rule added to one and not to the
        // other fails here.
        EXPECT_EQ(readNativeModelManifest(path).has_value(), c.valid);
        EXPECT_EQ(diagnosed.has_value(), c.valid);
        if (c.valid) {
            // A successful reading must leave the diagnostic text empty.
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        } else {
            EXPECT_TRUE(failure.contains(QLatin1String(c.failure))) << failure.toStdString();
        }
    }
}

TEST(ModelManifest, SizeOfTheManifestFile)
{
    Package package;
    // The compact form is only the starting point for the padding below and must stay shorter than
    // the size limit, or the padding length would be negative.
    const QByteArray json = QJsonDocument(validJson()).toJson(QJsonDocument::Compact);
    struct SizeCase {
        qint64 size;
        bool valid;
    };
    // The limit itself is allowed and one byte more is not. An empty file is refused with the same
    // message, which is why both refused sizes look for the limit of 65536 in the text.
    for (const SizeCase c : {SizeCase{0, false}, SizeCase{kManifestMaxBytes, true},
                             SizeCase{kManifestMaxBytes + 1, false}}) {
        SCOPED_TRACE(c.size);
        // Trailing white space pads the object to the size asked for.
        QByteArray bytes = c.size == 0 ? QByteArray() : json + QByteArray(c.size - json.size(), ' ');
        // Confirms the padding, so that a wrong result below cannot come from a file of another
        // size.
        ASSERT_EQ(bytes.size(), c.size);
        writeBytes(package.file("model.json"), bytes);
        QString failure;
        EXPECT_EQ(diagnoseNativeModelManifest(package.file("model.json"), failure).has_value(), c.valid);
        if (!c.valid) {
            EXPECT_TRUE(failure.contains("65536")) << failure.toStdString();
        }
    }
    // Valid JSON and well within the size limit, but an array at the top level; this must be told
    // apart from text that does not parse.
    writeBytes(package.file("model.json"), "[1, 2]");
    QString failure;
    EXPECT_FALSE(diagnoseNativeModelManifest(package.file("model.json"), failure));
    EXPECT_TRUE(failure.contains("object"));
    // The object is cut off after a comma, so parsing itself fails and the message speaks of JSON.
    writeBytes(package.file("model.json"), "{\"schema\": 1,");
    EXPECT_FALSE(diagnoseNativeModelManifest(package.file("model.json"), failure));
    EXPECT_TRUE(failure.contains("JSON"));
}

TEST(ModelManifest, CompanionOutsideTheFolderIsRefused)
{
    // A name that resolves, through a linked folder, outside the package folder.
    Package package;
    QTemporaryDir elsewhere;
    // The target folder holds a graph that would be acceptable inside the package, so the refusal
    // cannot be put down to a missing or empty file.
    writeBytes(QDir(elsewhere.path()).filePath("net.param"), "7767517\n");
    // Fatal, because without the link the path would lead nowhere and the test would pass for the
    // wrong reason.
    ASSERT_TRUE(QFile::link(elsewhere.path(), package.file("sub")));
    QJsonObject json = validJson();
    json["param"] = "sub/net.param";  // refused by name already
    EXPECT_FALSE(readNativeModelManifest(package.writeManifest(json)));
}

TEST(ModelManifest, RememberedPackage)
{
    QTemporaryDir settingsDir;
    // A settings file of its own in a temporary folder keeps the test away from the user's real
    // settings. Nothing is stored yet, so the first read must find no package.
    QSettings settings(QDir(settingsDir.path()).filePath("s.ini"), QSettings::IniFormat);
    EXPECT_FALSE(readPreferredNativeModel(settings));

    Package good;
    const QString goodPath = good.writeManifest(validJson());
    ASSERT_TRUE(rememberNativeModel(settings, goodPath));
    // The canonical path is what gets stored, so the choice does not depend on the working
    // directory or on links in the path as given.
    const QString canonical = QFileInfo(goodPath).canonicalFilePath();
    EXPECT_EQ(settings.value(kModelManifestKey).toString(), canonical);
    // Fatal, because the next line uses the result without a check.
    ASSERT_TRUE(readPreferredNativeModel(settings));
    EXPECT_EQ(readPreferredNativeModel(settings)->manifestPath, canonical);

    // An invalid package keeps the earlier choice.
    Package bad;
    QJsonObject json = validJson();
    json["schema"] = 2;
    EXPECT_FALSE(rememberNativeModel(settings, bad.writeManifest(json)));
    EXPECT_EQ(settings.value(kModelManifestKey).toString(), canonical);
    // A manifest that does not exist is refused in the same way as an invalid one, and the stored
    // path must survive this too.
    EXPECT_FALSE(rememberNativeModel(settings, good.file("missing.json")));
    EXPECT_EQ(settings.value(kModelManifestKey).toString(), canonical);

    // The remembered package damaged since it was chosen reads as absent.
    ASSERT_TRUE(QFile::remove(good.file("net.bin")));
    EXPECT_FALSE(readPreferredNativeModel(settings));
}
