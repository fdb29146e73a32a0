// MDPopupWindow: the motion pop-up, a small video wall of the cameras that
// reported motion. After the operator closes it, motion keeps adding cameras
// but does not bring the window back for 10 seconds.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/main/dialog_title_bar.h"

#include <cstdint>
#include <functional>
#include <memory>

class Ui_MDPopupWindow;
class WidgetManager;

class MDPopupWindow : public DialogTitleBar {
    Q_OBJECT

public:
    static constexpr uint32_t kReopenHoldMs = 10000;

    MDPopupWindow(QWidget* parent, Qt::WindowFlags flags);
    ~MDPopupWindow() override;

    void addMDDevice(ONVIF_DEVICE_EX* device);
    bool isVideoWindowExist(const QString& host, int port) const;
    // Shows the window unless it was closed within the last 10 seconds.
    void show();
    WidgetManager* wall() const;

    // The millisecond clock (sys_os_get_ms by default); tests set their own.
    static void setClock(std::function<uint32_t()> clock);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui_MDPopupWindow> ui;
    uint32_t m_closedAt = 0;
    bool m_closedOnce = false;
};
