// The window's commands: the System, Help and Playback menus, the device actions
// the device context menu shows, the command bar's buttons, the tray icon, and the
// slots that open the settings, About, online help and remote devices windows.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "base/sys_log.h"
#include "onvif/discovery/onvif_probe.h"
#include "ui/devices/device_actions.h"
#include "ui/devices/device_context_menu.h"
#include "ui/devices/device_list_controller.h"
#include "ui/devices/device_tree.h"
#include "ui/live/camera_event_intake.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_recording_controls.h"
#include "ui/main/app_dialogs.h"
#include "ui/kit/prompt.h"
#include "ui/main/vms_command_bar.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTabBar>

#include <iterator>

namespace {

// The maker has no help site yet; this page stands in on a reserved example domain.
constexpr const char* kOnlineHelpAddress = "https://www.example.com/vextora-client/help/";

// The slot each shared device action triggers, in DeviceAction order.
using DeviceActionSlot = void (OnvifClient::*)();
// connectMenuActions pairs this table with the action list purely by position, so a new action
// needs its slot at the same place as its DeviceAction value.
const DeviceActionSlot kDeviceActionSlots[] = {
    &OnvifClient::slotTimeSetting,
    &OnvifClient::slotNetworkSetting,
    &OnvifClient::slotImageSetting,
    &OnvifClient::slotGetSnapshot,
    &OnvifClient::slotVideoEncodingSetting,
    &OnvifClient::slotAudioEncodingSetting,
    &OnvifClient::slotEventSubscribe,
    &OnvifClient::slotEventPoll,
    &OnvifClient::slotEventViewer,
    &OnvifClient::slotEventActionSetting,
    &OnvifClient::slotRecordingReplay,
    &OnvifClient::slotRecordingControl,
    &OnvifClient::slotReboot,
    &OnvifClient::slotSoftReset,
    &OnvifClient::slotHardReset,
    &OnvifClient::slotFirmwareUpgrade,
    &OnvifClient::slotPresetManager,
    &OnvifClient::slotUserManager,
    &OnvifClient::slotOSDSetting,
    &OnvifClient::slotDevInfo,
    &OnvifClient::slotAddDevice,
    &OnvifClient::slotDelDevice,
    &OnvifClient::slotModDevice,
    &OnvifClient::slotClearDevices,
    &OnvifClient::slotExportDevList,
    &OnvifClient::slotImportDevList,
    &OnvifClient::slotSetLoginInfo,
    &OnvifClient::slotSystemBackup,
    &OnvifClient::slotSystemRestore,
    &OnvifClient::slotAnalyticsSetting,
    &OnvifClient::slotRelayOutputSetting,
    &OnvifClient::slotChannelManager,
    &OnvifClient::slotSystemLog,
    &OnvifClient::slotReceiverManager,
};
// Catches a missing or extra entry, since the array's size comes from its initialisers. It cannot
// catch a wrong order: with slotSoftReset and slotHardReset swapped this still compiles, and each
// menu entry would run the other's reset.
static_assert(std::size(kDeviceActionSlots) == size_t(DeviceAction::Count));

} // namespace

// Holds pointers for later lookups and does not own what they point to: the menus and the tray
// icon are Qt children of the window, and the entries belong to their menus or the window.
// Deleting this struct therefore deletes none of them.
struct OnvifClientMenus {
    QList<QAction*> deviceActions;
    QMenu* systemMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* systemSettingAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* onlineHelpAction = nullptr;
    QAction* videoPollSettingAction = nullptr;
    QAction* startVideoPollAction = nullptr;
    QAction* exitAction = nullptr;
    // The tray.
    QMenu* trayMenu = nullptr;
    // The tray members stay null until initSystemTray has run, later than the menu members above,
    // which initMainMenu fills.
    QAction* trayShowAction = nullptr;
    QAction* trayExitAction = nullptr;
    QSystemTrayIcon* tray = nullptr;
    // The one remote devices window; asking again raises it.
    QPointer<QDialog> p2pConnect;
};

// delete needs the complete type, which is defined in this file, so the deleter's body has to stay
// here too.
void OnvifClientMenusDeleter::operator()(OnvifClientMenus* state) const
{
    delete state;
}

