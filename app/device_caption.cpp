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
    // The tree's row may span lines (name, address, category): its first line names
    // the camera; a camera not read yet has no name but its address.
    QString name = model->deviceRowName(model->indexForChannel(LiveWorkspace::channelFor(device, QString()), true))
                       .section(QLatin1Char('\n'), 0, 0)
                       .trimmed();
    if (name == DeviceModel::tr("Unknown Model") || name == host || name.startsWith(host + QLatin1Char(':')))
        name.clear();
    return name.isEmpty() ? host : QStringLiteral("%1 · %2").arg(name, host);
}
