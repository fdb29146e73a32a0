// vx-tile URL --count.
#include "tools/vx-tile/tile_counting.h"

#include "analytics/live_counting_preview.h"
#include "analytics/model_manifest.h"
#include "media/player/video_player.h"
#include "ui/kit/prompt.h"
#include "ui/tile/counting_options_dialog.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/tile_analytics.h"
#include "ui/tile/video_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

namespace {

// A whole number in [minimum, maximum], nothing else in the text.
std::optional<int> wholeNumber(const char* text, int minimum, int maximum)
{
    bool ok = false;
    const QString value = QString::fromLocal8Bit(text);
    const int n = value.toInt(&ok);
    if (!ok || value.trimmed() != value || n < minimum || n > maximum)
        return std::nullopt;
    return n;
}

// "A,B,C,D": four fractions of the picture, each within 0..1.
std::optional<std::array<double, 4>> fractions(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<double, 4> values {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[size_t(i)] = parts[i].toDouble(&ok);
        if (!ok || parts[i].trimmed() != parts[i] || !std::isfinite(values[size_t(i)]) || values[size_t(i)] < 0
            || values[size_t(i)] > 1)
            return std::nullopt;
    }
    return values;
}

// The smallest areas the tile's pick takes (shorter lines and smaller corners are
// ignored there as slips of the pointer).
constexpr double kMinLineLength = 0.025;
constexpr double kMinZoneSide = 0.06;

bool parseArea(const char* value, TileCountingOptions* o, QString* error)
{
    const QString text = QString::fromLocal8Bit(value);
    const bool zone = text.startsWith(QLatin1String("zone:"));
    if (!zone && !text.startsWith(QLatin1String("line:"))) {
        *error = QStringLiteral("--count takes line:X1,Y1,X2,Y2 or zone:L,T,R,B");
        return false;
    }
    const auto v = fractions(text.mid(5));
    if (!v) {
        *error = QStringLiteral("--count: four numbers from 0 to 1, separated by commas");
        return false;
    }
    o->zone = zone;
    if (zone) {
        if ((*v)[2] - (*v)[0] < kMinZoneSide || (*v)[3] - (*v)[1] < kMinZoneSide) {
            *error = QStringLiteral("--count zone: L < R and T < B, each side at least 0.06");
            return false;
        }
        o->zoneArea = QRectF(QPointF((*v)[0], (*v)[1]), QPointF((*v)[2], (*v)[3]));
    } else {
        o->line = QLineF((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
        if (o->line.length() < kMinLineLength) {
            *error = QStringLiteral("--count line: the points must be at least 0.025 apart");
            return false;
        }
    }
    return true;
}

// Runs the event loop until done() holds (checked every 20 ms) or ms passed;
// whether done() held.
bool waitFor(int ms, const std::function<bool()>& done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    limit.start(ms);
    loop.exec();
    return done();
}

// A click at a fraction of the picture, pressed and released where a pointer
// would: the surface maps it back to the same fraction.
void clickAt(VideoSubWidget* surface, QPointF fraction)
{
    const QRectF r = surface->countingVideoRect();
    const QPointF local(r.left() + fraction.x() * r.width(), r.top() + fraction.y() * r.height());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, local, surface->mapToGlobal(local), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &event);
    }
}

// A file as it is on disk, to tell a file just written from one left by an earlier run.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified {};

