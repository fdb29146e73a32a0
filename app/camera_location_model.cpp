// Location folders over the device model.
#include "app/camera_location_model.h"

#include "app/device_model.h"

#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QIcon>
#include <QLocale>
#include <QSize>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kMaxLevels = 8;
// Cannot clash with a real location, whose key starts with "location:".
const QString kUnassignedKey = QStringLiteral("unassigned");

} // namespace

CameraLocationModel::CameraLocationModel(DeviceModel* deviceModel, QObject* parent)
    : QAbstractItemModel(parent), source(deviceModel)
{
    // A single shot of 0 ms fires when control returns to the event loop, so a burst of source
    // signals, such as many inserted rows, ends in one rebuild.
    rebuildTimer.setSingleShot(true);
    rebuildTimer.setInterval(0);
    connect(&rebuildTimer, &QTimer::timeout, this, &CameraLocationModel::rebuild);
    if (deviceModel == nullptr)
        return;
    auto schedule = [this] { scheduleRebuild(); };
    connect(deviceModel, &QAbstractItemModel::rowsInserted, this, schedule);
    connect(deviceModel, &QAbstractItemModel::rowsRemoved, this, schedule);
    connect(deviceModel, &QAbstractItemModel::rowsMoved, this, schedule);
    connect(deviceModel, &QAbstractItemModel::modelReset, this, schedule);
    connect(deviceModel, &DeviceModel::channelLocationsChanged, this, schedule);
    connect(deviceModel, &QAbstractItemModel::dataChanged, this, &CameraLocationModel::onSourceDataChanged);
    // Without its device model the tree is empty.
    connect(deviceModel, &QObject::destroyed, this, [this] {
        // A rebuild still pending would have no source to read. The maps hold plain pointers into
        // the node tree, so they are emptied together with it inside one reset.
        rebuildTimer.stop();
        beginResetModel();
        sourceRows.clear();
        folders.clear();
        root.children.clear();
        endResetModel();
    });
}

CameraLocationModel::~CameraLocationModel() = default;

QStringList CameraLocationModel::locationPath(const QString& text)
{
    QStringList levels;
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Parts beyond the limit stay visible in the last level: "a/b/c/d/e/f/g/h/i/j" gives eight
        // levels, the eighth being "h / i / j".
        if (levels.size() < kMaxLevels)
            levels.append(trimmed);
        else
            levels.last() += QStringLiteral(" / ") + trimmed;
    }
    return levels;
}

QString CameraLocationModel::locationKey(const QStringList& levels)
{
    if (levels.isEmpty())
        return kUnassignedKey;
    // Case folding lets different spellings share a folder: "Building/Floor 2" and "building /
    // FLOOR 2" both become "location:building/floor 2".
    return QStringLiteral("location:") + levels.join(QLatin1Char('/')).toCaseFolded();
}

LiveWorkspace::Channel CameraLocationModel::channel(const QModelIndex& deviceModelIndex) const
{
    if (source.isNull())
        return {};
    return LiveWorkspace::channelFor(source->getOrgData(deviceModelIndex), source->videoSourceToken(deviceModelIndex));
}

// Gives an empty key for a row without a valid channel, which differs from the "unassigned" of a
// valid channel with no location. addDeviceRow() fills rowLocationKey by the same rule, so
// onSourceDataChanged() can compare the two directly.
QString CameraLocationModel::locationKeyOf(const QModelIndex& deviceModelIndex) const
{
    const LiveWorkspace::Channel c = channel(deviceModelIndex);
    if (!c.isValid())
        return {};
    return locationKey(locationPath(source->channelLocation(c, true)));
}

void CameraLocationModel::scheduleRebuild()
{
    // Requests made while the model is inactive are dropped, not remembered, and setActive() does
    // not rebuild by itself.
    if (active && !rebuildTimer.isActive())
        rebuildTimer.start();
}

