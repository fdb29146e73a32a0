// The main window: its form, status bar, size on the screen, language, and the
// answers of features that are not built yet.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "app/device_persistence.h"
#include "app/secret_store.h"
#include "tests/app/device_test_util.h"
#include "tests/ui/console_look.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/main/app_dialogs.h"
#include "ui/devices/device_tree.h"
#include "ui/wall/widget_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the main window as it stands after construction: the widgets of its form, its size, the
// fit of its bars, the pill's wording and colours, the language, the dialogs behind two buttons
// and the notice about password storage. The tests build the environment, then set options or
// settings, and create the window last, so that its start sees them. Widgets are fetched by object
// name through child(), which records a failure and returns null when the name is unknown. The
// application's style sheet and the translators outlive a window, so the tests that load Chinese
// or set the sheet themselves take them back afterwards.
template <typename T = QWidget>
T* child(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(OnvifClientWindow, FormWidgetsAndProperties)
{
    vxtest::WindowTestEnv env;
    OnvifClient window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vextora Client \u00B7 v14.3.0"));
    EXPECT_EQ(window.property("isTopWindow").toInt(), 1);
    EXPECT_EQ(window.objectName(), QStringLiteral("OnvifClient"));
    // The form's 880 x 460 is a floor; the layouts may ask for more.
    EXPECT_GE(window.minimumWidth(), 880);
    EXPECT_GE(window.minimumHeight(), 460);

    // A null text or tool tip is not checked; an empty string means the widget must have none. The
    // text of btnStopAll, for example, is left unchecked, while btnSplitter must show no text at
    // all.
    struct Row {
        const char* name;
        const char* property; // dynamic boolean property, or null
        const char* text;
        const char* toolTip;
    };
    const Row rows[] = {
        {"labelProductName", nullptr, "Vextora", ""},
        {"labelWorkspaceTitle", nullptr, "Live monitoring", ""},
        {"btnNavLive", "nav", "Live view", ""},
        {"btnNavPlayback", "nav", "Playback", "Open local recordings or playback from the selected camera / NVR"},
        {"btnNavEvents", "nav", "Events", "Open events for the selected camera"},
        {"btnNavRemoteAccess", "nav", "Vextora Connect", "Add and manage remote devices"},
        {"btnNavSettings", "nav", "Settings", ""},
        {"leftWidget", "panel", nullptr, ""},
        {"labelDevices", "heading", "Cameras and devices", ""},
        {"labelDeviceSummary", "subtle", nullptr, nullptr},
        {"btnAddDevice", "primary", "+ Add camera", "Add a camera manually"},
        {"btnRefresh", nullptr, "Discover", "Discover and refresh cameras"},
        {"labelDeviceHint", "subtle", nullptr, ""},
        {"btnSplitter", nullptr, "", "Drag to resize the device panel. Click to hide it."},
        {"labelStreamControls", "subtle", "STREAMS", ""},
        {"btnPlayAll", "iconButton", "", "Refresh the live tiles and reopen available cameras in order."},
        {"btnStopAll", "iconButton", nullptr, "Stop all live streams"},
        {"btnMuteAll", "iconButton", nullptr, "Mute all live streams"},
        {"labelLayoutControls", "subtle", "LAYOUT", ""},
        {"btnLayoutOne", "layoutButton", "1", "Single camera layout"},
        {"btnLayoutFour", "layoutButton", "4", "Four camera layout"},
        {"btnLayoutSix", "layoutButton", "6", "Six camera layout"},
        {"btnLayoutNine", "layoutButton", "9", "Nine camera layout"},
        {"btnLayoutSixteen", "layoutButton", "16", "Sixteen camera layout"},
        {"btnLayout32", "layoutButton", "32", "Thirty-two camera layout"},
        {"btnLayout64", "layoutButton", "64", nullptr},
        {"btnLayoutCustom", "layoutButton", "C", "Custom camera layout"},
        {"btnFullScreen", "iconButton", nullptr, "Full screen (Esc to exit)"},
        {"labelOperationalStatus", "subtle", nullptr, nullptr},
        {"labelMediaStats", "subtle", "FPS \u2014 \u00B7 REC \u2014", nullptr},
    };
    for (const Row& row : rows) {
        // child() has already recorded the missing widget, so the loop goes on and still checks
        // the other rows.
        QWidget* widget = child(window, row.name);
        if (widget == nullptr)
            continue;
        // A dynamic property that was never set reads as an invalid value, which toBool() turns
        // into false, so a forgotten property fails here.
        if (row.property != nullptr) {
            EXPECT_TRUE(widget->property(row.property).toBool()) << row.name;
        }
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        if (row.text != nullptr) {
            EXPECT_EQ(text, QString::fromUtf8(row.text)) << row.name;
        }
        if (row.toolTip != nullptr) {
            EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.toolTip)) << row.name;
        }
    }
    auto* filter = child<QLineEdit>(window, "editDeviceFilter");
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("Search cameras, channels or locations\u2026"));
    EXPECT_TRUE(filter->isClearButtonEnabled());
    EXPECT_TRUE(child<QPushButton>(window, "btnNavLive")->isChecked());
    // The command bar's height has no upper bound, unlike the status bar's, which may not exceed
    // 30 pixels.
    EXPECT_EQ(child(window, "topNavigation")->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(child(window, "statusBarWidget")->maximumHeight(), 30);
    EXPECT_EQ(child(window, "leftWidget")->minimumWidth(), 310);
    EXPECT_EQ(child(window, "leftWidget")->maximumWidth(), 680);
    EXPECT_EQ(child<QToolButton>(window, "btnMediaRx")->text(), QStringLiteral("RX \u2014"));
    EXPECT_EQ(child(window, "labelConnectionStatus")->property("statusState").toString(), QStringLiteral("neutral"));
    EXPECT_NE(qobject_cast<DeviceTree*>(child(window, "devTree")), nullptr);
    EXPECT_NE(qobject_cast<WidgetManager*>(child(window, "widgetManager")), nullptr);

    auto* layout64 = child<QPushButton>(window, "btnLayout64");
    auto* bar = window.findChild<QHBoxLayout*>(QStringLiteral("layoutLayout"));
    ASSERT_NE(bar, nullptr);
    // indexOf() gives -1 for a widget outside the layout; with both buttons absent the comparison
    // would be -1 against 0 and still fail.
    EXPECT_EQ(bar->indexOf(layout64), bar->indexOf(child(window, "btnLayout32")) + 1);
    EXPECT_TRUE(layout64->isCheckable());

    // A path missing from the compiled-in resources gives a null pixmap rather than an error, so
    // the lookup has to be checked this way.
    for (const char* icon : {"leftarrow.png", "btn_play.png", "btn_stop.png", "mute.png", "full.png"})
        EXPECT_FALSE(QPixmap(QStringLiteral(":/res/Resources/") + QLatin1String(icon)).isNull()) << icon;

    QWidget* host = child(window, "liveCameraControlsHost");
    // Equal minimum and maximum fix the width at 304. The host starts hidden, and the wall must
    // hold this very widget, not another of the same name.
    EXPECT_EQ(host->minimumWidth(), 304);
    EXPECT_EQ(host->maximumWidth(), 304);
    EXPECT_TRUE(host->isHidden());
    EXPECT_EQ(window.widgetManager()->cameraControlsHost(), host);
}

