// The device tree view: filter, location grouping, expansion memory and dragging
// rows onto live tiles.
#include "ui/devices/device_tree.h"

#include "app/camera_location_model.h"
#include "app/device_labels.h"
#include "app/device_model.h"
#include "app/live_workspace.h"
#include "ui/devices/device_row_delegate.h"
#include "ui/wall/live_drop_target.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>

DeviceTree::DeviceTree(QWidget* parent) : QTreeView(parent)
{
    // Only column 0 gets the delegate, which shortens text in that column alone.
    setItemDelegateForColumn(0, new DeviceRowDelegate(this));
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { onExpansionChanged(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { onExpansionChanged(index, false); });
}

DeviceTree::~DeviceTree()
{
    // The override cursor belongs to the whole application and would outlive a tree destroyed in
    // the middle of a drag.
    cancelChannelDrag();
}

// -- drop target and drag

void DeviceTree::setLiveDropTarget(QObject* wall)
{
    // A drag begun for the former wall must not end on the new one.
    cancelChannelDrag();
    liveDropTarget = wall;
}

LiveDropTarget* DeviceTree::dropTarget() const
{
    // Looked up at each use; the result is null when no wall is set, the wall is gone or the
    // object is no LiveDropTarget.
    return qobject_cast<LiveDropTarget*>(liveDropTarget.data());
}

// Ends a drag or a mere press on a draggable row, and does no harm when there is neither. Every
// way out of a drag comes through here, so that the mouse grab and the cursor are given back once.
void DeviceTree::cancelChannelDrag()
{
    dragIndex = QPersistentModelIndex();
    if (!dragging)
        return;
    // Cleared before the mouse is released: should the release bring an UngrabMouse event,
    // viewportEvent calls this method again, and that call must return above instead of restoring
    // the cursor twice.
    dragging = false;
    // The base class saw the press but is not given the release that ends a drag, so its own state
    // is reset here.
    setState(QAbstractItemView::NoState);
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    QApplication::restoreOverrideCursor();
}

void DeviceTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        cancelChannelDrag();
        pressGlobalPos = event->globalPosition().toPoint();
        // A press in any column stands for the whole row. On a location folder deviceIndex gives
        // an invalid index, whose model is null, so no drag is prepared.
        const QModelIndex row = deviceIndex(indexAt(event->position().toPoint()).siblingAtColumn(0));
        const auto* model = qobject_cast<const DeviceModel*>(row.model());
        if (dropTarget() != nullptr && model != nullptr) {
            const ONVIF_DEVICE_EX* device = model->getOrgData(row);
            // A remote device may be dragged without further test; a LAN device needs a valid live
            // channel.
            if (device != nullptr && (device->is_p2p || LiveWorkspace::channelFor(device, QString()).isValid()))
                dragIndex = QPersistentModelIndex(row);
        }
    }
    QTreeView::mousePressEvent(event);
}

void DeviceTree::mouseMoveEvent(QMouseEvent* event)
{
    // The button went up without a release reaching the tree, so the press is over.
    if (!(event->buttons() & Qt::LeftButton))
        cancelChannelDrag();
    // The base class gets the moves only when no draggable row is held; otherwise it could start a
    // selection by dragging.
    if (!dragging && !dragIndex.isValid()) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    const QPoint globalPos = event->globalPosition().toPoint();
    if (!dragging) {
        // With a start distance of 10, a move of 6 across and 3 down gives 9 and is still a click;
        // 6 and 4 gives 10 and starts the drag.
        if ((globalPos - pressGlobalPos).manhattanLength() < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        dragging = true;
        // Pushed once per drag; later moves only change this cursor, so the single restore in
        // cancelChannelDrag matches it.
        QApplication::setOverrideCursor(Qt::ForbiddenCursor);
        // With the grab, moves and the release over the wall still come to the tree.
        viewport()->grabMouse();
    }
    const LiveDropTarget* wall = dropTarget();
    // The persistent index turns invalid if the row is removed during the drag; the drag then goes
    // on, but no tile accepts it.
    const bool overTile = dragIndex.isValid() && wall != nullptr && wall->liveDropTileAt(globalPos) != nullptr;
    QApplication::changeOverrideCursor(overTile ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
    event->accept();
}

void DeviceTree::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging) {
        // Both are copied first, since cancelChannelDrag clears dragIndex. The drag is ended
        // before the drop, so whatever the drop sets off runs without the grab and the drag
        // cursor.
        const QPersistentModelIndex index = dragIndex;
        const QPointer<QObject> wall = liveDropTarget;
        cancelChannelDrag();
        event->accept();
        LiveDropTarget* target = qobject_cast<LiveDropTarget*>(wall.data());
        if (target != nullptr && index.isValid())
            target->dropLiveChannelAt(event->globalPosition().toPoint(), index);
        return;
    }
    // A press that never became a drag is forgotten here and goes on as an ordinary click.
    if (event->button() == Qt::LeftButton)
        cancelChannelDrag();
    QTreeView::mouseReleaseEvent(event);
}

