// An empty relay object with one signal carrying a device record; registered as a
// meta-type for queued connections.
#pragma once

#include "onvif/model/onvif_device.h"

#include <QObject>

class RunOnUIThread : public QObject {
    Q_OBJECT

public:
    RunOnUIThread() = default;

signals:
    void RestartServer(ONVIF_DEVICE* device);
};

Q_DECLARE_METATYPE(ONVIF_DEVICE*)
