// Counting on a live tile against the real RTSP server playing generated footage of
// walkers, offscreen, with every prompt answered by the test: the AI Analytics menu
// per state, the contrast preview counting the footage's truth on a line or a zone
// picked with clicks, the model path with a scripted detector and the overlay's
// words, a broken or changed package, counting across a server restart, the export
// while a frame is being analysed, a CSV that cannot be written, a stop and a tile
// closed while a frame is in flight, and the options dialog's rows.
#include "ui/tile/tile_analytics.h"
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/analytics_pools.h"
#include "ui/tile/counting_model_choice.h"
#include "ui/tile/counting_options_dialog.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"

#include "analytics/live_counting_preview.h"
#include "analytics/model_manifest.h"
#include "analytics/native_byte_tracker.h"
#include "analytics/yolox_runner.h"
#include "analytics/yolox_tracking.h"
#include "app/device_data.h"
#include "media/player/video_player.h"
#include "tests/app/app_test_env.h"
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/ui/players_drain.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace vxtest;
using namespace VextoraAnalytics;

namespace {

constexpr int kWaitMs = 30000;

// The footage of the tests, made once: its file and the centre line's truth.
struct Footage {
    QString video;
    int in = 0;
    int out = 0;
};

const Footage& footage()
{
    static TempDir folder;
    static Footage made = [] {
        Footage f;
        f.video = QString::fromStdString(folder.file("walkers.mp4"));
        const ChildRun run = run_child({"/usr/bin/python3", source_dir() + "/tests/peers/footage/make_footage.py",
                                           f.video.toStdString(), "--size", "640x360", "--seconds", "12"},
            120000);
        QFile truth(f.video + ".truth.json");
        if (run.status != 0 || !truth.open(QIODevice::ReadOnly))
            return Footage {};
        const QJsonObject centre =
            QJsonDocument::fromJson(truth.readAll()).object()["lines"].toObject()["centre"].toObject();
        f.in = centre["in"].toInt();
        f.out = centre["out"].toInt();
        return f;
    }();
    return made;
}

// A detector whose every frame waits at a gate the test opens, finding nothing; it
// counts the frames that entered and its own destructions.
// Boxes in fractions of the frame, for the runner's n-th frame; set before a start.
using Script = std::function<std::vector<QRectF>(int frame)>;

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int entered = 0;
    std::atomic<int> destroyed {0};
    Script script;

    void set(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = on;
        }
        changed.notify_all();
    }
    int enteredNow()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entered;
    }
    // A runner ends on a counting thread, and the pool's waitForDone joins it through
    // Qt's own locks, which ThreadSanitizer does not see: the runner counts its end
    // under the mutex, which the gate takes before its memory goes (the next test's
    // gate may be made in the same place).
    ~Gate() { std::lock_guard<std::mutex> lock(mutex); }
};

// A pause between two frames of a scripted run that may have been a gap (more
// than 1250 ms between their pictures at 2 frames per second), with a margin.
constexpr std::chrono::milliseconds kStall(600);

// With a script it writes the script's boxes of its n-th frame as class 0 rows, each
// at the stride-8 anchor under its centre; the footage's 16:9 frame fills the
// network's width at the top of its input.
class GatedRunner final : public YoloXRunner {
public:
    GatedRunner(Gate& gate, int width, int height, int classes) : gate_(gate), width_(width), height_(height),
        columns_(classes + 5), script_(gate.script) {}
    ~GatedRunner() override
    {
        std::lock_guard<std::mutex> lock(gate_.mutex);
        ++gate_.destroyed;
    }

    std::optional<std::vector<float>> infer(const std::vector<uint8_t>&, int width, int height) override
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        ++gate_.entered;
        gate_.changed.wait(lock, [this] { return gate_.open; });
        if (width != width_ || height != height_)
            return std::nullopt;
        size_t anchors = 0;
        for (int s : {8, 16, 32})
            anchors += size_t(width / s) * size_t(height / s);
        std::vector<float> head(anchors * size_t(columns_), 0.0F);
        if (!script_)
            return head;
        // After a stall the run forgets its tracks (a gap): the object then stays
        // where it was for two more frames, so no crossing is split by a gap. It
        // moves on after that even when the machine keeps stalling.
        const auto now = std::chrono::steady_clock::now();
        if (frames_ > 0 && hold_ == 0 && !held_ && now - lastCall_ > kStall)
            hold_ = 2;
        lastCall_ = now;
        held_ = hold_ > 0;
        int n = frames_;
        if (hold_ > 0) {
            --hold_;
            n = frames_ - 1;
        } else {
            ++frames_;
        }
        const double pictureHeight = width * 9.0 / 16.0;
        for (const QRectF& box : script_(n)) {
            const double cx = box.center().x() * width;
            const double cy = box.center().y() * pictureHeight;
            const int gx = int(cx / 8);
            const int gy = int(cy / 8);
            float* row = &head[(size_t(gy) * size_t(width / 8) + size_t(gx)) * size_t(columns_)];
            row[0] = float(cx / 8 - gx);
            row[1] = float(cy / 8 - gy);
            row[2] = float(std::log(box.width() * width / 8));
            row[3] = float(std::log(box.height() * pictureHeight / 8));
            row[4] = 0.9F; // objectness
            row[5] = 1.0F; // class 0
        }
        return head;
    }

private:
    Gate& gate_;
    int width_;
    int height_;
    int columns_;
    Script script_;
    int frames_ = 0;
    int hold_ = 0;
    bool held_ = false;
    std::chrono::steady_clock::time_point lastCall_;
};

// The scripted walks: an object 0.2 wide takes 12 frames from one place to another
// at mid height. Their packages analyse 2 frames per second: the run counts a pause
// of more than 1250 ms as a gap, which the runner's hold covers.
constexpr uint32_t kWalkFps = 2;
constexpr int kWalkWaitMs = 180000;
constexpr int kWalkFrames = 12;

std::vector<QRectF> walking(double from, double to, int k)
{
    if (k < 0 || k > kWalkFrames)
        return {};
    const double x = from + (to - from) * k / kWalkFrames;
    return {QRectF(x - 0.1, 0.4, 0.2, 0.2)};
}

