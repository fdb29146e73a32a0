// The status bar: how many devices are reachable, how many tiles have a stream,
// and the notice that passwords stay in the settings file.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QStyle>
#include <QTabBar>

void OnvifClient::updateOperationalStatus()
{
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (model == nullptr)
        return;
    int devices = 0;
    int reachable = 0;
    int pending = 0;
    for (int row = 0; row < model->rowCount(); row++) {
        const QModelIndex index = model->index(row, 0);
        devices++;
        const ONVIF_DEVICE_EX* device = model->getOrgData(index);
        if (device != nullptr && device->state == 1)
            reachable++;
        else if (model->lanCheckPending(index))
            pending++;
    }
    const int tiles = ui->widgetManager->getWidgetNums();
    int streaming = 0;
    for (int i = 0; i < tiles; i++) {
        if (!ui->widgetManager->getWidget(i)->streamAddress().isEmpty())
            streaming++;
    }

    ui->labelDeviceSummary->setText(
        pending > 0 ? tr("Checking\u2026") : tr("%1 / %2 reachable").arg(reachable).arg(devices));
    ui->labelDeviceSummary->setToolTip(tr("Last known status of all devices, including those hidden by filters. A "
                                          "reachable device may still require login or have no video stream."));
    ui->labelOperationalStatus->setText(tr("Tiles with a stream assigned: %1 / %2").arg(streaming).arg(tiles));

    QString text;
    const char* state = "neutral";
    if (devices == 0) {
        text = tr("Ready \u2014 add or discover a camera to begin");
    } else if (reachable == devices) {
        text = tr("All devices reachable \u2014 see the tiles for video status");
        state = "ok";
    } else if (pending > 0) {
        text = tr("Checking camera availability\u2026");
    } else if (reachable == 0) {
        text = tr("No cameras are currently online");
        state = "error";
    } else {
        text = tr("Attention required \u2014 %1 camera(s) offline").arg(devices - reachable);
        state = "warning";
    }
    QLabel* label = ui->labelConnectionStatus;
    label->setText(text);
    if (label->property("statusState").toString() != QLatin1String(state)) {
        label->setProperty("statusState", QString::fromLatin1(state));
        label->style()->unpolish(label);
        label->style()->polish(label);
    }

    if (workspaceTabs_ == nullptr || workspaceTabs_->currentIndex() <= 0)
        slotDeviceFilterChanged(ui->editDeviceFilter->text());
}

void OnvifClient::showSecretStoreNotice()
{
    QLabel* notice = ui->labelSecretStoreNotice;
    if (!notice->isHidden())
        return; // told once per session
    notice->setText(tr("No secret store answered: passwords are kept in the settings file, readable by you only"));
    notice->setToolTip(tr("Start a desktop keyring (Secret Service) so that device passwords are kept there."));
    notice->show();
}
