// RelayOutputSetting: the camera's relay outputs (digital outputs); changes a
// relay's mode, delay time and idle state, and switches it on or off.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/device_dialog.h"

#include <memory>

class QListWidgetItem;
class Ui_RelayOutputSetting;

class RelayOutputSetting : public DeviceDialog {
    Q_OBJECT

public:
    RelayOutputSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~RelayOutputSetting() override;

    // Item data of a relay's list entry.
    static constexpr int ModeRole = Qt::UserRole + 1;
    static constexpr int IdleStateRole = Qt::UserRole + 2;
    static constexpr int DelayRole = Qt::UserRole + 3;


public slots:
    void slotSet();
    void slotActivate();
    void slotDeactivate();
    void slotItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    void initRelays();
    void initRelayOptions(int delayMaximum);
    void connSignalSlot();
    void setState(bool active);
    void setButtonsEnabled(bool enabled);
    void tips(const QString& text);

    std::unique_ptr<Ui_RelayOutputSetting> ui;
};