// Returns null before initMainMenu has made the menu state, so callers must be ready for that.
QAction* OnvifClient::videoPollAction() const
{
    return menus_ ? menus_->startVideoPollAction : nullptr;
}

QList<QAction*> OnvifClient::deviceActions() const
{
    return menus_ ? menus_->deviceActions : QList<QAction*>();
}

// Null until initSystemTray has made the icon, even when the menus already exist.
QSystemTrayIcon* OnvifClient::trayIcon() const
{
    return menus_ ? menus_->tray : nullptr;
}

// Must run before initActions, connectMenuActions and initSystemTray, which use menus_ without a
// check. The event intake, the recording controls and the live opener must exist by now, because
// their menu entries are connected to them directly.
void OnvifClient::initMainMenu()
{
    menus_.reset(new OnvifClientMenus);
    OnvifClientMenus& m = *menus_;

    m.systemMenu = new QMenu(tr("&System"), this);
    m.systemSettingAction = m.systemMenu->addAction(tr("&System settings ..."));
    QAction* badges = m.systemMenu->addAction(tr("Show camera name and lock only on hover"));
    badges->setCheckable(true);
    // The stored choice is set before toggled is connected, so restoring it does not save it
    // again. For the same reason the wall has to be told by hand on the next line.
    badges->setChecked(getInfoBadgesOnHover());
    ui->widgetManager->setInfoBadgesOnHover(badges->isChecked());
    connect(badges, &QAction::toggled, this, [this](bool on) {
        saveInfoBadgesOnHover(on);
        ui->widgetManager->setInfoBadgesOnHover(on);
    });
    m.videoPollSettingAction = m.systemMenu->addAction(tr("&Video poll settings ..."));
    m.startVideoPollAction = m.systemMenu->addAction(tr("Start video poll"));
    m.startVideoPollAction->setCheckable(true);
    m.systemMenu->addSeparator();
    connect(m.systemMenu->addAction(tr("Live event center\u2026")), &QAction::triggered, cameraEventIntake(),
        &CameraEventIntake::showLiveEventCenter);
    connect(m.systemMenu->addAction(tr("Local recordings\u2026")), &QAction::triggered, recordingControls_,
        &LiveRecordingControls::showLocalRecordings);
    connect(m.systemMenu->addAction(tr("Local recording timeline\u2026")), &QAction::triggered, this,
        &OnvifClient::showLocalArchiveTimeline);
    connect(m.systemMenu->addAction(tr("Live stream usage\u2026")), &QAction::triggered, liveOpener_,
        &LiveOpener::showLiveMediaUsage);
    m.systemMenu->addSeparator();
    m.exitAction = m.systemMenu->addAction(tr("E&xit"));
    m.exitAction->setShortcut(QKeySequence::Quit);
    // The shortcut works while the menu is closed only when the window holds it too.
    addAction(m.exitAction);
    connect(m.exitAction, &QAction::triggered, this, [this] {
        // close returns false when the window refuses to close; the application then keeps
        // running.
        if (close())
            QCoreApplication::quit();
    });

    m.helpMenu = new QMenu(tr("&Help"), this);
    m.aboutAction = m.helpMenu->addAction(tr("About ..."));
    m.onlineHelpAction = m.helpMenu->addAction(tr("Online help"));

    VmsCommandBar::configure(*ui, m.systemMenu, m.helpMenu);

    // The tab bar may not exist, so it is checked; the device tree gets the focus either way.
    connect(ui->btnNavLive, &QPushButton::clicked, this, [this] {
        if (workspaceTabs_ != nullptr)
            workspaceTabs_->setCurrentIndex(0);
        ui->devTree->setFocus(Qt::OtherFocusReason);
    });

    // A push button does not take ownership of the menu set on it, so the button is made its
    // parent here. Once set, pressing the button opens the menu.
    auto* playback = new QMenu(ui->btnNavPlayback);
    connect(playback->addAction(tr("Local Playback\u2026")), &QAction::triggered, this,
        &OnvifClient::showLocalArchiveTimeline);
    // The replay slot runs only when ensureDeviceSelected agrees; the text passed names the
    // feature that needs the device. The event viewer button below is guarded the same way.
    connect(playback->addAction(tr("Camera / NVR Playback\u2026")), &QAction::triggered, this, [this] {
        if (deviceList_->ensureDeviceSelected(tr("playback")))
            slotRecordingReplay();
    });
    ui->btnNavPlayback->setMenu(playback);
    ui->btnNavPlayback->setToolTip(tr("Open local recordings or playback from the selected camera / NVR"));

    connect(ui->btnNavEvents, &QPushButton::clicked, this, [this] {
        if (deviceList_->ensureDeviceSelected(tr("the event viewer")))
            slotEventViewer();
    });
    connect(ui->btnNavRemoteAccess, &QPushButton::clicked, this, &OnvifClient::slotP2PConnect);
    connect(ui->btnNavSettings, &QPushButton::clicked, this, &OnvifClient::slotSystemSetting);
}

