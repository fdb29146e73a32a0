// The wall's layout controls: the preset and custom layout buttons, the wall alone
// on the whole screen, the layout kept across restarts, layout files and the video
// tour (every interval the wall shows the next page of stored devices).
#pragma once

#include "app/layout.h"
#include "ui/wall/video_poll_setting.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QAction;
class QBoxLayout;
class QButtonGroup;
class QPushButton;
class QWidget;
class WidgetManager;

class WallLayoutControls : public QObject {
    Q_OBJECT

public:
    // The widgets of the window's form the controls work on.
    struct Form {
        QWidget* window = nullptr;        // hidden while the wall fills the screen
        QWidget* wallContainer = nullptr; // taken out of the window for full screen
        QWidget* mainWidget = nullptr;
        QBoxLayout* mainLayout = nullptr; // the wall, then the layout bar
        QBoxLayout* layoutBar = nullptr;
        WidgetManager* wall = nullptr;
        // The form's preset buttons for 1, 4, 6, 9, 16 and 32 tiles, then Custom.
        QList<QAbstractButton*> presetButtons;
        QAbstractButton* customButton = nullptr;
    };
    // What the controls ask of the other concerns.
    struct Hooks {
        std::function<void()> cancelPlayAll;   // a tour start ends Play all
        std::function<int()> renderMode;
        std::function<QAction*()> tourAction;  // the checkable tour entry of the menu
        // Fills in the logins a layout file does not keep (asks the operator).
        std::function<void(Layout&)> completeLogins;
    };

    WallLayoutControls(const Form& form, Hooks hooks, QObject* parent);

    // Adds the 64-tile button after the 32-tile one and groups the buttons; the
    // button calls back through clicked64.
    QPushButton* buildLayoutButtons();
    void applyPresetLayout(int tiles);
    void applyCustomLayout(Layout layout);
    // Checks the button of the wall's current preset layout.
    void syncLayoutButtonState();

    bool wallFullScreen() const { return wallFullScreen_; }
    void enterFullScreen();
    void leaveFullScreen();

    // The wall's zones and streams kept across restarts.
    void saveWallLayout();
    void loadWallLayout();
    void saveLayoutToFile(const QString& path);
    void loadLayoutFromFile(const QString& path);

    // The video tour.
    void initTour();
    void startTour();
    void stopTour();
    // The menu entry was toggled: starts or stops the tour and names the next step.
    void toggleTour();
    void showTourStep();
    bool tourRunning() const { return tourTimer_.isActive(); }
    int tourIntervalMs() const { return tourTimer_.interval(); }
    const PollConfig& tourConfig() const { return tour_; }
    // Takes the settings the tour dialog confirmed (interval clamped to 10-10000 s).
    void setTourConfig(const PollConfig& config);
    void stopTimers() { tourTimer_.stop(); }

signals:
    void saveLayoutResult(int result, QString message);
    void loadLayoutResult(int result, QString message);
    // The 64-tile button was clicked (the window's slotLayout64).
    void layout64Clicked();

private:
    Form form_;
    Hooks hooks_;
    QButtonGroup* layoutGroup_ = nullptr;
    bool wallFullScreen_ = false;
    PollConfig tour_;
    QTimer tourTimer_;
    int tourPage_ = 0; // device-list row of the next tour step's first device
};