    static FileStamp of(const QString& path)
    {
        FileStamp s;
        struct stat st {};
        if (stat(QFile::encodeName(path).constData(), &st) == 0) {
            s.exists = true;
            s.device = st.st_dev;
            s.inode = st.st_ino;
            s.modified = st.st_mtim;
        }
        return s;
    }
    bool sameAs(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// One export through the tile: the file name handed to its save dialog and, once the
// tile has written (or refused), "csv: PATH" or nothing (the box was printed).
class CountingExport {
public:
    explicit CountingExport(VideoWidget& tile) : m_tile(tile) {}

    // The save dialog's answer: the path of the export under way.
    QString answer()
    {
        m_asked = true;
        return m_path;
    }
    void boxShown() { ++m_boxes; }
    bool pending() const { return m_pending; }

    // Asks the tile for an export to path; false when it took none.
    bool begin(const QString& path, bool stopAfterSave)
    {
        m_path = QFileInfo(path).absoluteFilePath();
        m_before = FileStamp::of(m_path);
        m_boxesBefore = m_boxes;
        m_asked = false;
        m_tile.analytics().exportCountingPreview(stopAfterSave);
        m_pending = m_asked;
        return m_pending;
    }
    // Whether the file was written ("csv: PATH" printed; else the box's text was, or
    // that nothing was written). Nothing when no export is under way.
    std::optional<bool> settle()
    {
        if (!m_pending)
            return std::nullopt;
        m_pending = false;
        if (m_boxes != m_boxesBefore)
            return false; // the box said why
        const FileStamp after = FileStamp::of(m_path);
        if (!after.exists || after.sameAs(m_before)) {
            printf("csv: nothing written to %s\n", qPrintable(m_path));
            fflush(stdout);
            return false;
        }
        printf("csv: %s\n", qPrintable(m_path));
        fflush(stdout);
        return true;
    }

private:
    VideoWidget& m_tile;
    QString m_path;
    FileStamp m_before;
    int m_boxes = 0;
    int m_boxesBefore = 0;
    bool m_asked = false;
    bool m_pending = false;
};

// The options dialog set as the command line asks: false (and Rejected) when the
// package offers no such class.
bool setOptions(CountingOptionsDialog& dialog, const TileCountingOptions& o)
{
    auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("countingAiMode"));
    auto* classes = dialog.findChild<QComboBox*>(QStringLiteral("countingAiClasses"));
    auto* fps = dialog.findChild<QSpinBox*>(QStringLiteral("countingAiFps"));
    auto* limit = dialog.findChild<QSpinBox*>(QStringLiteral("countingAiLimit"));
    if (!mode || !classes || !fps || !limit)
        return false;
    mode->setCurrentIndex(mode->findData(o.mode));
    int classIndex = 0; // the package's own choice
    if (o.classId >= 0) {
        classIndex = classes->findData(o.classId);
        // The package's only class is its default entry.
        const auto manifest = VextoraAnalytics::readNativeModelManifest(o.model);
        if (classIndex < 0 && manifest && manifest->classIds == std::vector<uint32_t> {uint32_t(o.classId)})
            classIndex = 0;
    }
    if (classIndex < 0)
        return false;
    classes->setCurrentIndex(classIndex);
    fps->setValue(o.fps);
    limit->setValue(o.limit);
    return true;
}

} // namespace

bool isTileCountingRun(int argc, char** argv)
{
    // Every option takes a value but the flags below, so a value is never taken
    // for an option (a password "--count" stays a password).
    for (int i = 2; i < argc;) {
        if (!strcmp(argv[i], "--count"))
            return true;
        i += !strcmp(argv[i], "--contrast") || !strcmp(argv[i], "--media-info") ? 1 : 2;
    }
    return false;
}