void OnvifClient::initActions()
{
    // Must come after initMainMenu, which makes menus_, and before connectMenuActions, which would
    // otherwise find an empty list and connect no device action.
    menus_->deviceActions = makeDeviceActions(this);
}

// Meant to run once: these are plain connections, so a second call would make each command run
// twice per click.
void OnvifClient::connectMenuActions()
{
    const OnvifClientMenus& m = *menus_;
    // The index selects both the action and its slot: at i = 2 the third action gets
    // slotImageSetting. The list must not be longer than the table, as the loop is bounded by the
    // list alone.
    for (qsizetype i = 0; i < m.deviceActions.size(); i++)
        connect(m.deviceActions[i], &QAction::triggered, this, kDeviceActionSlots[i]);
    const std::pair<QAction*, void (OnvifClient::*)()> entries[] = {
        {m.aboutAction, &OnvifClient::slotAbout},
        {m.onlineHelpAction, &OnvifClient::slotOnlineHelp},
        {m.systemSettingAction, &OnvifClient::slotSystemSetting},
        {m.videoPollSettingAction, &OnvifClient::slotVideoPollSetting},
        {m.startVideoPollAction, &OnvifClient::slotStartVideoPoll},
    };
    for (const auto& [action, slot] : entries)
        connect(action, &QAction::triggered, this, slot);
    // The status bar's buttons were made after the command bar.
    VmsCommandBar::applyTabOrder(*ui);
}

// Needs initMainMenu first, because the tray menu reuses the About and Online help actions made
// there.
void OnvifClient::initSystemTray()
{
    OnvifClientMenus& m = *menus_;
    m.trayMenu = new QMenu(this);
    m.trayShowAction = new QAction(tr("Show window"), this);
    connect(m.trayShowAction, &QAction::triggered, this, &OnvifClient::slotShowWindow);
    m.trayExitAction = new QAction(tr("Exit"), this);
    connect(m.trayExitAction, &QAction::triggered, this, &QWidget::close);
    m.trayMenu->addAction(m.trayShowAction);
    // The same action objects as in the Help menu, so the connections made in connectMenuActions
    // serve both places and none is added here.
    m.trayMenu->addAction(m.aboutAction);
    m.trayMenu->addAction(m.onlineHelpAction);
    m.trayMenu->addSeparator();
    m.trayMenu->addAction(m.trayExitAction);

    // Shown from now on; the desktop embeds it whenever a tray host is (or comes) up.
    m.tray = new QSystemTrayIcon(this);
    connect(m.tray, &QSystemTrayIcon::activated, this, &OnvifClient::slotTrayActivated);
    connect(m.tray, &QSystemTrayIcon::messageClicked, this, &OnvifClient::slotTrayMessageClicked);
    // The icon does not take ownership of its context menu; the window, as the menu's parent,
    // keeps it alive.
    m.tray->setContextMenu(m.trayMenu);
    m.tray->setIcon(QIcon(QStringLiteral(":/res/Resources/client-icon.png")));
    // The title is copied once, so a later change of the window title does not reach the tooltip.
    m.tray->setToolTip(windowTitle());
    m.tray->setVisible(true);
}

// Does nothing when the menus or the icon have not been made yet.
void OnvifClient::hideTrayIcon()
{
    if (menus_ && menus_->tray != nullptr)
        menus_->tray->hide();
}

