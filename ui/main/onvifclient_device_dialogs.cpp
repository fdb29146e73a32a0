// Device commands that open the imaging, preset, relay and analytics dialogs for
// the device of the tree's current row (the imaging one also for a remote channel).
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "onvif/core/onvif_transport.h"
#include "ui/config/analytics_setting.h"
#include "ui/main/current_device.h"
#include "ui/config/image_setting.h"
#include "ui/config/preset_manager.h"
#include "ui/config/relay_output_setting.h"
#include "ui/devices/device_tree.h"
#include "ui/kit/prompt.h"
#include "ui/main/device_dialog_opener.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <cstring>

namespace {

// The fields a remote camera's imaging dialog works with, and nothing that points
// into the store: discovery data, clock reading, time-out, authentication method,
// the imaging capability block and the login.
ONVIF_DEVICE_EX imagingScratch(const ONVIF_DEVICE_EX& record)
{
    ONVIF_DEVICE_EX scratch;
    memset(&scratch, 0, sizeof(scratch));
    const ONVIF_DEVICE& from = record.onvif_device;
    ONVIF_DEVICE& to = scratch.onvif_device;
    to.binfo = from.binfo;
    to.timeType = from.timeType;
    to.devTime = from.devTime;
    to.fetchTime = from.fetchTime;
    to.timeout = from.timeout;
    to.wsSecurity = from.wsSecurity;
    to.Capabilities.Imaging = from.Capabilities.Imaging;
    onvif_SetAuthInfo(&to, from.username, from.password);
    scratch.is_p2p = record.is_p2p;
    return scratch;
}

// The video source of a remote channel: its own, which a Media profile must use,
// else the current profile's; empty when there is none.
std::optional<QByteArray> remoteSourceToken(const ONVIF_DEVICE& device, const QByteArray& channelToken)
{
    if (!channelToken.isEmpty()) {
        for (ONVIF_PROFILE* p = device.profiles; p != nullptr; p = p->next) {
            const _VideoSourceConfigurationList* vsc = p->VideoSourceConfiguration;
            if (vsc == nullptr)
                continue;
            const char* token = vsc->VideoSourceConfiguration.SourceToken;
            if (strnlen(token, sizeof(vsc->VideoSourceConfiguration.SourceToken)) == size_t(channelToken.size()) &&
                memcmp(token, channelToken.constData(), size_t(channelToken.size())) == 0)
                return channelToken;
        }
        return std::nullopt;
    }
    if (device.curProfile == nullptr || device.curProfile->VideoSourceConfiguration == nullptr)
        return QByteArray();
    return QByteArray(device.curProfile->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken);
}

} // namespace

void OnvifClient::slotImageSetting()
{
    if (deviceTree() == nullptr)
        return;
    openImageSettings(QPersistentModelIndex(deviceTree()->currentDeviceIndex()));
}

void OnvifClient::openImageSettings(const QPersistentModelIndex& row)
{
    if (!row.isValid() || g_pDevData == nullptr)
        return;
    const QModelIndex index(row);
    const auto* model = qobject_cast<const DeviceModel*>(index.model());
    if (model == nullptr)
        model = g_pDevData->deviceModel;
    ONVIF_DEVICE_EX* record = model->getOrgData(index);
    if (record == nullptr)
        return;
    if (record->is_p2p == 0) {
        openDeviceDialog<ImageSetting>(this, record);
        return;
    }
    const QModelIndex deviceRow = index.parent().isValid() ? index.parent() : index;
    if (record->state != 1 || record->login_required != 0 ||
        record->onvif_device.Capabilities.Imaging.support == 0 || remoteReadInFlight(deviceRow))
        return;
    const std::optional<QByteArray> source =
        remoteSourceToken(record->onvif_device, model->videoSourceToken(index).toUtf8());
    if (!source.has_value())
        return;
    auto scratch = std::make_unique<ONVIF_DEVICE_EX>(imagingScratch(*record));
    ImageSetting dialog(scratch.get(), workers(), this, Qt::WindowCloseButtonHint, *source);
    // A remote dialog shows only once its reads brought the settings.
    if (dialog.waitForSettings())
        Prompt::exec(dialog);
}

void OnvifClient::slotPresetManager()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr || g_pDevData == nullptr)
        return;
    const int slot = g_pDevData->getDeviceIndex(device);
    const uint64_t serial = device->store_serial;
    const bool changed = openDeviceDialog<PresetManager>(this, device)->changed;
    // The tile showing the camera reloads its preset list.
    ONVIF_DEVICE_EX* stored = g_pDevData->deviceForSerial(slot, serial);
    if (!changed || stored == nullptr || widgetManager() == nullptr)
        return;
    const onvif_XAddr& address = stored->onvif_device.binfo.XAddr;
    if (VideoWidget* tile = widgetManager()->getWidget(QString::fromUtf8(address.host), address.port))
        tile->updatePresets();
}

void OnvifClient::slotRelayOutputSetting()
{
    openDeviceDialog<RelayOutputSetting>(this, currentTreeDevice(*this));
}

void OnvifClient::slotAnalyticsSetting()
{
    openDeviceDialog<AnalyticsSetting>(this, currentTreeDevice(*this));
}
