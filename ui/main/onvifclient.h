// The main window. For now a placeholder that keeps the window's start-up and
// shutdown duties: it loads the saved device list into the store, is the owner of
// the devices (g_pMainOnvifClient), and at destruction saves the devices shown as
// top-level rows and empties the store.
#pragma once

#include <QWidget>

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

private:
    void startLog();
    void updateSummary();

    QLabel* summary_ = nullptr;
};