void DeviceTree::keyPressEvent(QKeyEvent* event)
{
    // Escape is used up only while dragging; otherwise it keeps its usual meaning.
    if (event->key() == Qt::Key_Escape && dragging) {
        cancelChannelDrag();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool DeviceTree::viewportEvent(QEvent* event)
{
    // Each of these can take the mouse away before a release arrives, which would leave the drag
    // hanging. The base class still gets the event.
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate: cancelChannelDrag(); break;
    default: break;
    }
    return QTreeView::viewportEvent(event);
}

// -- rows of the shown model

bool DeviceTree::isLocationGrouping() const
{
    return locationModel != nullptr && model() == locationModel;
}

bool DeviceTree::isLocationFolder(const QModelIndex& index) const
{
    if (!isLocationGrouping())
        return false;
    const CameraLocationModel::Node* node = locationModel->node(index);
    return node != nullptr && node->isFolder;
}

QModelIndex DeviceTree::deviceIndex(const QModelIndex& index) const
{
    // Without grouping, or for an index of another model, the index is passed through unchanged.
    if (!isLocationGrouping() || index.model() != locationModel)
        return index;
    const CameraLocationModel::Node* node = locationModel->node(index);
    if (node == nullptr || node->isFolder || !node->sourceIndex.isValid())
        return {};
    // The node stands for a whole row, so the caller's column is put back.
    return QModelIndex(node->sourceIndex).siblingAtColumn(index.column());
}

QModelIndex DeviceTree::currentDeviceIndex() const
{
    return deviceIndex(currentIndex());
}

void DeviceTree::setCurrentDeviceIndex(const QModelIndex& index)
{
    const QModelIndex shown = isLocationGrouping() ? locationModel->displayIndex(index) : index;
    // A device that is not shown leaves no current row, instead of leaving the previous one
    // current.
    if (!shown.isValid() || isFilteredOut(shown)) {
        if (selectionModel() != nullptr)
            selectionModel()->clearCurrentIndex();
        return;
    }
    // Revealing the row may open its folders: that is not the user's expansion.
    QScopedValueRollback<bool> restoring(expansionRestoring, true);
    setCurrentIndex(shown);
}

bool DeviceTree::isFilteredOut(const QModelIndex& index) const
{
    // isRowHidden tells about one row only, so a row inside a hidden folder is found by walking up
    // its parents.
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        if (isRowHidden(i.row(), i.parent()))
            return true;
    return false;
}

// -- grouping

bool DeviceTree::setLocationGrouping(bool on)
{
    if (on == isLocationGrouping())
        return true;
    // Kept as an index of the device model, which stays valid while the view changes models.
    const QPersistentModelIndex saved(currentDeviceIndex());
    // Switching on needs the view to show a DeviceModel, which is remembered; switching off goes
    // back to that one. Failure leaves the view as it was.
    DeviceModel* model = on ? qobject_cast<DeviceModel*>(this->model()) : deviceModel.data();
    if (model == nullptr)
        return false;
    deviceModel = model;
    {
        QScopedValueRollback<bool> restoring(expansionRestoring, true);
        if (on) {
            // Made once and reused, so its signals are connected only once.
            if (locationModel == nullptr) {
                locationModel = new CameraLocationModel(model, this);
                connect(locationModel, &QAbstractItemModel::modelAboutToBeReset, this, &DeviceTree::onLocationAboutToReset);
                connect(locationModel, &QAbstractItemModel::modelReset, this, &DeviceTree::onLocationReset);
            }
            locationModel->setActive(true);
            // The rebuild is done right here, so a pending one would only repeat it.
            locationModel->stopPendingRebuild();
            locationModel->rebuild();
            setModel(locationModel);
            restoreExpansionUnder(QModelIndex());
        } else {
            locationModel->setActive(false);
            locationModel->stopPendingRebuild();
            setModel(model);
        }
    }
    // Hidden rows belong to the view and are lost with setModel, so the filter is applied again.
    // It must come before the current row is set, which depends on what is hidden.
    if (on)
        filterLocationTree(true);
    else
        filterCameras(filterText, makerDevicesOnly, ipv6Only);
    setCurrentDeviceIndex(saved);
    return true;
}

void DeviceTree::onLocationAboutToReset()
{
    // Taken before the reset, which clears the view's current index.
    if (isLocationGrouping())
        resetCurrentIndex = QPersistentModelIndex(currentDeviceIndex());
}

void DeviceTree::onLocationReset()
{
    if (!isLocationGrouping())
        return;
    const QPersistentModelIndex taken = resetCurrentIndex;
    resetCurrentIndex = QPersistentModelIndex();
    // Put off to the event loop: the view's own reset slot was connected after this one, so it
    // runs later and would drop an expansion restored now.
    QTimer::singleShot(0, this, [this, taken] {
        // Grouping may have been switched off before the timer fired.
        if (isLocationGrouping()) {
            restoreLocationExpansion();
            if (makerDevicesOnly || ipv6Only || !filterText.isEmpty())
                emit cameraFilterResultsChanged(filterLocationTree(true));
        }
        // A row that became current in the meantime is left alone.
        if (taken.isValid() && !currentIndex().isValid())
            setCurrentDeviceIndex(taken);
    });
}

// -- expansion memory

void DeviceTree::onExpansionChanged(const QModelIndex& index, bool expanded)
{
    // Only the user's own opening and closing is remembered. While a text filter is set, rows are
    // also opened to show matches, so nothing is recorded then.
    if (!isLocationGrouping() || expansionRestoring || !filterText.isEmpty())
        return;
    const CameraLocationModel::Node* node = locationModel->node(index);
    if (node == nullptr || node->key.isEmpty())
        return;
    if (expanded)
        expandedLocationKeys.insert(node->key);
    else
        expandedLocationKeys.remove(node->key);
}

void DeviceTree::restoreLocationExpansion()
{
    if (!isLocationGrouping())
        return;
    QScopedValueRollback<bool> restoring(expansionRestoring, true);
    restoreExpansionUnder(QModelIndex());
}

void DeviceTree::restoreExpansionUnder(const QModelIndex& parent)
{
    for (int r = 0; r < locationModel->rowCount(parent); r++) {
        const QModelIndex row = locationModel->index(r, 0, parent);
        const CameraLocationModel::Node* node = locationModel->node(row);
        if (locationModel->rowCount(row) == 0)
            continue;
        // A key that is not in the set closes the row, so the view ends up exactly as remembered.
        if (node != nullptr && !node->key.isEmpty())
            setExpanded(row, expandedLocationKeys.contains(node->key));
        // Goes into closed rows too, so that folders inside are right when their parent is opened
        // later.
        restoreExpansionUnder(row);
    }
}

// -- filter

bool DeviceTree::passesFlags(const DeviceModel* model, const ONVIF_DEVICE_EX* device) const
{
    // With both flags on a device must pass both tests; with neither, every device passes.
    if (makerDevicesOnly)
        return hasVextoraDeviceBrand(DeviceFacts(device)) && (!ipv6Only || model->hasIpv6LanAddress(device));
    if (ipv6Only)
        return model->hasIpv6LanAddress(device);
    return true;
}

void DeviceTree::clearHiddenCurrent()
{
    if (!currentIndex().isValid() || !isFilteredOut(currentIndex()))
        return;
    clearSelection();
    if (selectionModel() != nullptr)
        selectionModel()->clearCurrentIndex();
}

int DeviceTree::filterCameras(const QString& text, bool makerOnly, bool ipv6)
{
    const QString needle = text.trimmed();
    // Compared after trimming and before the old text is overwritten: going from "cam" to "cam "
    // is no change.
    const bool textChanged = needle != filterText;
    filterText = needle;
    makerDevicesOnly = makerOnly;
    ipv6Only = ipv6;
    if (isLocationGrouping()) {
        const int count = filterLocationTree(textChanged);
        clearHiddenCurrent();
        return count;
    }
    auto* model = qobject_cast<DeviceModel*>(this->model());
    if (model == nullptr)
        return 0;
    int visible = 0;
    for (int r = 0; r < model->rowCount(); r++) {
        const QModelIndex device = model->index(r, 0);
        const bool passes = passesFlags(model, model->getOrgData(device));
        const bool matches =
            passes && (needle.isEmpty() || model->searchableText(device, true).contains(needle, Qt::CaseInsensitive));
        bool anyChannel = false;
        for (int h = 0; h < model->rowCount(device); h++) {
            const QModelIndex channel = model->index(h, 0, device);
            // A matching device shows all its channels; otherwise a channel needs a match of its
            // own. For "door", a device "Hall" with channels "Door 1" and "Yard" is shown and
            // opened with "Door 1" alone, and counts as one. A device that fails the flags shows
            // nothing.
            const bool shown = passes && (matches || model->data(channel, Qt::DisplayRole)
                                                         .toString()
                                                         .contains(needle, Qt::CaseInsensitive));
            setRowHidden(h, device, !shown);
            anyChannel = anyChannel || shown;
        }
        const bool shown = matches || anyChannel;
        setRowHidden(r, QModelIndex(), !shown);
        if (!matches && anyChannel)
            expand(device);
        // Devices are counted, not their channels.
        if (shown)
            visible++;
    }
    clearHiddenCurrent();
    return visible;
}

int DeviceTree::filterLocationTree(bool textChanged)
{
    if (locationModel == nullptr || deviceModel.isNull() || model() != locationModel)
        return 0;
    int total = 0;
    {
        // The filter opens rows itself, and those must not be taken for the user's expansion.
        QScopedValueRollback<bool> restoring(expansionRestoring, true);
        total = filterLocationRows(QModelIndex(), filterText.isEmpty(), textChanged);
    }
    // Once the text is cleared, the rows opened for its matches go back to the remembered
    // expansion.
    if (textChanged && filterText.isEmpty())
        restoreLocationExpansion();
    return total;
}

// Returns how many rows without children stay shown under parent. matchAll means that the text is
// empty or a row above has matched, so everything below is shown unless a flag rules it out.
int DeviceTree::filterLocationRows(const QModelIndex& parent, bool matchAll, bool textChanged)
{
    int sum = 0;
    const bool flagged = makerDevicesOnly || ipv6Only;
    for (int r = 0; r < locationModel->rowCount(parent); r++) {
        const QModelIndex row = locationModel->index(r, 0, parent);
        const CameraLocationModel::Node* node = locationModel->node(row);
        // The flags come before the text: a camera that fails them is hidden with its children,
        // even in a folder whose name matches.
        if (flagged && node != nullptr && !node->isFolder &&
            !passesFlags(deviceModel, deviceModel->getOrgData(QModelIndex(node->sourceIndex)))) {
            setRowHidden(r, parent, true);
            continue;
        }
        const bool matched =
            matchAll || locationModel->searchableText(row).contains(filterText, Qt::CaseInsensitive);
        const bool hasChildren = locationModel->rowCount(row) > 0;
        // For "north", a folder "North" with three cameras gives 3, and a folder "South" whose
        // only match is "North gate" gives 1, so the sum is 4. A folder whose rows all drop out
        // gives 0 and is hidden.
        const int count = hasChildren ? filterLocationRows(row, matched, textChanged) : (matched ? 1 : 0);
        setRowHidden(r, parent, count == 0);
        // Rows are opened only for a new text; when just a flag changes, a folder the user has
        // closed stays closed.
        if (textChanged && !filterText.isEmpty() && hasChildren && count > 0)
            expand(row);
        sum += count;
    }
    return sum;
}
