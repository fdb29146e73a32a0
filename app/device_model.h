// The item model of devices and their channels behind the device panel. It belongs
// to the user-interface thread and has no lock. One top-level row per device of the
// store; the store appends and removes them.
#pragma once

#include "app/onvif_device_ex.h"
#include "app/tree_item.h"

#include <QAbstractItemModel>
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
    // Row values, texts and colours are served by the device row texts; until they
    // exist every role is empty.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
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

    // Channel aliases and locations by channel key, read at construction.
    const QVariantMap& aliasMap() const { return channelNames; }
    const QVariantMap& locationMap() const { return channelLocations; }

signals:
    void channelLocationsChanged();

private:
    bool isOwnIndex(const QModelIndex& index) const;

    TreeItem* rootItem = nullptr;
    bool compactRows = false;
    QVariantMap channelNames;
    QVariantMap channelLocations;
};
