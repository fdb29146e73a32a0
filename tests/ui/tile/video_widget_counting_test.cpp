// Counting on a live tile against the real RTSP server playing generated footage of
// walkers, offscreen, with every prompt answered by the test: the AI Analytics menu
// per state, the contrast preview counting the footage's truth on a line picked with
// clicks, the model path with a test detector, the export while a frame is being
// analysed, a CSV that cannot be written, a stop and a tile closed while a frame is
// in flight, and the options dialog's rows.
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/analytics_pools.h"
#include "ui/tile/counting_model_choice.h"
#include "ui/tile/counting_options_dialog.h"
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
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
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int entered = 0;
    std::atomic<int> destroyed {0};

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
};

class GatedRunner final : public YoloXRunner {
public:
    GatedRunner(Gate& gate, int width, int height, int classes) : gate_(gate), width_(width), height_(height),
        columns_(classes + 5) {}
    ~GatedRunner() override { ++gate_.destroyed; }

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
        return std::vector<float>(anchors * size_t(columns_), 0.0F);
    }

private:
    Gate& gate_;
    int width_;
    int height_;
    int columns_;
};

// A package on disk the tile remembers as its counting model: one class id, the
// person class, at 10 frames per second.
QString writePackage(const QString& dir)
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
        {"detection_fps", 10}};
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
        Prompt::setIntegerHandler([](const IntegerRequest&) { return std::optional<int>(); });
        Prompt::setDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
        CountingModelLoader::setFactory([this](const NativeModelManifest&, uint32_t fps) {
            return LiveCountingPreview::ModelLoader([this, fps](std::string&) {
                YoloXOptions options;
                options.inputWidth = 160;
                options.inputHeight = 96;
                options.classes = 3;
                options.personClassId = 0;
                return std::make_unique<YoloXTracking>(options, std::make_unique<GatedRunner>(gate, 160, 96, 3),
                    makeNativeByteTracker(fps, 0u), std::vector<uint32_t> {0});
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
        tile->setMediaInfo(uri, "", "", "127.0.0.1", server.port(), 0, 0, 0, false, s, nullptr);
        return QTest::qWaitFor([&] { return hasVideo(); }, kWaitMs);
    }
    bool hasVideo() const
    {
        if (!tile->player())
            return false;
        return tile->player()->getVideoWidth() >= 1 && tile->player()->getVideoHeight() >= 1;
    }
    bool rememberPackage()
    {
        const QString path = writePackage(env.folder("package"));
        QSettings settings;
        return !path.isEmpty() && rememberNativeModel(settings, path).has_value();
    }
    QString overlay() const
    {
        auto* status = tile->surface()->findChild<QWidget*>("countingPreviewStatus");
        return status ? status->accessibleName() : QString();
    }
    // Picks the line with two clicks on the picture, in fractions of the frame.
    void clickLine(QPointF a, QPointF b)
    {
        const QRectF r = tile->surface()->countingVideoRect();
        for (QPointF p : {a, b}) {
            const QPoint at(int(r.left() + p.x() * r.width()), int(r.top() + p.y() * r.height()));
            QTest::mouseClick(tile->surface(), Qt::LeftButton, {}, at);
        }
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
        return QTest::qWaitFor([&] { return tile->countingRunning() && gate.enteredNow() >= 1; }, kWaitMs);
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
    ASSERT_TRUE(c.tile->countingRunning());
    const R contrast = {{"faceMaskedSnapshot", true, false}, {"countingPreviewStop", true, false},
        {"countingPreviewBoxes", true, true}, {"Export CSV…", true, false}};
    EXPECT_EQ(rows(c.analyticsMenu()), contrast);
    ASSERT_TRUE(c.trigger("countingPreviewStop"));
    EXPECT_FALSE(c.tile->countingRunning());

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

    // No video: the player gone, the run kept for its export.
    c.tile->closeVideo();
    ASSERT_EQ(c.tile->player(), nullptr);
    EXPECT_NE(c.tile->countingPreview(), nullptr);
}

TEST(VideoWidgetCounting, ContrastPreviewCountsTheFootage)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_GT(footage().in + footage().out, 0);
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_FALSE(c.tile->countingLine().isNull());
    // The reference must be the footage's empty first frame: a new session starts
    // there, and the tap is on before its first frame arrives.
    CVideoPlayer* before = c.tile->player();
    c.tile->slotReconn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.tile->player() && c.tile->player() != before; }, kWaitMs));
    c.answer = QMessageBox::Yes;
    c.tile->startCountingPreview(false);
    ASSERT_FALSE(c.prompts.isEmpty());
    EXPECT_EQ(c.prompts.last().title, "Start counting");
    EXPECT_EQ(c.prompts.last().defaultButton, QMessageBox::Cancel);
    ASSERT_TRUE(c.tile->countingRunning());
    EXPECT_EQ(c.tile->countingTickMs(), 100);
    const QString truth = QString("IN %1  ·  OUT %2").arg(footage().in).arg(footage().out);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.overlay() == truth; }, 60000)) << c.overlay().toStdString();
    const QImage grab = c.tile->grab().toImage();
    grab.save(c.env.folder("shots") + "/contrast.png");
    c.tile->stopCountingPreview();
    EXPECT_TRUE(c.overlay().isEmpty());
}

TEST(VideoWidgetCounting, StartCountingPicksFirstThenCountsWithTheModel)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    c.gate.set(false);
    ASSERT_TRUE(c.trigger("countingAiStart"));
    EXPECT_FALSE(c.tile->countingRunning());
    EXPECT_TRUE(c.tile->surface()->pickModeActive());
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.tile->countingRunning(); }, kWaitMs));
    EXPECT_EQ(c.overlay(), QString("Loading AI model…"));
    c.gate.set(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.overlay() == QString("AI · IN 0  ·  OUT 0 · People"); }, kWaitMs))
        << c.overlay().toStdString();
}

