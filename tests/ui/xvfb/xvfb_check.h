// Start-up and tools shared by the check programs that drive the console on a real
// X server: the console's identity, message pools and style sheet; the main
// window's loopback-only surroundings with the camera simulator's record; failures
// counted and printed; waiting on the event loop; screenshots.
#pragma once

#include "app/device_data.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QComboBox;
class QMenu;
class QWidget;

namespace xvfbcheck {

// After the QApplication is made: the console's organisation and application
// names, the message pools, and the style sheet read from sheet_path (none when
// null). False, with a FAIL line printed, when the pools or the sheet are missing.
bool startCheck(QApplication& app, const char* sheet_path);

// The main window's surroundings: the log off, the store published as the
// application's device data, discovery off and the event receiver on a free
// loopback port. The store is withdrawn again when this goes.
class CheckConsole {
public:
    CheckConsole();
    ~CheckConsole();
    CheckConsole(const CheckConsole&) = delete;
    CheckConsole& operator=(const CheckConsole&) = delete;

    // Adds the simulator's camera at 127.0.0.1:port (admin/admin) to the store,
    // every host counting as local for the device reads. Owned by the store.
    ONVIF_DEVICE_EX* addLoopbackCamera(int port);

    DeviceData store;
};

// Clears device and fills in the simulator's address 127.0.0.1:port with the
// admin/admin account.
void fillLoopbackCamera(ONVIF_DEVICE_EX& device, int port);

// Prints "FAIL: what" at once and counts it.
void fail(const QString& what);
int failures();

// Runs events until done() holds (at most wait_ms), then a short while more so
// the screen shows the outcome. True when done() held.
bool settleUntil(const std::function<bool()>& done, int wait_ms = 20000);

// xdotool on the real X server, as an operator's mouse and keyboard; fails when
// it does, then lets the outcome show.
void xdotool(const QStringList& args);
// Moves the pointer to global and clicks button there, repeat times.
void clickAt(const QPoint& global, int button = 1, int repeat = 1);
// Clicks the middle of widget; fails, without clicking, when it is null or hidden.
void clickWidget(QWidget* widget);

// The widget's window is shown on the X server (mapped and exposed).
bool exposed(const QWidget* widget);

// A menu or button text without its mnemonic marks.
QString plainText(QString text);
// Chooses text from a combo box with the mouse: opens its list and clicks the item.
bool chooseFromCombo(QComboBox* box, const QString& text);
// Right-clicks at global (a row of a view) and, once its context menu shows, clicks
// entry in it. The menu runs its own event loop, so the entry is clicked from a timer
// inside that loop, after shown (may be null) had the shown menu (a screenshot, say);
// a menu without entry enabled is a failure and is closed. Then waits up to wait_ms
// for done(). True once the entry was clicked and done() held.
bool runFromContextMenu(const QPoint& global, const QString& entry, const std::function<void(QMenu&)>& shown,
    const std::function<bool()>& done, int wait_ms);

// Screenshots of the whole screen go to folder as <name>.png.
void setShotsFolder(const QString& folder);
void shootScreen(const QString& name);

// Fails, naming label, on a visible button or one-line label of dialog narrower
// than its text needs, and on a nearly blank picture of dialog.
void checkDialogLook(QWidget& dialog, const QString& label);

// Shows the widget, lets it lay out, checks its look (checkDialogLook) and saves
// its grab at path.
void shootDialog(QWidget& dialog, const QString& path);

} // namespace xvfbcheck
