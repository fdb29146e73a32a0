// Device configuration commands. Not built yet: each one says so.
#include "ui/main/onvifclient.h"

#define VX_UNAVAILABLE_SLOT(slot, feature)                                                         \
    void OnvifClient::slot()                                                                       \
    {                                                                                              \
        reportNotAvailable(tr(feature));                                                           \
    }
VX_UNAVAILABLE_SLOT(slotTimeSetting, QT_TRANSLATE_NOOP("OnvifClient", "Time settings"))
VX_UNAVAILABLE_SLOT(slotNetworkSetting, QT_TRANSLATE_NOOP("OnvifClient", "Network settings"))
VX_UNAVAILABLE_SLOT(slotImageSetting, QT_TRANSLATE_NOOP("OnvifClient", "Image settings"))
VX_UNAVAILABLE_SLOT(slotGetSnapshot, QT_TRANSLATE_NOOP("OnvifClient", "Capture snapshot"))
VX_UNAVAILABLE_SLOT(slotVideoEncodingSetting, QT_TRANSLATE_NOOP("OnvifClient", "Video encoding settings"))
VX_UNAVAILABLE_SLOT(slotAudioEncodingSetting, QT_TRANSLATE_NOOP("OnvifClient", "Audio encoding settings"))
VX_UNAVAILABLE_SLOT(slotReboot, QT_TRANSLATE_NOOP("OnvifClient", "Reboot"))
VX_UNAVAILABLE_SLOT(slotSoftReset, QT_TRANSLATE_NOOP("OnvifClient", "Soft reset"))
VX_UNAVAILABLE_SLOT(slotHardReset, QT_TRANSLATE_NOOP("OnvifClient", "Hard reset"))
VX_UNAVAILABLE_SLOT(slotDevInfo, QT_TRANSLATE_NOOP("OnvifClient", "Device information"))
VX_UNAVAILABLE_SLOT(slotRecordingReplay, QT_TRANSLATE_NOOP("OnvifClient", "Recording replay"))
VX_UNAVAILABLE_SLOT(slotRecordingControl, QT_TRANSLATE_NOOP("OnvifClient", "Recording control"))
VX_UNAVAILABLE_SLOT(slotFirmwareUpgrade, QT_TRANSLATE_NOOP("OnvifClient", "Firmware upgrade"))
VX_UNAVAILABLE_SLOT(slotPresetManager, QT_TRANSLATE_NOOP("OnvifClient", "Preset manager"))
VX_UNAVAILABLE_SLOT(slotUserManager, QT_TRANSLATE_NOOP("OnvifClient", "User manager"))
VX_UNAVAILABLE_SLOT(slotOSDSetting, QT_TRANSLATE_NOOP("OnvifClient", "OSD Setting"))
VX_UNAVAILABLE_SLOT(slotSystemBackup, QT_TRANSLATE_NOOP("OnvifClient", "System backup"))
VX_UNAVAILABLE_SLOT(slotSystemRestore, QT_TRANSLATE_NOOP("OnvifClient", "System restore"))
VX_UNAVAILABLE_SLOT(slotAnalyticsSetting, QT_TRANSLATE_NOOP("OnvifClient", "Analytics setting"))
VX_UNAVAILABLE_SLOT(slotRelayOutputSetting, QT_TRANSLATE_NOOP("OnvifClient", "Relay output settings"))
VX_UNAVAILABLE_SLOT(slotChannelManager, QT_TRANSLATE_NOOP("OnvifClient", "Channel manager"))
VX_UNAVAILABLE_SLOT(slotSystemLog, QT_TRANSLATE_NOOP("OnvifClient", "System log"))
VX_UNAVAILABLE_SLOT(slotReceiverManager, QT_TRANSLATE_NOOP("OnvifClient", "Receiver manager"))
#undef VX_UNAVAILABLE_SLOT
