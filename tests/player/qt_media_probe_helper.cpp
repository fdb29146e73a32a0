// Test helper: Qt Multimedia's view of a file.
#include "tests/player/qt_media_probe_helper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {

namespace {

QtMediaProbe probe_here(const QString& path, int timeout_s)
{
    static int argc = 1;
    static char name[] = "player_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance() == nullptr)
        app = std::make_unique<QGuiApplication>(argc, argv);

    QtMediaProbe probe;
    {
        QMediaPlayer player;
        QVideoSink sink;
        QEventLoop loop;
        player.setVideoSink(&sink);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& frame) {
            if (frame.isValid() && ++probe.frames == 1)
                loop.quit();
        });
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia && !probe.loaded) {
                probe.loaded = true;
                probe.duration_ms = player.duration();
                probe.hasVideo = player.hasVideo();
                probe.hasAudio = player.hasAudio();
                player.play();
            } else if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia) {
                loop.quit();
            }
        });
        QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop,
                         [&](QMediaPlayer::Error, const QString& text) { probe.error = text; });
        QTimer::singleShot(timeout_s * 1000, &loop, &QEventLoop::quit);
        player.setSource(QUrl::fromLocalFile(path));
        loop.exec();
        player.stop();
    }
    return probe;
}

} // namespace

QtMediaProbe qt_media_probe(const QString& path, int timeout_s)
{
    QtMediaProbe probe;
    int fds[2];
    if (pipe(fds) != 0) {
        probe.error = QStringLiteral("no pipe");
        return probe;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The tests run with a private home each; GStreamer's plugin registry is
        // kept in one place instead, so that it is scanned once, not per test.
        const std::string registry = "/tmp/vx-test-gst-registry-" + std::to_string(getuid()) + ".bin";
        setenv("GST_REGISTRY", registry.c_str(), 1);
        const QtMediaProbe found = probe_here(path, timeout_s);
        const QByteArray line = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                    .arg(int(found.loaded))
                                    .arg(found.duration_ms)
                                    .arg(int(found.hasVideo))
                                    .arg(int(found.hasAudio))
                                    .arg(found.frames)
                                    .arg(found.error)
                                    .toUtf8();
        ssize_t written = write(fds[1], line.constData(), size_t(line.size()));
        _exit(written == line.size() ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        probe.error = QStringLiteral("no child process");
        return probe;
    }
    QByteArray text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() < 5) {
        probe.error = QStringLiteral("the probe process gave no answer");
        return probe;
    }
    probe.loaded = fields[0] == "1";
    probe.duration_ms = fields[1].toLongLong();
    probe.hasVideo = fields[2] == "1";
    probe.hasAudio = fields[3] == "1";
    probe.frames = fields[4].toInt();
    probe.error = QString::fromUtf8(text.mid(text.indexOf(fields[4]) + fields[4].size())).trimmed();
    return probe;
}

} // namespace vxtest
