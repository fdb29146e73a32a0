// What the operator is told about model packages: the explanation before a package is
// first asked for, and what is wrong with a refused file, for face and counting
// packages alike.
#include "ui/tile/model_package_choice.h"

#include "ui/kit/prompt.h"
#include "ui/tile/counting_model_choice.h"

#include "tests/app/app_test_env.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The function returns void because ASSERT_TRUE needs that. A failed open ends only this helper,
// and its caller carries on. The file is flushed and closed when the QFile goes out of scope, so
// its text can be read as soon as the call returns.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A package folder with graph files and a manifest of the given extra keys.
QString writePackage(const vxtest::AppTestEnv& env, const QString& name, const QByteArray& keys)
{
    const QString folder = env.folder(name);
    // Both graph files go beside the manifest under the names it gives, so a refusal of such a
    // package comes from its keys and not from a missing file.
    writeText(folder + "/net.param", "7767517\n");
    writeText(folder + "/net.bin", QByteArray(16, '\0'));
    // The extra keys follow a comma and precede the closing brace, so they must be non-empty and
    // carry no comma at the end: "classes":1 completes the object, an empty string would break it.
    writeText(folder + "/model.json", "{\"schema\":1,\"format\":\"yolox-raw-ncnn\",\"param\":\"net.param\","
                                      "\"weights\":\"net.bin\",\"input_blob\":\"images\",\"output_blob\":\"output\","
                                      "\"input_width\":64,\"input_height\":64," + keys + "}");
    return folder + "/model.json";
}

} // namespace

TEST(ModelPackageChoice, RefusalSaysWhatIsWrongInTheExplanationsWords)
{
    vxtest::AppTestEnv env;
    const QString notJson = env.folder("loose") + "/model.json";
    writeText(notJson, "not a manifest");
    const QString faceText = ModelPackageChoice::description(ModelPackageKind::Face);
    const QString countingText = ModelPackageChoice::description(ModelPackageKind::Counting);
    // A refusal quotes the purpose a face model needs, and the explanation has to use that same
    // word for the operator to connect the two.
    EXPECT_TRUE(faceText.contains("\"face-redaction\"") && faceText.contains("section \"Face-masked snapshots\""));
    EXPECT_TRUE(countingText.contains("\"yolox-raw-ncnn\"") && countingText.contains("section \"Model packages\""));
    struct Case {
        const char* name;
        QString path;
        ModelPackageKind kind;
        QString why; // empty: accepted
    };
    // The order of the checks shows here. The "people" package has three classes as well as the
    // wrong purpose, yet the face refusal names the purpose; the class count is reported only for
    // a package whose purpose fits. The same keys are accepted when the kind is Counting.
    const std::vector<Case> cases = {
        {"face: not a manifest", notJson, ModelPackageKind::Face,
         "The chosen file is not the model.json of a model package, or the graph files it names are not beside it."},
        {"face: a counting package", writePackage(env, "people", "\"purpose\":\"people\",\"classes\":3"),
         ModelPackageKind::Face, "The chosen package is not a face model: its purpose is \"people\", not \"face-redaction\"."},
        {"face: no purpose", writePackage(env, "bare", "\"classes\":1"), ModelPackageKind::Face,
         "The chosen package is not a face model: it names no purpose, and a face model's is \"face-redaction\"."},
        {"face: two classes", writePackage(env, "two", "\"purpose\":\"face-redaction\",\"classes\":2"),
         ModelPackageKind::Face, "The chosen package detects 2 classes; a face model detects one."},
        {"face: a person class",
         writePackage(env, "person", "\"purpose\":\"face-redaction\",\"classes\":1,\"person_class_id\":0"),
         ModelPackageKind::Face, "The chosen package names a person class; a face model has none."},
        {"face: a face package", writePackage(env, "face", "\"purpose\":\"face-redaction\",\"classes\":1"),
         ModelPackageKind::Face, ""},
        {"counting: not a manifest", notJson, ModelPackageKind::Counting,
         "The chosen file is not the model.json of a model package, or the graph files it names are not beside it."},
        {"counting: a counting package", writePackage(env, "people2", "\"purpose\":\"people\",\"classes\":3"),
         ModelPackageKind::Counting, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString detail;
        const QString text = ModelPackageChoice::refusal(c.path, c.kind, &detail);
        if (c.why.isEmpty()) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            // An accepted package yields an empty text with no explanation attached, so the
            // comparison below does not apply to it.
            continue;
        }
        // A refusal is the reason, a blank line, then the full explanation for the kind that was
        // asked for.
        EXPECT_EQ(text, c.why + "\n\n" + ModelPackageChoice::description(c.kind));
    }
    QString detail;
    ModelPackageChoice::refusal(notJson, ModelPackageKind::Face, &detail);
    EXPECT_FALSE(detail.isEmpty()); // the manifest rule that failed, behind the box's details
}

// With nothing remembered the counting package is explained before the file dialog,
// and Cancel there asks for no file; a refused file is told why; once a package is
// remembered, choosing another goes straight to the file dialog.
TEST(ModelPackageChoice, CountingChoiceExplainsFirst)
{
    vxtest::AppTestEnv env;
    QWidget parent;
    QList<PromptRequest> boxes;
    // The handlers capture this answer, the file and the counter by reference, so assigning to
    // them between calls changes what the next box or file dialog returns.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QString file;
    int files = 0;
    Prompt::setHandler([&](const PromptRequest& r) {
        boxes << r;
        return answer;
    });
    Prompt::setFileHandler([&](const FileRequest&) {
        ++files;
        return file;
    });
    // The same settings object goes through all four calls, which is how the package accepted by
    // the third is known to the fourth.
    QSettings settings;
    EXPECT_FALSE(chooseNativeCountingModel(&parent, settings));
    // An assertion rather than an expectation, since the next lines index the list and an empty
    // one would be read out of range.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "AI Analytics");
    EXPECT_EQ(boxes[0].text, "AI counting needs a detection model package. None ships with Vextora Client: you "
                             "provide it.\n\n" + ModelPackageChoice::description(ModelPackageKind::Counting) +
                                 "\n\nNext, choose that package's model.json.");
    EXPECT_EQ(files, 0);

    answer = QMessageBox::Ok;
    file = env.folder("loose") + "/model.json";
    writeText(file, "not a manifest");
    // Clearing the list makes the indexes count from this call: box 0 is the explanation again, as
    // the cancelled attempt left nothing remembered, and box 1 is the refusal.
    boxes.clear();
    EXPECT_FALSE(chooseNativeCountingModel(&parent, settings));
    EXPECT_EQ(files, 1);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[1].text, ModelPackageChoice::refusal(file, ModelPackageKind::Counting));

    file = writePackage(env, "people", "\"purpose\":\"people\",\"classes\":3");
    EXPECT_TRUE(chooseNativeCountingModel(&parent, settings));
    // Dropping the third call's boxes leaves the list to show what the fourth call asks, which
    // must be nothing.
    boxes.clear();
    EXPECT_TRUE(chooseNativeCountingModel(&parent, settings));
    EXPECT_TRUE(boxes.isEmpty());
    // One file dialog each for the refused, the accepted and the repeated choice makes three; the
    // cancelled first call added none.
    EXPECT_EQ(files, 3);
    // Both handlers refer to locals of this test, so they are removed before those locals go away.
    Prompt::setHandler(nullptr);
    Prompt::setFileHandler(nullptr);
}
