// vx-tile --camera ... --controls: the camera-controls panel of one live tile,
// driven through its own buttons (pointer presses and releases) so that the
// camera gets exactly what an operator's clicks send.
#include "tools/vx-tile/tile_controls.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "ui/kit/prompt.h"
#include "ui/kit/tool_tip.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"
#include "ui/tile/video_widget.h"
#include "ui_FloatWidget.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <cstring>

namespace {

// Counted twice in the layout: as the host's fixed width and on top of the tile's 642 pixels, so
// the window is 946 wide and the tile keeps 642 beside the open panel.
constexpr int kPanelWidth = 304;

// Runs the event loop for ms, or until done() holds when given.
void waitFor(int ms, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    // Without a predicate the poll timer stays stopped and the limit alone ends the loop; press()
    // relies on that to hold a button for its full time.
    if (done) {
        // The predicate is first tested at the first poll, so a condition that already holds still
        // costs about 50 ms.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(50);
    }
    // The caller isn't told whether the limit or the predicate ended the loop, so one that needs
    // to know must test its condition again.
    limit.start(ms);
    loop.exec();
}

// Runs the event loop until the camera has answered every command the panel gave
// (each ends at the latest with its request's time-out).
void waitForAnswers(FloatWidget* toolbar)
{
    // The loop below has no timer of its own and ends on the settled signal, so it must not be
    // entered when nothing is pending.
    if (toolbar->pendingCameraCommands() == 0)
        return;
    QEventLoop loop;
    QObject::connect(toolbar, &FloatWidget::cameraCommandsSettled, &loop, &QEventLoop::quit);
    loop.exec();
}

// A pointer press or release at the button's centre, as a click delivers it.
void sendPointer(QAbstractButton* button, QEvent::Type type)
{
    // QRectF keeps the true centre: a 30 by 30 button gives (15, 15), where QRect::center() would
    // round to (14, 14).
    const QPointF local = QRectF(button->rect()).center();
    // Qt expects the held buttons as they are after the event: left is down for a press, none for
    // a release.
    QMouseEvent event(type, local, button->mapToGlobal(local), Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and the button has
    // handled it by the next line.
    QCoreApplication::sendEvent(button, &event);
}

// The names of the shown mode buttons among those given, or "none".
QString shownModes(const QList<QPair<QAbstractButton*, const char*>>& modes)
{
    QStringList names;
    // isHidden() tells whether the button itself was hidden, so modes on the tab that isn't
    // current are still listed; isVisible() would drop them.
    for (const auto& [button, name] : modes)
        if (!button->isHidden())
            names << QLatin1String(name);
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(' '));
}

// What one press got from the camera, in the panel's order.
struct CommandLog {
    QStringList lines;
    bool failed = false;
    void add(const QString& command, bool ok, const QString& reason)
    {
        lines << (ok ? command + QStringLiteral(" ok") : command + QStringLiteral(" failed: ") + reason);
        // Once set it stays set: a start that fails followed by a stop that succeeds still counts
        // as failed.
        failed = failed || !ok;
    }
};

// Lets background work finish and its results arrive on this thread, so that objects can be torn
// down afterwards without work still under way for them.
void printDrain()
{
    fflush(stdout);
    // Delivering results can start more work or post more events, hence several rounds rather than
    // one.
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // processEvents() leaves deleteLater() objects alone, so their deletion is sent
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Reads the camera into store; the record, or null after printing why.
ONVIF_DEVICE_EX* readCamera(DeviceData& store, const TileControlsOptions& o)
{
    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    record.flag = 1;
    // From here on the work is done on the pointer the store returns, not on the local record,
    // which ends with this function.
    ONVIF_DEVICE_EX* device = store.addDevice(&record);
    if (device == nullptr) {
        printf("the device store took no device\n");
        return nullptr;
    }
    ONVIF_DEVICE* onvif = &device->onvif_device;
    // Address, account and authentication method must all be in the record before run_device_read,
    // which uses them to talk to the camera.
    onvif_initDevice(onvif, o.host.toUtf8().constData(), o.port, 0);
    onvif_SetAuthInfo(onvif, o.user.toUtf8().constData(), o.password.toUtf8().constData());
    onvif_SetAuthMethod(onvif, 1);
    const DeviceReadResult read = run_device_read(onvif, MediaChoice::Media1);
    // The device stays in the store after a failed read; runTileControls clears the store at its
    // end.
    if (!read.ok) {
        printf("read failed: %s\n", read.error.c_str());
        return nullptr;
    }
    read_device_scopes(onvif);
    // Falls back to the first profile when the read chose none; with an empty profile list it
    // remains null.
    if (onvif->curProfile == nullptr)
        onvif->curProfile = onvif->profiles;
    device->state = 1;
    DeviceModel* model = store.deviceModel;
    model->setData(model->index(0, 9), QVariant(), Qt::EditRole); // no reachability check runs here
    // channelToken counts and reads the rows below this device, so the channels are synchronised
    // before the device is handed back.
    model->syncVideoChannels(device);
    return device;
}

// The channel's video source token as the device panel lists it; false when the
// camera has no such channel.
bool channelToken(DeviceModel* model, int channel, QString* token)
{
    // readCamera adds a single device to the store, so the camera is row 0.
    const QModelIndex row = model->index(0, 0);
    const int channels = model->rowCount(row);
    // A camera without channel rows is still accepted as channel 1, with an empty token; any other
    // number is refused.
    if (channels == 0) {
        token->clear();
        return channel == 1;
    }
    // Channels count from 1 and rows from 0: channel 2 reads row 1. Out of range, the token is
    // left untouched.
    if (channel < 1 || channel > channels)
        return false;
    *token = model->videoSourceToken(model->index(channel - 1, 0, row));
    return true;
}

// These names must match the list in parseTileControls. A name known only to the parser gets null
// here and is reported as not offered; one known only here is refused on the command line.
QPushButton* controlButton(Ui::FloatWidget* f, const QString& control)
{
    const QList<QPair<const char*, QPushButton*>> buttons = {{"left", f->btnLeft}, {"right", f->btnRight},
        {"up", f->btnUp}, {"down", f->btnDown}, {"zoomin", f->btnZoomIn}, {"zoomout", f->btnZoomOut},
        {"focus", f->btnFocusMove}};
    for (const auto& [name, button] : buttons)
        if (control == QLatin1String(name))
            return button;
    return nullptr;
}

// Reports the form as it stands, so the panel must have finished reading the camera. Tab 0 holds
// PTZ and tab 1 focus.
void printOffer(FloatWidget* toolbar)
{
    Ui::FloatWidget* f = toolbar->form();
    const bool ptz = toolbar->ptzAvailable() && f->tabWidget->isTabVisible(0);
    printf("ptz: %s\n", ptz ? qPrintable(shownModes({{f->rdoPTZAbsoluteMove, "absolute"},
                                  {f->rdoPTZRelativeMove, "relative"}, {f->rdoPTZContinuousMove, "continuous"}}))
                            : "none");
    // Zoom is offered when the node has any zoom space (no node read: the defaults).
    bool zoom = false;
    // One valid slider is enough. A slider without the property yields an invalid QVariant, which
    // reads as false.
    for (QSlider* s : {f->sliderPTZAbsZoom, f->sliderPTZRelZoom, f->sliderPTZConZoomSpeed})
        zoom = zoom || s->property("isvalid").toBool();
    printf("zoom: %s\n", ptz && zoom ? "yes" : "no");
    QStringList presets;
    for (int i = 0; i < f->listPreset->count(); ++i)
        presets << f->listPreset->item(i)->text();
    printf("presets: %s\n", presets.isEmpty() ? "none" : qPrintable(presets.join(QStringLiteral(", "))));
    const bool focus = f->tabWidget->isTabVisible(1);
    printf("focus: %s\n", focus ? qPrintable(shownModes({{f->rdoFocusAbsoluteMove, "absolute"},
                                    {f->rdoFocusRelativeMove, "relative"}, {f->rdoFocusContinuousMove, "continuous"}}))
                                : "none");
}

// Holds one control for ms; its line, and whether everything sent was confirmed.
bool press(FloatWidget* toolbar, const TileControlsOptions::Press& p)
{
    Ui::FloatWidget* f = toolbar->form();
    const bool focus = p.control == QLatin1String("focus");
    // The tab comes first: a button on a page that isn't current is not visible to the panel, and
    // the check below would refuse it.
    f->tabWidget->setCurrentIndex(focus ? 1 : 0);
    QPushButton* button = controlButton(f, p.control);
    if (button == nullptr || !button->isVisibleTo(toolbar->cameraControlsPanel()) || !f->tabWidget->isVisible()) {
        printf("press %s: not offered\n", qPrintable(p.control));
        return false;
    }
    CommandLog log;
    // The lambda writes to the local log, so the connection must be cut before this function
    // returns; no return may be added between here and the disconnect.
    const QMetaObject::Connection c = QObject::connect(toolbar, &FloatWidget::cameraCommandDone, toolbar,
        [&log](const QString& command, bool ok, const QString& reason) { log.add(command, ok, reason); });
    sendPointer(button, QEvent::MouseButtonPress);
    // Events keep running during the hold, so the answer to the start can already be logged before
    // the release.
    waitFor(p.ms);
    sendPointer(button, QEvent::MouseButtonRelease);
    // Waiting after the release gets the answer to the stop into the log too, before the
    // connection is cut.
    waitForAnswers(toolbar);
    QObject::disconnect(c);
    if (log.lines.isEmpty()) {
        printf("press %s: nothing sent\n", qPrintable(p.control));
        return false;
    }
    // A single answer means the release sent no command of its own. The note is added to the text
    // and leaves the failed flag alone, so one confirmed command still passes.
    if (log.lines.size() == 1)
        log.lines << QStringLiteral("no stop in this mode");
    printf("press %s: %s\n", qPrintable(p.control), qPrintable(log.lines.join(QStringLiteral(", "))));
    return !log.failed;
}

// prompts is the caller's live list, which its prompt handler extends while the command runs here.
// Among presets of the same name the first is taken.
bool gotoPreset(FloatWidget* toolbar, const QString& name, const QStringList& prompts)
{
    Ui::FloatWidget* f = toolbar->form();
    const QList<QListWidgetItem*> found = f->listPreset->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) {
        printf("goto %s: no such preset\n", qPrintable(name));
        return false;
    }
    f->listPreset->setCurrentItem(found.first());
    // Remembering the count keeps an older box from being given as the reason: with 2 before and 3
    // after, the last one belongs to this command; with 2 and 2, the log line is printed.
    const qsizetype promptsBefore = prompts.size();
    CommandLog log;
    const QMetaObject::Connection c = QObject::connect(toolbar, &FloatWidget::cameraCommandDone, toolbar,
        [&log](const QString& command, bool ok, const QString& reason) { log.add(command, ok, reason); });
    // click() does nothing on a disabled button, which then ends as "nothing sent".
    f->btnGotoPreset->click();
    waitForAnswers(toolbar);
    QObject::disconnect(c);
    if (log.lines.isEmpty()) {
        printf("goto %s: nothing sent\n", qPrintable(name));
        return false;
    }
    if (log.failed) {
        // The panel's own box says why.
        printf("goto %s: %s\n", qPrintable(name),
            qPrintable(prompts.size() > promptsBefore ? prompts.last() : log.lines.first()));
        return false;
    }
    printf("goto %s: ok\n", qPrintable(name));
    return true;
}

} // namespace

