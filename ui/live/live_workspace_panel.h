// The live workspace panel: the Cameras, Views and Groups tabs over the device
// panel with the views and groups list, the startup view choice and the
// missing-channels notice bar above the wall; saved views and camera groups opened
// on the wall through paced jobs, the retry list of view channels that could not
// open, and the startup view opened by itself once its cameras are up. Also
// renaming a camera or channel and setting its location.
//
// The window makes it with the form's widgets, the wall, the wall's layout controls,
// the device list (its tree's filter) and the live-open queue it shares with the
// opener; the queue's timer drives the view and group channels
// (playNextWorkspaceChannel).
#pragma once

#include "app/live_diagnostics.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "app/onvif_device_ex.h"
#include "ui/live/live_open_queue.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class DeviceListController;
class DeviceModel;
class DeviceTree;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabBar;
class QWidget;
class VideoWidget;
class WallLayoutControls;
class WidgetManager;

class LiveWorkspacePanel : public QObject {
    Q_OBJECT

public:
    // The widgets of the window's form the panel builds into or shows and hides.
    struct Form {
        QWidget* window = nullptr; // parent of the panel's prompts, menus and dialogs
        QWidget* mainWidget = nullptr;
        QBoxLayout* mainLayout = nullptr;
        QWidget* leftWidget = nullptr;
        QBoxLayout* leftPanelLayout = nullptr;
        QBoxLayout* deviceActionsLayout = nullptr;
        QLineEdit* deviceFilter = nullptr;
        DeviceTree* devTree = nullptr;
        QWidget* addDeviceButton = nullptr;
        QWidget* refreshButton = nullptr;
        QWidget* deviceSummary = nullptr;
        QLabel* devicesLabel = nullptr;
        QLabel* deviceHint = nullptr;
    };
    // What the panel asks of the window's other concerns.
    struct Hooks {
        std::function<DeviceModel*()> deviceModel;
        std::function<int()> renderMode; // the settings' video render mode
        // Hands the device tree's filter controls in.
        std::function<void(QCheckBox* maker, QCheckBox* ipv6, QTabBar* tabs)> setFilterControls;
        // The tab bar the filter controls were last handed (null: the panel's own).
        std::function<QTabBar*()> handedTabs;
    };

    // wall, queue, layouts and deviceList outlive the panel.
    LiveWorkspacePanel(const Form& form, WidgetManager* wall, LiveOpenQueue* queue, WallLayoutControls* layouts,
        DeviceListController* deviceList, Hooks hooks, QObject* parent = nullptr);
    ~LiveWorkspacePanel() override;

    // Reads the stored views and groups and builds the panel's widgets into the form.
    void init();
    // The parent of the panel's prompts and dialogs (the window).
    QWidget* dialogParent() const { return form_.window; }

    // ---- Saved views and camera groups ----
    void saveLiveView(const QString& name);
    void duplicateLiveView(const QString& name);
    void openLiveView(const LiveWorkspace::View& view, bool automatic);
    void openLiveGroup(const QList<QVariant>& channels);
    QString viewChannelProblem(const LiveWorkspace::Channel& channel, StreamKind kind) const;
    QString viewChannelProblemLine(int zone, const LiveWorkspace::Channel& channel, const QString& problem) const;
    int availableViewChannels(const LiveWorkspace::View& view) const;
    bool isWorkspaceChannelOpen(const ONVIF_DEVICE_EX* device, const LiveWorkspace::Channel& channel) const;
    void refreshMissingViewChannels();
    void showMissingViewChannels();
    void retryMissingViewChannels();
    void editLiveGroup(const QString& name);

    // ---- The startup view ----
    void startStartupViewRetries();
    void stopStartupViewRetries();
    void tryOpenStartupView();
    bool startupViewRetrying() const;

    // ---- The paced jobs and the retries, ended by the commands that replace them ----
    void invalidateViewRetries();
    // The queue's wait ended: opens the next view or group channel.
    void playNextWorkspaceChannel();
    // Stops the startup and notice timers (window shutdown).
    void stopTimers();

    // ---- The views and groups list ----
    void openWorkspaceItem();
    // The list's menu for the item at pos (null without one); the caller runs and deletes it.
    QMenu* workspaceListMenu(const QPoint& pos);
    QString availableWorkspaceName(const QVariantMap& items, const QString& title, const QString& initial);
    bool saveWorkspaceItems(bool groups, const QVariantMap& map);
    // Rebuilds the views or groups list; select: the name made current, if any.
    void refreshWorkspaceList(const QString& select);
    const QVariantMap& workspaceViews() const;
    const QVariantMap& workspaceGroups() const;

    // ---- Names and locations of cameras and channels ----
    void renameLiveChannel(const QPersistentModelIndex& row);
    void editLiveLocation(const QPersistentModelIndex& row);

private:
    using WorkspaceJob = LiveOpenQueue::WorkspaceJob;

    void slotWorkspaceTabChanged(int index);
    void slotStartupViewChosen(int index);
    void refreshStartupViewChoice();
    void renameWorkspaceItem(bool groups, const QString& name);
    void removeWorkspaceItem(bool groups, const QString& name);
    bool workspaceBusy() const;
    DeviceModel* deviceModel() const;
    ONVIF_DEVICE_EX* deviceForChannel(const LiveWorkspace::Channel& channel) const;

    Form form_;
    WidgetManager* wall_ = nullptr;
    LiveOpenQueue& queue_;
    WallLayoutControls& layouts_;
    DeviceListController& deviceList_;
    Hooks hooks_;

    QVariantMap views_;  // name -> view map, as stored
    QVariantMap groups_; // name -> list of channel maps, as stored
    QList<WorkspaceJob> retryJobs_;
    uint64_t retryGeneration_ = 1;
    QTimer noticeTimer_;
    QTimer startupTimer_;
    QElapsedTimer startupClock_;
    // The panel's widgets (owned by their parents).
    QPointer<QWidget> noticeBar_;
    QPointer<QLabel> noticeLabel_;
    QPointer<QPushButton> noticeRetry_;
    QPointer<QTabBar> tabs_;
    QPointer<QListWidget> list_;
    QPointer<QPushButton> openButton_;
    QPointer<QPushButton> newButton_;
    QPointer<QWidget> filterRow_;
    QPointer<QWidget> startupRow_;
    QPointer<QComboBox> startupChoice_;
};
