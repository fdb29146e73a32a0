// Run by config_dialogs_xvfb_test.sh under Xvfb (1280x720): the main window with
// one camera (the simulator on loopback) opens each device dialog through its
// command, lets it read the camera, and saves a screenshot of the screen: device
// information, the three time modes, the system log, the eight network tabs, the
// user manager, the Add User and Set User editors, the reboot question and the
// firmware progress box (the camera frozen meanwhile, so the box stays up).
//   vx_config_dialogs_check <VextoraClient.css> <simulator port> <simulator pid> <shots folder>
// Exit 0 when every dialog opened and read, 1 otherwise.
#include "app/device_data.h"
#include "app/device_model.h"
#include "base/kit_startup.h"
#include "tests/ui/xvfb/xvfb_check.h"
#include "ui/config/add_user.h"
#include "ui/devices/device_tree.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using xvfbcheck::fail;
using xvfbcheck::settleUntil;
using xvfbcheck::shootScreen;

// The dialog is shown, read, optionally worked, shot, and closed.
int showAndShoot(QDialog& dialog, const QString& name, const std::function<void(QDialog&)>& work = {})
{
    dialog.show();
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("labStatus"));
    const bool read = settleUntil([&] {
        return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed() &&
            (status == nullptr || status->text().isEmpty());
    });
    if (!read)
        fail(name + QStringLiteral(": the read did not end"));
    if (work)
        work(dialog);
    shootScreen(name);
    dialog.hide();
    return QDialog::Rejected;
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 5) {
        std::printf("usage: vx_config_dialogs_check <VextoraClient.css> <port> <pid> <shots folder>\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    const int port = atoi(argv[2]);
    const pid_t simPid = pid_t(atoi(argv[3]));
    xvfbcheck::setShotsFolder(QString::fromLocal8Bit(argv[4]));
    xvfbcheck::CheckConsole console;
    DeviceData& store = console.store;
    ONVIF_DEVICE_EX* device = console.addLoopbackCamera(port);
    {
        OnvifClient window;
        window.show();
        window.deviceTree()->setCurrentDeviceIndex(store.deviceModel->index(0, 0));
        if (!settleUntil([&] { return device->state == 1 && device->info_thread == 0; }))
            fail(QStringLiteral("the camera was not read"));

        // Modal dialogs are shown and shot instead of run.
        QString next;
        std::function<void(QDialog&)> work;
        Prompt::setDialogHandler([&](QDialog& dialog) { return showAndShoot(dialog, next, work); });
        Prompt::setHandler([](const PromptRequest& request) {
            std::printf("box: %s\n", request.text.toUtf8().constData());
            return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });

        next = QStringLiteral("config-device-info");
        window.slotDevInfo();
        for (int mode = 0; mode < 3; mode++) {
            next = QStringLiteral("config-time-%1").arg(mode);
            work = [mode](QDialog& dialog) {
                dialog.findChild<QComboBox*>(QStringLiteral("cmbOptions"))->setCurrentIndex(mode);
                settleUntil([] { return true; });
            };
            window.slotTimeSetting();
        }
        work = {};
        next = QStringLiteral("config-system-log");
        window.slotSystemLog();

        // The network dialog, once per tab.
        for (int tab = 0; tab < 8; tab++) {
            next = QStringLiteral("config-network-%1").arg(tab);
            work = [tab](QDialog& dialog) {
                auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
                tabs->setCurrentIndex(tab);
                if (tabs->currentIndex() != tab)
                    fail(QStringLiteral("network tab %1 can not be shown").arg(tab));
                settleUntil([] { return true; });
            };
            window.slotNetworkSetting();
        }
        work = {};

        // The user manager, then its editors over it.
        next = QStringLiteral("config-user-manager");
        work = [&](QDialog& manager) {
            auto* table = manager.findChild<QTableWidget*>(QStringLiteral("tableUser"));
            if (table->rowCount() < 1)
                fail(QStringLiteral("the user table is empty"));
            manager.show();
            for (int set = 0; set < 2; set++) {
                onvif_User user;
                memset(&user, 0, sizeof(user));
                strcpy(user.Username, "admin");
                AddUser editor(set == 1 ? &user : nullptr, &manager, Qt::WindowFlags());
                editor.show();
                settleUntil([&] { return editor.windowHandle() != nullptr && editor.windowHandle()->isExposed(); });
                shootScreen(set == 1 ? QStringLiteral("config-set-user") : QStringLiteral("config-add-user"));
            }
            table->setCurrentCell(0, 0);
            settleUntil([] { return true; });
        };
        window.slotUserManager();
        work = {};

        // The reboot question as the operator sees it (answered No).
        {
            PromptRequest request;
            request.icon = QMessageBox::Question;
            request.title = OnvifClient::tr("Warning");
            request.text = OnvifClient::tr("Do you want to reboot device %1").arg(QStringLiteral("127.0.0.1"));
            request.buttons = QMessageBox::Yes | QMessageBox::No;
            request.defaultButton = QMessageBox::NoButton;
            std::unique_ptr<QMessageBox> box = Prompt::messageBox(&window, request);
            box->show();
            settleUntil([&] { return box->windowHandle() != nullptr && box->windowHandle()->isExposed(); });
            shootScreen(QStringLiteral("config-reboot-question"));
        }

        // The firmware progress box, held up by a frozen camera.
        const QString firmware = QDir::temp().filePath(QStringLiteral("vx-firmware-%1.bin").arg(getpid()));
        {
            QFile file(firmware);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(4096, 'f'));
        }
        Prompt::setFileHandler([&](const FileRequest&) { return firmware; });
        ::kill(simPid, SIGSTOP);
        QTimer::singleShot(0, [&] {
            if (!settleUntil([] {
                    for (QWidget* widget : QApplication::topLevelWidgets())
                        if (qobject_cast<QProgressDialog*>(widget) != nullptr && widget->isVisible())
                            return true;
                    return false;
                }))
                fail(QStringLiteral("no firmware progress box"));
            shootScreen(QStringLiteral("config-firmware-progress"));
            ::kill(simPid, SIGCONT);
        });
        window.slotFirmwareUpgrade();
        ::kill(simPid, SIGCONT);
        QFile::remove(firmware);
        Prompt::setHandler(nullptr);
        Prompt::setDialogHandler(nullptr);
        Prompt::setFileHandler(nullptr);
    }
    return xvfbcheck::failures() == 0 ? 0 : 1;
}
