// What the device tree needs of the video wall to drop a device or channel row on
// a live tile. The wall (a QObject) implements it and declares it with
// Q_INTERFACES(LiveDropTarget), so the tree can hold it through a guarded pointer.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>

class QWidget;

class LiveDropTarget {
public:
    virtual ~LiveDropTarget() = default;
    // The visible live tile under globalPoint, or null when there is none or the
    // wall does not take drops now (hidden, inactive window, pop-up open ...).
    virtual QWidget* liveDropTileAt(const QPoint& globalPoint) const = 0;
    // Opens the device-model row index on the tile under globalPoint; nothing
    // when the index is no longer valid or no tile is there.
    virtual void dropLiveChannelAt(const QPoint& globalPoint, const QPersistentModelIndex& index) = 0;
};

#define LiveDropTarget_iid "com.vextora.client.LiveDropTarget"
Q_DECLARE_INTERFACE(LiveDropTarget, LiveDropTarget_iid)
