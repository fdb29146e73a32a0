// AnalyticsSetting: switches the camera's motion-region rule on or off, sets its
// sensitivity and draws its region over the camera's last snapshot. The rule lives
// in the analytics configuration of the device's current Media2 profile; the camera
// is read 200 ms after the dialog is built.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/device_dialog.h"

#include <QByteArray>
#include <QPolygon>
#include <QSize>
#include <QTimer>

#include <memory>

class Ui_AnalyticsSetting;

class AnalyticsSetting : public DeviceDialog {
    Q_OBJECT

public:
    AnalyticsSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~AnalyticsSetting() override;

    // The camera read has ended (or had nothing to read).
    bool readDone() const { return readDone_; }
    bool ruleFound() const { return motionRuleFound; }
    bool analyticsConfigurationPresent() const { return configPresent; }

public slots:
    void slotTimeout();
    void slotConfirm();

private:
    enum class Action { None, Delete, Modify, Create, Attach };

    void initDialog();
    void failed(const QString& text);

    std::unique_ptr<Ui_AnalyticsSetting> ui;
    ONVIF_DEVICE_EX* device;
    QTimer readTimer;
    QByteArray profileToken; // the current profile's, empty without one
    QSize bounds;            // of the video source configuration; invalid without one
    bool haveSourceConfig = false;
    bool confirmPending = false;
    bool motionRuleFound = false;
    bool configPresent = false;
};