bool parseTileCounting(int argc, char** argv, TileCountingOptions* o, QString* error)
{
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        *error = QStringLiteral("the stream address comes first");
        return false;
    }
    o->url = QString::fromLocal8Bit(argv[1]);
    bool area = false;
    bool contrast = false;
    bool modeGiven = false;
    bool limitGiven = false;
    QStringList seen;
    for (int i = 2; i < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        if (seen.contains(option)) {
            *error = option + QStringLiteral(" is given twice");
            return false;
        }
        seen << option;
        if (option == QLatin1String("--contrast")) {
            contrast = true;
            continue;
        }
        if (i + 1 >= argc) {
            *error = option + QStringLiteral(" needs a value");
            return false;
        }
        const char* value = argv[++i];
        std::optional<int> number;
        auto numberIn = [&](int minimum, int maximum) {
            number = wholeNumber(value, minimum, maximum);
            if (!number)
                *error = QStringLiteral("%1 takes a whole number from %2 to %3").arg(option).arg(minimum).arg(maximum);
            return number.has_value();
        };
        if (option == QLatin1String("--count")) {
            if (!parseArea(value, o, error))
                return false;
            area = true;
        } else if (option == QLatin1String("--model") && value[0] != '\0') {
            o->model = QFileInfo(QString::fromLocal8Bit(value)).absoluteFilePath();
        } else if (option == QLatin1String("--class")) {
            if (!numberIn(0, 65535))
                return false;
            o->classId = *number;
        } else if (option == QLatin1String("--fps")) {
            if (!numberIn(1, 30))
                return false;
            o->fps = *number;
        } else if (option == QLatin1String("--mode")) {
            const QString mode = QString::fromLocal8Bit(value);
            const QStringList modes {QStringLiteral("line"), QStringLiteral("zone"), QStringLiteral("conveyor")};
            if (!modes.contains(mode)) {
                *error = QStringLiteral("--mode takes line, zone or conveyor");
                return false;
            }
            o->mode = int(modes.indexOf(mode));
            modeGiven = true;
        } else if (option == QLatin1String("--limit")) {
            if (!numberIn(1, 999))
                return false;
            o->limit = *number;
            limitGiven = true;
        } else if (option == QLatin1String("-s")) {
            if (!numberIn(1, 86400))
                return false;
            o->seconds = *number;
        } else if (option == QLatin1String("--export-every")) {
            if (!numberIn(1, 86400))
                return false;
            o->exportEvery = *number;
        } else if (option == QLatin1String("--csv") && value[0] != '\0') {
            o->csv = QString::fromLocal8Bit(value);
        } else if (option == QLatin1String("-o") && value[0] != '\0') {
            o->png = QString::fromLocal8Bit(value);
        } else if (option == QLatin1String("-u")) {
            o->user = QString::fromLocal8Bit(value);
        } else if (option == QLatin1String("-p")) {
            o->password = QString::fromLocal8Bit(value);
        } else {
            *error = QStringLiteral("unknown option or empty value: ") + option;
            return false;
        }
    }
    if (!area) {
        *error = QStringLiteral("--count needs an area");
        return false;
    }
    if (contrast == !o->model.isEmpty()) {
        *error = QStringLiteral("give either --contrast or --model");
        return false;
    }
    if (contrast && (o->classId >= 0 || o->fps != 0 || modeGiven || limitGiven)) {
        *error = QStringLiteral("--class, --fps, --mode and --limit choose what a model counts");
        return false;
    }
    if (!modeGiven)
        o->mode = o->zone ? 1 : 0;
    if ((o->mode == 1) != o->zone) {
        *error = QStringLiteral("--mode zone counts in a zone; line and conveyor count on a line");
        return false;
    }
    if (limitGiven && o->mode != 1) {
        *error = QStringLiteral("--limit is the occupancy alert of a zone");
        return false;
    }
    if (o->exportEvery > 0 && o->csv.isEmpty()) {
        *error = QStringLiteral("--export-every needs --csv FILE");
        return false;
    }
    return true;
}