// One object walks right across the centre line (OUT), and after a pause another
// walks back left (IN); then the picture stays empty.
std::vector<QRectF> crossTwice(int n)
{
    if (n <= kWalkFrames)
        return walking(0.2, 0.8, n);
    return walking(0.8, 0.2, n - kWalkFrames - 4);
}

// One object walks left across the centre line (IN, Forward on a conveyor).
std::vector<QRectF> crossLeftOnce(int n)
{
    return walking(0.8, 0.2, n);
}

// One object walks from near the left edge to near the right one.
std::vector<QRectF> walkThrough(int n)
{
    return walking(0.12, 0.88, n);
}

// Walks one object across the centre line each time the test raises the wave: odd
// waves walk right (OUT), even ones left (IN).
struct Waves {
    std::shared_ptr<std::atomic<int>> raised = std::make_shared<std::atomic<int>>(1);
    Script script() const
    {
        return [raised = raised, seen = 0, from = 0](int n) mutable -> std::vector<QRectF> {
            if (raised->load() != seen) {
                seen = raised->load();
                from = n;
            }
            return seen % 2 == 1 ? walking(0.2, 0.8, n - from) : walking(0.8, 0.2, n - from);
        };
    }
};

// count objects standing still in the middle of the picture.
Script standing(int count)
{
    return [count](int) {
        std::vector<QRectF> boxes;
        for (int i = 0; i < count; ++i)
            boxes.push_back(QRectF(0.3 + 0.15 * i, 0.42, 0.08, 0.16));
        return boxes;
    };
}

// A package on disk the tile remembers as its counting model: one class id, the
// person class, at 10 frames per second unless told otherwise; optionally with named
// counting classes. Its head is a single row, which the real loader refuses.
QString writePackage(const QString& dir, const QJsonArray& countingClasses = {}, uint32_t fps = 10)
{
    QDir().mkpath(dir);
    QFile param(dir + "/yolox.param");
    QFile weights(dir + "/yolox.bin");
    if (!param.open(QIODevice::WriteOnly) || !weights.open(QIODevice::WriteOnly))
        return {};
    param.write("7767517\n2 2\nInput images 0 1 images\nMemoryData head 0 1 output 0=8 1=1\n");
    weights.write(QByteArray(8 * 4, '\0'));
    QJsonObject json {{"schema", 1}, {"format", "yolox-raw-ncnn"}, {"purpose", "counting"}, {"param", "yolox.param"},
        {"weights", "yolox.bin"}, {"input_blob", "images"}, {"output_blob", "output"}, {"input_width", 160},
        {"input_height", 96}, {"classes", 3}, {"class_ids", QJsonArray {0}}, {"person_class_id", 0},
        {"detection_fps", int(fps)}};
    if (!countingClasses.isEmpty())
        json["counting_classes"] = countingClasses;
    QFile manifest(dir + "/model.json");
    if (!manifest.open(QIODevice::WriteOnly))
        return {};
    manifest.write(QJsonDocument(json).toJson());
    return dir + "/model.json";
}

QString normalisedCsv(const QByteArray& bytes)
{
    QStringList rows = QString::fromUtf8(bytes).split("\r\n");
    static const QRegularExpression digits("\\d+");
    for (QString& row : rows) {
        if (row.startsWith("run,") || row.startsWith("started_at_utc") || row.startsWith("ended_at_utc"))
            row.replace(digits, "N");
    }
    return rows.join('\n');
}

struct CountingTile {
    AppTestEnv env;
    DeviceData store;
    PeerProcess server;
    Gate gate;
    std::unique_ptr<VideoWidget> tile;
    QList<PromptRequest> prompts;
    QList<FileRequest> files;
    QList<IntegerRequest> integers;
    QString nextFile;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    CountingTile()
    {
        g_pDevData = &store;
        Prompt::setHandler([this](const PromptRequest& r) {
            prompts << r;
            return answer;
        });
        Prompt::setFileHandler([this](const FileRequest& r) {
            files << r;
            return nextFile;
        });
        Prompt::setIntegerHandler([this](const IntegerRequest& r) {
            integers << r;
            return std::optional<int>();
        });
        Prompt::setDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
        CountingModelLoader::setFactory([this](const NativeModelManifest& manifest, uint32_t fps) {
            const std::vector<uint32_t> classIds = manifest.classIds;
            return LiveCountingPreview::ModelLoader([this, fps, classIds](std::string&) {
                YoloXOptions options;
                options.inputWidth = 160;
                options.inputHeight = 96;
                options.classes = 3;
                options.personClassId = 0;
                return std::make_unique<YoloXTracking>(options, std::make_unique<GatedRunner>(gate, 160, 96, 3),
                    makeNativeByteTracker(fps, 0u), classIds);
            });
        });
    }
    ~CountingTile()
    {
        gate.set(true);
        tile.reset();
        if (QThreadPool* pool = AnalyticsPools::countingPool())
            pool->waitForDone();
        drainPlayers();
        CountingModelLoader::setFactory(nullptr);
        Prompt::setHandler(nullptr);
        Prompt::setFileHandler(nullptr);
        Prompt::setIntegerHandler(nullptr);
        Prompt::setDialogHandler(nullptr);
        g_pDevData = nullptr;
    }

