// The window's commands: the System, Help and Playback menus, the device actions
// the device context menu shows, the command bar's buttons, the tray icon, and the
// slots that open the settings, About, online help and remote devices windows.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "base/sys_log.h"
#include "onvif/discovery/onvif_probe.h"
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

namespace {

// The maker has no help site yet; this page stands in on a reserved example domain.
constexpr const char* kOnlineHelpAddress = "https://www.example.com/vextora-client/help/";

// One device action of the context menu: its text, tooltip, whether it is
// checkable, and the slot it triggers.
struct DeviceActionRow {
    const char* text;
    const char* toolTip;
    bool checkable;
    void (OnvifClient::*slot)();
};

const DeviceActionRow kDeviceActions[] = {
    {QT_TRANSLATE_NOOP("OnvifClient", "Time settings"), nullptr, false, &OnvifClient::slotTimeSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Network settings"), nullptr, false, &OnvifClient::slotNetworkSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Image settings"), nullptr, false, &OnvifClient::slotImageSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Capture snapshot"), nullptr, false, &OnvifClient::slotGetSnapshot},
    {QT_TRANSLATE_NOOP("OnvifClient", "Video encoding settings"), nullptr, false,
        &OnvifClient::slotVideoEncodingSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Audio encoding settings"), nullptr, false,
        &OnvifClient::slotAudioEncodingSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Event subscribe"), nullptr, true, &OnvifClient::slotEventSubscribe},
    {QT_TRANSLATE_NOOP("OnvifClient", "Event poll"), nullptr, true, &OnvifClient::slotEventPoll},
    {QT_TRANSLATE_NOOP("OnvifClient", "Event viewer"), nullptr, false, &OnvifClient::slotEventViewer},
    {QT_TRANSLATE_NOOP("OnvifClient", "Event action settings ..."), nullptr, false,
        &OnvifClient::slotEventActionSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Recording replay"), nullptr, false, &OnvifClient::slotRecordingReplay},
    {QT_TRANSLATE_NOOP("OnvifClient", "Recording control"), nullptr, false, &OnvifClient::slotRecordingControl},
    {QT_TRANSLATE_NOOP("OnvifClient", "Reboot"), nullptr, false, &OnvifClient::slotReboot},
    {QT_TRANSLATE_NOOP("OnvifClient", "Soft reset"),
        QT_TRANSLATE_NOOP("OnvifClient",
            "All parameters are set to their factory default values, except basic network setting"),
        false, &OnvifClient::slotSoftReset},
    {QT_TRANSLATE_NOOP("OnvifClient", "Hard reset"),
        QT_TRANSLATE_NOOP("OnvifClient", "All parameters are set to their factory default values"), false,
        &OnvifClient::slotHardReset},
    {QT_TRANSLATE_NOOP("OnvifClient", "Firmware upgrade"), nullptr, false, &OnvifClient::slotFirmwareUpgrade},
    {QT_TRANSLATE_NOOP("OnvifClient", "Preset manager"), nullptr, false, &OnvifClient::slotPresetManager},
    {QT_TRANSLATE_NOOP("OnvifClient", "User manager"), nullptr, false, &OnvifClient::slotUserManager},
    {QT_TRANSLATE_NOOP("OnvifClient", "OSD Setting"), nullptr, false, &OnvifClient::slotOSDSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Device information"), nullptr, false, &OnvifClient::slotDevInfo},
    {QT_TRANSLATE_NOOP("OnvifClient", "Add device"), nullptr, false, &OnvifClient::slotAddDevice},
    {QT_TRANSLATE_NOOP("OnvifClient", "Delete device"), nullptr, false, &OnvifClient::slotDelDevice},
    {QT_TRANSLATE_NOOP("OnvifClient", "Modify device"), nullptr, false, &OnvifClient::slotModDevice},
    {QT_TRANSLATE_NOOP("OnvifClient", "Clear devices"), nullptr, false, &OnvifClient::slotClearDevices},
    {QT_TRANSLATE_NOOP("OnvifClient", "Export device list..."), nullptr, false, &OnvifClient::slotExportDevList},
    {QT_TRANSLATE_NOOP("OnvifClient", "Import device list..."), nullptr, false, &OnvifClient::slotImportDevList},
    {QT_TRANSLATE_NOOP("OnvifClient", "Set login user"), nullptr, false, &OnvifClient::slotSetLoginInfo},
    {QT_TRANSLATE_NOOP("OnvifClient", "System backup"), nullptr, false, &OnvifClient::slotSystemBackup},
    {QT_TRANSLATE_NOOP("OnvifClient", "System restore"), nullptr, false, &OnvifClient::slotSystemRestore},
    {QT_TRANSLATE_NOOP("OnvifClient", "Analytics setting"), nullptr, false, &OnvifClient::slotAnalyticsSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Relay output settings"), nullptr, false,
        &OnvifClient::slotRelayOutputSetting},
    {QT_TRANSLATE_NOOP("OnvifClient", "Channel manager"), nullptr, false, &OnvifClient::slotChannelManager},
    {QT_TRANSLATE_NOOP("OnvifClient", "System log"), nullptr, false, &OnvifClient::slotSystemLog},
    {QT_TRANSLATE_NOOP("OnvifClient", "Receiver manager"), nullptr, false, &OnvifClient::slotReceiverManager},
};

} // namespace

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
    QAction* trayShowAction = nullptr;
    QAction* trayExitAction = nullptr;
    QSystemTrayIcon* tray = nullptr;
    // The one remote devices window; asking again raises it.
    QPointer<QDialog> p2pConnect;
};

void OnvifClientMenusDeleter::operator()(OnvifClientMenus* state) const
{
    delete state;
}

QAction* OnvifClient::videoPollAction() const
{
    return menus_ ? menus_->startVideoPollAction : nullptr;
}

QList<QAction*> OnvifClient::deviceActions() const
{
    return menus_ ? menus_->deviceActions : QList<QAction*>();
}

QSystemTrayIcon* OnvifClient::trayIcon() const
{
    return menus_ ? menus_->tray : nullptr;
}

void OnvifClient::initMainMenu()
{
    menus_.reset(new OnvifClientMenus);
    OnvifClientMenus& m = *menus_;

    m.systemMenu = new QMenu(tr("&System"), this);
    m.systemSettingAction = m.systemMenu->addAction(tr("&System settings ..."));
    QAction* badges = m.systemMenu->addAction(tr("Show camera name and lock only on hover"));
    badges->setCheckable(true);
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
        if (close())
            QCoreApplication::quit();
    });