CameraLocationModel::Node* CameraLocationModel::append(Node* parent)
{
    auto child = std::make_unique<Node>();
    child->parentNode = parent;
    // Taken before the push, so it is the child's own position. The nodes are held by unique_ptr,
    // so their addresses stay put when the vector grows; folders, sourceRows and the model indexes
    // rely on that.
    child->row = int(parent->children.size());
    parent->children.push_back(std::move(child));
    return parent->children.back().get();
}

CameraLocationModel::Node* CameraLocationModel::addDeviceRow(Node* parent, const QModelIndex& deviceModelIndex,
    const LiveWorkspace::Channel& channel)
{
    Node* n = append(parent);
    // Column 0 is the agreed form for lookups: displayIndex() and onSourceDataChanged() also
    // reduce their index to it before searching sourceRows.
    n->sourceIndex = QPersistentModelIndex(deviceModelIndex.siblingAtColumn(0));
    if (channel.isValid()) {
        n->rowLocationKey = locationKey(locationPath(source->channelLocation(channel, true)));
        // The parent's key comes first, so a device listed in two folders has two different row
        // keys, for example "location:hall|camera:..." and "location:yard|camera:...". A channel
        // row in turn extends the key of its device row.
        n->key = parent->key + QStringLiteral("|camera:") + channel.key();
    }
    sourceRows[n->sourceIndex].append(n);
    return n;
}

// Walks down from the root one level at a time, looking up each prefix by key and making only the
// folders not found. For "Building", "Floor 2" it uses "location:building" and then
// "location:building/floor 2", so a later "Building", "Floor 3" shares the first folder.
CameraLocationModel::Node* CameraLocationModel::folderFor(const QStringList& levels)
{
    const bool unassigned = levels.isEmpty();
    // The folder's name is translated but its key is fixed. A location really called "No location"
    // has the key "location:no location" and so gets a folder of its own.
    const QStringList chain =
        unassigned ? QStringList{QCoreApplication::translate("CameraLocationModel", "No location")} : levels;
    Node* current = &root;
    QStringList prefix;
    for (const QString& level : chain) {
        prefix.append(level);
        const QString key = unassigned ? kUnassignedKey : locationKey(prefix);
        Node* found = folders.value(key);
        if (found == nullptr) {
            found = append(current);
            found->isFolder = true;
            found->isUnassigned = unassigned;
            // When spellings differ only in case, the first one met during the rebuild names the
            // folder.
            found->name = level;
            found->path = prefix.join(QStringLiteral(" / "));
            found->key = key;
            folders.insert(key, found);
        }
        current = found;
    }
    return current;
}

void CameraLocationModel::sortFolders(Node* node, const QCollator& collator)
{
    // Must remain a strict ordering, as the sort requires: folders before rows, the unassigned
    // folder after the other folders, the rest by name. Two rows compare as equal, and the stable
    // sort then leaves them in the order they were added.
    auto before = [&](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
        if (a->isFolder != b->isFolder)
            return a->isFolder;
        if (!a->isFolder)
            return false; // rows keep the device model's order
        if (a->isUnassigned != b->isUnassigned)
            return b->isUnassigned;
        return collator.compare(a->name, b->name) < 0;
    };
    std::stable_sort(node->children.begin(), node->children.end(), before);
    for (size_t i = 0; i < node->children.size(); i++) {
        // Sorting moves nodes, so the stored row is renumbered; parent() and displayIndex() build
        // their indexes from it.
        node->children[i]->row = int(i);
        sortFolders(node->children[i].get(), collator);
    }
}

