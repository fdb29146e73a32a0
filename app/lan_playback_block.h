// Why a LAN channel cannot be played right now, from what the device record says.
#pragma once

#include "app/live_diagnostics.h"
#include "app/live_stream_select.h"
#include "app/onvif_device_ex.h"

#include <QString>

// First match wins: not a LAN device (or none), a running information read, a
// rejected ONVIF login, not online, no stream address for the channel; else none.
LiveDiagnostics::PlaybackBlock lanPlaybackBlock(const ONVIF_DEVICE_EX* device, const QString& source, StreamKind kind);