    bool start()
    {
        if (footage().video.isEmpty() || !server.start("rtsp_server.py", {"--footage", footage().video.toStdString()}))
            return false;
        tile = std::make_unique<VideoWidget>();
        tile->resize(642, 362);
        tile->show();
        QApplication::processEvents();
        const QString uri = QString("rtsp://127.0.0.1:%1/footage").arg(server.port());
        OnvifLiveStream s;
        s.uri = uri;
        s.endpointAddress = "urn:uuid:counting-test";
        s.videoSourceToken = "VS_1";
        s.profileToken = "Profile_1";
        tile->setMediaInfo({.address = uri, .host = "127.0.0.1", .port = server.port(), .stream = s});
        return QTest::qWaitFor([&] { return hasVideo(); }, kWaitMs);
    }
    bool hasVideo() const
    {
        if (!tile->player())
            return false;
        return tile->player()->getVideoWidth() >= 1 && tile->player()->getVideoHeight() >= 1;
    }
    bool rememberPackage(const QJsonArray& countingClasses = {}, const QString& name = "package", uint32_t fps = 10)
    {
        const QString path = writePackage(env.folder(name), countingClasses, fps);
        QSettings settings;
        return !path.isEmpty() && rememberNativeModel(settings, path).has_value();
    }
    QString overlay() const
    {
        auto* status = tile->surface()->findChild<QWidget*>("countingPreviewStatus");
        return status ? status->accessibleName() : QString();
    }
    // Waits for the overlay to read text; on failure the texts it went through are in
    // the message.
    ::testing::AssertionResult overlayReaches(const QString& text, int ms = kWaitMs)
    {
        QStringList seen;
        const bool reached = QTest::qWaitFor([&] {
            if (seen.isEmpty() || seen.last() != overlay())
                seen << overlay();
            return overlay() == text;
        }, ms);
        if (reached)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "overlay went through: " << seen.join(" | ").toStdString();
    }
    // Picks the line (or the zone's corners) with two clicks on the picture, in
    // fractions of the frame.
    void clickLine(QPointF a, QPointF b)
    {
        const QRectF r = tile->surface()->countingVideoRect();
        for (QPointF p : {a, b}) {
            const QPoint at(int(r.left() + p.x() * r.width()), int(r.top() + p.y() * r.height()));
            QTest::mouseClick(tile->surface(), Qt::LeftButton, {}, at);
        }
    }
    // A new session, so the contrast reference is the footage's empty first frame:
    // a session starts there, and the tap is on before its first frame arrives.
    bool freshSession()
    {
        // Watched, not kept as an address: the new player may be allocated where the
        // closed one was.
        const QPointer<CVideoPlayer> before(tile->player());
        tile->slotReconn();
        return QTest::qWaitFor([&] { return tile->player() && tile->player() != before.data() && hasVideo(); }, kWaitMs);
    }
    // Pixels of the counting marks (line, zone, boxes) on a grab of the tile.
    int markPixels() const
    {
        const QImage grab = tile->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x)
                n += grab.pixel(x, y) == qRgb(53, 225, 170) ? 1 : 0;
        return n;
    }
    std::unique_ptr<QMenu> menu;
    QMenu* analyticsMenu()
    {
        menu.reset(tile->buildContextMenu());
        if (!menu)
            return nullptr;
        for (QMenu* m : menu->findChildren<QMenu*>())
            if (m->objectName() == "countingPreviewMenu")
                return m;
        return nullptr;
    }
    QAction* action(const QString& name)
    {
        QMenu* ai = analyticsMenu();
        if (!ai)
            return nullptr;
        for (QAction* a : ai->actions())
            if (a->objectName() == name || a->text() == name)
                return a;
        return nullptr;
    }
    bool trigger(const QString& name)
    {
        QAction* a = action(name);
        if (!a)
            return false;
        a->trigger();
        return true;
    }
    // Starts AI counting on the centre line and waits until a frame is at the gate.
    bool startModelHeld()
    {
        gate.set(false);
        if (!trigger("countingAiStart"))
            return false;
        clickLine({0.5, 0.05}, {0.5, 0.95});
        QApplication::processEvents();
        return QTest::qWaitFor([&] { return tile->analytics().countingRunning() && gate.enteredNow() >= 1; }, kWaitMs);
    }
};

struct MenuRow {
    QString name;
    bool enabled;
    bool checked;
    bool operator==(const MenuRow& o) const { return name == o.name && enabled == o.enabled && checked == o.checked; }
};

std::ostream& operator<<(std::ostream& out, const MenuRow& r)
{
    return out << r.name.toStdString() << (r.enabled ? "" : " (disabled)") << (r.checked ? " (checked)" : "");
}

std::vector<MenuRow> rows(QMenu* menu)
{
    std::vector<MenuRow> out;
    if (!menu)
        return out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out.push_back({a->objectName().isEmpty() ? a->text() : a->objectName(), a->isEnabled(), a->isChecked()});
    return out;
}

} // namespace