void CameraLocationModel::rebuild()
{
    beginResetModel();
    // The maps point into the nodes about to be freed, so they are cleared first and filled again
    // by addDeviceRow() and folderFor().
    sourceRows.clear();
    folders.clear();
    root.children.clear();
    if (!source.isNull()) {
        DeviceModel* model = source.data();
        for (int r = 0; r < model->rowCount(); r++) {
            const QModelIndex device = model->index(r, 0);
            const LiveWorkspace::Channel own = channel(device);
            // Without a valid channel there is no location to look up. The device goes to the top
            // level as a single row, and its child rows are not added.
            if (!own.isValid()) {
                addDeviceRow(&root, device, own);
                continue;
            }
            const int channels = model->rowCount(device);
            // With no channel rows to place it, the device is filed under the location of its own
            // channel.
            if (channels == 0) {
                addDeviceRow(folderFor(locationPath(model->channelLocation(own, true))), device, own);
                continue;
            }
            // A device whose channels lie in several locations is listed in each,
            // each time with the channels located there.
            QHash<Node*, Node*> deviceRowIn;
            // If channels 1 and 3 lie in "Hall" and channel 2 in "Yard", the device gets two rows:
            // one in "Hall" holding 1 and 3, one in "Yard" holding 2. The map lives for one device
            // only, so different devices never share a row.
            for (int h = 0; h < channels; h++) {
                const QModelIndex row = model->index(h, 0, device);
                const LiveWorkspace::Channel ch = channel(row);
                Node* folder = folderFor(locationPath(model->channelLocation(ch, true)));
                Node* deviceRow = deviceRowIn.value(folder);
                if (deviceRow == nullptr) {
                    deviceRow = addDeviceRow(folder, device, own);
                    deviceRowIn.insert(folder, deviceRow);
                }
                addDeviceRow(deviceRow, row, ch);
            }
        }
    }
    // The "C" locale compares code points only, without numeric order: folders are
    // then ordered by English rules.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares digit runs as numbers, so "Floor 2" sorts before "Floor 10".
    collator.setNumericMode(true);
    // Done before the reset ends, so views never see the unsorted row numbers.
    sortFolders(&root, collator);
    endResetModel();
}

const CameraLocationModel::Node* CameraLocationModel::node(const QModelIndex& index) const
{
    // The internal pointer is a Node only in indexes this model made; casting one from another
    // model would read foreign memory.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<const Node*>(index.internalPointer());
}

QModelIndex CameraLocationModel::displayIndex(const QModelIndex& deviceModelIndex) const
{
    if (!deviceModelIndex.isValid() || source.isNull() || deviceModelIndex.model() != source.data())
        return {};
    const QList<Node*> nodes = sourceRows.value(QPersistentModelIndex(deviceModelIndex.siblingAtColumn(0)));
    if (nodes.isEmpty())
        return {};
    // The nodes are listed in the order they were added, so a device shown in several folders
    // resolves to the folder of its first channel, which need not be the topmost after sorting.
    return createIndex(nodes.first()->row, deviceModelIndex.column(), nodes.first());
}

QString CameraLocationModel::searchableText(const QModelIndex& index) const
{
    const Node* n = node(index);
    if (n == nullptr)
        return {};
    // The whole path is searched, so text matching "Building" also finds the folder "Building /
    // Floor 2".
    if (n->isFolder)
        return n->path;
    if (source.isNull() || !n->sourceIndex.isValid())
        return {};
    const QModelIndex row = QModelIndex(n->sourceIndex);
    // A row with a video source token is searched by its display text alone; other rows use the
    // device model's own search text.
    if (!source->videoSourceToken(row).isEmpty())
        return source->data(row, Qt::DisplayRole).toString();
    return source->searchableText(row, false);
}

QModelIndex CameraLocationModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    const Node* p = &root;
    if (parent.isValid()) {
        p = node(parent);
        // Only column 0 has children, the usual rule for tree models; rowCount() keeps to it as
        // well.
        if (p == nullptr || parent.column() != 0)
            return {};
    }
    if (row >= int(p->children.size()))
        return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex CameraLocationModel::parent(const QModelIndex& index) const
{
    const Node* n = node(index);
    // Top-level nodes do have a parent node, root, but root has no index of its own and is
    // reported as an invalid one.
    if (n == nullptr || n->parentNode == nullptr || n->parentNode == &root)
        return {};
    return createIndex(n->parentNode->row, 0, n->parentNode);
}

