// AddEventAction: makes one event action rule: on an event type, go to a PTZ
// preset of an online device, or start an external program.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/dialog_title_bar.h"

#include <memory>

class DeviceModel;
class Ui_AddEventAction;

class AddEventAction : public DialogTitleBar {
    Q_OBJECT

public:
    AddEventAction(DeviceModel* model, ONVIF_DEVICE* device, QWidget* parent, Qt::WindowFlags flags);
    ~AddEventAction() override;

    // The rule made by Confirm (zero until then).
    const EventAction& eventAction() const { return m_action; }
    // Fills the preset list from a list the caller holds.
    void setupPresets(const _PTZPresetList* presets);

public slots:
    void slotConfirm();
    void slotBrowse();
    void slotActionTypeChanged(int index);
    void slotDeviceChanged(int index);

private:
    void initDialog();
    void connSignalSlot();
    void initDevices();
    void initPresets();
    void setupDevicePresets(ONVIF_DEVICE_EX* device);

    std::unique_ptr<Ui_AddEventAction> ui;
    DeviceModel* m_model;
    ONVIF_DEVICE* m_device;
    EventAction m_action {};
};
