// The status bar's slots of the window, kept for their callers; the status bar
// itself is StatusBar.
#include "ui/main/onvifclient.h"

#include "ui/main/status_bar.h"

void OnvifClient::updateOperationalStatus()
{
    statusBar_->updateOperationalStatus();
}

void OnvifClient::showSecretStoreNotice()
{
    statusBar_->showSecretStoreNotice();
}
