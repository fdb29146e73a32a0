// Device tree nodes.
#include "app/tree_item.h"

TreeItem::TreeItem(ONVIF_DEVICE_EX* device, TreeItem* parent) : parentItem(parent), device(device) {}

TreeItem::~TreeItem()
{
    // Each child deletes its own children in turn, so the whole subtree goes; the device records
    // stay.
    qDeleteAll(childItems);
}

TreeItem* TreeItem::child(int row) const
{
    if (row < 0 || row >= childCount())
        return nullptr;
    return childItems.at(row);
}

int TreeItem::childNumber() const
{
    if (parentItem == nullptr)
        return 0;
    return static_cast<int>(parentItem->childItems.indexOf(const_cast<TreeItem*>(this)));
}

bool TreeItem::insertChildren(int position, ONVIF_DEVICE_EX* childDevice, const QString& token)
{
    // A position equal to childCount() is valid and appends.
    if (position < 0 || position > childCount())
        return false;
    auto* item = new TreeItem(childDevice, this);
    item->sourceToken = token;
    childItems.insert(position, item);
    return true;
}

bool TreeItem::removeChildren(int position, int count)
{
    if (position < 0 || count < 0 || position + count > childCount())
        return false;
    // takeAt() moves later children down, so the index stays the same: removing two from position
    // 2 takes old rows 2 and 3.
    for (int i = 0; i < count; i++)
        delete childItems.takeAt(position);
    return true;
}
