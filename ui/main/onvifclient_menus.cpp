// Menus, actions, the tray and the command bar. Not built yet: the top bar's
// buttons and the menu slots say so; there is no menu, action or tray icon.
#include "ui/main/onvifclient.h"

#include "ui_OnvifClient.h"

struct OnvifClientMenus {
};

void OnvifClientMenusDeleter::operator()(OnvifClientMenus* state) const
{
    delete state;
}

void OnvifClient::initMainMenu()
{
    menus_.reset(new OnvifClientMenus);
    logNotAvailableOnce("initMainMenu");
    const std::pair<QPushButton*, const char*> buttons[] = {
        {ui->btnNavPlayback, QT_TRANSLATE_NOOP("OnvifClient", "Playback")},
        {ui->btnNavEvents, QT_TRANSLATE_NOOP("OnvifClient", "Events")},
        {ui->btnNavRemoteAccess, QT_TRANSLATE_NOOP("OnvifClient", "Vextora Connect")},
        {ui->btnNavSettings, QT_TRANSLATE_NOOP("OnvifClient", "Settings")},
        {ui->btnMuteAll, QT_TRANSLATE_NOOP("OnvifClient", "Mute all")},
        {ui->btnSplitter, QT_TRANSLATE_NOOP("OnvifClient", "Hiding the device panel")}};
    for (const auto& [button, feature] : buttons)
        connect(button, &QPushButton::clicked, this, [this, feature] { reportNotAvailable(tr(feature)); });
}

void OnvifClient::initActions()
{
    logNotAvailableOnce("initActions");
}

void OnvifClient::initSystemTray()
{
    logNotAvailableOnce("initSystemTray");
}

void OnvifClient::hideTrayIcon() {}

#define VX_UNAVAILABLE_SLOT(slot, feature)                                                         \
    void OnvifClient::slot()                                                                       \
    {                                                                                              \
        reportNotAvailable(tr(feature));                                                           \
    }
VX_UNAVAILABLE_SLOT(slotAbout, QT_TRANSLATE_NOOP("OnvifClient", "About"))
VX_UNAVAILABLE_SLOT(slotOnlineHelp, QT_TRANSLATE_NOOP("OnvifClient", "Online help"))
VX_UNAVAILABLE_SLOT(slotSystemSetting, QT_TRANSLATE_NOOP("OnvifClient", "System settings"))
VX_UNAVAILABLE_SLOT(slotP2PConnect, QT_TRANSLATE_NOOP("OnvifClient", "Vextora Connect"))
#undef VX_UNAVAILABLE_SLOT

void OnvifClient::slotShowWindow()
{
    showNormal();
    raise();
    activateWindow();
}

void OnvifClient::slotTrayActivated(QSystemTrayIcon::ActivationReason)
{
    logNotAvailableOnce("slotTrayActivated");
}

void OnvifClient::slotTrayMessageClicked()
{
    logNotAvailableOnce("slotTrayMessageClicked");
}
