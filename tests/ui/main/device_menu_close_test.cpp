// Every dialog of the device menu has a button of its own that closes it: the title
// bar keeps Escape from closing a dialog, so without one the operator hunts for the
// window's X while the modal dialog holds the console.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/devices/device_tree.h"
#include "ui/kit/device_dialog.h"

#include <QAbstractButton>
#include <QDialog>

#include <gtest/gtest.h>

namespace {

// A shown button of the dialog itself that ends it: Close or Cancel first, else the
// OK or Confirm of a dialog that only shows things.
QAbstractButton* closeButton(QDialog& dialog)
{
    for (const QStringList& texts : {QStringList{"Close", "Cancel"}, QStringList{"OK", "Confirm"}}) {
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
            const QString text = b->text().remove(QLatin1Char('&'));
            if (b->isVisibleTo(&dialog) && b->isEnabled() && texts.contains(text))
                return b;
        }
    }
    return nullptr;
}

TEST(DeviceMenuDialogs, EachClosesByAButtonOfItsOwn)
{
    OnvifClient::options().isLocalHost = [](const char*) { return true; };
    vxtest::ConfigSimEnv sim;
    ASSERT_TRUE(sim.start());
    auto window = std::make_unique<OnvifClient>();
    window->deviceTree()->setCurrentDeviceIndex(sim.env.store.deviceModel->index(0, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.device->info_thread == 0 && sim.device->onvif_device.curProfile != nullptr; }, 30000));

    const struct {
        const char* name;
        void (OnvifClient::*slot)();
    } entries[] = {
        {"time", &OnvifClient::slotTimeSetting},
        {"network", &OnvifClient::slotNetworkSetting},
        {"imaging", &OnvifClient::slotImageSetting},
        {"video encoder", &OnvifClient::slotVideoEncodingSetting},
        {"audio encoder", &OnvifClient::slotAudioEncodingSetting},
        {"event viewer", &OnvifClient::slotEventViewer},
        {"event actions", &OnvifClient::slotEventActionSetting},
        {"recording control", &OnvifClient::slotRecordingControl},
        {"presets", &OnvifClient::slotPresetManager},
        {"users", &OnvifClient::slotUserManager},
        {"OSD", &OnvifClient::slotOSDSetting},
        {"device information", &OnvifClient::slotDevInfo},
        {"analytics", &OnvifClient::slotAnalyticsSetting},
        {"relay outputs", &OnvifClient::slotRelayOutputSetting},
        {"channels", &OnvifClient::slotChannelManager},
        {"system log", &OnvifClient::slotSystemLog},
        {"receivers", &OnvifClient::slotReceiverManager},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        int opened = 0;
        bool closed = false;
        QString title;
        Prompt::setDialogHandler([&](QDialog& dialog) {
            if (++opened > 1)
                return int(QDialog::Rejected); // what the dialog opens in turn
            title = dialog.windowTitle();
            dialog.show();
            // The opening reads settle first, as the operator waits for them.
            if (auto* device = qobject_cast<DeviceDialog*>(&dialog))
                EXPECT_TRUE(QTest::qWaitFor([device] { return !device->busy(); }, 20000));
            QAbstractButton* button = closeButton(dialog);
            if (button == nullptr)
                return int(QDialog::Rejected);
            title += QStringLiteral(" (button %1)").arg(button->text());
            button->click();
            closed = QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000);
            return dialog.result();
        });
        (window.get()->*entry.slot)();
        Prompt::setDialogHandler(nullptr);
        EXPECT_GE(opened, 1);
        EXPECT_TRUE(closed) << title.toStdString();
    }
    window.reset();
}

} // namespace
