// A live tile's face-masked snapshot against the RTSP test server, offscreen, with a
// face package whose head marks one face at a known box: the model's choice, the
// review and the saved PNG, the cancels, and the ways the wait for a frame ends.
#include "ui/tile/tile_analytics.h"
#include "ui/tile/video_widget.h"

#include "analytics/face_snapshot.h"
#include "ui/kit/prompt.h"
#include "ui/tile/face_snapshot_review.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "media/player/video_player.h"
#include "tests/analytics/yolox_package.h"
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "tests/ui/players_drain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <condition_variable>

using namespace vxtest;

namespace {

constexpr int kWaitMs = 20000;

// A 64 x 64 face package of `classes` classes whose head always holds one face of
// 16 x 16 network pixels centred at (28, 28).
QString writeFacePackage(const QString& folder, int classes)
{
    std::filesystem::create_directories(folder.toStdString());
    const int columns = classes + 5;
    std::vector<float> head(size_t(84) * size_t(columns), 0.0F);
    const float row[] = {0.5F, 0.5F, std::log(2.0F), std::log(2.0F), 0.9F, 1.0F};
    std::copy(std::begin(row), std::end(row), head.begin() + 27 * columns);
    yoloxtest::writeTablePackage(folder.toStdString(), "face", 84, columns, head);
    yoloxtest::writeFile((folder + "/model.json").toStdString(),
                         "{\"schema\":1,\"format\":\"yolox-raw-ncnn\",\"purpose\":\"face-redaction\","
                         "\"param\":\"face.param\",\"weights\":\"face.bin\",\"input_blob\":\"images\","
                         "\"output_blob\":\"output\",\"input_width\":64,\"input_height\":64,\"classes\":" +
                             std::to_string(classes) + "}");
    return folder + "/model.json";
}

// Said before the face model is first asked for.
const QString kExplanation =
    "A face-masked snapshot needs a face detection model package. None ships with Vextora Client: you provide it.\n\n"
    "A face model package is a folder holding model.json beside its graph files (.param and .bin), made for face "
    "redaction (purpose \"face-redaction\") with one class. The README, section \"Face-masked snapshots\", "
    "describes its layout.\n\nNext, choose that package's model.json.";

// True once a whole second passed without a decoded picture.
bool waitNoNewPictures(CVideoPlayer& player)
{
    uint64_t seen = player.decodedFrames();
    int quiet = 0;
    for (int i = 0; i < kWaitMs / 250 && quiet < 4; ++i) {
        QTest::qWait(250);
        const uint64_t now = player.decodedFrames();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
    return quiet >= 4;
}

struct Prompts {
    QStringList boxes;                 // every message box's text
    QList<FileRequest> files;          // every file dialog
    QStringList reviews;               // the summary of every review
    QString openAnswer;                // the model chosen
    QString saveAnswer;                // the file name given
    int reviewAnswer = QDialog::Accepted;
    Prompts()
    {
        Prompt::setHandler([this](const PromptRequest& r) {
            EXPECT_EQ(r.title, "Face-masked snapshot");
            boxes << r.text;
            return QMessageBox::Ok;
        });
        Prompt::setFileHandler([this](const FileRequest& r) {
            files << r;
            return r.kind == FileRequest::Open ? openAnswer : saveAnswer;
        });
        Prompt::setDialogHandler([this](QDialog& d) {
            auto* review = qobject_cast<FaceSnapshotReview*>(&d);
            EXPECT_NE(review, nullptr);
            if (!review)
                return int(QDialog::Rejected);
            EXPECT_EQ(review->objectName(), "faceSnapshotReview");
            EXPECT_EQ(review->windowTitle(), "Review face-masked snapshot");
            reviews << review->summaryLabel()->text();
            const QPixmap picture = review->pictureLabel()->pixmap();
            EXPECT_LE(picture.width(), FaceSnapshotReview::kPreviewWidth);
            EXPECT_LE(picture.height(), FaceSnapshotReview::kPreviewHeight);
            return reviewAnswer;
        });
    }
    ~Prompts()
    {
        Prompt::setHandler(nullptr);
        Prompt::setFileHandler(nullptr);
        Prompt::setDialogHandler(nullptr);
    }
};

struct LiveTile {
    PeerProcess server;
    std::unique_ptr<VideoWidget> tile;
    bool start(const std::function<void(VideoWidget::Timing&)>& timing = {})
    {
        if (!server.start("rtsp_server.py", {}))
            return false;
        tile = std::make_unique<VideoWidget>();
        VideoWidget::Timing t;
        if (timing)
            timing(t);
        tile->setTiming(t);
        tile->resize(642, 302);
        tile->show();
        return open();
    }
    bool open()
    {
        const QString uri = QString("rtsp://127.0.0.1:%1/Profile_1").arg(server.port());
        OnvifLiveStream s;
        s.uri = uri;
        s.endpointAddress = "urn:uuid:face-snapshot-test";
        s.videoSourceToken = "VS_1";
        s.profileToken = "Profile_1";
        tile->setMediaInfo({.address = uri, .host = "127.0.0.1", .port = server.port(), .stream = s});
        return QTest::qWaitFor([&] {
            return tile->playingFlag() == 1 && tile->player() && tile->player()->getVideoWidth() > 0;
        }, kWaitMs);
    }
};

struct FaceEnv {
    AppTestEnv env;
    DeviceData store;
    QString model;
    QString twoClasses;
    FaceEnv()
    {
        g_pDevData = &store;
        model = writeFacePackage(env.folder("face"), 1);
        twoClasses = writeFacePackage(env.folder("face2"), 2);
    }
    ~FaceEnv()
    {
        drainPlayers();
        g_pDevData = nullptr;
    }
    QString remembered() const
    {
        return QSettings().value(VextoraAnalytics::kFaceSnapshotModelKey).toString();
    }
};

// The AI Analytics menu's face entry of the tile's context menu: whether it is
// there and enabled.
std::optional<bool> faceEntryEnabled(VideoWidget& tile)
{
    std::unique_ptr<QMenu> menu(tile.buildContextMenu());
    if (!menu)
        return std::nullopt;
    for (QAction* a : menu->findChildren<QAction*>())
        if (a->objectName() == QLatin1String("faceMaskedSnapshot"))
            return a->isEnabled();
    return std::nullopt;
}

bool waitIdle(VideoWidget& tile)
{
    return QTest::qWaitFor([&] { return !tile.analytics().faceSnapshotBusy(); }, kWaitMs);
}

} // namespace

// Review then Save: the face model is asked for once and remembered, the PNG holds
// the frame with exactly the widened face box black; Cancel at the review or at the
// file dialog writes nothing and shows nothing.
TEST(VideoWidgetFaceSnapshot, ReviewAndSaveOrCancel)
{
    FaceEnv e;
    LiveTile t;
    ASSERT_TRUE(t.start());
    Prompts p;
    p.openAnswer = e.model;

    struct Case {
        const char* name;
        int review;
        bool giveName;
        bool folderExists;
        bool written;
        QStringList boxes;
    };
    const std::vector<Case> cases = {
        {"saved", QDialog::Accepted, true, true, true, {kExplanation}},
        {"cancelled at the review", QDialog::Rejected, true, true, false, {}},
        {"cancelled at the file dialog", QDialog::Accepted, false, true, false, {}},
        {"a file that cannot be written", QDialog::Accepted, true, false, false, {"Could not save the masked image."}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.files.clear();
        p.reviews.clear();
        p.boxes.clear();
        p.reviewAnswer = c.review;
        const QString path = e.env.folder("shots") + QString(c.folderExists ? "" : "/missing") +
                             QString("/shot%1.png").arg(index++);
        p.saveAnswer = c.giveName ? path : QString();
        t.tile->analytics().requestFaceSnapshot();
        EXPECT_TRUE(t.tile->analytics().faceSnapshotBusy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p.reviews.isEmpty(); }, kWaitMs)) << p.boxes.join("|").toStdString();
        EXPECT_FALSE(t.tile->analytics().faceSnapshotBusy());
        EXPECT_EQ(p.reviews.front(), "Masked faces: 1. The detector can miss faces. Review the image before "
                                     "sharing. Only this snapshot is changed.");
        EXPECT_EQ(p.boxes, c.boxes);
        // The model is asked for on the first snapshot only.
        const int opens = int(std::count_if(p.files.begin(), p.files.end(),
                                            [](const FileRequest& r) { return r.kind == FileRequest::Open; }));
        EXPECT_EQ(opens, index == 1 ? 1 : 0);
        const auto saves = std::count_if(p.files.begin(), p.files.end(),
                                         [](const FileRequest& r) { return r.kind == FileRequest::Save; });
        EXPECT_EQ(saves, c.review == QDialog::Accepted ? 1 : 0);
        for (const FileRequest& r : p.files) {
            if (r.kind == FileRequest::Open) {
                EXPECT_EQ(r.caption, "Choose the local face model");
                EXPECT_EQ(r.filter, "Face model manifest (*.json)");
            } else {
                EXPECT_EQ(r.caption, "Save face-masked snapshot");
                EXPECT_EQ(r.filter, "PNG images (*.png)");
                EXPECT_TRUE(QRegularExpression("^face-masked-[0-9]{8}-[0-9]{6}\\.png$").match(QFileInfo(r.directory).fileName()).hasMatch())
                    << r.directory.toStdString();
            }
        }
        EXPECT_EQ(QFile::exists(path), c.written);
        // Nothing half-written beside the pictures either.
        EXPECT_EQ(QDir(e.env.folder("shots")).entryList(QDir::Files).size(), 1);
        EXPECT_FALSE(QDir(e.env.folder("shots") + "/missing").exists());
        if (!c.written)
            continue;
        const QImage png(path);
        ASSERT_FALSE(png.isNull());
        ASSERT_EQ(png.size(), QSize(640, 360));
        // The 640 x 360 frame fits the 64 x 64 input as 64 x 36; the face (20..36 of
        // the input) is 200..360 across and 200..360 (clamped) down, widened 40 left
        // and right and 48 up, and clipped at the bottom.
        const QRect black(160, 152, 240, 208);
        int notBlack = 0;
        for (int y = black.top(); y <= black.bottom(); ++y)
            for (int x = black.left(); x <= black.right(); ++x)
                notBlack += (png.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
        EXPECT_EQ(notBlack, 0);
        // Just outside the rectangle the frame is not all black.
        int outsideBlack = 0;
        for (int y = 0; y < 360; ++y)
            outsideBlack += (png.pixel(159, y) & 0xFFFFFF) == 0 ? 1 : 0;
        EXPECT_LT(outsideBlack, 360);
    }
    EXPECT_EQ(e.remembered(), QFileInfo(e.model).canonicalFilePath());
}

// The ways a request ends without a picture, as a table: a two-class package, a
// paused stream, the video closed while the tile waits for a frame.
TEST(VideoWidgetFaceSnapshot, EndsWithoutAPicture)
{
    struct Case {
        const char* name;
        bool twoClasses;
        bool pause;
        bool closeWhilePolling;
        QStringList boxes;
    };
    const std::vector<Case> cases = {
        {"a two-class package", true, false, false,
         {kExplanation, "The chosen package detects 2 classes; a face model detects one.\n\n" +
                            kExplanation.section("\n\n", 1, 1)}},
        {"a paused stream", false, true, false, {kExplanation, "No video frame arrived. Nothing was saved."}},
        {"the video closed while polling", false, true, true, {kExplanation}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceEnv e;
        LiveTile t;
        ASSERT_TRUE(t.start([&](VideoWidget::Timing& timing) {
            // Long enough that closing comes first, short for the paused stream.
            timing.faceSnapshotDeadlineMs = c.closeWhilePolling ? 600000 : 300;
        }));
        Prompts p;
        p.openAnswer = c.twoClasses ? e.twoClasses : e.model;
        if (c.pause) {
            t.tile->slotPause();
            ASSERT_TRUE(QTest::qWaitFor([&] { return t.tile->isPaused(); }, kWaitMs));
            // Pictures the server sent before it paused may still be decoded: the
            // stream counts as paused once no picture came for a while.
            ASSERT_TRUE(waitNoNewPictures(*t.tile->player()));
        }
        t.tile->analytics().requestFaceSnapshot();
        if (c.twoClasses) {
            EXPECT_FALSE(t.tile->analytics().faceSnapshotBusy());
            EXPECT_FALSE(t.tile->player()->faceTap().enabled.load());
            EXPECT_TRUE(e.remembered().isEmpty());
        } else {
            EXPECT_TRUE(t.tile->analytics().faceSnapshotBusy());
            EXPECT_TRUE(t.tile->player()->faceTap().enabled.load());
            EXPECT_EQ(faceEntryEnabled(*t.tile), std::optional<bool>(false));
        }
        if (c.closeWhilePolling) {
            QTest::qWait(200);  // a few polls find no frame
            EXPECT_TRUE(t.tile->analytics().faceSnapshotBusy());
            CVideoPlayer* player = t.tile->player();
            t.tile->closeVideo();
            // The player may still exist while it closes on its pool: its tap is off.
            QPointer<CVideoPlayer> guarded(player);
            ASSERT_TRUE(waitIdle(*t.tile));
            if (guarded) {
                EXPECT_FALSE(guarded->faceTap().enabled.load());
            }
            // Opened again, the tile offers the entry enabled.
            ASSERT_TRUE(t.open());
            EXPECT_EQ(faceEntryEnabled(*t.tile), std::optional<bool>(true));
        } else {
            ASSERT_TRUE(waitIdle(*t.tile));
            if (!c.twoClasses) {
                EXPECT_FALSE(t.tile->player()->faceTap().enabled.load());
            }
            EXPECT_EQ(faceEntryEnabled(*t.tile), std::optional<bool>(true));
        }
        QTest::qWait(100);
        EXPECT_EQ(p.boxes, c.boxes);
        EXPECT_TRUE(p.reviews.isEmpty());
    }
}

// While one tile's snapshot is computed on the face pool, another tile's request is
// refused; the first one still reaches its review.
TEST(VideoWidgetFaceSnapshot, SecondTileWhileTheFacePoolIsBusy)
{
    FaceEnv e;
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> started{false};
    // Whatever happens below, the blocked job is let go before the pool is joined.
    struct Releaser {
        std::mutex& mutex;
        std::condition_variable& cv;
        bool& release;
        void now()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                release = true;
            }
            cv.notify_all();
        }
        ~Releaser() { now(); }
    } releaser{mutex, cv, release};
    LiveTile first;
    ASSERT_TRUE(first.start([&](VideoWidget::Timing& timing) {
        timing.faceSnapshotJobStarted = [&] {
            started.store(true);
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [&] { return release; });
        };
    }));
    LiveTile second;
    ASSERT_TRUE(second.start());
    Prompts p;
    p.openAnswer = e.model;
    p.reviewAnswer = QDialog::Rejected;

    first.tile->analytics().requestFaceSnapshot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, kWaitMs));
    second.tile->analytics().requestFaceSnapshot();
    ASSERT_TRUE(waitIdle(*second.tile));
    // The first request explained the face model before it was chosen.
    EXPECT_EQ(p.boxes, (QStringList{kExplanation, "Another snapshot is being processed. Try again."}));
    EXPECT_TRUE(first.tile->analytics().faceSnapshotBusy());
    releaser.now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.reviews.isEmpty(); }, kWaitMs));
    EXPECT_FALSE(first.tile->analytics().faceSnapshotBusy());
    EXPECT_EQ(p.boxes.size(), 2);

    // The pool is free again: the second tile's next request reaches its review.
    second.tile->analytics().requestFaceSnapshot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.reviews.size() == 2; }, kWaitMs));
    EXPECT_EQ(p.boxes.size(), 2);
}