// Options are stored as they are read, so after false the structure may be partly filled and
// should not be used.
bool parseTileControls(int argc, char** argv, TileControlsOptions* o, QByteArray* pinFolder)
{
    static const QStringList controls = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("up"),
        QStringLiteral("down"), QStringLiteral("zoomin"), QStringLiteral("zoomout"), QStringLiteral("focus")};
    if (argc < 3 || strcmp(argv[1], "--camera") != 0)
        return false;
    const QString camera = QString::fromLocal8Bit(argv[2]);
    // Splitting at the last colon allows colons in the host: "::1:80" gives host "::1" and port
    // 80. Without a colon portOk stays false and the address is refused.
    const qsizetype colon = camera.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    o->port = colon > 0 ? camera.mid(colon + 1).toInt(&portOk) : 0;
    o->host = colon > 0 ? camera.left(colon) : QString();
    if (!portOk || o->port < 1 || o->port > 65535 || o->host.isEmpty() || o->host.size() > 127)
        return false;
    bool controlsAsked = false;
    for (int i = 3; i < argc; ++i) {
        if (!strcmp(argv[i], "--controls")) {
            controlsAsked = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        // After the increment argv[i] is the value and argv[i - 1] the option, so a value starting
        // with a dash is still taken as a value.
        const QString value = QString::fromLocal8Bit(argv[++i]);
        const char* name = argv[i - 1];
        if (!strcmp(name, "-u")) {
            o->user = value;
        } else if (!strcmp(name, "-p")) {
            o->password = value;
        } else if (!strcmp(name, "--channel")) {
            bool ok = false;
            o->channel = value.toInt(&ok);
            if (!ok || o->channel < 1 || o->channel > 64)
                return false;
        } else if (!strcmp(name, "--press")) {
            const QStringList parts = value.split(QLatin1Char(':'));
            bool ok = false;
            // "left:500" gives control left and 500 ms. With more or fewer than two parts ok stays
            // false and the option is refused.
            const int ms = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
            if (!ok || !controls.contains(parts[0]) || ms < 1 || ms > 60000)
                return false;
            // Repeated presses add up and run in the order given, whereas for the other options
            // the last value wins.
            o->presses.append({parts[0], ms});
        } else if (!strcmp(name, "--goto-preset") && !value.isEmpty()) {
            o->gotoPreset = value;
        } else if (!strcmp(name, "-o") && !value.isEmpty()) {
            o->png = value;
        } else if (!strcmp(name, "-s")) {
            bool ok = false;
            o->seconds = value.toInt(&ok);
            if (!ok || o->seconds < 1 || o->seconds > 600)
                return false;
        } else if (!strcmp(name, "--pin-folder") && !value.isEmpty()) {
            *pinFolder = argv[i];
        } else {
            // Unknown options end here, and so do empty values for --goto-preset, -o and
            // --pin-folder, whose conditions fail above.
            return false;
        }
    }
    // The account goes into fixed fields of the device record.
    return controlsAsked && o->user.toUtf8().size() <= 31 && o->password.toUtf8().size() <= 31;
}

