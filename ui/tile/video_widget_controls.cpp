// Which device and media profile a tile's camera controls command, and whether the
// controls can open at all.
#include "ui/tile/video_widget.h"

#include "ui/tile/float_widget.h"

#include "app/device_data.h"

// Resolves the tile's source to a device, then to a profile of that device, and lets the controls
// open when the two offer PTZ or focus. Null is the refusal at each step: no device gives no
// profile, and canOpenCameraControls answers false when either is missing.
ONVIF_DEVICE_EX* VideoWidget::cameraControlDevice() const
{
    if (m_source.host.isEmpty() || m_source.explicitAddress || g_pDevData == nullptr
        || m_source.address.startsWith(QLatin1String("p2prtp://"), Qt::CaseInsensitive) || m_source.replay != 0)
        return nullptr;
    const bool remoteUrl = m_source.address.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive);
    const bool remoteHost = m_source.host.startsWith(QLatin1String("p2p://"), Qt::CaseInsensitive);
    if (remoteUrl != remoteHost)
        return nullptr;
    return FloatWidget::controlDevice(m_source.host, m_source.port, m_source.stream.endpointAddress);
}

ONVIF_PROFILE* VideoWidget::cameraControlProfile(const ONVIF_DEVICE_EX* device) const
{
    if (device == nullptr)
        return nullptr;
    if (device->is_p2p)
        return FloatWidget::remoteControlProfile(device, m_source.address);
    return FloatWidget::controlProfile(device, m_source.stream.profileToken);
}

bool VideoWidget::canOpenCameraControls() const
{
    if (m_openState.inspectionPreview || !m_playing)
        return false;
    const ONVIF_DEVICE_EX* device = cameraControlDevice();
    const ONVIF_PROFILE* profile = cameraControlProfile(device);
    if (device == nullptr || profile == nullptr)
        return false;
    const bool local = !device->is_p2p;
    const onvif_Capabilities& caps = device->onvif_device.Capabilities;
    // For a local device the capability is enough; a p2p one also needs the matching configuration
    // in its profile.
    const bool ptz = caps.PTZ.support && (local || profile->PTZConfiguration != nullptr);
    const bool focus = caps.Imaging.support && (local || profile->VideoSourceConfiguration != nullptr);
    return ptz || focus;
}
