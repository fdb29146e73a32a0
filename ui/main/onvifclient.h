// The main window. For now a placeholder that keeps the window's start-up and
// shutdown duties: it loads the saved device list into the store, is the owner of
// the devices (g_pMainOnvifClient), and at destruction saves the devices shown as
// top-level rows and empties the store. It shows the store's devices in the
// device tree.
#pragma once

#include <QWidget>

class DeviceTree;
class QLabel;

class OnvifClient : public QWidget {
    Q_OBJECT

public:
    explicit OnvifClient(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~OnvifClient() override;

    // Adds the saved LAN devices the store does not hold yet.
    void loadDeviceConfig();
    // Saves every device shown as a top-level row, in row order.
    void saveDeviceConfig();
    // Only the name and state columns of the tree are shown; applied again after
    // the tree switches between the flat list and location grouping.
    void configureDeviceTreeColumns();
    DeviceTree* deviceTree() const { return deviceTree_; }

private:
    void initDevTree();
    void startLog();
    void updateSummary();

    QLabel* summary_ = nullptr;
    DeviceTree* deviceTree_ = nullptr;
};
