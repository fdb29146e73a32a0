// The counting package through the prompt seam, and the loader handed to the worker.
#include "ui/tile/counting_model_choice.h"

#include "analytics/native_byte_tracker.h"
#include "ui/kit/prompt.h"
#include "ui/tile/model_package_choice.h"

#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QWidget>

namespace {

QMutex g_factoryMutex;
CountingModelLoader::Factory g_factory;

} // namespace

std::optional<VextoraAnalytics::NativeModelManifest> chooseNativeCountingModel(QWidget* parent, QSettings& settings)
{
    if (!parent)
        return std::nullopt;
    QPointer<QWidget> guard(parent);
    // Nothing remembered yet: say what is needed before asking for a file.
    if (!VextoraAnalytics::readPreferredNativeModel(settings)
        && (!ModelPackageChoice::explain(parent, ModelPackageKind::Counting) || !guard))
        return std::nullopt;
    FileRequest request;
    request.kind = FileRequest::Open;
    request.files = FileKind::Model;
    request.caption = CountingModelChoice::tr("Choose a trusted local AI model");
    request.directory = settings.value(QString::fromLatin1(VextoraAnalytics::kModelManifestKey)).toString();
    request.filter = CountingModelChoice::tr("YOLOX model manifest (*.json)");
    const QString path = Prompt::fileName(parent, request);
    if (!guard || path.isEmpty())
        return std::nullopt;
    std::optional<VextoraAnalytics::NativeModelManifest> manifest = VextoraAnalytics::rememberNativeModel(settings, path);
    if (!manifest) {
        ModelPackageChoice::refuse(guard, path, ModelPackageKind::Counting);
        return std::nullopt;
    }
    return manifest;
}

namespace CountingModelLoader {

VextoraAnalytics::LiveCountingPreview::ModelLoader make(const VextoraAnalytics::NativeModelManifest& manifest,
                                                        uint32_t fps)
{
    {
        QMutexLocker lock(&g_factoryMutex);
        if (g_factory)
            return g_factory(manifest, fps);
    }
    // A copy of the manifest travels with the loader: the worker reads no settings.
    return [manifest, fps](std::string& error) { return VextoraAnalytics::loadNativeYoloX(manifest, fps, error); };
}

void setFactory(Factory factory)
{
    QMutexLocker lock(&g_factoryMutex);
    g_factory = std::move(factory);
}

} // namespace CountingModelLoader
