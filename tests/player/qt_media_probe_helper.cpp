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

namespace vxtest {

QtMediaProbe qt_media_probe(const QString& path, int timeout_s)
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

} // namespace vxtest