TEST(VideoWidgetCounting, MenuPerState)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    using R = std::vector<MenuRow>;
    const R idle = {{"faceMaskedSnapshot", true, false}, {"countingAiStart", true, false},
        {"countingAiOptions", true, false}, {"countingPreviewDrawLine", true, false},
        {"countingPreviewDrawZone", true, false}, {"countingAiModel", true, false},
        {"countingPreviewStart", true, false}};
    EXPECT_EQ(rows(c.analyticsMenu()), idle);

    // A picked line adds reversing and clearing.
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    const R picked = {{"faceMaskedSnapshot", true, false}, {"countingAiStart", true, false},
        {"countingAiOptions", true, false}, {"countingPreviewDrawLine", true, false},
        {"countingPreviewDrawZone", true, false}, {"countingAiReverseLine", true, false},
        {"countingPreviewClearArea", true, false}, {"countingAiModel", true, false},
        {"countingPreviewStart", true, false}};
    EXPECT_EQ(rows(c.analyticsMenu()), picked);

    // Running the contrast preview.
    c.answer = QMessageBox::Yes;
    ASSERT_TRUE(c.trigger("countingPreviewStart"));
    ASSERT_TRUE(c.tile->analytics().countingRunning());
    const R contrast = {{"faceMaskedSnapshot", true, false}, {"countingPreviewStop", true, false},
        {"countingPreviewBoxes", true, true}, {"Export CSV…", true, false}};
    EXPECT_EQ(rows(c.analyticsMenu()), contrast);
    ASSERT_TRUE(c.trigger("countingPreviewStop"));
    EXPECT_FALSE(c.tile->analytics().countingRunning());

    // Stopped with results: the idle entries and the export.
    R stopped = picked;
    stopped.push_back({"Export CSV…", true, false});
    EXPECT_EQ(rows(c.analyticsMenu()), stopped);

    // Running AI counting.
    ASSERT_TRUE(c.startModelHeld());
    const R ai = {{"faceMaskedSnapshot", true, false}, {"countingPreviewStop", true, false},
        {"countingAiSaveAndStop", true, false}, {"countingPreviewBoxes", true, true}, {"Export CSV…", true, false}};
    EXPECT_EQ(rows(c.analyticsMenu()), ai);
    c.gate.set(true);
    ASSERT_TRUE(c.trigger("countingPreviewStop"));

    // No player (the stream's attempt ended, its address kept): only the export.
    const R exportOnly = {{"Export CSV…", true, false}};
    QPointer<CVideoPlayer> closing(c.tile->player());
    c.tile->closePlayer();
    ASSERT_EQ(c.tile->player(), nullptr);
    ASSERT_FALSE(c.tile->source().address.isEmpty());
    EXPECT_EQ(rows(c.analyticsMenu()), exportOnly);

    // The video closed: the run is kept for its export, and the idle tile's menu
    // offers it, alone.
    c.tile->closeVideo();
    ASSERT_EQ(c.tile->player(), nullptr);
    ASSERT_TRUE(c.tile->source().address.isEmpty());
    EXPECT_NE(c.tile->analytics().countingPreview(), nullptr);
    EXPECT_EQ(rows(c.analyticsMenu()), exportOnly);
    ASSERT_TRUE(c.menu);
    ASSERT_EQ(c.menu->actions().size(), 1);
    EXPECT_EQ(c.menu->actions()[0]->text(), "AI Analytics");
    c.nextFile = c.env.folder("csv") + "/closed.csv";
    ASSERT_TRUE(c.trigger("Export CSV…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(c.nextFile); }, kWaitMs));
    QFile closed(c.nextFile);
    ASSERT_TRUE(closed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(normalisedCsv(closed.readAll()).contains("\nmode,\"line\",,,,,\n"));

    // No video yet on a new stream (the server frozen before it answers): the
    // entries that need a picture are disabled, and the kept run's export stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, kWaitMs));
    ASSERT_TRUE(c.server.signal(SIGSTOP));
    const QString uri = QString("rtsp://127.0.0.1:%1/footage").arg(c.server.port());
    OnvifLiveStream s;
    s.uri = uri;
    s.endpointAddress = "urn:uuid:counting-test";
    c.tile->setMediaInfo({.address = uri, .host = "127.0.0.1", .port = c.server.port(), .stream = s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.tile->player() != nullptr; }, kWaitMs));
    ASSERT_FALSE(c.hasVideo());
    const R noVideo = {{"countingAiStart", false, false}, {"countingAiOptions", false, false},
        {"countingPreviewDrawLine", false, false}, {"countingPreviewDrawZone", false, false},
        {"countingAiModel", true, false}, {"countingPreviewStart", true, false}, {"Export CSV…", true, false}};
    EXPECT_EQ(rows(c.analyticsMenu()), noVideo);
    c.server.signal(SIGCONT);
}

// The contrast preview's reference is the picture at the operator's answer: both of its
// questions say that the picture must be empty of moving objects then.
const QString kEmptyPictureRule =
    "Start only while the picture is empty of moving objects (people, vehicles) and the camera is fixed: the frame "
    "at that moment becomes the reference, and anything moving in it would be miscounted for the whole run.\n"
    "This preview counts contrasting objects, not specific classes.";

TEST(VideoWidgetCounting, ContrastPreviewCountsTheFootage)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_GT(footage().in + footage().out, 0);
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_FALSE(c.tile->analytics().countingLine().isNull());
    // The reference must be the footage's empty first frame: a new session starts
    // there, and the tap is on before its first frame arrives.
    const QPointer<CVideoPlayer> before(c.tile->player());
    c.tile->slotReconn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.tile->player() && c.tile->player() != before.data(); }, kWaitMs));
    c.answer = QMessageBox::Yes;
    c.tile->analytics().startCountingPreview(false);
    ASSERT_FALSE(c.prompts.isEmpty());
    EXPECT_EQ(c.prompts.last().title, "Start counting");
    EXPECT_EQ(c.prompts.last().defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(c.prompts.last().text, kEmptyPictureRule);
    ASSERT_TRUE(c.tile->analytics().countingRunning());
    EXPECT_EQ(c.tile->analytics().countingTickMs(), 100);
    const QString truth = QString("IN %1  ·  OUT %2").arg(footage().in).arg(footage().out);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.overlay() == truth; }, 60000)) << c.overlay().toStdString();
    const QImage grab = c.tile->grab().toImage();
    grab.save(c.env.folder("shots") + "/contrast.png");
    c.tile->analytics().stopCountingPreview();
    EXPECT_TRUE(c.overlay().isEmpty());
}

// "Clear counting area" takes the picked line off the picture and out of the menu; a
// zone picked with two corners then counts the scripted object walking through it.
TEST(VideoWidgetCounting, ClearedLineThenAZoneCountsTheZone)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage({}, "package", kWalkFps));
    ASSERT_EQ(c.markPixels(), 0);
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_FALSE(c.tile->analytics().countingLine().isNull());
    EXPECT_GT(c.markPixels(), 0);
    ASSERT_TRUE(c.trigger("countingPreviewClearArea"));
    EXPECT_TRUE(c.tile->analytics().countingLine().isNull());
    EXPECT_EQ(c.markPixels(), 0);
    EXPECT_EQ(c.action("countingPreviewClearArea"), nullptr);
    EXPECT_EQ(c.action("countingAiReverseLine"), nullptr);
    // With no area the contrast preview asks for a horizontal line instead; cancelled here.
    ASSERT_TRUE(c.trigger("countingPreviewStart"));
    EXPECT_FALSE(c.tile->analytics().countingRunning());
    ASSERT_EQ(c.integers.size(), 1);
    EXPECT_TRUE(c.integers[0].label.startsWith(kEmptyPictureRule + "\n\n")) << c.integers[0].label.toStdString();
    EXPECT_TRUE(c.prompts.isEmpty());

    ASSERT_TRUE(c.trigger("countingPreviewDrawZone"));
    c.clickLine({0.3, 0.2}, {0.7, 0.8});
    const QRectF zone = c.tile->analytics().countingZone();
    EXPECT_NEAR(zone.left(), 0.3, 0.01);
    EXPECT_NEAR(zone.bottom(), 0.8, 0.01);
    EXPECT_GT(c.markPixels(), 0);
    c.gate.script = walkThrough;
    ASSERT_TRUE(c.trigger("countingAiStart"));
    ASSERT_TRUE(c.tile->analytics().countingRunning());
    EXPECT_TRUE(c.overlayReaches("AI · IN 1  ·  OUT 1  ·  INSIDE 0 · People", kWalkWaitMs));
    c.tile->analytics().stopCountingPreview();
    // Stopped, the zone is still picked and is cleared the same way.
    ASSERT_NE(c.action("countingPreviewClearArea"), nullptr);
    ASSERT_TRUE(c.trigger("countingPreviewClearArea"));
    EXPECT_FALSE(c.tile->analytics().countingZone().width() > 0);
    EXPECT_EQ(c.action("countingPreviewClearArea"), nullptr);
}

