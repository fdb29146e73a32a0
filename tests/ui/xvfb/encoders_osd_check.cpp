// Run by encoders_osd_xvfb_test.sh under Xvfb (1280x800): the main window with one
// camera (the simulator on loopback, the RTSP server following its encoders) works
// as an operator does it with xdotool: a double-click on the device row plays its
// first profile on a tile; the row's context menu opens "Video encoding settings",
// where 320 x 180 is chosen from the list and Apply pressed, and the tile then shows
// the smaller picture; the menu opens "Audio encoding settings" and "OSD Setting",
// where Add opens the editor, a text is typed and confirmed and the list shows it.
// A screenshot of the screen is saved at each step.
//   vx_encoders_osd_check <VextoraClient.css> <simulator port> <shots folder>
// Exit 0 when every step did what it should.
#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "base/kit_startup.h"
#include "media/player/video_player.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"
#include "ui/profiles/add_osd.h"
#include "ui/profiles/audio_encoding_setting.h"
#include "ui/profiles/encoding_setting.h"
#include "ui/profiles/osd_setting.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

constexpr int kWaitMs = 60000;

using xvfbcheck::chooseFromCombo;
using xvfbcheck::clickAt;
using xvfbcheck::clickWidget;
using xvfbcheck::fail;
using xvfbcheck::shootScreen;
using xvfbcheck::xdotool;

// Each step here may wait up to kWaitMs, longer than the shared default.
bool settleUntil(const std::function<bool()>& done)
{
    return xvfbcheck::settleUntil(done, kWaitMs);
}




// Runs entry from the row's context menu (a screenshot of the menu first); true once
// the command it started ended.
bool runFromMenu(DeviceTree* tree, const QModelIndex& row, const QString& entry, bool& commandEnded)
{
    commandEnded = false;
    const bool ended = xvfbcheck::runFromContextMenu(tree->viewport()->mapToGlobal(tree->visualRect(row).center()),
        entry,
        [&](QMenu&) {
            std::printf("menu: %s\n", entry.toUtf8().constData());
            shootScreen(QStringLiteral("encoders-menu-") + entry.section(QLatin1Char(' '), 0, 0).toLower());
        },
        [&] { return commandEnded; }, kWaitMs);
    if (!ended)
        fail(QStringLiteral("\"") + entry + QStringLiteral("\" did not run from the device menu"));
    return ended;
}

bool exposed(QWidget& widget)
{
    return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed();
}

// Works the video encoder dialog: 320 x 180 chosen, Apply pressed, the answer waited for.
void workVideoEncoder(EncodingSetting& dialog)
{
    if (!settleUntil([&] { return exposed(dialog) && dialog.isIdle(); }) || dialog.readFailed()) {
        fail(QStringLiteral("the video encoder dialog did not read the camera"));
        return;
    }
    shootScreen(QStringLiteral("encoders-video-read"));
    auto* encoder = dialog.findChild<QComboBox*>(QStringLiteral("cmbEncoder"));
    if (!chooseFromCombo(encoder, QStringLiteral("H264 320 x 180")))
        fail(QStringLiteral("320 x 180 could not be chosen from: ") + [&] {
            QStringList items;
            for (int i = 0; i < encoder->count(); i++)
                items << encoder->itemText(i);
            return items.join(QStringLiteral(", "));
        }());
    auto* rates = dialog.findChild<QComboBox*>(QStringLiteral("cmbFramerate"));
    if (rates != nullptr && rates->isVisible() && !chooseFromCombo(rates, QStringLiteral("10")))
        fail(QStringLiteral("10 fps could not be chosen"));
    int outcome = -1;
    QObject::connect(&dialog, &EncodingSetting::applyFinished, &dialog, [&](int result, const QString& text) {
        outcome = result;
        if (result != EncodingSetting::Sent)
            fail(QStringLiteral("Apply: ") + text);
    });
    clickWidget(dialog.findChild<QPushButton*>(QStringLiteral("btnApply")));
    if (!settleUntil([&] { return outcome >= 0 && dialog.isIdle(); }))
        fail(QStringLiteral("Apply did not end"));
    shootScreen(QStringLiteral("encoders-video"));
    clickWidget(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel")));
}

void workAudioEncoder(AudioEncodingSetting& dialog)
{
    if (!settleUntil([&] { return exposed(dialog) && dialog.isIdle(); }) || dialog.readFailed())
        fail(QStringLiteral("the audio encoder dialog did not read the camera"));
    shootScreen(QStringLiteral("encoders-audio"));
    clickWidget(dialog.findChild<QPushButton*>(QStringLiteral("btnCancel")));
}

int osdRows(OSDSetting& dialog)
{
    return dialog.findChild<QTableWidget*>(QStringLiteral("tableOSDs"))->rowCount();
}

void workOsdEditor(AddOSD& editor)
{
    if (!settleUntil([&] { return exposed(editor) && editor.isIdle(); })) {
        fail(QStringLiteral("the OSD editor did not read the camera"));
        return;
    }
    clickWidget(editor.findChild<QLineEdit*>(QStringLiteral("editPlainText")));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("Gate 2")});
    if (editor.findChild<QLineEdit*>(QStringLiteral("editPlainText"))->text() != QStringLiteral("Gate 2"))
        fail(QStringLiteral("the typed text did not reach the editor"));
    shootScreen(QStringLiteral("encoders-osds-editor"));
    clickWidget(editor.findChild<QPushButton*>(QStringLiteral("btnConfirm")));
    if (!settleUntil([&] { return editor.isIdle() && editor.result() == QDialog::Accepted; }))
        fail(QStringLiteral("the new OSD was not confirmed"));
}

