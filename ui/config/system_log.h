// SystemLog: the camera's System or Access log as text, read-only, saved to a
// text file named after the camera, the time of the read and the log type.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/device_dialog.h"

#include <QDateTime>

#include <memory>

class Ui_SystemLog;

class SystemLog : public DeviceDialog {
    Q_OBJECT

public:
    SystemLog(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~SystemLog() override;

    // "<host>-<y>-<M>-<d>-<h>-<m>-<type>.txt"; of the host only letters, digits
    // and ".-_" are kept (others become "_"), so a name never leaves its folder.
    static QString suggestedFileName(const QString& host, const QDateTime& time, int type);

public slots:
    void slotGet();
    void slotSave();

private:
    void initDialog();
    void connSignalSlot();

    std::unique_ptr<Ui_SystemLog> ui;
    QDateTime logTime; // invalid until the first successful read
    int logType = 0;
};
