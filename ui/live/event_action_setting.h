// EventActionSetting: the table of a device's event action rules (at most
// DEVICE_EVENT_ACTION_MAX), written back into the device record on Confirm.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/dialog_title_bar.h"

#include <memory>

class DeviceModel;
class Ui_EventActionSetting;

class EventActionSetting : public DialogTitleBar {
    Q_OBJECT

public:
    EventActionSetting(DeviceModel* model, ONVIF_DEVICE_EX* device, QWidget* parent, Qt::WindowFlags flags);
    ~EventActionSetting() override;

    // Appends one rule as the last row.
    void addEventAction(const EventAction& action);

public slots:
    void slotConfirm();
    void slotAdd();
    void slotRemove();

private:
    void initDialog();
    void connSignalSlot();
    // Add is refused once the table holds as many rules as the device keeps.
    void updateAddButton();

    std::unique_ptr<Ui_EventActionSetting> ui;
    DeviceModel* m_model;
    ONVIF_DEVICE_EX* m_device;
};