int CameraLocationModel::rowCount(const QModelIndex& parent) const
{
    // The pointer clears itself when the device model is destroyed, so the tree already reads as
    // empty before the nodes are freed.
    if (source.isNull())
        return 0;
    if (!parent.isValid())
        return int(root.children.size());
    const Node* n = node(parent);
    if (n == nullptr || parent.column() != 0)
        return 0;
    return int(n->children.size());
}

int CameraLocationModel::columnCount(const QModelIndex&) const
{
    return source.isNull() ? 0 : source->columnCount();
}

QVariant CameraLocationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return source.isNull() ? QVariant() : source->headerData(section, orientation, role);
}

Qt::ItemFlags CameraLocationModel::flags(const QModelIndex& index) const
{
    return node(index) != nullptr ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant CameraLocationModel::data(const QModelIndex& index, int role) const
{
    const Node* n = node(index);
    if (n == nullptr)
        return {};
    if (n->isFolder) {
        if (index.column() != 0)
            return {};
        switch (role) {
        case Qt::DisplayRole: return n->name;
        case Qt::DecorationRole:
            return folderIcon();
        case Qt::ToolTipRole: return QStringLiteral("<qt>%1</qt>").arg(n->path.toHtmlEscaped());
        case Qt::SizeHintRole: return QSize(140, 26);
        default: return {};
        }
    }
    // Device and channel rows answer in columns 0 and 9 only, and have no edit value.
    if (role == Qt::EditRole || (index.column() != 0 && index.column() != 9))
        return {};
    // Rows with a valid channel take their name from deviceRowName() and not from the source's
    // display text. If the source row is gone, such a name reads as an empty string, other values
    // as an invalid variant.
    const bool named = index.column() == 0 && role == Qt::DisplayRole && !n->rowLocationKey.isEmpty();
    if (source.isNull() || !n->sourceIndex.isValid())
        return named ? QVariant(QString()) : QVariant();
    const QModelIndex row(n->sourceIndex);
    if (named)
        return source->deviceRowName(row);
    return source->data(row.siblingAtColumn(index.column()), role);
}

void CameraLocationModel::onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
    const QList<int>& roles)
{
    // A pending rebuild resets the whole tree anyway, so separate change signals would be wasted.
    if (!active || rebuildTimer.isActive() || source.isNull() || !topLeft.isValid() || !bottomRight.isValid() ||
        topLeft.row() > bottomRight.row() || topLeft.column() > bottomRight.column())
        return;
    const QModelIndex parent = topLeft.parent();
    for (int r = topLeft.row(); r <= bottomRight.row(); r++) {
        const QModelIndex row = source->index(r, 0, parent);
        const QList<Node*> nodes = sourceRows.value(QPersistentModelIndex(row));
        // A row not shown yet, or one whose location key changed, cannot be handled by repainting.
        // Moving a camera from "Hall" to "Yard" leaves "location:hall" in the node against
        // "location:yard" now, so a rebuild is scheduled and the remaining rows are skipped.
        // Checking the first node is enough, as all nodes of one source row take their key from
        // the same channel.
        if (nodes.isEmpty() || nodes.first()->rowLocationKey != locationKeyOf(row)) {
            scheduleRebuild();
            return;
        }
        // The location is unchanged, so the signal is passed on for each place the row appears: a
        // device listed in three folders is announced three times.
        for (Node* n : nodes)
            emit dataChanged(createIndex(n->row, topLeft.column(), n), createIndex(n->row, bottomRight.column(), n),
                roles);
    }
}

const QIcon& CameraLocationModel::folderIcon() const
{
    if (folderIconCache.isNull()) {
        // The desktop theme's folder icon is preferred, with the widget style's closed-folder icon
        // as the fallback. If both are missing the cache stays null and the next call tries again.
        folderIconCache = QIcon::fromTheme(QStringLiteral("folder"),
            QApplication::style() != nullptr ? QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon) : QIcon());
    }
    return folderIconCache;
}
