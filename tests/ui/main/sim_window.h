// A main window over one camera simulator device (account admin/admin), current in
// the device tree, that records the class of every dialog a command opens.
#pragma once

#include "tests/app/store_sim_util.h"
#include "tests/ui/main/window_test_env.h"
#include "tests/ui/players_drain.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace vxtest {

struct SimWindow {
    WindowTestEnv env;
    CameraSim sim;
    ONVIF_DEVICE_EX* device = nullptr;
    std::unique_ptr<OnvifClient> window;
    QStringList opened; // class names of the dialogs the commands ran
    int readsAsked = 0;

    // Saves the Media2 setting, starts the simulator, adds its device and opens the
    // window on it. prepare (when set) works on the device before the window opens;
    // with countReads the window's device reads are counted in readsAsked, not run.
    bool start(bool media2Setting, bool countReads, const std::function<bool(ONVIF_DEVICE_EX&)>& prepare = {})
    {
        saveMedia2Flag(media2Setting ? 1 : 0);
        if (!sim.start())
            return false;
        device = addSimDevice(env.store, sim);
        if (device == nullptr)
            return false;
        onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
        if (prepare && !prepare(*device))
            return false;
        window = std::make_unique<OnvifClient>();
        window->deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
        if (countReads)
            OnvifClient::options().deviceReadStarter = [this](ONVIF_DEVICE_EX*) {
                readsAsked++;
                return true;
            };
        QApplication::processEvents();
        return true;
    }
    ~SimWindow()
    {
        OnvifClient::options().deviceReadStarter = {};
        if (window) {
            window->slotStopAll();
            window.reset();
        }
        drainPlayers();
    }
    // Each dialog a command opens is recorded by class, then worked by work.
    void record(std::function<int(QDialog&)> work = {})
    {
        Prompt::setDialogHandler([this, work](QDialog& dialog) {
            opened.append(QString::fromLatin1(dialog.metaObject()->className()));
            return work ? work(dialog) : int(QDialog::Rejected);
        });
    }
};

} // namespace vxtest
