// Test helper: Qt Multimedia's view of a file, from the qt_media_probe program.
#include "tests/player/qt_media_probe_helper.h"

#include "tests/common/child_run.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vxtest {

QtMediaProbe qt_media_probe(const QString& path, int timeout_s)
{
    // A program of its own, started afresh: a forked copy of this multithreaded test
    // process could inherit a lock another thread held at the fork and never start.
    // GStreamer's plugin registry is kept in one place, so that it is scanned once,
    // not once per test's private home.
    const std::string registry = "/tmp/vx-test-gst-registry-" + std::to_string(getuid()) + ".bin";
    setenv("GST_REGISTRY", registry.c_str(), 1);
    const ChildRun run = run_child({VX_QT_MEDIA_PROBE, path.toStdString(), std::to_string(timeout_s)},
                                   (timeout_s + 40) * 1000);
    QtMediaProbe probe;
    if (run.killed) {
        probe.error = QStringLiteral("the probe process did not end");
        return probe;
    }
    const QByteArray text = QByteArray::fromStdString(run.out).trimmed();
    const QList<QByteArray> fields = text.split(' ');
    if (run.status != 0 || fields.size() < 5) {
        probe.error = QStringLiteral("the probe process gave no answer: %1").arg(QString::fromStdString(run.err));
        return probe;
    }
    probe.loaded = fields[0] == "1";
    probe.duration_ms = fields[1].toLongLong();
    probe.hasVideo = fields[2] == "1";
    probe.hasAudio = fields[3] == "1";
    probe.frames = fields[4].toInt();
    probe.error = QString::fromUtf8(fields.mid(5).join(' '));
    return probe;
}

} // namespace vxtest