// Width and height are worked out apart: the form's size, cut to the available size less 32, but
// not below the minimum. 1000 x 700 gives 968 x 668; 300 x 200 would give 268 x 168 and is raised
// to 880 x 460; for 800 x 800 the width 768 rises to 880 while the height 768 is cut to 760.
TEST(OnvifClientWindow, FitToScreen)
{
    const QSize form(1280, 760);
    const QSize minimum(880, 460);
    const struct {
        QSize available;
        QSize expected;
    } cases[] = {
        {QSize(1920, 1080), QSize(1280, 760)},
        {QSize(1312, 792), QSize(1280, 760)},
        {QSize(1000, 700), QSize(968, 668)},
        {QSize(300, 200), QSize(880, 460)},
        {QSize(800, 800), QSize(880, 760)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnvifClient::fitToScreen(form, minimum, c.available), c.expected) << c.available.width();

    vxtest::WindowTestEnv env;
    OnvifClient window;
    ASSERT_NE(window.screen(), nullptr);
    const QSize available = window.screen()->availableGeometry().size();
    // The real window passes its own minimum, which the layouts may have raised above 880 x 460,
    // so the expected value is computed rather than written down.
    EXPECT_EQ(window.size(), OnvifClient::fitToScreen(form, window.minimumSize(), available));
}

// At its smallest the window still shows every text of the command bar and the
// wall bar whole, and no two of their controls overlap: in English and in Chinese,
// under the console's sheet.
TEST(OnvifClientWindow, BarsFitAtMinimumSize)
{
    // Both lists run from left to right as the controls stand in the window, since each control is
    // compared with the one before it.
    const char* const commandBar[] = {"btnNavLive", "btnNavPlayback", "btnNavEvents", "btnNavRemoteAccess",
        "btnNavSettings"};
    const char* const wallBar[] = {"labelStreamControls", "btnPlayAll", "btnStopAll", "btnMuteAll",
        "labelLayoutControls", "btnLayoutOne", "btnLayoutFour", "btnLayoutSix", "btnLayoutNine", "btnLayoutSixteen",
        "btnLayout32", "btnLayout64", "btnLayoutCustom", "btnFullScreen"};
    for (const bool chinese : {false, true}) {
        vxtest::WindowTestEnv env;
        vxtest::ConsoleLook look;
        if (chinese) {
            // The options must be set before the window is built; the translation file lies beside
            // the client's executable.
            OnvifClient::options().translationFolder = QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath();
            OnvifClient::options().systemLocale = QLocale(QLocale::Chinese, QLocale::China);
        }
        {
            OnvifClient window;
            window.show();
            window.resize(800, 500); // what an operator tried: held at the minimum
            QApplication::processEvents();
            EXPECT_EQ(window.width(), window.minimumWidth()) << chinese;
            // A height of 500 is above the form's minimum of 460 and is kept, unless the layouts
            // ask for more; the width of 800 is below 880 and is raised to the minimum.
            EXPECT_EQ(window.height(), std::max(500, window.minimumHeight())) << chinese;
            // The two arrays differ in length and so in type; copying them into vectors lets one
            // loop take both.
            for (const auto& bar : {std::vector<const char*>(std::begin(commandBar), std::end(commandBar)),
                     std::vector<const char*>(std::begin(wallBar), std::end(wallBar))}) {
                // Starts anew for each bar, so the last control of one bar is not compared with
                // the first of the next.
                QWidget* previous = nullptr;
                for (const char* name : bar) {
                    QWidget* w = child(window, name);
                    ASSERT_NE(w, nullptr);
                    EXPECT_TRUE(w->isVisible()) << name;
                    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name << (chinese ? " zh" : " en");
                    // A label clips its text silently, so the room inside its margins is measured
                    // against the text's own width.
                    if (auto* label = qobject_cast<QLabel*>(w)) {
                        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                            << name << (chinese ? " zh" : " en");
                    }
                    if (auto* button = qobject_cast<QPushButton*>(w); button && !button->text().isEmpty()) {
                        // 12 pixels are asked for beyond the text itself, so a button that only
                        // just holds its text also fails.
                        EXPECT_GE(w->width(), button->fontMetrics().horizontalAdvance(button->text()) + 12)
                            << name << (chinese ? " zh" : " en");
                    }
                    // The controls may sit in different parents, so positions are compared only
                    // after mapping them to the window.
                    const QRect r(w->mapTo(&window, QPoint()), w->size());
                    EXPECT_TRUE(window.rect().contains(r)) << name << (chinese ? " zh" : " en");
                    if (previous != nullptr) {
                        const QRect p(previous->mapTo(&window, QPoint()), previous->size());
                        EXPECT_LE(p.right(), r.left()) << previous->objectName().toStdString() << " overlaps " << name
                                                       << (chinese ? " zh" : " en");
                    }
                    previous = w;
                }
            }
        }
        // The translators are global and stay installed after the window is gone, which would turn
        // later tests Chinese. Removing one that is not installed does nothing, so the English
        // pass needs no case of its own.
        QCoreApplication::removeTranslator(&g_qtTranslator);
        QCoreApplication::removeTranslator(&g_translator);
    }
}

// Counts polish calls per widget to show that an unchanged state is not re-polished.
class PolishCounter : public QProxyStyle {
public:
    using QProxyStyle::polish;
    // Only the pill's label is counted, by its object name; the call is passed on so that the
    // widget is still styled.
    void polish(QWidget* widget) override
    {
        if (widget->objectName() == QLatin1String("labelConnectionStatus"))
            count++;
        QProxyStyle::polish(widget);
    }
    int count = 0;
};

TEST(OnvifClientWindow, StatusEdgeCases)
{
    vxtest::WindowTestEnv env;
    OnvifClient window;
    DeviceModel* model = env.store.deviceModel;
    auto* summary = child<QLabel>(window, "labelDeviceSummary");
    auto* status = child<QLabel>(window, "labelConnectionStatus");
    auto* tiles = child<QLabel>(window, "labelOperationalStatus");

    window.updateOperationalStatus();
    EXPECT_EQ(summary->text(), QStringLiteral("0 / 0 reachable"));
    EXPECT_EQ(status->text(), QStringLiteral("Ready \u2014 add or discover a camera to begin"));
    EXPECT_EQ(status->property("statusState").toString(), QStringLiteral("neutral"));
    EXPECT_EQ(tiles->text(), QStringLiteral("Tiles with a stream assigned: 0 / 4")); // the wall starts with four idle tiles
    EXPECT_EQ(summary->toolTip(), QStringLiteral("Last known status of all devices, including those hidden by "
                                                 "filters. A reachable device may still require login or have no "
                                                 "video stream."));

    for (int i = 0; i < 3; i++) {
        const QByteArray host = QByteArray("192.0.2.") + QByteArray::number(10 + i);
        ONVIF_DEVICE_EX device = vxtest::makeDevice(host.constData(), 80);
        ASSERT_NE(env.store.addDevice(&device), nullptr);
    }
    struct Case {
        int online;  // the first rows are online
        int pending; // then rows whose check is pending
        const char* summary;
        const char* status;
        const char* state;
    };
    // A pending check outweighs the other figures: in the first case row 0 is online, row 1
    // pending and row 2 offline, yet no count is shown. The last case repeats the one before it,
    // so an update without a change must leave the texts alone.
    const Case cases[] = {
        {1, 1, "Checking\u2026", "Checking camera availability\u2026", "neutral"},
        {0, 0, "0 / 3 reachable", "No cameras are currently online", "error"},
        {2, 0, "2 / 3 reachable", "Attention required \u2014 1 camera(s) offline", "warning"},
        {3, 0, "3 / 3 reachable", "All devices reachable \u2014 see the tiles for video status", "ok"},
        {3, 0, "3 / 3 reachable", "All devices reachable \u2014 see the tiles for video status", "ok"},
    };
    for (const Case& c : cases) {
        for (int row = 0; row < 3; row++) {
            const QModelIndex index = model->index(row, 0);
            model->getOrgData(index)->state = row < c.online ? 1 : 0;
            // With online 1 and pending 1, only row 1 passes both bounds (1 >= 1 and 1 < 2); row 2
            // is plainly offline.
            model->setLanCheckPending(index, row >= c.online && row < c.online + c.pending);
        }
        window.updateOperationalStatus();
        EXPECT_EQ(summary->text(), QString::fromUtf8(c.summary)) << c.status;
        EXPECT_EQ(status->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(status->property("statusState").toString(), QLatin1String(c.state));
    }

    // An unchanged state is not re-polished; a change is, once.
    auto* counter = new PolishCounter;
    status->setStyle(counter);
    // setStyle() itself polishes the label, so the count is taken from 0 only after it.
    counter->count = 0;
    window.updateOperationalStatus();
    window.updateOperationalStatus();
    EXPECT_EQ(counter->count, 0);
    // One camera of three goes offline: ok turns into warning, and that single change may cost
    // only a single polish.
    model->getOrgData(model->index(0, 0))->state = 0;
    window.updateOperationalStatus();
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(status->property("statusState").toString(), QStringLiteral("warning"));
    // The label does not own the style. It has to let go of it before the delete, or it would keep
    // a pointer to a destroyed object.
    status->setStyle(nullptr);
    delete counter;
}

// With the application's sheet, each state paints its own pill colour.
TEST(OnvifClientWindow, StatusStateColours)
{
    vxtest::WindowTestEnv env;
    QFile sheet(QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath() + QStringLiteral("/VextoraClient.css"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // The sheet is set on the whole application, so it is cleared at the end, once the window is
    // gone.
    qApp->setStyleSheet(QString::fromLatin1(sheet.readAll()));
    {
        OnvifClient window;
        window.show();
        auto* status = child<QLabel>(window, "labelConnectionStatus");
        const struct {
            const char* state;
            QColor background;
        } cases[] = {
            {"ok", QColor(0x18, 0x3B, 0x2B)},
            {"warning", QColor(0x42, 0x37, 0x1F)},
            {"error", QColor(0x4A, 0x25, 0x2C)},
            {"neutral", QColor(0x29, 0x33, 0x41)},
        };
        for (const auto& c : cases) {
            // Changing a dynamic property does not re-run the sheet's selectors; the unpolish and
            // polish pair makes the style look at the new value.
            status->setProperty("statusState", QString::fromLatin1(c.state));
            status->style()->unpolish(status);
            status->style()->polish(status);
            const QImage image = status->grab().toImage();
            // Inside the rounded pill, left of the text.
            EXPECT_EQ(image.pixelColor(5, image.height() / 2), c.background) << c.state;
        }
    }
    qApp->setStyleSheet(QString());
}

// 0 follows the system's language, 1 gives English and 2 Chinese on either system. An unknown
// value does not fall back to the system: 7 gives false even on a Chinese one.
TEST(OnvifClientWindow, LanguageChoice)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        int language;
        bool chineseSystem;
        bool expected;
    } cases[] = {
        {0, true, true}, {0, false, false}, {1, true, false}, {1, false, false},
        {2, true, true}, {2, false, true}, {7, true, false}, {-1, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnvifClient::wantsChinese(c.language, c.chineseSystem ? chinese : english), c.expected)
            << c.language << " " << c.chineseSystem;

    vxtest::WindowTestEnv env;
    // 2 asks for Chinese whatever the system speaks, and it is stored before the window is built;
    // with no translation file found the window must still come up in English and log one warning.
    QSettings().setValue(QStringLiteral("sysLang"), 2);
    {
        OnvifClient window; // no translation file beside the executable
        EXPECT_EQ(child<QPushButton>(window, "btnNavLive")->text(), QStringLiteral("Live view"));
    }
    int warnings = 0;
    // One line naming the file is expected; two would mean that the failed load was reported
    // twice.
    for (const QString& line : env.app.logLines())
        warnings += line.contains(QStringLiteral("onvifclient_zh.qm")) ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST(OnvifClientWindow, ChineseTranslationLoads)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().translationFolder = QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath();
    OnvifClient::options().systemLocale = QLocale(QLocale::Chinese, QLocale::China);
    {
        OnvifClient window; // "sysLang" 0: the system's language decides
        EXPECT_EQ(child<QPushButton>(window, "btnNavLive")->text(), QString::fromUtf8("实时预览"));
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Vextora 客户端 · v14.3.0"));
        // Qt's own texts follow: the boxes' standard buttons are Chinese too.
        PromptRequest request;
        // Both button texts come from Qt's own translation file, not from the client's, so this
        // shows that the second translator is in place.
        request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        const auto box = Prompt::messageBox(&window, request);
        EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
        EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
    }
    // The window is destroyed at the end of the block, so the translators are removed when no
    // widget of it can react to the change.
    QCoreApplication::removeTranslator(&g_qtTranslator);
    QCoreApplication::removeTranslator(&g_translator);
}

TEST(OnvifClientWindow, QtTranslationMissingKeepsInterfaceChinese)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().translationFolder = QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath();
    // Only Qt's own translations are pointed elsewhere, so the two files load or fail apart: the
    // client's texts turn Chinese while the standard button keeps its English OK.
    OnvifClient::options().qtTranslationFolder = env.app.folder(QStringLiteral("no-qt-translations"));
    OnvifClient::options().systemLocale = QLocale(QLocale::Chinese, QLocale::China);
    {
        OnvifClient window;
        EXPECT_EQ(child<QPushButton>(window, "btnNavLive")->text(), QString::fromUtf8("实时预览"));
        const auto box = Prompt::messageBox(&window, PromptRequest());
        EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    }
    int warnings = 0;
    for (const QString& line : env.app.logLines())
        warnings += line.contains(QStringLiteral("qtbase_zh_CN.qm")) ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    QCoreApplication::removeTranslator(&g_qtTranslator);
    QCoreApplication::removeTranslator(&g_translator);
}

TEST(OnvifClientWindow, TheBarButtonsOpenTheirDialogs)
{
    vxtest::WindowTestEnv env;
    OnvifClient window;
    // Settings: its dialog runs through the prompt seam.
    child<QAbstractButton>(window, "btnNavSettings")->click();
    EXPECT_TRUE(env.prompts.isEmpty());
    // The title must already be recorded when click() returns, as no event loop turn is run before
    // the check.
    EXPECT_EQ(env.dialogs, QStringList({QStringLiteral("System settings")}));
    // So is the custom layout dialog.
    env.dialogs.clear();
    child<QAbstractButton>(window, "btnLayoutCustom")->click();
    EXPECT_TRUE(env.prompts.isEmpty());
    EXPECT_EQ(env.dialogs, QStringList {QStringLiteral("Custom layout setting")});
}

// Tries the secret store working, failing at the start and failing later, and checks that the
// operator is told once, or not at all.
TEST(OnvifClientWindow, SecretStoreNoticeOnceWhenNoStoreAnswers)
{
    const QString notice = QStringLiteral(
        "No secret store answered: passwords are kept in the settings file, readable by you only");
    const struct {
        const char* name;
        bool savedListBeforeStart; // a saved device whose password the start reads
        bool failsAtStart;
        bool failsLater;           // while the window runs, on the next password stored
        bool told;
    } cases[] = {
        {"the store answers", true, false, false, false},
        {"no store when the saved list is read", true, true, false, true},
        {"the store stops answering later", false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::WindowTestEnv env;
        // The list is saved while the store still works; fail is switched on only afterwards, so
        // the failure meets the start's reading of the password and not this write.
        if (c.savedListBeforeStart) {
            QList<ONVIF_DEVICE_EX> saved {vxtest::makeDevice("192.0.2.30", 80)};
            strcpy(saved[0].onvif_device.username, "admin");
            strcpy(saved[0].onvif_device.password, "s3cret");
            saveDevices(saved);
        }
        env.app.secrets->fail = c.failsAtStart;
        OnvifClient window;
        auto* label = child<QLabel>(window, "labelSecretStoreNotice");
        ASSERT_NE(label, nullptr);
        env.app.secrets->fail = c.failsAtStart || c.failsLater;
        // With two passwords stored, a failing store fails more than once, while the count below
        // allows a single log line.
        PasswordVault::store(QStringLiteral("later-key"), QStringLiteral("later-secret"));
        PasswordVault::store(QStringLiteral("other-key"), QStringLiteral("other-secret"));
        QCoreApplication::processEvents();
        if (c.told) {
            // isHidden() is asked rather than isVisible(), because the window is never shown and a
            // child of an unshown window is not visible whatever its own setting.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !label->isHidden(); }, 5000));
        }
        // For the case that expects no notice, this turn gives a queued one the chance to appear
        // before the label is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(!label->isHidden(), c.told);
        EXPECT_EQ(label->text(), c.told ? notice : QString());
        EXPECT_EQ(env.app.logLines().filter(QStringLiteral("secret store is unavailable")).size(), c.told ? 1 : 0);
    }
}

} // namespace