    m.helpMenu = new QMenu(tr("&Help"), this);
    m.aboutAction = m.helpMenu->addAction(tr("About ..."));
    m.onlineHelpAction = m.helpMenu->addAction(tr("Online help"));

    VmsCommandBar::configure(*ui, m.systemMenu, m.helpMenu);

    connect(ui->btnNavLive, &QPushButton::clicked, this, [this] {
        if (workspaceTabs_ != nullptr)
            workspaceTabs_->setCurrentIndex(0);
        ui->devTree->setFocus(Qt::OtherFocusReason);
    });

    auto* playback = new QMenu(ui->btnNavPlayback);
    connect(playback->addAction(tr("Local Playback\u2026")), &QAction::triggered, this,
        &OnvifClient::showLocalArchiveTimeline);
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

QList<QAction*> OnvifClient::makeDeviceActions(QObject* parent)
{
    QList<QAction*> actions;
    for (const DeviceActionRow& row : kDeviceActions) {
        auto* action = new QAction(tr(row.text), parent);
        action->setObjectName(QLatin1String(row.text));
        if (row.toolTip != nullptr)
            action->setToolTip(tr(row.toolTip));
        action->setCheckable(row.checkable);
        actions.append(action);
    }
    return actions;
}

void OnvifClient::initActions()
{
    menus_->deviceActions = makeDeviceActions(this);
}

void OnvifClient::connectMenuActions()
{
    const OnvifClientMenus& m = *menus_;
    for (qsizetype i = 0; i < m.deviceActions.size(); i++)
        connect(m.deviceActions[i], &QAction::triggered, this, kDeviceActions[i].slot);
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

void OnvifClient::initSystemTray()
{
    OnvifClientMenus& m = *menus_;
    m.trayMenu = new QMenu(this);
    m.trayShowAction = new QAction(tr("Show window"), this);
    connect(m.trayShowAction, &QAction::triggered, this, &OnvifClient::slotShowWindow);
    m.trayExitAction = new QAction(tr("Exit"), this);
    connect(m.trayExitAction, &QAction::triggered, this, &QWidget::close);
    m.trayMenu->addAction(m.trayShowAction);
    m.trayMenu->addAction(m.aboutAction);
    m.trayMenu->addAction(m.onlineHelpAction);
    m.trayMenu->addSeparator();
    m.trayMenu->addAction(m.trayExitAction);

    // Shown from now on; the desktop embeds it whenever a tray host is (or comes) up.
    m.tray = new QSystemTrayIcon(this);
    connect(m.tray, &QSystemTrayIcon::activated, this, &OnvifClient::slotTrayActivated);
    connect(m.tray, &QSystemTrayIcon::messageClicked, this, &OnvifClient::slotTrayMessageClicked);
    m.tray->setContextMenu(m.trayMenu);
    m.tray->setIcon(QIcon(QStringLiteral(":/res/Resources/client-icon.png")));
    m.tray->setToolTip(windowTitle());
    m.tray->setVisible(true);
}

void OnvifClient::hideTrayIcon()
{
    if (menus_ && menus_->tray != nullptr)
        menus_->tray->hide();
}

void OnvifClient::slotSystemSetting()
{
    const LiveTransportMode transportBefore = getLiveTransportMode();
    const bool srtpBefore = getRequireVextoraSrtp();
    std::unique_ptr<SystemSettingDialog> dialog =
        AppDialogs::makers().systemSetting(m_sysConfig, this, Qt::WindowCloseButtonHint);
    dialog->setModal(true);
    connect(dialog.get(), &SystemSettingDialog::saveLayout, this, &OnvifClient::slotSaveLayoutToFile);
    connect(dialog.get(), &SystemSettingDialog::loadLayout, this, &OnvifClient::slotLoadLayoutFromFile);
    connect(this, &OnvifClient::saveLayoutResult, dialog.get(), &SystemSettingDialog::slotSaveLayoutResult);
    connect(this, &OnvifClient::loadLayoutResult, dialog.get(), &SystemSettingDialog::slotLoadLayoutResult);
    if (Prompt::exec(*dialog) != QDialog::Accepted)
        return;

    const SysConfig& edited = dialog->editedConfig();
    if (edited.probeInterval != m_sysConfig.probeInterval)
        set_probe_interval(edited.probeInterval);
    m_sysConfig = edited;
    // The dialog stored the transport itself; compare what reads back now.
    if (getLiveTransportMode() != transportBefore || getRequireVextoraSrtp() != srtpBefore)
        rereadLanDevices();
}

void OnvifClient::rereadLanDevices()
{
    if (g_pDevData == nullptr)
        return;
    for (int i = 0;; i++) {
        ONVIF_DEVICE_EX* device = g_pDevData->getDeviceByUIIndex(i);
        if (device == nullptr)
            break;
        if (device->is_p2p != 0)
            continue;
        device->refresh_pending = 1;
        if (device->info_thread != 0)
            continue; // the running read takes the mark when it ends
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
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
}

void OnvifClient::slotP2PConnect()
{
    OnvifClientMenus& m = *menus_;
    if (m.p2pConnect != nullptr) {
        m.p2pConnect->raise();
        m.p2pConnect->activateWindow();
        return;
    }
    const auto& make = AppDialogs::makers().p2pConnect;
    QDialog* dialog = make ? make(this, 0) : nullptr;
    if (dialog == nullptr) {
        reportNotAvailable(tr("Vextora Connect"));
        return;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m.p2pConnect = dialog;
    dialog->show();
}

void OnvifClient::slotShowWindow()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void OnvifClient::slotTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        slotShowWindow();
}

void OnvifClient::slotTrayMessageClicked()
{
    // The window shows no tray messages.
}
