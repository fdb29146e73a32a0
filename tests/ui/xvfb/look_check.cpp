// Run by look_xvfb_test.sh under Xvfb (1280x720): the main window on the xcb
// platform in one language, with the console's sheet. Asked for 800x500, the
// window must stay at its minimum size, where the command bar and the wall bar
// show every text whole and no two controls overlap. Then each kind of message box
// is shown (the warning one over the Add camera form): its buttons carry no stock
// icons and its frame is drawn. Last the "Export local clip" file dialog, with its
// file-name completer open: its places, files and pop-up dark with light names.
// Screenshots of the screen go to the folder given.
//   vx_look_check <VextoraClient.css> <folder with onvifclient_zh.qm> <shots> en|zh
// Exit 0 on success, 1 on failure. Only loopback is used: discovery is off and the
// event receiver listens on 127.0.0.1.
#include "app/device_data.h"
#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/devices/add_device.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QHeaderView>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <utility>

namespace {

using xvfbcheck::fail;

// Lets the X server and the window settle: events for a while, until the window
// is exposed at the expected size (or 10 s passed).
void settle(QWidget& widget, QSize expected = QSize())
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (widget.isVisible() && widget.windowHandle() && widget.windowHandle()->isExposed()
            && (!expected.isValid() || widget.size() == expected))
            break;
        QThread::msleep(20);
    }
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

void shoot(const QString& path)
{
    QApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("screenshot %s\n", path.toUtf8().constData());
}

// Every control of a bar, in layout order: whole texts, no overlap, inside the window.
void checkBar(const QWidget& window, std::initializer_list<const char*> names)
{
    const QWidget* previous = nullptr;
    for (const char* name : names) {
        const QWidget* w = window.findChild<QWidget*>(QString::fromLatin1(name));
        if (w == nullptr || !w->isVisible()) {
            fail(QStringLiteral("%1 missing or hidden").arg(QLatin1String(name)));
            continue;
        }
        const QRect r(w->mapTo(&window, QPoint()), w->size());
        int need = w->minimumSizeHint().width();
        if (auto* label = qobject_cast<const QLabel*>(w))
            need = std::max(need, label->fontMetrics().horizontalAdvance(label->text()));
        if (auto* button = qobject_cast<const QPushButton*>(w); button && !button->text().isEmpty())
            need = std::max(need, button->fontMetrics().horizontalAdvance(button->text()) + 12);
        if (w->width() < need)
            fail(QStringLiteral("%1 is %2 px wide, its text needs %3").arg(QLatin1String(name)).arg(w->width()).arg(need));
        if (!window.rect().contains(r))
            fail(QStringLiteral("%1 lies outside the window").arg(QLatin1String(name)));
        if (previous != nullptr && QRect(previous->mapTo(&window, QPoint()), previous->size()).right() >= r.left())
            fail(QStringLiteral("%1 overlaps %2").arg(previous->objectName(), QLatin1String(name)));
        previous = w;
    }
}

// A shown box: no stock icons on its buttons, its frame on the screen.
void checkBox(QMessageBox& box, const QString& shot)
{
    settle(box);
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (!button->icon().isNull())
            fail(QStringLiteral("button %1 of \"%2\" shows an icon").arg(button->text(), box.windowTitle()));
    const QImage screen = QApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect g = box.frameGeometry();
    const QColor frame(0x4A, 0x5A, 0x70);
    for (const QPoint& p : {QPoint(g.left(), g.center().y()), QPoint(g.right(), g.center().y()),
             QPoint(g.center().x(), g.top()), QPoint(g.center().x(), g.bottom())})
        if (screen.pixelColor(p).rgb() != frame.rgb())
            fail(QStringLiteral("\"%1\": no frame at %2,%3 (%4)")
                     .arg(box.windowTitle()).arg(p.x()).arg(p.y()).arg(screen.pixelColor(p).name()));
    shoot(shot);
}

