// qt_media_probe PATH [TIMEOUT_S]: what Qt Multimedia makes of a media file, printed
// as one line "loaded duration_ms hasVideo hasAudio frames error...". Loads the file
// in a QMediaPlayer, then plays until the first video frame arrives.
#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: qt_media_probe PATH [TIMEOUT_S]\n");
        return 2;
    }
    const int timeoutS = argc > 2 ? atoi(argv[2]) : 20;
    // No display is needed to read a file.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    bool loaded = false;
    long long durationMs = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    int frames = 0;
    QString error;
    {
        QMediaPlayer player;
        QVideoSink sink;
        QEventLoop loop;
        player.setVideoSink(&sink);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& frame) {
            if (frame.isValid() && ++frames == 1)
                loop.quit();
        });
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia && !loaded) {
                loaded = true;
                durationMs = player.duration();
                hasVideo = player.hasVideo();
                hasAudio = player.hasAudio();
                player.play();
            } else if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia) {
                loop.quit();
            }
        });
        QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop,
                         [&](QMediaPlayer::Error, const QString& text) { error = text; });
        QTimer::singleShot(timeoutS * 1000, &loop, &QEventLoop::quit);
        player.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
        loop.exec();
        player.stop();
    }
    printf("%d %lld %d %d %d %s\n", int(loaded), durationMs, int(hasVideo), int(hasAudio), frames,
           error.toUtf8().constData());
    // The back-ends' threads and caches are not torn down: only the answer counts.
    fflush(stdout);
    _exit(0);
}
