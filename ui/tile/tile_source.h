// TileSource: what a tile is asked to play, handed to VideoWidget::setMediaInfo in
// one record instead of a row of positional arguments; the tile keeps its own, with
// what it shows of the stream, as its identity (VideoWidget::source).
#pragma once

#include "app/live_stream_select.h"
#include "app/onvif_device_ex.h"

#include <QString>

#include <cstdint>

struct TileSource {
    QString address;  // the stream address (normalised by the tile)
    QString account;  // the stream's user name and password
    QString password;
    QString host;     // the camera's host and ONVIF port (identity of the channel)
    int port = 0;
    int replay = 0;           // non-zero: a replay of replayStart..replayEnd
    int64_t replayStart = 0;  // the range of a replay
    int64_t replayEnd = 0;
    bool explicitAddress = false; // an address typed by the operator: played as given
    OnvifLiveStream stream;       // the ONVIF live stream chosen (empty for other sources)
    // The device record the stream comes from (owned by the store), or null. Only
    // read during setMediaInfo (its LAN addresses); the tile does not keep it.
    const ONVIF_DEVICE_EX* device = nullptr;

    // What the tile learned of the stream it shows (setMediaInfo does not read it).
    struct Shown {
        StreamKind kind = StreamKind::Sub; // the stream last chosen for the ONVIF channel
        bool main = false;                 // the stream opened is the channel's main one
        QString profileName;               // the ONVIF profile's name
        QString channelCaption;            // the camera and channel as the device tree names them
    };
    Shown shown;
};
