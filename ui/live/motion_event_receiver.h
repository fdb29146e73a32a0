// Making sure a camera's events arrive before motion is armed on one of its
// channels, for motion notifications and for recording on motion alike: the tiles
// whose motion can be armed, the LAN device of a tile's channel, and one bounded
// subscription attempt when no events flow yet. User interface thread only.
#pragma once

#include "app/live_workspace.h"
#include "app/onvif_device_ex.h"

#include <QString>

class DeviceModel;
class VideoWidget;

namespace MotionEventReceiver {

// A tile whose motion can be armed: a direct live LAN stream of a known channel.
bool armable(const VideoWidget* tile);
// The camera key of the channel the tile shows.
QString channelKey(const VideoWidget* tile);

// The LAN device of the channel's camera in model; null for none or a remote one.
ONVIF_DEVICE_EX* device(DeviceModel* model, LiveWorkspace::Channel channel);
// Events arrive through a subscription or a pull point.
bool flowing(const ONVIF_DEVICE_EX* device);
// A device read or an event poll runs.
bool busy(const ONVIF_DEVICE_EX* device);
// True when the events of the tile's camera flow, or a subscription just started;
// else tells why in a box titled title over the tile's window, unless quiet.
bool ensure(DeviceModel* model, VideoWidget* tile, const QString& title, bool quiet);

} // namespace MotionEventReceiver