// The scripted detector walks one object across the line each way.
TEST(VideoWidgetCounting, StartCountingPicksFirstThenCountsWithTheModel)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage({}, "package", kWalkFps));
    c.gate.script = crossTwice;
    c.gate.set(false);
    ASSERT_TRUE(c.trigger("countingAiStart"));
    EXPECT_FALSE(c.tile->analytics().countingRunning());
    EXPECT_TRUE(c.tile->surface()->pickModeActive());
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.tile->analytics().countingRunning(); }, kWaitMs));
    EXPECT_EQ(c.overlay(), QString("Loading AI model…"));
    c.gate.set(true);
    EXPECT_TRUE(c.overlayReaches("AI · IN 1  ·  OUT 1 · People", kWalkWaitMs));
}

// Frames reach the analysis from the player's decode thread, not through the
// interface thread: an object that crosses the line while the interface thread is
// held for a second (longer than the lane's 400 ms expiry at 10 frames per second) is
// counted. The scene moves in real time, as a camera's does.
TEST(VideoWidgetCounting, AHeldInterfaceThreadLosesNoCrossing)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    using Clock = std::chrono::steady_clock;
    auto walkFrom = std::make_shared<std::atomic<int64_t>>(0); // steady ms; 0 while it stands
    c.gate.script = [walkFrom](int) {
        const int64_t from = walkFrom->load();
        double x = 0.3;
        if (from != 0) {
            const int64_t now =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
            x = 0.3 + 0.4 * std::min(1.0, double(now - from) / 900.0);
        }
        return std::vector<QRectF> {QRectF(x - 0.1, 0.4, 0.2, 0.2)};
    };
    ASSERT_TRUE(c.trigger("countingAiStart"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.tile->analytics().countingRunning(); }, kWaitMs));
    // The object stands left of the line, analysed.
    ASSERT_TRUE(c.overlayReaches("AI · IN 0  ·  OUT 0 · People"));
    walkFrom->store(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    // It walks right across the line while this thread does nothing else.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(c.overlayReaches("AI · IN 0  ·  OUT 1 · People"));
}

// While a line is picked the picture's clicks are the pick's: the hover toolbar steps
// aside (and stays aside when the pointer comes back), so the very top and the very
// bottom of the picture's centre line take the clicks, and the hint sits in the half
// of the picture the pointer is not in. After the pick the toolbar returns.
TEST(VideoWidgetCounting, ThePickOwnsThePicture)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    VideoWidget* t = c.tile.get();
    VideoSubWidget* s = t->surface();
    auto enter = [t] {
        const QPoint centre = t->rect().center();
        QCursor::setPos(t->mapToGlobal(centre));
        QEnterEvent e(QPointF(centre), QPointF(t->mapTo(t->window(), centre)), QPointF(t->mapToGlobal(centre)));
        QApplication::sendEvent(t, &e);
    };
    auto toolbarShown = [t] { return t->floatWidget() && t->floatWidget()->isVisible(); };
    enter();
    ASSERT_TRUE(toolbarShown());
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    ASSERT_TRUE(s->pickModeActive());
    EXPECT_FALSE(toolbarShown());
    enter();
    EXPECT_FALSE(toolbarShown());

    const QRectF r = s->countingVideoRect();
    const QPoint top(int(r.center().x()), int(std::ceil(r.top())));
    const QPoint bottom(int(r.center().x()), int(std::floor(r.bottom())) - 1);
    for (const QPoint& at : {top, bottom}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(s->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(s, &move);
        const QWidget* hint = s->findChild<QWidget*>("countingPreviewStatus");
        ASSERT_TRUE(hint && hint->isVisible());
        EXPECT_FALSE(hint->geometry().contains(at)) << at.y();
        // Nothing of the tile's lies over the point: the click reaches the picture.
        EXPECT_EQ(s->childAt(at), nullptr) << at.y();
        QTest::mouseClick(s, Qt::LeftButton, {}, at);
    }
    EXPECT_FALSE(s->pickModeActive());
    EXPECT_NEAR(t->analytics().countingLine().y1(), 0.0, 0.01);
    EXPECT_NEAR(t->analytics().countingLine().y2(), 1.0, 0.01);
    enter();
    EXPECT_TRUE(toolbarShown());
}

// The overlay's words per run, as one table: an occupancy limit wraps the zone's text
// (and turns it to the alert colour) at 3 inside of 3 but not at 2, the conveyor
// counts Forward and Reverse, and a preview class says so in its label.
TEST(VideoWidgetCounting, OverlayTextPerRun)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage({}, "package", kWalkFps));
    const QColor alert(255, 207, 136);
    const QColor plain(133, 237, 187);
    struct Case {
        const char* name;
        bool zone;
        int mode;
        int limit;
        Script script;
        bool previewPackage;
        QString text;
        QColor colour;
    };
    const std::vector<Case> cases = {
        {"3 of 3", true, 1, 3, standing(3), false, "AI · Limit reached · INSIDE 3 / 3  ·  IN 0  ·  OUT 0 · People",
            alert},
        {"2 of 3", true, 1, 3, standing(2), false, "AI · INSIDE 2 / 3  ·  IN 0  ·  OUT 0 · People", plain},
        {"no limit", true, 1, 0, standing(2), false, "AI · IN 0  ·  OUT 0  ·  INSIDE 2 · People", plain},
        {"conveyor", false, 2, 0, crossLeftOnce, false, "AI · Forward 1  ·  Reverse 0 · People", plain},
        {"preview class", false, 0, 0, crossLeftOnce, true, "AI · IN 1  ·  OUT 0 · Forklift (preview)", plain},
    };
    for (const Case& k : cases) {
        c.tile->analytics().stopCountingPreview();
        if (k.previewPackage) {
            ASSERT_TRUE(c.rememberPackage(QJsonArray {QJsonObject {{"id", 0}, {"label", "Forklift"}, {"preview", true}}},
                "forklift", kWalkFps))
                << k.name;
        }
        c.gate.script = k.script;
        ASSERT_TRUE(c.trigger(k.zone ? "countingPreviewDrawZone" : "countingPreviewDrawLine")) << k.name;
        if (k.zone)
            c.clickLine({0.2, 0.2}, {0.8, 0.8});
        else
            c.clickLine({0.5, 0.05}, {0.5, 0.95});
        Prompt::setDialogHandler([&](QDialog& d) {
            auto* mode = d.findChild<QComboBox*>("countingAiMode");
            mode->setCurrentIndex(mode->findData(k.mode));
            d.findChild<QSpinBox*>("countingAiLimit")->setValue(k.limit);
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(c.trigger("countingAiOptions")) << k.name;
        ASSERT_TRUE(c.tile->analytics().countingRunning()) << k.name;
        EXPECT_TRUE(c.overlayReaches(k.text, kWalkWaitMs)) << k.name;
        auto* status = c.tile->surface()->findChild<LiveChannelName*>("countingPreviewStatus");
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->colour, k.colour) << k.name;
    }
}

