// The device panel's location grouping: a read-only tree over the device model in
// which channels sit in nested location folders ("Building / Floor 2"), sorted
// naturally, with a "No location" folder last and devices that cannot be placed
// (remote devices, devices without identity) at the top level after the folders.
//
// Device and channel rows show the device model's data; this model only adds the
// folders and decides where each row is shown. Every rebuild is a full reset;
// views keep their state by row keys. User-interface thread only.
#pragma once

#include "app/live_workspace.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class DeviceModel;
class QCollator;

class CameraLocationModel : public QAbstractItemModel {
public:
    // One node; owned by its parent. The tree view reads key, isFolder and
    // sourceIndex through an index's internal pointer.
    struct Node {
        Node* parentNode = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        QPersistentModelIndex sourceIndex; // device and channel rows: the device-model row (column 0)
        QString name;                      // folders: the level's name
        QString path;                      // folders: the levels down to this one, joined by " / "
        QString rowLocationKey;            // rows with a valid channel: key of that channel's location
        QString key;                       // folders: location key; rows with a valid channel: row key
        int row = 0;
        bool isFolder = false;
        bool isUnassigned = false;
    };

    CameraLocationModel(DeviceModel* deviceModel, QObject* parent = nullptr);
    ~CameraLocationModel() override;

    // The levels of a location text: split on "/", parts trimmed, empty parts
    // dropped, at most 8 levels (the rest joined onto the 8th with " / ").
    static QStringList locationPath(const QString& text);
    // "unassigned" for no levels, else "location:" + levels joined by "/", case-folded.
    static QString locationKey(const QStringList& levels);

    void rebuild();
    // The first row showing the device-model row of deviceModelIndex (column kept).
    QModelIndex displayIndex(const QModelIndex& deviceModelIndex) const;
    // The LAN channel of a device-model row.
    LiveWorkspace::Channel channel(const QModelIndex& deviceModelIndex) const;
    // What the tree filter searches in a row.
    QString searchableText(const QModelIndex& index) const;
    // The node behind an index of this model, or null.
    const Node* node(const QModelIndex& index) const;
    DeviceModel* deviceModel() const { return source.data(); }

    // The tree view marks the model active while it shows it; deferred rebuilds
    // are scheduled only then.
    void setActive(bool on) { active = on; }
    bool isActive() const { return active; }
    void stopPendingRebuild() { rebuildTimer.stop(); }
    bool rebuildPending() const { return rebuildTimer.isActive(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Node* addDeviceRow(Node* parent, const QModelIndex& deviceModelIndex, const LiveWorkspace::Channel& channel);
    Node* folderFor(const QStringList& levels);
    Node* append(Node* parent);
    void sortFolders(Node* node, const QCollator& collator);
    void scheduleRebuild();
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    QString locationKeyOf(const QModelIndex& deviceModelIndex) const;
    // The folders' icon, made once: a new icon per paint would add a scaled copy to
    // the pixmap cache each time.
    const QIcon& folderIcon() const;

    QPointer<DeviceModel> source;
    QTimer rebuildTimer;
    bool active = false;
    Node root;
    QHash<QString, Node*> folders;
    QHash<QPersistentModelIndex, QList<Node*>> sourceRows;
    mutable QIcon folderIconCache;
};
