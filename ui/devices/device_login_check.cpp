// The "Set login user" device command: asks for the login of the selected device,
// stores it on the record and reads the device again with it (a remote camera
// through its agent). For an online LAN
// camera the entered login is checked with the camera first: a refused one is told
// in the box, which stays open; leaving the box after a refused try puts the login
// it started with back.
#include "ui/devices/device_list_controller.h"

#include "app/device_caption.h"
#include "app/device_model.h"
#include "onvif/core/onvif_transport.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/setloginuser.h"

#include <cstring>

void DeviceListController::setLoginInfo()
{
    const QModelIndex index = form_.tree->currentDeviceIndex();
    if (!index.isValid() || ppDeviceModel_ == nullptr || *ppDeviceModel_ == nullptr || m_setLoginCheck)
        return;
    ONVIF_DEVICE_EX* device = (*ppDeviceModel_)->getOrgData(index);
    if (device == nullptr)
        return;
    const ONVIF_DEVICE& onvif = device->onvif_device;
    SetLoginUser dialog(QString::fromUtf8(onvif.username), QString::fromUtf8(onvif.password),
        deviceCaption(device), static_cast<signed char>(onvif.wsSecurity), window_,
        Qt::WindowCloseButtonHint);
    // A camera that is offline or did not answer its last call cannot judge a login:
    // then the login is kept untried, as entered.
    const int lastError = onvif.errCode;
    const bool answered =
        lastError != ONVIF_ERR_CONNECT && lastError != ONVIF_ERR_RX_TIMEOUT && lastError != ONVIF_ERR_RX_DEADLINE;
    const bool checked = device->is_p2p == 0 && device->state == 1 && answered;
    if (checked) {
        SetLoginCheck check;
        check.dialog = &dialog;
        check.index = QPersistentModelIndex(index);
        check.user = QByteArray(onvif.username, int(strnlen(onvif.username, sizeof(onvif.username))));
        check.password = QByteArray(onvif.password, int(strnlen(onvif.password, sizeof(onvif.password))));
        check.method = onvif.wsSecurity;
        m_setLoginCheck = check;
        dialog.enableLoginCheck(QString());
        connect(&dialog, &SetLoginUser::loginCheckRequested, this, &DeviceListController::startSetLoginCheck);
    }
    const int result = dialog.exec();
    if (checked) {
        const SetLoginCheck check = *m_setLoginCheck;
        m_setLoginCheck.reset();
        device = (*ppDeviceModel_)->getOrgData(check.index);
        if (result == QDialog::Accepted || !check.tried || device == nullptr || device->is_p2p != 0)
            return;
        // Left after a try: the camera goes back to the login it had.
        onvif_SetAuthInfo(&device->onvif_device, check.user.constData(), check.password.constData());
        onvif_SetAuthMethod(&device->onvif_device, check.method != 0 ? 1 : 0);
        saveChangedDeviceList();
        device->refresh_pending = 1;
        device->login_required = 0;
        updateDevice(device);
        return;
    }
    if (result != QDialog::Accepted)
        return;
    // The dialog may have run an event loop: the device may have left the store.
    device = (*ppDeviceModel_)->getOrgData(index);
    if (device == nullptr)
        return;
    onvif_SetAuthInfo(&device->onvif_device, dialog.user().toUtf8().constData(),
        dialog.password().toUtf8().constData());
    onvif_SetAuthMethod(&device->onvif_device, dialog.authMethod() != 0 ? 1 : 0);
    saveChangedDeviceList(); // the password goes to the vault now, not at exit
    if (device->is_p2p != 0) {
        // A remote camera is read through its agent with the new login; the read
        // clears the mark once the camera accepts it.
        device->login_required = 1;
        if (calls_.readRemoteWithNewLogin)
            calls_.readRemoteWithNewLogin(QPersistentModelIndex(index));
        return;
    }
    device->refresh_pending = 1;
    device->login_required = 0;
    if (device->info_thread == 0) {
        device->refresh_pending = 0;
        startDeviceRead(device);
    }
}

void DeviceListController::startSetLoginCheck()
{
    if (!m_setLoginCheck || m_setLoginCheck->checking || m_setLoginCheck->dialog.isNull())
        return;
    SetLoginUser* dialog = m_setLoginCheck->dialog.data();
    ONVIF_DEVICE_EX* device = (*ppDeviceModel_)->getOrgData(m_setLoginCheck->index);
    if (!dialog->applyLoginTo(device))
        return;
    saveChangedDeviceList(); // the password goes to the vault now, not at exit
    m_setLoginCheck->tried = true;
    device->refresh_pending = 0;
    device->login_required = 0;
    m_setLoginCheck->checking = true;
    dialog->setPlaybackFeedback(tr("Checking camera login…"), true, false);
    if (!startDeviceRead(device) || device->info_thread == 0) {
        m_setLoginCheck->checking = false;
        dialog->setPlaybackFeedback(tr("Could not start the camera check. Try again."), false, false);
    }
}

void DeviceListController::finishSetLoginCheck(ONVIF_DEVICE_EX* device)
{
    if (!m_setLoginCheck || !m_setLoginCheck->checking || device == nullptr || device->info_thread != 0
        || ppDeviceModel_ == nullptr || *ppDeviceModel_ == nullptr
        || device != (*ppDeviceModel_)->getOrgData(m_setLoginCheck->index))
        return;
    m_setLoginCheck->checking = false;
    SetLoginUser* dialog = m_setLoginCheck->dialog.data();
    if (dialog == nullptr)
        return;
    if (device->login_required != 0) {
        dialog->setPlaybackFeedback(
            tr("The camera rejected the login. Check the username, password and authentication method."), false,
            false);
        return;
    }
    // Accepted, or the camera stopped answering: the login stays as entered and the
    // tree tells the camera's state from here on.
    m_setLoginCheck->tried = false;
    dialog->accept();
}
