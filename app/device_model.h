// The item model of devices and their channels behind the device panel. It belongs
// to the user-interface thread and has no lock. One top-level row per device of the
// store; the store appends and removes them.
#pragma once

#include "app/live_workspace.h"
#include "app/onvif_device_ex.h"
#include "app/tree_item.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QVariantMap>

class DeviceModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit DeviceModel(QObject* parent = nullptr);
    ~DeviceModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Values, texts, icons, colours and sizes of a row by role.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A change notice (columns come from the device record): true for the
    // decoration, edit and check-state roles, which notify the views.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int, Qt::Orientation, const QVariant&, int = Qt::EditRole) override { return false; }
    // The standard row-count form is refused: rows are added for a device.
    bool insertRows(int, int, const QModelIndex& = QModelIndex()) override { return false; }
    bool insertColumns(int, int, const QModelIndex& = QModelIndex()) override { return false; }
    // Removes existing rows; false without any notice when a row does not exist.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int, int, const QModelIndex& = QModelIndex()) override { return false; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Inserts one row for device at row under parent. A new device row of an offline
    // LAN device without a login failure starts with its reachability check pending.
    bool insertRows(int row, ONVIF_DEVICE_EX* device, const QModelIndex& parent = QModelIndex());
    // The device of an index of this model; null for any other index.
    ONVIF_DEVICE_EX* getOrgData(const QModelIndex& index) const;
    // The channel row's source token; empty for device rows and other indexes.
    QString videoSourceToken(const QModelIndex& index) const;
    // The item of a valid index, else the root.
    TreeItem* getItem(const QModelIndex& index) const;

    void useCompactRows() { compactRows = true; }
    bool isCompactRows() const { return compactRows; }

    bool lanCheckPending(const QModelIndex& index) const;
    // On a LAN device row only, when the flag changes: stores it and notifies the
    // row's columns 0..9 (display, tooltip, foreground).
    void setLanCheckPending(const QModelIndex& index, bool pending);

    // Row texts: the display value of a column (the name in full form for
    // tooltips and search when full), the tooltip, the thumbnail of a device row,
    // the raw column value, and the device type text.
    QVariant getDisplayData(const QModelIndex& index, bool full) const;
    QVariant getToolTipData(const QModelIndex& index) const;
    QVariant getDecorationData(const QModelIndex& index) const;
    QVariant getEditData(const QModelIndex& index) const;
    static QString getTypeString(int type);
    // The live stream address of a device row (column 5); invalid, with a WARN
    // line, when the device has none.
    static QVariant liveRtspUrl(const ONVIF_DEVICE_EX* device);

    // Channels. The channel rows of a device follow its video sources (rows of
    // kept sources stay in place); nothing while its information is being read.
    void syncVideoChannels(ONVIF_DEVICE_EX* device);
    // The LAN channel, or for a remote device one named by its "p2p://" host.
    static LiveWorkspace::Channel displayChannelFor(const ONVIF_DEVICE_EX* device, const QString& source);
    QString channelAlias(const LiveWorkspace::Channel& channel) const;
    // Simplified, cut to 80 characters, written to the settings store; false
    // (map and views untouched) when the channel is invalid or the write fails.
    bool setChannelAlias(const LiveWorkspace::Channel& channel, const QString& text);
    // With fallback, a channel without a location of its own has its device's.
    QString channelLocation(const LiveWorkspace::Channel& channel, bool fallback) const;
    bool setChannelLocation(const LiveWorkspace::Channel& channel, const QString& text);
    QModelIndex indexForChannel(const LiveWorkspace::Channel& channel, bool deviceFallback) const;
    QModelIndex indexForDisplayChannel(const LiveWorkspace::Channel& channel) const;
    QString deviceRowName(const QModelIndex& index) const;
    // The top-level row of the remote device whose service host is host ("p2p://"
    // and the camera's uuid, in any letter case); invalid when none.
    QModelIndex indexForRemoteHost(const QString& host) const;
    QString channelName(const LiveWorkspace::Channel& channel) const;
    // Name, address, category, status, location and LAN addresses of a row.
    QString searchableText(const QModelIndex& index, bool withLocation) const;
    bool hasIpv6LanAddress(const ONVIF_DEVICE_EX* device) const;

    // Channel aliases and locations by channel key, read at construction.
    const QVariantMap& aliasMap() const { return channelNames; }
    const QVariantMap& locationMap() const { return channelLocations; }

signals:
    void channelLocationsChanged();

private:
    bool isOwnIndex(const QModelIndex& index) const;
    QVariant foregroundData(const QModelIndex& index) const;
    QString nameText(const TreeItem* item, bool full) const;
    QString statusText(const TreeItem* item) const;
    // The compact rows' camera icon, made once: the pixmap cache keys each scaled
    // picture by its icon's source, so a new icon per paint would add one each time.
    const QIcon& compactRowIcon() const;

    TreeItem* rootItem = nullptr;
    bool compactRows = false;
    mutable QIcon compactIcon;
    QVariantMap channelNames;
    QVariantMap channelLocations;
};