void workOsdList(OSDSetting& dialog)
{
    if (!settleUntil([&] { return exposed(dialog) && dialog.isIdle() && osdRows(dialog) == 2; }))
        fail(QStringLiteral("the OSD list does not show the two OSDs"));
    shootScreen(QStringLiteral("encoders-osds"));
    clickWidget(dialog.findChild<QPushButton*>(QStringLiteral("btnAdd")));
    if (!settleUntil([&] { return dialog.isIdle() && osdRows(dialog) == 3; }))
        fail(QStringLiteral("the OSD list does not show the new one"));
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableOSDs"));
    bool listed = false;
    for (int row = 0; row < table->rowCount(); row++)
        for (int column = 0; column < table->columnCount(); column++)
            listed = listed || (table->item(row, column) != nullptr && table->item(row, column)->text() == "Gate 2");
    if (!listed)
        fail(QStringLiteral("\"Gate 2\" is not listed"));
    shootScreen(QStringLiteral("encoders-osds-added"));
    clickWidget(dialog.findChild<QPushButton*>(QStringLiteral("btnClose")));
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 4) {
        std::printf("usage: vx_encoders_osd_check <VextoraClient.css> <port> <shots folder>\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    const int port = atoi(argv[2]);
    xvfbcheck::setShotsFolder(QString::fromLocal8Bit(argv[3]));
    xvfbcheck::CheckConsole console;
    // The Media2 dialogs, as the "media2" setting chooses them.
    saveMedia2Flag(1);
    DeviceData& store = console.store;
    ONVIF_DEVICE_EX* device = console.addLoopbackCamera(port);
    {
        OnvifClient window;
        // The window works the device, as one it listed or added: its reads use Media2.
        device->owner = &window;
        window.resize(1280, 800);
        window.move(0, 0);
        window.show();
        DeviceTree* tree = window.deviceTree();
        const QPersistentModelIndex row(store.deviceModel->index(0, 0));
        if (!settleUntil([&] {
                return exposed(window) && device->state == 1 && device->info_thread == 0 &&
                    device->onvif_device.curProfile != nullptr;
            }))
            fail(QStringLiteral("the camera was not read"));
        // A read that began before the window owned the device used Media only.
        if (device->onvif_device.MediaProfiles == nullptr && window.deviceList()->startDeviceRead(device) &&
            !settleUntil([&] { return device->info_thread == 0 && device->onvif_device.MediaProfiles != nullptr; }))
            fail(QStringLiteral("the camera's Media2 profiles were not read"));

        // A double-click on the device row plays its first profile.
        clickAt(tree->viewport()->mapToGlobal(tree->visualRect(row).center()), 1, 2);
        VideoWidget* tile = nullptr;
        const auto tileWidth = [&] {
            for (int i = 0; tile == nullptr && i < window.widgetManager()->getWidgetNums(); i++)
                if (VideoWidget* t = window.widgetManager()->getWidget(i); t != nullptr && t->player() != nullptr)
                    tile = t;
            return tile != nullptr && tile->player() != nullptr ? tile->player()->getVideoWidth() : 0;
        };
        if (!settleUntil([&] { return tileWidth() > 320; }))
            fail(QStringLiteral("the double-click put no video on a tile"));
        shootScreen(QStringLiteral("encoders-tile-before"));

        bool ended = false;
        Prompt::setHandler([](const PromptRequest& request) {
            fail(QStringLiteral("box: ") + request.text);
            return QMessageBox::Ok;
        });
        Prompt::setDialogHandler([&](QDialog& dialog) {
            dialog.show();
            if (auto* video = qobject_cast<EncodingSetting*>(&dialog))
                workVideoEncoder(*video);
            else if (auto* audio = qobject_cast<AudioEncodingSetting*>(&dialog))
                workAudioEncoder(*audio);
            else if (auto* editor = qobject_cast<AddOSD*>(&dialog))
                workOsdEditor(*editor);
            else if (auto* osds = qobject_cast<OSDSetting*>(&dialog))
                workOsdList(*osds);
            else
                fail(QStringLiteral("an unexpected dialog: ") + dialog.windowTitle());
            dialog.hide();
            // The editor's end is not the command's end: its list goes on.
            if (qobject_cast<AddOSD*>(&dialog) == nullptr)
                ended = true;
            return dialog.result();
        });

        runFromMenu(tree, row, QStringLiteral("Video encoding settings"), ended);
        if (!settleUntil([&] {
                return tile != nullptr && tile->player() != nullptr && tile->player()->getVideoWidth() == 320 &&
                    tile->player()->getVideoHeight() == 180;
            }))
            fail(QStringLiteral("the tile does not show 320 x 180"));
        else
            std::printf("tile: 320x180\n");
        shootScreen(QStringLiteral("encoders-tile"));

        // The re-read an applied change starts ends before the next command.
        const auto readEnded = [&] { return device->info_thread == 0 && device->onvif_device.curProfile != nullptr; };
        if (!settleUntil(readEnded))
            fail(QStringLiteral("the read after Apply did not end"));
        runFromMenu(tree, row, QStringLiteral("Audio encoding settings"), ended);
        settleUntil(readEnded);
        runFromMenu(tree, row, QStringLiteral("OSD Setting"), ended);

        Prompt::setHandler(nullptr);
        Prompt::setDialogHandler(nullptr);
        window.slotStopAll();
        settleUntil([] { return true; });
    }
    return xvfbcheck::failures() == 0 ? 0 : 1;
}