// The inner block destroys the window and tile while the store and its devices still exist; the
// globals and handlers are reset after that.
int runTileControls(QApplication& app, const TileControlsOptions& o)
{
    Q_UNUSED(app);
    // The tile's messages and boxes are printed rather than shown.
    QStringList toolTips;
    QStringList prompts;
    // Both handlers hold references to the local lists, so they must be removed before this
    // function returns.
    ToolTip::setHandler([&toolTips](const QPoint&, const QString& text, QWidget*) { toolTips << text; });
    Prompt::setHandler([&prompts](const PromptRequest& r) {
        prompts << r.text;
        return QMessageBox::Ok;
    });
    // Stays 1 on each early failure; it becomes 0 once the panel has opened and all commands were
    // confirmed, and a picture that can't be written sets it back to 1.
    int exitCode = 1;
    DeviceData store;
    g_pDevData = &store;
    {
        ONVIF_DEVICE_EX* device = readCamera(store, o);
        QString token;
        if (device != nullptr && !channelToken(store.deviceModel, o.channel, &token)) {
            printf("the camera has no channel %d\n", o.channel);
            // Null sends a missing channel down the same path as a failed read: no stream is
            // started, but the window is built and a requested picture is still taken.
            device = nullptr;
        }
        QWidget window;
        window.setWindowTitle(QStringLiteral("vx-tile: camera controls"));
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* tile = new VideoWidget(&window);
        auto* host = new QWidget(&window);
        host->setObjectName(QStringLiteral("liveCameraControlsHost"));
        host->setFixedWidth(kPanelWidth);
        host->setStyleSheet(QStringLiteral("#liveCameraControlsHost { background-color: #19212C; }"));
        host->setAttribute(Qt::WA_StyledBackground);
        new QVBoxLayout(host);
        host->layout()->setContentsMargins(0, 0, 0, 0);
        row->addWidget(tile, 1);
        row->addWidget(host, 0);
        host->hide();
        tile->setCameraControlsHost(host);
        window.resize(642 + kPanelWidth, 600);
        window.show();

        bool live = false;
        if (device != nullptr) {
            if (!tile->setOnvifLiveChannel(device, token, StreamKind::Main)) {
                printf("%s\n", qPrintable(QCoreApplication::translate("VideoWidget",
                    "This channel has no available stream.")));
            } else {
                waitFor(o.seconds * 1000, [&] {
                    return tile->playingFlag() == 1 && tile->diagnosis().state == LiveDiagnostics::StateLive;
                });
                // Tested again because waitFor also returns when the time is up.
                live = tile->playingFlag() == 1 && tile->diagnosis().state == LiveDiagnostics::StateLive;
                if (!live)
                    printf("not live: %s\n", qPrintable(tile->surface()->tips()));
            }
        }
        if (live) {
            if (tile->canOpenCameraControls())
                tile->toggleCameraControls();
            // When the controls can't be opened the toggle is skipped, and the check of
            // cameraControlsOpen() below prints the reason.
            FloatWidget* toolbar = tile->floatWidget();
            // The panel opens at once and reads the camera on its worker.
            if (toolbar != nullptr)
                waitFor(o.seconds * 1000, [&] { return !toolbar->cameraControlsReading(); });
            if (toolbar == nullptr || !toolbar->cameraControlsOpen()) {
                // The tile's own words when it has them.
                printf("%s\n", qPrintable(!toolTips.isEmpty() ? toolTips.last()
                        : QCoreApplication::translate("VideoWidget",
                            "No PTZ or focus controls are available for this channel.")));
            } else {
                printOffer(toolbar);
                fflush(stdout);
                bool confirmed = true;
                for (const TileControlsOptions::Press& p : o.presses) {
                    // press() stands left of && so that later presses still run after one has
                    // failed; the other way round they would be skipped.
                    confirmed = press(toolbar, p) && confirmed;
                    fflush(stdout);
                }
                if (!o.gotoPreset.isEmpty())
                    confirmed = gotoPreset(toolbar, o.gotoPreset, prompts) && confirmed;
                // Returns to the first tab, so the picture shows the same page whichever control
                // was pressed last.
                toolbar->form()->tabWidget->setCurrentIndex(0);
                exitCode = confirmed ? 0 : 1;
            }
        }
        if (!o.png.isEmpty()) {
            // Handles pending layout and paint events so that the grab shows the current state.
            QCoreApplication::processEvents();
            if (!window.grab().save(o.png, "PNG")) {
                fprintf(stderr, "cannot write %s\n", qPrintable(o.png));
                exitCode = 1;
            } else {
                printf("wrote %s\n", qPrintable(o.png));
            }
        }
        // The tile is stopped and drained while it still exists, so late results from workers find
        // it alive.
        tile->resetPTZUI();
        tile->closeVideo();
        printDrain();
    }
    // A second drain, for what the destruction of the window and tile left behind, before the
    // devices are cleared.
    printDrain();
    g_ptzOwner = nullptr;
    store.clearDevices();
    g_pDevData = nullptr;
    ToolTip::setHandler(nullptr);
    Prompt::setHandler(nullptr);
    return exitCode;
}