int runTileCounting(VideoWidget& tile, const TileCountingOptions& o)
{
    // The package given here, not one remembered by an earlier run.
    QSettings().remove(QLatin1String(VextoraAnalytics::kModelManifestKey));
    CountingExport exporting(tile);
    bool classRefused = false;
    Prompt::setHandler([&](const PromptRequest& request) {
        // The question before starting; every other box is news for the operator.
        if (request.buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Yes;
        exporting.boxShown();
        printf("%s\n", qPrintable(request.text));
        fflush(stdout);
        return Prompt::defaultAnswer(request);
    });
    Prompt::setFileHandler([&](const FileRequest& request) {
        return request.kind == FileRequest::Open ? o.model : exporting.answer();
    });
    Prompt::setIntegerHandler([](const IntegerRequest&) { return std::optional<int>(); });
    Prompt::setDialogHandler([&](QDialog& dialog) {
        auto* options = qobject_cast<CountingOptionsDialog*>(&dialog);
        if (!options || !setOptions(*options, o)) {
            classRefused = options != nullptr;
            return int(QDialog::Rejected);
        }
        return int(QDialog::Accepted);
    });
    struct PromptReset {
        ~PromptReset()
        {
            Prompt::setHandler(nullptr);
            Prompt::setFileHandler(nullptr);
            Prompt::setIntegerHandler(nullptr);
            Prompt::setDialogHandler(nullptr);
        }
    } reset;

    const int secondsMs = o.seconds * 1000;
    if (!waitFor(secondsMs,
            [&] { return tile.playingFlag() == 1 && tile.player() && tile.player()->getVideoWidth() > 0; })) {
        printf("counting: no live video\n");
        return 1;
    }

    // The operator's pointer has been over the tile before any pick, so its toolbar
    // exists by then. Here the pointer rests on the tile from the start, and the
    // toolbar would be built by the hover check a second into the video: inside the
    // counted run, where a debug build's half-second stall on the interface thread
    // pauses the analysis long enough to drop a track at a zone's edge.
    tile.ensureFloatWidget();

    // The area, picked on the picture as the operator does.
    tile.analytics().editCountingArea(o.zone, false);
    VideoSubWidget* surface = tile.surface();
    if (o.zone) {
        clickAt(surface, o.zoneArea.topLeft());
        clickAt(surface, o.zoneArea.bottomRight());
    } else {
        clickAt(surface, o.line.p1());
        clickAt(surface, o.line.p2());
    }
    const bool picked = o.zone ? tile.analytics().countingZone().width() > 0 : !tile.analytics().countingLine().isNull();
    if (!picked) {
        surface->cancelCountingLineSelection(false);
        printf("counting: the area was not taken\n");
        return 1;
    }

    if (o.model.isEmpty())
        tile.analytics().startCountingPreview(false);
    else
        tile.analytics().configureAiCounting();
    if (classRefused) {
        fprintf(stderr, "vx-tile: the package does not count class %d\n", o.classId);
        return 2;
    }
    if (!tile.analytics().countingRunning()) {
        printf("counting: not started\n");
        return 1;
    }
    // A fresh session before any frame was analysed: a camera's stream plays on, and
    // a footage server's starts again at its first frame, the empty scene the contrast
    // preview takes as its reference, so the counts cover the footage from its start.
    // The new player's tap is on before its first frame.
    tile.slotReconn();

    QPointer<QWidget> status;
    QString shown;
    auto printOverlay = [&] {
        if (!status)
            status = surface->findChild<QWidget*>(QStringLiteral("countingPreviewStatus"));
        const QString text = status ? status->accessibleName() : QString();
        // An empty text is the overlay taken away.
        if (!text.isEmpty() && text != shown) {
            printf("overlay: %s\n", qPrintable(text));
            fflush(stdout);
            shown = text;
        }
    };

    // SECONDS of analysed video, from the first analysed frame (a model loads first).
    bool counting = false;
    bool stoppedByItself = false;
    bool exportsWritten = true;
    int exportNumber = 0;
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer exports;
    QObject::connect(&exports, &QTimer::timeout, &loop, [&] {
        // An export not yet settled takes this turn too.
        if (!exporting.pending() && exporting.begin(QStringLiteral("%1.%2").arg(o.csv).arg(exportNumber + 1), false))
            ++exportNumber;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        printOverlay();
        if (const std::optional<bool> written = exporting.settle())
            exportsWritten = exportsWritten && *written;
        if (!tile.analytics().countingRunning()) {
            stoppedByItself = true;
            loop.quit();
            return;
        }
        const auto preview = tile.analytics().countingPreview();
        if (!counting && preview && preview->copySnapshot().valid) {
            counting = true;
            end.start(secondsMs);
            if (o.exportEvery > 0)
                exports.start(o.exportEvery * 1000);
        }
    });
    poll.start(20);
    end.start(secondsMs); // the wait for the first analysed frame
    loop.exec();
    poll.stop();
    exports.stop();
    end.stop();
    printOverlay();

    int code = 0;
    if (stoppedByItself) {
        code = 1;
    } else if (!counting) {
        printf("counting: no analysed frame within %d s\n", o.seconds);
        code = 1;
    }
    // An export under way is settled first.
    waitFor(60000, [&] {
        if (const std::optional<bool> written = exporting.settle())
            exportsWritten = exportsWritten && *written;
        return !exporting.pending();
    });
    if (exporting.pending())
        exportsWritten = false;
    // The grab before the final export, which stops counting and clears the marks.
    if (!o.png.isEmpty()) {
        if (!tile.grab().save(o.png, "PNG")) {
            fprintf(stderr, "cannot write %s\n", qPrintable(o.png));
            code = 1;
        } else {
            printf("wrote %s\n", qPrintable(o.png));
        }
    }
    if (!o.csv.isEmpty()) {
        if (!exporting.begin(o.csv, true)) {
            exportsWritten = false;
        } else {
            std::optional<bool> written;
            waitFor(60000, [&] {
                if (!written)
                    written = exporting.settle();
                return written.has_value();
            });
            exportsWritten = exportsWritten && written.value_or(false);
        }
    }
    tile.analytics().stopCountingPreview();
    fflush(stdout);
    return exportsWritten ? code : 1;
}