// A package whose graph does not give the YOLOX head stops counting with the
// loader's reason, through the real loader.
TEST(VideoWidgetCounting, ABrokenPackageStopsCounting)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    CountingModelLoader::setFactory(nullptr);
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_TRUE(c.trigger("countingAiStart"));
    ASSERT_TRUE(c.tile->analytics().countingRunning());
    const QString stopped("AI counting stopped: The model did not produce the expected raw FP32 YOLOX head.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.overlay() == stopped; }, kWaitMs)) << c.overlay().toStdString();
    EXPECT_FALSE(c.tile->analytics().countingRunning());
    EXPECT_FALSE(c.tile->player()->countingTap().enabled.load());
    EXPECT_TRUE(c.env.logLines().join('\n').contains(
        "Counting stopped: The model did not produce the expected raw FP32 YOLOX head."));
    // Stopped with its results: the export is offered.
    EXPECT_NE(c.action("Export CSV…"), nullptr);
    EXPECT_TRUE(c.prompts.isEmpty());
}

// A class chosen in the options belongs to its package: when the remembered package
// is another one, or the same file no longer has the class, starting again shows the
// box and starts nothing.
TEST(VideoWidgetCounting, APackageChangedAfterTheOptions)
{
    const QJsonArray classes {QJsonObject {{"id", 0}, {"label", "Person"}}, QJsonObject {{"id", 2}, {"label", "Car"}}};
    struct Case {
        const char* name;
        std::function<bool(CountingTile&)> change;
    };
    const std::vector<Case> cases = {
        {"another package", [&](CountingTile& c) { return c.rememberPackage(classes, "other"); }},
        {"the class removed", [](CountingTile& c) {
             return c.rememberPackage(QJsonArray {QJsonObject {{"id", 0}, {"label", "Person"}}});
         }},
    };
    for (const Case& k : cases) {
        CountingTile c;
        ASSERT_TRUE(c.start()) << k.name;
        ASSERT_TRUE(c.rememberPackage(classes)) << k.name;
        ASSERT_TRUE(c.trigger("countingPreviewDrawLine")) << k.name;
        c.clickLine({0.5, 0.05}, {0.5, 0.95});
        Prompt::setDialogHandler([](QDialog& d) {
            auto* what = d.findChild<QComboBox*>("countingAiClasses");
            what->setCurrentIndex(what->findData(2));
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(c.trigger("countingAiOptions")) << k.name;
        ASSERT_TRUE(c.tile->analytics().countingRunning()) << k.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.overlay() == "AI · IN 0  ·  OUT 0 · Car"; }, kWaitMs))
            << k.name << ": " << c.overlay().toStdString();
        c.tile->analytics().stopCountingPreview();
        // Unchanged, the choice still holds.
        ASSERT_TRUE(c.trigger("countingAiStart")) << k.name;
        EXPECT_TRUE(c.tile->analytics().countingRunning()) << k.name;
        c.tile->analytics().stopCountingPreview();
        ASSERT_TRUE(c.prompts.isEmpty()) << k.name;

        ASSERT_TRUE(k.change(c)) << k.name;
        ASSERT_TRUE(c.trigger("countingAiStart")) << k.name;
        EXPECT_FALSE(c.tile->analytics().countingRunning()) << k.name;
        ASSERT_EQ(c.prompts.size(), 1) << k.name;
        EXPECT_EQ(c.prompts[0].icon, QMessageBox::Information) << k.name;
        EXPECT_EQ(c.prompts[0].title, "AI Analytics") << k.name;
        EXPECT_EQ(c.prompts[0].text,
            "The model or class has changed. Choose what to count again in AI counting options.")
            << k.name;
    }
}

// The RTSP server restarted mid-run: the overlay says counting is paused, and after
// the reconnect the new player's tap feeds the same run, so an object crossing then
// is counted on top of the first; the CSV holds the gap.
TEST(VideoWidgetCounting, CountingGoesOnAfterTheServerRestarts)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage({}, "package", kWalkFps));
    const int port = c.server.port();
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    Waves waves;
    c.gate.script = waves.script();
    ASSERT_TRUE(c.trigger("countingAiStart"));
    const auto preview = c.tile->analytics().countingPreview();
    ASSERT_TRUE(c.overlayReaches("AI · IN 0  ·  OUT 1 · People", kWalkWaitMs));

    c.server.stop();
    EXPECT_TRUE(c.overlayReaches("Counting paused: no analyzed video"));
    const int frames = c.gate.enteredNow();
    ASSERT_TRUE(c.server.start("rtsp_server.py",
        {"--footage", footage().video.toStdString(), "--port", std::to_string(port)}));
    // Fresh analysed frames of the new stream show the counts again; an object
    // crossing now is counted on top.
    ASSERT_TRUE(c.overlayReaches("AI · IN 0  ·  OUT 1 · People", kWalkWaitMs));
    EXPECT_GT(c.gate.enteredNow(), frames);
    waves.raised->store(2);
    EXPECT_TRUE(c.overlayReaches("AI · IN 1  ·  OUT 1 · People", kWalkWaitMs));
    EXPECT_TRUE(c.tile->analytics().countingRunning());
    EXPECT_EQ(c.tile->analytics().countingPreview(), preview);

    c.nextFile = c.env.folder("csv") + "/restart.csv";
    c.tile->analytics().exportCountingPreview(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(c.nextFile); }, kWaitMs));
    QFile csv(c.nextFile);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[2], "lane,\"Live channel\",1,1,,,");
    // The restart's gap; a loaded machine may add a stall of its own.
    static const QRegularExpression gap("^gap,,,,\\d+,\\d+,$");
    EXPECT_GE(rows.filter(gap).size(), 1) << rows.join(' ').toStdString();
}

