// Run by imaging_dialogs_xvfb_test.sh under Xvfb (1280x720): the main window with
// one two-channel camera (the simulator on loopback, a real JPEG as its snapshot)
// opens the image settings (automatic, then manual exposure), the preset manager,
// the relay outputs with a relay selected, and the motion region dialog, where a
// region is drawn with xdotool over the snapshot and confirmed; a screenshot of
// the screen is saved for each.
//   vx_imaging_dialogs_check <VextoraClient.css> <simulator port> <shots folder>
// Exit 0 when every dialog opened and read and the region reached the camera.
#include "app/device_data.h"
#include "app/device_model.h"
#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/config/analytics_setting.h"
#include "ui/config/image_setting.h"
#include "ui/config/motion_region_widget.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

using xvfbcheck::clickAt;
using xvfbcheck::fail;
using xvfbcheck::settleUntil;
using xvfbcheck::shootScreen;

// Stands in for running a dialog modally: Prompt's handler in main passes each dialog here, and
// the returned result() takes the place of exec()'s. A dialog that work leaves unconfirmed still
// has QDialog's initial result, Rejected; only the motion region step drives its dialog to
// Accepted.
int showAndShoot(QDialog& dialog, const QString& name, const std::function<void(QDialog&)>& work)
{
    dialog.show();
    // Null when a dialog has no such label; the wait below then skips the status condition.
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("labStatus"));
    // The read counts as over once the window is exposed and the status text is empty.
    // AnalyticsSetting must also report readDone(), since an empty status alone is not taken as
    // proof there.
    const bool read = settleUntil([&] {
        const auto* analytics = qobject_cast<AnalyticsSetting*>(&dialog);
        return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed() &&
            (status == nullptr || status->text().isEmpty()) && (analytics == nullptr || analytics->readDone());
    });
    if (!read)
        fail(name + QStringLiteral(": the read did not end"));
    // Taken before work runs, so this shot shows the dialog as it was read; work takes its own
    // shots of later states.
    shootScreen(name);
    // Calling an empty std::function would throw, hence the test.
    if (work)
        work(dialog);
    dialog.hide();
    return dialog.result();
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 4) {
        std::printf("usage: vx_imaging_dialogs_check <VextoraClient.css> <port> <shots folder>\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    const int port = atoi(argv[2]);
    xvfbcheck::setShotsFolder(QString::fromLocal8Bit(argv[3]));
    xvfbcheck::CheckConsole console;
    DeviceData& store = console.store;
    ONVIF_DEVICE_EX* device = console.addLoopbackCamera(port);
    {
        // The window lives in an inner block, so it is destroyed before console, whose store it
        // was used with, and before the failures are counted.
        OnvifClient window;
        window.show();
        window.deviceTree()->setCurrentDeviceIndex(store.deviceModel->index(0, 0));
        // The snapshot is awaited here too, because the motion region step further down fails
        // without an image under its widget.
        if (!settleUntil([&] {
                return device->state == 1 && device->info_thread == 0 && device->snapshot_data != nullptr;
            }))
            fail(QStringLiteral("the camera and its snapshot were not read"));

        QString next;
        std::function<void(QDialog&)> work;
        // next and work are captured by reference, so one handler serves all four dialogs: both
        // must be set before each slot call.
        Prompt::setDialogHandler([&](QDialog& dialog) { return showAndShoot(dialog, next, work); });
        // No message box is expected in this run, so one counts as a failure. Answering Ok lets
        // the slot that raised it go on.
        Prompt::setHandler([](const PromptRequest& request) {
            fail(QStringLiteral("box: ") + request.text);
            return QMessageBox::Ok;
        });

        next = QStringLiteral("imaging-auto-exposure");
        work = [](QDialog& dialog) {
            if (!qobject_cast<ImageSetting*>(&dialog)->settingsLoaded())
                fail(QStringLiteral("the image settings were not read"));
            dialog.findChild<QComboBox*>(QStringLiteral("cmbExposureMode"))->setCurrentIndex(1);
            dialog.findChild<QComboBox*>(QStringLiteral("cmbWhiteBalanceMode"))->setCurrentIndex(1);
            dialog.findChild<QComboBox*>(QStringLiteral("cmbBacklightMode"))->setCurrentIndex(0);
            settleUntil([] { return true; });
            // Refits the dialog to its contents after the mode changes, so that the second shot is
            // taken at the new size.
            dialog.adjustSize();
            settleUntil([] { return true; });
            shootScreen(QStringLiteral("imaging-manual-exposure"));
        };
        window.slotImageSetting();

        next = QStringLiteral("imaging-presets");
        work = [](QDialog& dialog) {
            if (dialog.findChild<QListWidget*>(QStringLiteral("listPreset"))->count() < 2)
                fail(QStringLiteral("the presets were not listed"));
        };
        window.slotPresetManager();

        next = QStringLiteral("imaging-relays");
        work = [](QDialog& dialog) {
            auto* relays = dialog.findChild<QListWidget*>(QStringLiteral("listRelays"));
            if (relays->count() < 2)
                fail(QStringLiteral("the relays were not listed"));
            // Row 1 is the second relay, which is why at least two must be listed.
            relays->setCurrentRow(1);
            settleUntil([] { return true; });
            shootScreen(QStringLiteral("imaging-relay-selected"));
        };
        window.slotRelayOutputSetting();

        next = QStringLiteral("imaging-motion-region-empty");
        work = [](QDialog& dialog) {
            auto* region = dialog.findChild<MotionRegionWidget*>(QStringLiteral("widgetRegion"));
            if (!region->hasImage())
                fail(QStringLiteral("no snapshot under the region"));
            // The clicks are given in screen coordinates, so the widget's corner is mapped once
            // and added to each point.
            const QPoint origin = region->mapToGlobal(QPoint(0, 0));
            const int w = region->width();
            const int h = region->height();
            // Fractions of the widget keep the points inside it at any size, going round from top
            // left so that no edges cross. At 400x300 they are (80,75), (320,60), (300,225) and
            // (100,240).
            const QPoint corners[] = {QPoint(w / 5, h / 4), QPoint(4 * w / 5, h / 5), QPoint(3 * w / 4, 3 * h / 4),
                QPoint(w / 4, 4 * h / 5)};
            for (const QPoint& corner : corners)
                clickAt(origin + corner, 1);
            // It lands on the fourth corner again, and the count below must still be 4: the
            // closing click may not add a point.
            clickAt(origin + QPoint(w / 4, 4 * h / 5), 3); // right click ends the polygon
            if (region->getPolygon().size() != 4)
                fail(QStringLiteral("the drawn region has %1 corners").arg(region->getPolygon().size()));
            dialog.findChild<QCheckBox*>(QStringLiteral("chkEnable"))->setChecked(true);
            settleUntil([] { return true; });
            shootScreen(QStringLiteral("imaging-motion-region-drawn"));
            dialog.findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
            // Accepted is what this check takes as proof of the write; showAndShoot then returns
            // that result to the caller.
            if (!settleUntil([&] { return dialog.result() == QDialog::Accepted; }))
                fail(QStringLiteral("the region was not written"));
        };
        window.slotAnalyticsSetting();
        // The dialog handler refers to next and work, which are destroyed before window is.
        // Clearing both handlers first keeps the window's teardown from calling into dead locals.
        Prompt::setHandler(nullptr);
        Prompt::setDialogHandler(nullptr);
    }
    return xvfbcheck::failures() == 0 ? 0 : 1;
}