// An export and "Save CSV and stop…" while a frame is being analysed wait for that
// frame instead of refusing: no box, the file written, counting still running after
// the plain export.
TEST(VideoWidgetCounting, ExportWhileAFrameIsInFlight)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.rememberPackage());
    ASSERT_TRUE(c.startModelHeld());
    const int promptsBefore = c.prompts.size();
    c.nextFile = c.env.folder("csv") + "/first.csv";
    c.tile->exportCountingPreview(false);
    EXPECT_TRUE(c.tile->countingExportHeld());
    EXPECT_FALSE(QFile::exists(c.nextFile));
    c.gate.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(c.nextFile); }, kWaitMs));
    EXPECT_EQ(c.prompts.size(), promptsBefore);
    EXPECT_FALSE(c.tile->countingExportHeld());
    EXPECT_TRUE(c.tile->countingRunning());
    QFile first(c.nextFile);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(normalisedCsv(first.readAll()),
        QString("record_type,lane,in,out,start_offset_ms,end_offset_ms,analyzed_frames\n"
                "run,,,,N,N,N\n"
                "lane,\"Live channel\",0,0,,,\n"
                "object_class,\"People\",,,,,\n"
                "mode,\"line\",,,,,\n"
                "started_at_utc,\"N-N-NTN:N:N.NZ\",,,,,\n"
                "ended_at_utc,\"N-N-NTN:N:N.NZ\",,,,,\n"
                "analysis_fps_limit,\"10\",,,,,\n"));

    // Save and stop, with the next frame held at the gate.
    const int entered = c.gate.enteredNow();
    c.gate.set(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.gate.enteredNow() > entered; }, kWaitMs));
    c.nextFile = c.env.folder("csv") + "/second.csv";
    ASSERT_TRUE(c.trigger("countingAiSaveAndStop"));
    EXPECT_TRUE(c.tile->countingRunning());
    c.gate.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(c.nextFile); }, kWaitMs));
    EXPECT_FALSE(c.tile->countingRunning());
    EXPECT_EQ(c.prompts.size(), promptsBefore);
}

// The box shows only when the frame in flight does not end within the wait.
TEST(VideoWidgetCounting, ExportGivesUpAfterTheWait)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    VideoWidget::Timing timing = c.tile->timing();
    timing.countingExportWaitMs = 50;
    c.tile->setTiming(timing);
    ASSERT_TRUE(c.rememberPackage());
    ASSERT_TRUE(c.startModelHeld());
    c.nextFile = c.env.folder("csv") + "/late.csv";
    c.prompts.clear();
    c.tile->exportCountingPreview(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.prompts.isEmpty(); }, kWaitMs));
    EXPECT_EQ(c.prompts[0].title, "Counting preview");
    EXPECT_EQ(c.prompts[0].text, "An analysis frame is still running. Try the export again.");
    EXPECT_EQ(c.tile->countingExportRefusals(), 1);
    EXPECT_FALSE(c.tile->countingExportHeld());
    c.gate.set(true);
    QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(c.nextFile));
    EXPECT_TRUE(c.tile->countingRunning());
    // Once the frame has ended a second try succeeds.
    c.tile->exportCountingPreview(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(c.nextFile); }, kWaitMs));
}

TEST(VideoWidgetCounting, ACsvThatCannotBeWrittenLeavesNothing)
{
    CountingTile c;
    ASSERT_TRUE(c.start());
    ASSERT_TRUE(c.trigger("countingPreviewDrawLine"));
    c.clickLine({0.5, 0.05}, {0.5, 0.95});
    ASSERT_TRUE(c.trigger("countingPreviewStart"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.overlay().startsWith("IN "); }, kWaitMs));
    c.tile->stopCountingPreview();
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
    c.tile->exportCountingPreview(false);
    // The frame in flight at the stop may still hold the claim: the export follows it.
    QTest::qWaitFor([&] { return !c.prompts.isEmpty(); }, kWaitMs);
    chmod(folder.toLocal8Bit().constData(), 0755);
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
    const auto preview = c.tile->countingPreview();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(c.trigger("countingPreviewStop"));
    EXPECT_FALSE(c.tile->countingRunning());
    EXPECT_EQ(preview->state.load(), int(LiveCountingPreview::kStoppedWhileClaimed));
    EXPECT_EQ(c.gate.destroyed.load(), 0);
    c.gate.set(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->state.load() == LiveCountingPreview::kIdle; }, kWaitMs));
    AnalyticsPools::countingPool()->waitForDone();
    EXPECT_EQ(c.gate.destroyed.load(), 1);
    // The tick never hands it another frame.
    const int entered = c.gate.enteredNow();
    c.tile->updateCountingPreview();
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
    const std::weak_ptr<LiveCountingPreview> preview = c.tile->countingPreview();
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
        c.tile->stopCountingPreview();
        c.tile->stopCountingPreview();
        // The rate chosen in the options dialog for this package.
        Prompt::setDialogHandler([&](QDialog& d) {
            d.findChild<QSpinBox*>("countingAiFps")->setValue(k.fps);
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(c.trigger("countingAiOptions")) << k.fps;
        ASSERT_TRUE(c.tile->countingRunning()) << k.fps;
        EXPECT_EQ(c.tile->countingTickMs(), k.tickMs) << k.fps;
        EXPECT_EQ(c.tile->player()->countingTap().minIntervalUs, k.tapUs) << k.fps;
        EXPECT_TRUE(c.tile->player()->countingTap().enabled.load()) << k.fps;
    }
    c.tile->stopCountingPreview();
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
