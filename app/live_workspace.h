// Identity of one LAN video channel and the settings storage of the live workspace
// ("liveWorkspace/v1/<name>" maps).
#pragma once

#include "app/onvif_device_ex.h"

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
    bool isValid() const { return !key().isEmpty(); }

    QVariantMap toMap() const;
    static Channel fromMap(const QVariantMap& map);
};

// The channel of a LAN device and source token; the empty channel for a null
// device, a remote device, or one whose stream address is "rtsp://p2p://" (any case).
Channel channelFor(const ONVIF_DEVICE_EX* device, const QString& source);

// The map stored under "liveWorkspace/v1/" + name; empty when absent or not a map.
QVariantMap read(const QString& name);
// Stores map there, syncs the store; true when the store reports no error afterwards.
bool write(const QString& name, const QVariantMap& map);

} // namespace LiveWorkspace

Q_DECLARE_METATYPE(LiveWorkspace::Channel)
