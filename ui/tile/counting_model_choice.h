// Choosing the counting model package, and how a tile turns a package into the
// loader its counting preview calls on the worker.
#pragma once

#include "analytics/live_counting_preview.h"
#include "analytics/model_manifest.h"

#include <QCoreApplication>

#include <cstdint>
#include <functional>
#include <optional>

class QSettings;
class QWidget;

// Asks for a package's model.json and remembers it when it validates; nothing when
// the dialog was cancelled, the parent went away meanwhile, or the package failed
// (then after a warning).
std::optional<VextoraAnalytics::NativeModelManifest> chooseNativeCountingModel(QWidget* parent, QSettings& settings);

namespace CountingModelLoader {

using Factory = std::function<VextoraAnalytics::LiveCountingPreview::ModelLoader(
    const VextoraAnalytics::NativeModelManifest& manifest, uint32_t fps)>;

// The loader of a package: called on the worker, it loads the package's graph with
// the manifest's counted classes at the given rate.
VextoraAnalytics::LiveCountingPreview::ModelLoader make(const VextoraAnalytics::NativeModelManifest& manifest,
                                                        uint32_t fps);
// Test seam: replaces how packages are loaded (null restores the real loader).
void setFactory(Factory factory);

} // namespace CountingModelLoader

class CountingModelChoice {
    Q_DECLARE_TR_FUNCTIONS(CountingModelChoice)
};
