// The network addresses of a LAN camera: the IPv4 and IPv6 device service
// addresses remembered for it and the family its next live connection uses.
#pragma once

#include "app/device_data.h"

#include <QDialog>

class QComboBox;

class LanAddressesDialog : public QDialog {
    Q_OBJECT

public:
    LanAddressesDialog(const DeviceData::LanAddresses& addresses, QWidget* parent);

    // The family chosen for live video: 0 automatic, 4 or 6.
    int liveFamily() const;

private:
    QComboBox* family_ = nullptr;
};
