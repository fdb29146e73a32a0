// The "Set login user" device command: asks for the login of the selected device,
// stores it on the record and reads the device again with it.
#include "ui/main/onvifclient.h"

#include "app/device_caption.h"
#include "app/device_model.h"
#include "onvif/core/onvif_transport.h"
#include "ui/devices/device_tree.h"
#include "ui/main/setloginuser.h"

#include "ui_OnvifClient.h"

void OnvifClient::slotSetLoginInfo()
{
    const QModelIndex index = ui->devTree->currentDeviceIndex();
    if (!index.isValid() || m_ppDeviceModel == nullptr || *m_ppDeviceModel == nullptr)
        return;
    ONVIF_DEVICE_EX* device = (*m_ppDeviceModel)->getOrgData(index);
    if (device == nullptr)
        return;
    const ONVIF_DEVICE& onvif = device->onvif_device;
    SetLoginUser dialog(QString::fromUtf8(onvif.username), QString::fromUtf8(onvif.password),
        deviceCaption(device), static_cast<signed char>(onvif.wsSecurity), this,
        Qt::WindowCloseButtonHint);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog may have run an event loop: the device may have left the store.
    device = (*m_ppDeviceModel)->getOrgData(index);
    if (device == nullptr)
        return;
    onvif_SetAuthInfo(&device->onvif_device, dialog.user().toUtf8().constData(),
        dialog.password().toUtf8().constData());
    onvif_SetAuthMethod(&device->onvif_device, dialog.authMethod() != 0 ? 1 : 0);
    saveChangedDeviceList(); // the password goes to the vault now, not at exit
    if (device->is_p2p != 0) {
        device->login_required = 1;
        logNotAvailableOnce("readRemoteOnvif");
        return;
    }
    device->refresh_pending = 1;
    device->login_required = 0;
    if (device->info_thread == 0) {
        device->refresh_pending = 0;
        startDeviceRead(device);
    }
}
