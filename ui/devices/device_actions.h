// The shared device actions of the device context menu, in DeviceAction order:
// text, tooltip and whether each is checkable. Whoever makes them connects them.
#pragma once

#include <QList>

class QAction;
class QObject;

// Makes one action per DeviceAction, owned by parent (may be null).
QList<QAction*> makeDeviceActions(QObject* parent);