void OnvifClient::slotSystemSetting()
{
    // Both values are read before the dialog opens, because the dialog stores them itself and the
    // old ones could not be recovered afterwards.
    const LiveTransportMode transportBefore = getLiveTransportMode();
    const bool srtpBefore = getRequireVextoraSrtp();
    std::unique_ptr<SystemSettingDialog> dialog =
        AppDialogs::makers().systemSetting(m_sysConfig, this, Qt::WindowCloseButtonHint);
    dialog->setModal(true);
    // Layout requests go from the dialog to the window, and the results come back through the
    // window's two result signals. The connections end with the dialog when this function returns.
    connect(dialog.get(), &SystemSettingDialog::saveLayout, this, &OnvifClient::slotSaveLayoutToFile);
    connect(dialog.get(), &SystemSettingDialog::loadLayout, this, &OnvifClient::slotLoadLayoutFromFile);
    connect(this, &OnvifClient::saveLayoutResult, dialog.get(), &SystemSettingDialog::slotSaveLayoutResult);
    connect(this, &OnvifClient::loadLayoutResult, dialog.get(), &SystemSettingDialog::slotLoadLayoutResult);
    if (Prompt::exec(*dialog) != QDialog::Accepted)
        return;

    const SysConfig& edited = dialog->editedConfig();
    // Compared before m_sysConfig is overwritten below; after that assignment the old interval
    // would be gone and no change could be seen.
    if (edited.probeInterval != m_sysConfig.probeInterval)
        set_probe_interval(edited.probeInterval);
    m_sysConfig = edited;
    // The dialog stored the transport itself; compare what reads back now.
    if (getLiveTransportMode() != transportBefore || getRequireVextoraSrtp() != srtpBefore)
        rereadLanDevices();
}

// Starts a new read of each device that is not remote, used when the live transport or the SRTP
// requirement has changed.
void OnvifClient::rereadLanDevices()
{
    if (g_pDevData == nullptr)
        return;
    // Walks the list by its UI index and ends at the first index that yields no device, so no
    // count is needed.
    for (int i = 0;; i++) {
        ONVIF_DEVICE_EX* device = g_pDevData->getDeviceByUIIndex(i);
        if (device == nullptr)
            break;
        if (device->is_p2p != 0)
            continue;
        device->refresh_pending = 1;
        if (device->info_thread != 0)
            continue; // the running read takes the mark when it ends
        // With no read running, the mark is taken back because the read started next is the
        // refresh itself; left at 1 it would ask for another one afterwards.
        device->refresh_pending = 0;
        // A read that cannot start leaves an offline device marked offline
        // (startDeviceRead does that); an online one keeps its state, silently.
        deviceList_->startDeviceRead(device);
    }
}

void OnvifClient::slotAbout()
{
    std::unique_ptr<QDialog> dialog = AppDialogs::makers().about(this);
    Prompt::exec(*dialog);
}

void OnvifClient::slotOnlineHelp()
{
    const QUrl address(QString::fromLatin1(kOnlineHelpAddress));
    // A true result ends the command; only a failed open goes on to the log and the message.
    if (Prompt::openUrl(address))
        return;
    log_ios_print(LL_WARN, "[MAIN] no browser opened %s\n", kOnlineHelpAddress);
    // The log alone leaves the menu entry looking dead: say it, with the address
    // to open by hand.
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Online help");
    request.text = tr("No web browser could be opened for the online help. Open this address by hand:\n%1")
                       .arg(address.toString());
    // As plain text, the address is shown literally and not interpreted as markup.
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
}

void OnvifClient::slotP2PConnect()
{
    OnvifClientMenus& m = *menus_;
    // p2pConnect is a QPointer, so it turns null by itself once the dialog is deleted. A window
    // that still exists is brought to the front instead of a second one being made.
    if (m.p2pConnect != nullptr) {
        m.p2pConnect->raise();
        m.p2pConnect->activateWindow();
        return;
    }
    QDialog* dialog = AppDialogs::makers().p2pConnect(this, 0);
    if (dialog == nullptr)
        return;
    // The dialog is shown without waiting and outlives this function, so it deletes itself on
    // close. That deletion also clears the QPointer, and the next request makes a new window.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m.p2pConnect = dialog;
    dialog->show();
}

void OnvifClient::slotShowWindow()
{
    // Clears only the minimized flag, so a window that was maximized before it was minimized comes
    // back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void OnvifClient::slotTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Trigger is a single click. Other reasons, such as the request for the context menu, are left
    // alone so that they do not raise the window.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        slotShowWindow();
}

void OnvifClient::slotTrayMessageClicked()
{
    // The window shows no tray messages.
}