// An export and "Save CSV and stop…" while a frame is being analysed do not wait for
// it: the file is written before the call returns, from the last finished frame, with
// no box, and the plain export leaves counting running. What "Save CSV and stop…"
// wrote stays what later exports write, also after the frame in flight has ended.
TEST(VideoWidgetCounting, ExportWhileAFrameIsInFlight)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    ASSERT_TRUE(c.startModelHeld());
    const auto preview = c.tile->analytics().countingPreview();
    ASSERT_TRUE(preview);
    const int promptsBefore = c.prompts.size();
    c.nextFile = c.env.folder("csv") + "/first.csv";
    c.tile->analytics().exportCountingPreview(false);
    // Written at once while the first frame still holds the claim at the gate.
    EXPECT_TRUE(QFile::exists(c.nextFile));
    EXPECT_EQ(preview->state.load(), int(LiveCountingPreview::kClaimed));
    EXPECT_EQ(c.gate.enteredNow(), 1);
    EXPECT_EQ(c.prompts.size(), promptsBefore);
    EXPECT_TRUE(c.tile->analytics().countingRunning());
    QFile first(c.nextFile);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // No frame has finished yet: the time since the start may show as a gap from 0,
    // as it would in any report taken before the first analysed frame.
    QString firstCsv = normalisedCsv(first.readAll());
    static const QRegularExpression gapFromStart("\ngap,,,,0,\\d+,\n");
    EXPECT_LE(firstCsv.count(gapFromStart), 1) << firstCsv.toStdString();
    firstCsv.replace(gapFromStart, "\n");
    EXPECT_EQ(firstCsv.toStdString(),
        QString("record_type,lane,in,out,start_offset_ms,end_offset_ms,analyzed_frames\n"
                "run,,,,N,N,N\n"
                "lane,\"Live channel\",0,0,,,\n"
                "object_class,\"People\",,,,,\n"
                "mode,\"line\",,,,,\n"
                "started_at_utc,\"N-N-NTN:N:N.NZ\",,,,,\n"
                "ended_at_utc,\"N-N-NTN:N:N.NZ\",,,,,\n"
                "analysis_fps_limit,\"10\",,,,,\n").toStdString());

    // Save and stop, with a later frame held at the gate.
    c.gate.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto report = preview->finishedReport(~0ULL);
        return report && report->analyzedFrames >= 2;
    }, kWaitMs));
    const int entered = c.gate.enteredNow();
    c.gate.set(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.gate.enteredNow() > entered; }, kWaitMs));
    c.nextFile = c.env.folder("csv") + "/second.csv";
    ASSERT_TRUE(c.trigger("countingAiSaveAndStop"));
    EXPECT_TRUE(QFile::exists(c.nextFile));
    EXPECT_FALSE(c.tile->analytics().countingRunning());
    EXPECT_EQ(c.prompts.size(), promptsBefore);
    const uint64_t framesAtTheSave = preview->run.analyzedFrames();
    c.gate.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->state.load() == LiveCountingPreview::kIdle; }, kWaitMs));
    // The held frame went into the run, not into what an export writes.
    EXPECT_EQ(preview->run.analyzedFrames(), framesAtTheSave + 1);
    c.nextFile = c.env.folder("csv") + "/third.csv";
    c.tile->analytics().exportCountingPreview(false);
    QFile second(c.env.folder("csv") + "/second.csv");
    QFile third(c.nextFile);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    ASSERT_TRUE(third.open(QIODevice::ReadOnly));
    const QByteArray saved = second.readAll();
    EXPECT_EQ(third.readAll(), saved);
    EXPECT_TRUE(saved.contains(QByteArray(",") + QByteArray::number(qulonglong(framesAtTheSave)) + "\r\n"))
        << saved.toStdString();
}

// An export given while a frame is being analysed writes the counts the overlay shows
// then, before and after an object crossed; no export ever shows a box for waiting.
TEST(VideoWidgetCounting, AnExportDuringAFrameHoldsTheOverlaysCounts)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage({}, "package", kWalkFps));
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    c.gate.script = crossTwice;
    ASSERT_TRUE(c.trigger("countingAiStart"));
    c.prompts.clear();
    static const QRegularExpression counts("IN (\\d+)  ·  OUT (\\d+)");
    static const QRegularExpression lane("\nlane,\"Live channel\",(\\d+),(\\d+),");
    int files = 0;
    for (const char* reached : {"AI · IN 0  ·  OUT 1 · People", "AI · IN 1  ·  OUT 1 · People"}) {
        SCOPED_TRACE(reached);
        ASSERT_TRUE(c.overlayReaches(reached, kWalkWaitMs));
        const int entered = c.gate.enteredNow();
        c.gate.set(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.gate.enteredNow() > entered; }, kWaitMs));
        c.tile->analytics().updateCountingPreview();
        const QRegularExpressionMatch shown = counts.match(c.overlay());
        ASSERT_TRUE(shown.hasMatch()) << c.overlay().toStdString();
        c.nextFile = c.env.folder("csv") + QString("/during-%1.csv").arg(++files);
        c.tile->analytics().exportCountingPreview(false);
        EXPECT_EQ(c.tile->analytics().countingPreview()->state.load(), int(LiveCountingPreview::kClaimed));
        QFile csv(c.nextFile);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch written = lane.match(normalisedCsv(csv.readAll()));
        c.gate.set(true);
        ASSERT_TRUE(written.hasMatch());
        EXPECT_EQ(written.captured(1), shown.captured(1));
        EXPECT_EQ(written.captured(2), shown.captured(2));
    }
    EXPECT_TRUE(c.prompts.isEmpty());
}

