// Identity of one LAN video channel and the settings storage of the live workspace
// ("liveWorkspace/v1/<name>" maps).
#pragma once

#include "app/layout.h"
#include "app/live_stream_select.h"
#include "app/onvif_device_ex.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace LiveWorkspace {

// One LAN video channel. Valid exactly when its key is not empty. Channels are
// compared by their key texts only.
struct Channel {
    QString id;     // endpoint reference address of the device
    QString host;   // host of the device service address
    int port = 0;   // port of the device service address
    QString source; // ONVIF video source token; empty for the device as a whole

    // Compact JSON: [id, source] when id is set; else [host case-folded, port,
    // source] when host is set and port is 1..65535; else empty.
    QString key() const;
    // The channel can be told apart: an id, or a host with a port in 1..65535.
    bool isValid() const { return !id.isEmpty() || (!host.isEmpty() && port >= 1 && port <= 65535); }

    QVariantMap toMap() const;
    static Channel fromMap(const QVariantMap& map);
};

// One tile of a saved view: its zone (only the column and row ranges are used), the
// channel shown there and the stream kind played.
struct ViewTile {
    LayoutZone zone;
    Channel channel;
    StreamKind kind = StreamKind::Main;
};

// A saved arrangement of channels on the tile grid.
struct View {
    int rows = 0;
    int cols = 0;
    QList<ViewTile> tiles;

    // rows and cols 1..32, 1..64 tiles inside the grid, no cell covered twice.
    bool isValid() const;
    // Never writes the startup mark.
    QVariantMap toMap() const;
    // The empty view for anything that is not a valid view; one bad tile rejects it.
    static View fromMap(const QVariantMap& map);
};

// The channel of a LAN device and source token; the empty channel for a null
// device, a remote device, or one whose stream address is "rtsp://p2p://" (any case).
Channel channelFor(const ONVIF_DEVICE_EX* device, const QString& source);

// The map stored under "liveWorkspace/v1/" + name; empty when absent or not a map.
QVariantMap read(const QString& name);
// Stores map there, syncs the store; true when the store reports no error afterwards.
bool write(const QString& name, const QVariantMap& map);

// The one view flagged "startup"; empty when none or more than one is flagged.
QString startupViewName(const QVariantMap& views);
// Moves the startup mark to name; an empty name clears every mark, and a name that
// is not a view leaves the map as it is.
QVariantMap viewsWithStartup(QVariantMap views, const QString& name);

} // namespace LiveWorkspace

Q_DECLARE_METATYPE(LiveWorkspace::Channel)
