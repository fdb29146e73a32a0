/*
 * Reduces a device record to one reason against playing, testing device-wide causes before the
 * stream address, which is looked up last.
 */
#include "app/lan_playback_block.h"

#include "app/live_workspace.h"

LiveDiagnostics::PlaybackBlock lanPlaybackBlock(const ONVIF_DEVICE_EX* device, const QString& source, StreamKind kind)
{
    // Has to stay first: the tests below read through device.
    if (!LiveWorkspace::channelFor(device, QString()).isValid())
        return LiveDiagnostics::BlockNotFound;
    if (device->info_thread != 0)
        return LiveDiagnostics::BlockReading;
    if (device->login_required != 0)
        return LiveDiagnostics::BlockLoginRejected;
    if (device->state != 1)
        return LiveDiagnostics::BlockOffline;
    if (selectOnvifLiveStream(DeviceFacts(device), source, kind).uri.isEmpty())
        return LiveDiagnostics::BlockNoStream;
    return LiveDiagnostics::BlockNone;
}