TEST(VideoWidgetCounting, ACsvThatCannotBeWrittenLeavesNothing)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_TRUE(c.trigger("countingPreviewStart"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.overlay().startsWith("IN "); }, kWaitMs));
    c.tile->analytics().stopCountingPreview();
    const QString folder = c.env.folder("locked");
    // A read-only folder does not stop root: there the "folder" is a plain file.
    const bool root = geteuid() == 0;
    QStringList expected;
    if (root) {
        QFile blocker(folder + "/blocker");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        expected << "blocker";
    }
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0555), 0);
    c.nextFile = folder + (root ? "/blocker/counts.csv" : "/counts.csv");
    c.prompts.clear();
    c.tile->analytics().exportCountingPreview(false);
    // The export writes the counts at the stop at once, whatever frame is in flight.
    const bool answered = QTest::qWaitFor([&] { return !c.prompts.isEmpty(); }, kWaitMs);
    chmod(folder.toLocal8Bit().constData(), 0755);
    ASSERT_TRUE(answered);
    ASSERT_EQ(c.prompts.size(), 1);
    EXPECT_EQ(c.prompts[0].icon, QMessageBox::Warning);
    EXPECT_EQ(c.prompts[0].text, "Could not write the CSV file.");
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), expected);
    EXPECT_EQ(QFileInfo(folder + "/blocker").size(), 0);
}

TEST(VideoWidgetCounting, StopWhileAFrameIsInFlight)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    ASSERT_TRUE(c.startModelHeld());
    const auto preview = c.tile->analytics().countingPreview();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(c.trigger("countingPreviewStop"));
    EXPECT_FALSE(c.tile->analytics().countingRunning());
    EXPECT_EQ(preview->state.load(), int(LiveCountingPreview::kStoppedWhileClaimed));
    EXPECT_EQ(c.gate.destroyed.load(), 0);
    c.gate.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->state.load() == LiveCountingPreview::kIdle; }, kWaitMs));
    AnalyticsPools::countingPool()->waitForDone();
    EXPECT_EQ(c.gate.destroyed.load(), 1);
    // The tick never hands it another frame.
    const int entered = c.gate.enteredNow();
    c.tile->analytics().updateCountingPreview();
    AnalyticsPools::countingPool()->waitForDone();
    EXPECT_EQ(c.gate.enteredNow(), entered);
    EXPECT_EQ(c.gate.destroyed.load(), 1);
}

TEST(VideoWidgetCounting, ClosingTheTileWhileAFrameIsInFlight)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    ASSERT_TRUE(c.startModelHeld());
    const std::weak_ptr<LiveCountingPreview> preview = c.tile->analytics().countingPreview();
    c.tile.reset();
    EXPECT_FALSE(preview.expired()); // the job still holds it
    c.gate.set(true);
    AnalyticsPools::countingPool()->waitForDone();
    QApplication::processEvents(); // the job's release note finds no tile
    EXPECT_TRUE(preview.expired());
    EXPECT_EQ(c.gate.destroyed.load(), 1);
}

TEST(VideoWidgetCounting, TickAndTapFollowTheRate)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    struct Case {
        int fps;
        int tickMs;
        uint64_t tapUs;
    };
    for (const Case& k : std::vector<Case> {{10, 100, 100000}, {15, 66, 66666}, {30, 33, 33333}}) {
        c.gate.set(true);
        c.tile->analytics().stopCountingPreview();
        c.tile->analytics().stopCountingPreview();
        // The rate chosen in the options dialog for this package.
        Prompt::setDialogHandler([&](QDialog& d) {
            d.findChild<QSpinBox*>("countingAiFps")->setValue(k.fps);
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(c.trigger("countingAiOptions")) << k.fps;
        ASSERT_TRUE(c.tile->analytics().countingRunning()) << k.fps;
        EXPECT_EQ(c.tile->analytics().countingTickMs(), k.tickMs) << k.fps;
        EXPECT_EQ(c.tile->player()->countingTap().minIntervalUs, k.tapUs) << k.fps;
        EXPECT_TRUE(c.tile->player()->countingTap().enabled.load()) << k.fps;
    }
    c.tile->analytics().stopCountingPreview();
    EXPECT_FALSE(c.tile->player()->countingTap().enabled.load());
}

TEST(CountingOptionsDialog, RowsAndHints)
{
    AppTestEnv env;
    NativeModelManifest m;
    m.manifestPath = "/m/model.json";
    m.detectionFps = 12;
    m.classIds = {2};
    m.countingClasses = {{0, "Car", false}, {2, "Person", false}, {5, "Forklift", true}};
    CountingOptionsDialog::Choice current;
    current.mode = 1;
    current.classId = 5;
    current.occupancyLimit = 4;
    CountingOptionsDialog d(m, current, true);
    EXPECT_EQ(d.objectName(), "countingAiOptionsDialog");
    EXPECT_EQ(d.windowTitle(), "AI counting options");
    auto* classes = d.findChild<QComboBox*>("countingAiClasses");
    ASSERT_NE(classes, nullptr);
    QStringList items;
    for (int i = 0; i < classes->count(); ++i)
        items << classes->itemText(i) + "=" + classes->itemData(i).toString();
    EXPECT_EQ(items, (QStringList {"Person (model default)=-1", "Car=0", "Forklift (preview)=5"}));
    EXPECT_EQ(classes->currentIndex(), 2);
    EXPECT_TRUE(d.limitRowVisible());
    EXPECT_EQ(d.hintText(), "Mark two corners on the video. The occupancy alert is shown only on this tile.\n"
                            "Preview class: verify detection and totals on your own video before using them "
                            "operationally.");
    auto* fps = d.findChild<QSpinBox*>("countingAiFps");
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->specialValueText(), "Model default (12 FPS)");
    d.findChild<QComboBox*>("countingAiMode")->setCurrentIndex(2);
    classes->setCurrentIndex(0);
    EXPECT_FALSE(d.limitRowVisible());
    EXPECT_EQ(d.hintText(), "Draw the line across the belt. The arrow shows Forward; reverse passes are shown "
                            "separately.");
    EXPECT_EQ(d.choice().mode, 2);
    EXPECT_EQ(d.choice().classId, -1);
    EXPECT_EQ(d.choice().occupancyLimit, 4u);
    // Another package: the class and rate start at the defaults.
    CountingOptionsDialog other(m, current, false);
    EXPECT_EQ(other.choice().classId, -1);
    EXPECT_EQ(other.choice().fpsLimit, 0u);
}
