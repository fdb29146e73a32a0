// vx-tile --face-snapshot.
#include "tools/vx-tile/tile_face_snapshot.h"

#include "analytics/face_snapshot.h"
#include "media/player/video_player.h"
#include "ui/kit/prompt.h"
#include "ui/tile/face_snapshot_review.h"
#include "ui/tile/tile_analytics.h"
#include "ui/tile/video_widget.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <cstdio>

// All waiting happens in the nested event loop at app.exec(). The poll timer drives the run, the
// prompt handlers fill in local variables while it spins, and the result is worked out from those
// variables afterwards.
int runTileFaceSnapshot(QApplication& app, VideoWidget& tile, const QString& model, const QString& png, int seconds)
{
    // The package given here, not one remembered by an earlier run.
    QSettings().remove(QLatin1String(VextoraAnalytics::kFaceSnapshotModelKey));
    const QString output = QFileInfo(png).absoluteFilePath();
    QString boxText;
    int masked = -1;
    bool saved = false;
    Prompt::setHandler([&](const PromptRequest& request) {
        // The question before the first choice of a model says what a package is:
        // answered OK, it is no failure of the run.
        if (!request.buttons.testFlag(QMessageBox::Cancel))
            boxText = request.text;
        return QMessageBox::Ok;
    });
    // Every file request other than Open is taken as the save and gets the absolute form of png.
    Prompt::setFileHandler([&](const FileRequest& request) {
        if (request.kind == FileRequest::Open)
            return model;
        saved = true;
        return output;
    });
    // The count stays -1 unless the review dialog really appears, so a run without a review prints
    // no count. Other dialogs are rejected.
    Prompt::setDialogHandler([&](QDialog& dialog) {
        auto* review = qobject_cast<FaceSnapshotReview*>(&dialog);
        if (!review)
            return int(QDialog::Rejected);
        masked = review->maskedFaces();
        return int(QDialog::Accepted);
    });

    bool requested = false;
    bool finished = false;
    QTimer poll;
    // Works in two phases: the first ticks wait for a playing picture with a known width and ask
    // once, later ticks wait for the busy state to end. The return puts the first busy check one
    // tick after the request.
    QObject::connect(&poll, &QTimer::timeout, &tile, [&] {
        if (!requested) {
            if (tile.playingFlag() == 1 && tile.player() && tile.player()->getVideoWidth() > 0) {
                requested = true;
                tile.analytics().requestFaceSnapshot();
            }
            return;
        }
        if (!tile.analytics().faceSnapshotBusy()) {
            finished = true;
            app.quit();
        }
    });
    poll.start(100);
    // One deadline covers both phases; the two flags tell afterwards which one it cut short.
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    poll.stop();
    // The handlers capture this function's locals by reference, so they must be gone before it
    // returns.
    Prompt::setHandler(nullptr);
    Prompt::setFileHandler(nullptr);
    Prompt::setDialogHandler(nullptr);

    if (!requested) {
        printf("face snapshot: no live video\n");
        return 1;
    }
    if (!finished) {
        printf("face snapshot: timed out\n");
        return 1;
    }
    if (masked >= 0)
        printf("masked faces: %d\n", masked);
    if (!boxText.isEmpty()) {
        printf("%s\n", qPrintable(boxText));
        return 1;
    }
    if (!saved || !QFileInfo::exists(output))
        return 1;
    printf("wrote %s\n", qPrintable(output));
    return 0;
}
