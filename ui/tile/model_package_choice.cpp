// The operator's words about model packages, shared by counting and face snapshots.
#include "ui/tile/model_package_choice.h"

#include "analytics/face_snapshot.h"
#include "analytics/model_manifest.h"
#include "ui/kit/prompt.h"

#include <QPointer>
#include <QWidget>

namespace {

// Words and shows the message boxes around choosing a model package, with the kind selecting the
// face or the counting text throughout. One box explains what is needed before the choice and
// reports whether to go on; another tells why a chosen file was turned down. Both take their title
// from here, and the same package description ends the refusal reason and sits inside the
// explanation. Checking and showing are separate steps, so a reason can be had without opening a
// box.
QString boxTitle(ModelPackageKind kind)
{
    return kind == ModelPackageKind::Face ? ModelPackageChoice::tr("Face-masked snapshot")
                                          : ModelPackageChoice::tr("AI Analytics");
}

} // namespace

QString ModelPackageChoice::description(ModelPackageKind kind)
{
    if (kind == ModelPackageKind::Face) {
        return tr("A face model package is a folder holding model.json beside its graph files (.param and .bin), "
                  "made for face redaction (purpose \"face-redaction\") with one class. The README, section "
                  "\"Face-masked snapshots\", describes its layout.");
    }
    return tr("A counting model package is a folder holding model.json beside its graph files (.param and .bin), "
              "in the format \"yolox-raw-ncnn\". The README, section \"Model packages\", describes its layout.");
}

// Returns true only when the answer is Ok, so the caller should open its file choice on true
// alone.
bool ModelPackageChoice::explain(QWidget* parent, ModelPackageKind kind)
{
    const QString need = kind == ModelPackageKind::Face
        ? tr("A face-masked snapshot needs a face detection model package. None ships with Vextora Client: you "
             "provide it.")
        : tr("AI counting needs a detection model package. None ships with Vextora Client: you provide it.");
    PromptRequest box;
    box.icon = QMessageBox::Information;
    box.title = boxTitle(kind);
    box.text = need + QStringLiteral("\n\n") + description(kind) + QStringLiteral("\n\n")
        + tr("Next, choose that package's model.json.");
    box.textFormat = Qt::PlainText;
    box.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    box.defaultButton = QMessageBox::Ok;
    return Prompt::message(parent, box) == QMessageBox::Ok;
}

// Reads the manifest at path and returns the first reason against it, followed by the package
// description. An empty result means no reason was found, and detail is then left untouched. A
// counting package is held only to the manifest diagnosis, while a face package must also pass the
// purpose, class count and person class checks, in that order.
QString ModelPackageChoice::refusal(const QString& path, ModelPackageKind kind, QString* detail)
{
    QString rule;
    const std::optional<VextoraAnalytics::NativeModelManifest> manifest =
        VextoraAnalytics::diagnoseNativeModelManifest(path, rule);
    QString why;
    if (!manifest) {
        why = tr("The chosen file is not the model.json of a model package, or the graph files it names are not "
                 "beside it.");
    } else if (kind == ModelPackageKind::Face) {
        if (manifest->purpose != QLatin1String("face-redaction")) {
            // The purpose text comes from the chosen file, so it is cut to 80 characters to keep
            // the message short.
            why = manifest->purpose.isEmpty()
                ? tr("The chosen package is not a face model: it names no purpose, and a face model's is "
                     "\"face-redaction\".")
                : tr("The chosen package is not a face model: its purpose is \"%1\", not \"face-redaction\".")
                      .arg(manifest->purpose.left(80));
        } else if (manifest->options.classes != 1) {
            why = tr("The chosen package detects %1 classes; a face model detects one.")
                      .arg(manifest->options.classes);
        } else if (manifest->options.personClassId) {
            why = tr("The chosen package names a person class; a face model has none.");
        }
    }
    // Only the cases above set why, so a manifest that passed them leaves here before detail is
    // written.
    if (why.isEmpty())
        return QString();
    if (detail)
        *detail = rule;
    return why + QStringLiteral("\n\n") + description(kind);
}

void ModelPackageChoice::refuse(QWidget* parent, const QString& path, ModelPackageKind kind)
{
    PromptRequest box;
    box.icon = kind == ModelPackageKind::Face ? QMessageBox::Information : QMessageBox::Warning;
    box.title = boxTitle(kind);
    // The path is diagnosed again here, and the diagnosis can find nothing wrong even though the
    // caller is refusing the model. The general advice below then fills the box, which would
    // otherwise have no text.
    box.text = refusal(path, kind, &box.detailedText);
    if (box.text.isEmpty())
        box.text = tr("The model could not be selected. Extract the model package, then select model.json beside "
                      "its .param and .bin files.");
    // The text may quote the purpose from the chosen file, and plain text keeps any markup in it
    // from being rendered.
    box.textFormat = Qt::PlainText;
    Prompt::message(parent, box);
}
