// "Play stream URL…" of the device menu: asks for an address, checks it and plays it
// on a tile as an explicit address. The device's login goes along only when the
// address names one of the device's own hosts.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/play_stream_url.h"
#include "ui/kit/prompt.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QInputDialog>

#include <cstring>

// The device is fetched twice: known only fills in the suggested text, and device, fetched after
// the dialog, supplies what is played.
void OnvifClient::playStreamUrl(const QPersistentModelIndex& row)
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (model == nullptr || g_pDevData == nullptr)
        return;
    const ONVIF_DEVICE_EX* known = row.isValid() ? model->getOrgData(row) : nullptr;

    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("Play stream URL"));
    dialog.setLabelText(tr("Camera stream URL (RTSP, RTSPS or HTTP(S) tunnel):"));
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(PlayStreamUrl::defaultText(known, g_pDevData->lanAddresses(known)));
    // The persistent row turns invalid if the device was removed while the dialog was open.
    if (Prompt::exec(dialog) != QDialog::Accepted || !row.isValid())
        return;
    const QString answer = dialog.textValue().trimmed();

    const std::optional<QUrl> url = PlayStreamUrl::parse(answer);
    if (!url) {
        PromptRequest warning;
        warning.icon = QMessageBox::Warning;
        warning.title = tr("Play stream URL");
        warning.text = tr("Enter a valid camera stream URL without credentials. The player uses the camera login.");
        Prompt::message(this, warning);
        return;
    }
    // The dialog ran an event loop: the device is looked up again.
    const ONVIF_DEVICE_EX* device = model->getOrgData(row);
    if (device == nullptr || device->is_p2p != 0)
        return;
    WidgetManager* wall = ui->widgetManager;
    // The selected tile wins even if it is already playing; an idle one is looked for only when
    // none is selected.
    VideoWidget* tile = wall->getSelectedWidget();
    if (tile == nullptr)
        tile = wall->getIdleWidget();
    if (tile == nullptr)
        return;

    const ONVIF_DEVICE& onvif = device->onvif_device;
    // For a foreign host, user and password stay empty strings, while the device's own host and
    // port are still handed to the tile.
    const bool login = PlayStreamUrl::getsLogin(*url, PlayStreamUrl::loginHosts(device, g_pDevData->lanAddresses(device)));
    // strnlen stops at the array size, so a field filled to its last byte without a terminator is
    // still read within bounds. The password and the host are read the same way.
    const QString user = login ? QString::fromUtf8(onvif.username, int(strnlen(onvif.username, sizeof(onvif.username))))
                               : QString();
    const QString password =
        login ? QString::fromUtf8(onvif.password, int(strnlen(onvif.password, sizeof(onvif.password)))) : QString();
    const QString host = QString::fromUtf8(onvif.binfo.XAddr.host, int(strnlen(onvif.binfo.XAddr.host,
        sizeof(onvif.binfo.XAddr.host))));
    tile->setRenderMode(m_sysConfig.videoRenderMode);
    // FullyEncoded keeps special characters percent-encoded, a space as %20 for example. The host
    // and port passed along come from the device's XAddr and not from the typed address.
    tile->setMediaInfo(url->toString(QUrl::FullyEncoded), user, password, host, onvif.binfo.XAddr.port, 0, 0, 0,
        true, OnvifLiveStream(), nullptr);
}
