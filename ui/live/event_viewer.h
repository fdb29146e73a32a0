// EventViewer: the ONVIF messages stored for one device, newest first, rebuilt
// whenever the main window announces new messages of that device.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/dialog_title_bar.h"

#include <memory>

class Ui_EventViewer;

class EventViewer : public DialogTitleBar {
    Q_OBJECT

public:
    EventViewer(ONVIF_DEVICE* device, QWidget* parent, Qt::WindowFlags flags);
    ~EventViewer() override;

    void setTableRow(int row, const onvif_NotificationMessage* message);

public slots:
    void slotRefresh();
    void slotEventNotifyEx(ONVIF_DEVICE_EX* device, int count);

private:
    void initDialog();
    void connSignalSlot();

    std::unique_ptr<Ui_EventViewer> ui;
    ONVIF_DEVICE* m_device;
};
