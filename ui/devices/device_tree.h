// The device panel's tree: the device model as a flat list of devices with their
// channels, or the location folders of CameraLocationModel; a filter by text, by
// the maker's devices and by IPv6; the memory of expanded folders; and dragging a
// device or channel row onto a live tile of the wall (no drag object: the tree
// tracks the mouse itself and hands the device-model index to the wall).
#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTreeView>

#include "app/onvif_device_ex.h"

class CameraLocationModel;
class DeviceModel;
class LiveDropTarget;

class DeviceTree : public QTreeView {
    Q_OBJECT

public:
    explicit DeviceTree(QWidget* parent = nullptr);
    ~DeviceTree() override;

    // The wall that receives dropped rows (a QObject implementing LiveDropTarget,
    // or null); a running drag is cancelled first.
    void setLiveDropTarget(QObject* wall);
    void cancelChannelDrag();
    bool isChannelDragging() const { return dragging; }

    bool isLocationGrouping() const;
    bool isLocationFolder(const QModelIndex& index) const;
    // The device-model index of a shown row (unchanged in the flat list); invalid
    // for a folder or a row whose device row is gone.
    QModelIndex deviceIndex(const QModelIndex& index) const;
    QModelIndex currentDeviceIndex() const;
    // Makes a device-model row current (mapped into the folders when grouping);
    // clears the current index when that row is hidden.
    void setCurrentDeviceIndex(const QModelIndex& index);
    // Switches between the flat list and the location folders; false when there
    // is no device model to switch to.
    bool setLocationGrouping(bool on);
    CameraLocationModel* locationGroupingModel() const { return locationModel; }

    // Applies the filter; the number of visible device rows (flat) or of visible
    // rows without children (grouped).
    int filterCameras(const QString& text, bool makerDevicesOnly, bool ipv6Only);
    int filterLocationTree(bool textChanged);
    void restoreLocationExpansion();
    bool isFilteredOut(const QModelIndex& index) const;

signals:
    // After a rebuild of the folders while a filter is set: the new visible count.
    void cameraFilterResultsChanged(int count);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool passesFlags(const DeviceModel* model, const ONVIF_DEVICE_EX* device) const;
    int filterLocationRows(const QModelIndex& parent, bool matchAll, bool textChanged);
    void restoreExpansionUnder(const QModelIndex& parent);
    void clearHiddenCurrent();
    void onExpansionChanged(const QModelIndex& index, bool expanded);
    void onLocationAboutToReset();
    void onLocationReset();
    LiveDropTarget* dropTarget() const;

    QPoint pressGlobalPos;
    QPersistentModelIndex dragIndex;
    QPointer<QObject> liveDropTarget;
    bool dragging = false;
    CameraLocationModel* locationModel = nullptr;
    QPointer<DeviceModel> deviceModel;
    QSet<QString> expandedLocationKeys;
    QPersistentModelIndex resetCurrentIndex;
    QString filterText;
    bool makerDevicesOnly = false;
    bool ipv6Only = false;
    bool expansionRestoring = false;
};
