// Rows of the device model.
#include "app/device_model.h"

#include "app/live_workspace.h"

// Presents a tree of TreeItem objects to Qt views, with devices below a hidden root and channels
// below devices. Each index carries its item's pointer, which getItem turns back into the item,
// falling back to the root; index, parent and rowCount build on that. Row changes are bracketed by
// Qt's begin and end calls, so bounds are tested before the begin call. Aliases and locations are
// loaded once here, and a per-row flag tracks a pending LAN check.
DeviceModel::DeviceModel(QObject* parent)
    : QAbstractItemModel(parent), rootItem(new TreeItem(nullptr, nullptr)),
      channelNames(LiveWorkspace::read(QStringLiteral("names"))),
      channelLocations(LiveWorkspace::read(QStringLiteral("locations")))
{
}

DeviceModel::~DeviceModel()
{
    delete rootItem;
}

bool DeviceModel::isOwnIndex(const QModelIndex& index) const
{
    // An index of another model, such as a proxy, holds a foreign internal pointer that must not
    // be cast to a TreeItem.
    return index.isValid() && index.model() == this;
}

TreeItem* DeviceModel::getItem(const QModelIndex& index) const
{
    if (isOwnIndex(index)) {
        auto* item = static_cast<TreeItem*>(index.internalPointer());
        if (item != nullptr)
            return item;
    }
    return rootItem;
}

QModelIndex DeviceModel::index(int row, int column, const QModelIndex& parent) const
{
    // Children hang under column 0 only, as Qt views expect; rowCount applies the same rule.
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    if (row < 0 || column < 0 || column >= TreeItem::columnCount())
        return QModelIndex();
    TreeItem* child = getItem(parent)->child(row);
    return child != nullptr ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DeviceModel::parent(const QModelIndex& index) const
{
    if (!isOwnIndex(index))
        return QModelIndex();
    TreeItem* parentItem = getItem(index)->parent();
    // The root has no index of its own, so top-level rows report an invalid parent.
    if (parentItem == nullptr || parentItem == rootItem)
        return QModelIndex();
    return createIndex(parentItem->childNumber(), 0, parentItem);
}

int DeviceModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return getItem(parent)->childCount();
}

int DeviceModel::columnCount(const QModelIndex&) const
{
    return TreeItem::columnCount();
}

Qt::ItemFlags DeviceModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool DeviceModel::removeRows(int row, int count, const QModelIndex& parent)
{
    TreeItem* item = getItem(parent);
    // With three children, row 2 and count 2 give 4 and are refused.
    if (row < 0 || count <= 0 || row + count > item->childCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    const bool removed = item->removeChildren(row, count);
    endRemoveRows();
    return removed;
}

bool DeviceModel::insertRows(int row, ONVIF_DEVICE_EX* device, const QModelIndex& parent)
{
    TreeItem* item = getItem(parent);
    if (row < 0 || row > item->childCount())
        return false;
    beginInsertRows(parent, row, row);
    const bool inserted = item->insertChildren(row, device, QString());
    // The flag is set before endInsertRows, so views that read the new row on that signal already
    // see it and no dataChanged is needed.
    if (inserted && !parent.isValid() && device != nullptr && device->is_p2p == 0 && device->state == 0 &&
        device->login_required == 0)
        item->child(row)->lanCheckPending = 1;
    endInsertRows();
    return inserted;
}

ONVIF_DEVICE_EX* DeviceModel::getOrgData(const QModelIndex& index) const
{
    if (!isOwnIndex(index))
        return nullptr;
    return getItem(index)->device;
}

QString DeviceModel::videoSourceToken(const QModelIndex& index) const
{
    if (!isOwnIndex(index))
        return QString();
    return getItem(index)->sourceToken;
}

bool DeviceModel::lanCheckPending(const QModelIndex& index) const
{
    // Channel rows have a valid parent and report false; the flag belongs to device rows.
    if (!isOwnIndex(index) || index.parent().isValid())
        return false;
    return getItem(index)->lanCheckPending != 0;
}

void DeviceModel::setLanCheckPending(const QModelIndex& index, bool pending)
{
    if (!isOwnIndex(index) || index.parent().isValid())
        return;
    TreeItem* item = getItem(index);
    if (item->device == nullptr || item->device->is_p2p != 0)
        return;
    const uint8_t value = pending ? 1 : 0;
    // An unchanged value sends no signal, so repeated calls cause no repaint.
    if (item->lanCheckPending == value)
        return;
    item->lanCheckPending = value;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 9),
        {Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole});
}