// A list as the screen shows it: its most common colour (the background) dark, and
// its text clearly lighter.
void checkListLook(QWidget* list, const QString& what)
{
    if (list == nullptr || !list->isVisible()) {
        fail(what + QStringLiteral(" missing or hidden"));
        return;
    }
    const QRect r(list->mapToGlobal(QPoint()), list->size());
    const QImage shot = QApplication::primaryScreen()->grabWindow(0).toImage().copy(r);
    QHash<QRgb, int> counts;
    int lightest = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            counts[c.rgb()]++;
            lightest = std::max(lightest, c.lightness());
        }
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const int base = QColor(background).lightness();
    std::printf("%s: background %s, lightest %d\n", what.toUtf8().constData(), QColor(background).name().toUtf8().constData(),
        lightest);
    if (base >= 80 || lightest - base <= 100)
        fail(QStringLiteral("%1 is not light text on a dark ground (background %2, lightest %3)")
                 .arg(what, QColor(background).name()).arg(lightest));
}

// The clip export's file dialog over window, as the prompt seam builds it, in a
// folder of clips; then "Vextora-clip-" typed into its name field.
void checkFileDialog(QWidget& window, const QString& lang, const QDir& shots)
{
    const QString folder = QDir::home().filePath(QStringLiteral("Videos/clips"));
    QDir().mkpath(folder);
    for (const char* name : {"Vextora-clip-entrance.mkv", "Vextora-clip-lobby.mkv", "Vextora-clip-parking.mkv"}) {
        QFile clip(QDir(folder).filePath(QLatin1String(name)));
        if (!clip.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot write ") + clip.fileName());
    }
    const auto tr = [](const char* text) { return QCoreApplication::translate("LocalArchiveTimeline", text); };
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Recording;
    request.caption = tr("Export local clip");
    request.directory = QDir(folder).filePath(QStringLiteral("Vextora-clip.mkv"));
    request.filter = tr("Matroska video (*.mkv)");
    const std::unique_ptr<QFileDialog> dialog = Prompt::fileDialog(&window, request, false);
    xvfbcheck::shootDialog(*dialog, shots.filePath(QStringLiteral("look-file-dialog-%1.png").arg(lang)));
    // The files in the detail view, the dialog's first view.
    auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    xvfbcheck::settleUntil([&] { return files != nullptr && files->model()->rowCount(files->rootIndex()) >= 3; }, 5000);
    checkListLook(dialog->findChild<QListView*>(QStringLiteral("sidebar")), QStringLiteral("places sidebar"));
    checkListLook(files, QStringLiteral("file list"));
    // Every column shows its texts whole, and the header beside them is dark too.
    if (files != nullptr) {
        for (int column = 0; column < files->header()->count(); ++column) {
            const int need = static_cast<const QAbstractItemView*>(files)->sizeHintForColumn(column);
            if (files->columnWidth(column) < need)
                fail(QStringLiteral("file list column %1 is %2 px wide, its texts need %3")
                         .arg(column).arg(files->columnWidth(column)).arg(need));
        }
        QHeaderView* header = files->header();
        const QPoint edge = header->mapToGlobal(QPoint(header->width() - 3, header->height() / 2));
        const QColor beside = QApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(edge);
        if (header->sectionViewportPosition(header->count() - 1) + header->sectionSize(header->count() - 1)
                < header->width() - 3
            && beside.lightness() >= 80)
            fail(QStringLiteral("the file list's header is light beside its last column (%1)").arg(beside.name()));
    }
    shoot(shots.filePath(QStringLiteral("look-file-dialog-screen-%1.png").arg(lang)));

    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QCompleter* completer = name != nullptr ? name->completer() : nullptr;
    if (completer == nullptr) {
        fail(QStringLiteral("the file dialog's name field has no completer"));
        return;
    }
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Vextora-clip-"));
    if (!xvfbcheck::settleUntil([&] { return completer->popup()->isVisible(); }, 5000))
        fail(QStringLiteral("typing a name shows no completions"));
    checkListLook(completer->popup(), QStringLiteral("completer pop-up"));
    shoot(shots.filePath(QStringLiteral("look-file-dialog-completer-%1.png").arg(lang)));
    completer->popup()->hide();
    dialog->reject();
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 5) {
        std::printf("usage: vx_look_check <VextoraClient.css> <qm folder> <shots folder> en|zh\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    const QString lang = QString::fromLocal8Bit(argv[4]);
    const QDir shots(QString::fromLocal8Bit(argv[3]));
    xvfbcheck::CheckConsole console;
    OnvifClient::options().translationFolder = QString::fromLocal8Bit(argv[2]);
    OnvifClient::options().systemLocale =
        lang == QLatin1String("zh") ? QLocale(QLocale::Chinese, QLocale::China) : QLocale(QLocale::English);
    {
        OnvifClient window;
        window.show();
        window.resize(1280, 720);
        settle(window, QSize(1280, 720));
        shoot(shots.filePath(QStringLiteral("look-window-1280x720-%1.png").arg(lang)));

        // What an operator tried: the window holds at its minimum instead.
        const QSize asked(800, 500);
        const QSize minimum = window.minimumSize();
        const QSize expected = asked.expandedTo(minimum);
        window.resize(asked);
        settle(window, expected);
        std::printf("minimum size %dx%d, window %dx%d\n", minimum.width(), minimum.height(), window.width(),
            window.height());
        if (window.size() != expected)
            fail(QStringLiteral("asked for 800x500 the window is %1x%2, its minimum %3x%4")
                     .arg(window.width()).arg(window.height()).arg(minimum.width()).arg(minimum.height()));
        checkBar(window, {"btnNavLive", "btnNavPlayback", "btnNavEvents", "btnNavRemoteAccess", "btnNavSettings"});
        checkBar(window, {"labelStreamControls", "btnPlayAll", "btnStopAll", "btnMuteAll", "labelLayoutControls",
                             "btnLayoutOne", "btnLayoutFour", "btnLayoutSix", "btnLayoutNine", "btnLayoutSixteen",
                             "btnLayout32", "btnLayout64", "btnLayoutCustom", "btnFullScreen"});
        shoot(shots.filePath(QStringLiteral("look-window-minimum-%1.png").arg(lang)));

        // The window's own boxes, with the texts it gives them.
        const auto tr = [](const char* text) { return QCoreApplication::translate("OnvifClient", text); };
        PromptRequest information;
        information.title = tr("Tips");
        information.text = tr("Device %1 is restarting. It answers again once it is up.").arg(QStringLiteral("192.0.2.10"));
        PromptRequest question;
        question.icon = QMessageBox::Question;
        question.title = tr("Open more live channels");
        question.text = tr("There are not enough free tiles. Switch to a %1-tile layout without closing the current "
                           "streams?").arg(16);
        question.buttons = QMessageBox::Yes | QMessageBox::Cancel;
        question.defaultButton = QMessageBox::Yes;
        for (const auto& [name, request] : {std::pair{"information", information}, std::pair{"question", question}}) {
            const auto box = Prompt::messageBox(&window, request);
            box->show();
            checkBox(*box, shots.filePath(QStringLiteral("look-box-%1-%2.png").arg(QLatin1String(name), lang)));
            box->hide();
        }

        // The Add camera form's validation box, over the form.
        AddDevice form(nullptr, &window, Qt::Dialog);
        form.show();
        settle(form);
        Prompt::setHandler([&](const PromptRequest& request) {
            const auto box = Prompt::messageBox(&form, request);
            box->show();
            checkBox(*box, shots.filePath(QStringLiteral("look-box-add-camera-%1.png").arg(lang)));
            return QMessageBox::Ok;
        });
        QPushButton* confirm = form.findChild<QPushButton*>(QStringLiteral("btnConfirm"));
        if (confirm == nullptr)
            fail(QStringLiteral("the Add camera form has no confirm button"));
        else
            confirm->click(); // the address is empty: the form refuses it
        Prompt::setHandler(nullptr);
        form.close();

        checkFileDialog(window, lang, shots);
        window.close();
    }
    std::printf(xvfbcheck::failures() == 0 ? "look: all checks passed\n" : "look: %d checks failed\n",
        xvfbcheck::failures());
    return xvfbcheck::failures() == 0 ? 0 : 1;
}
