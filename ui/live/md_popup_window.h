// MDPopupWindow: the motion pop-up, a small video wall of the camera channels
// that reported motion, titled with the newest one. It never takes the keyboard
// from the window the operator works in and blocks nothing; it stays above the
// console, and the console's modal dialogs do not block it (see Prompt::exec), so
// it can be closed while one is open. Closing it stops its
// streams; motion does not bring it back for 10 seconds after a close.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/dialog_title_bar.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class Ui_MDPopupWindow;
class WidgetManager;

// The channel a motion came from and the names the title gives it.
struct MotionPopupSource {
    QString sourceToken; // video source; empty: the camera's current profile
    QString cameraName;  // empty: the camera's address stands in
    QString channelName; // empty when the motion named no channel
};

class MDPopupWindow : public DialogTitleBar {
    Q_OBJECT

public:
    static constexpr uint32_t kReopenHoldMs = 10000;

    MDPopupWindow(QWidget* parent, Qt::WindowFlags flags);
    ~MDPopupWindow() override;

    // Puts the channel on a tile unless one shows it already, and names it in the
    // title either way.
    void addMDDevice(ONVIF_DEVICE_EX* device, const MotionPopupSource& motion = {});
    bool isVideoWindowExist(const QString& host, int port, const QString& sourceToken = QString()) const;
    // Within 10 seconds of the operator's close.
    bool reopenHeld() const;
    // Shows the window unless it is up already or reopenHeld(), without taking
    // the active window or the keyboard focus.
    void show();
    WidgetManager* wall() const;

    // The millisecond clock (sys_os_get_ms by default); tests set their own.
    static void setClock(std::function<uint32_t()> clock);

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui_MDPopupWindow> ui;
    uint32_t m_closedAt = 0;
    bool m_closedOnce = false;
    // Where the activation goes back to when showing activated the window anyway
    // (platforms that ignore "show without activating").
    QPointer<QWidget> m_handBackTo;
    QPointer<QWidget> m_handBackFocus;
};
