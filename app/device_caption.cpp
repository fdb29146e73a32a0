#include "app/device_caption.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "app/text_field.h"

QString deviceCaption(const ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return QString();
    const QString host = textField(device->onvif_device.binfo.XAddr.host);
    const DeviceModel* model = g_pDevData != nullptr ? g_pDevData->deviceModel : nullptr;
    if (model == nullptr)
        return host;
    const QString name = model->deviceRowName(model->indexForChannel(LiveWorkspace::channelFor(device, QString()), true));
    return name.isEmpty() || name == host ? host : QStringLiteral("%1 · %2").arg(name, host);
}
