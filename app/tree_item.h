// One node of the device tree: a device row, or a channel row under it.
#pragma once

#include "app/onvif_device_ex.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

// The root has no device and no parent. A node owns its children; the device is
// the store's.
class TreeItem {
public:
    TreeItem(ONVIF_DEVICE_EX* device, TreeItem* parent);
    ~TreeItem();
    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;

    static constexpr int columnCount() { return 11; }

    TreeItem* child(int row) const;
    int childCount() const { return static_cast<int>(childItems.size()); }
    TreeItem* parent() const { return parentItem; }
    // Position among the parent's children; 0 without parent, -1 when not listed.
    int childNumber() const;

    // One new child at position; false (nothing inserted) outside 0..childCount.
    bool insertChildren(int position, ONVIF_DEVICE_EX* childDevice, const QString& token);
    // Removes and deletes count children from position; false (nothing removed)
    // unless the whole range exists.
    bool removeChildren(int position, int count);
    // The raw value of a column from the device (invalid without device, outside
    // 1..10, and for the password column, which no view needs).
    QVariant data(int column) const;
    bool insertColumns(int, int) { return false; }
    bool removeColumns(int, int) { return false; }
    // Stores nothing: columns come from the device record.
    bool setData(int column, const QVariant&) const { return column >= 0 && column <= 10 && device != nullptr; }

    QList<TreeItem*> childItems;
    TreeItem* parentItem = nullptr;
    ONVIF_DEVICE_EX* device = nullptr;
    QString sourceToken; // non-empty on a channel row
    QString sourceName;
    uint8_t lanCheckPending = 0;
    // Device rows: the thumbnail decoded from the record's snapshot (or the camera
    // icon), rebuilt when the record's snapshot_changed is set or it is null.
    QImage thumbnail;
};
