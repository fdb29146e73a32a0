// Fuzz target: "model.json" of a model package, read from a package folder that
// holds a graph "m.param" and weights "m.bin". A manifest is refused with the rule
// it broke or read with every value inside its range.
#include "analytics/model_manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace VextoraAnalytics;

namespace {

QString g_folder;

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The file closes when this object goes, which flushes the bytes before the manifest reader
    // opens the path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/vx-manifest-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    // Canonical because the folder is later compared as text with the manifest's paths; a
    // symlinked /tmp would otherwise make equal folders differ.
    g_folder = QFileInfo(QString::fromLocal8Bit(pattern)).canonicalFilePath();
    // The graph and weights are written once; only model.json changes between inputs.
    writeFile(g_folder + "/m.param", "7767517\n");
    writeFile(g_folder + "/m.bin", QByteArray(4, '\0'));
    // g_folder was constructed before this registration, so it is still alive when the handler
    // runs at exit.
    atexit([] { QDir(g_folder).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte above the limit is still let through, so the reader meets an oversized manifest as
    // well.
    if (size > kManifestMaxBytes + 1)
        return 0;
    const QString path = g_folder + "/model.json";
    writeFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QString failure;
    const auto manifest = diagnoseNativeModelManifest(path, failure);
    if (!manifest) {
        // A refusal must name its reason, and an accepted manifest must leave failure empty.
        if (failure.isEmpty())
            abort();
        return 0;
    }
    const NativeModelManifest& m = *manifest;
    const uint32_t classes = static_cast<uint32_t>(m.options.classes);
    if (!failure.isEmpty() || m.options.classes < 1 || m.options.classes > 256 || m.detectionFps < 1 ||
        m.detectionFps > 30 || QFileInfo(m.paramPath).absolutePath() != g_folder ||
        QFileInfo(m.weightsPath).absolutePath() != g_folder || m.inputBlob.isEmpty() || m.outputBlob.isEmpty())
        abort();
    // Ids must rise strictly, which also rules out duplicates: with 6 classes {0, 2, 5} passes,
    // while {2, 2} and {6} abort.
    for (size_t i = 0; i < m.classIds.size(); ++i)
        if (m.classIds[i] >= classes || (i > 0 && m.classIds[i - 1] >= m.classIds[i]))
            abort();
    for (const NativeCountingClass& c : m.countingClasses)
        if (c.id >= classes || c.label.isEmpty() || c.label.size() > 48)
            abort();
    return 0;
}
