// NetworkSetting: a camera's network configuration, one tab each (interfaces and
// gateway, host name, DNS, NTP, dynamic DNS, protocols, zero configuration,
// discovery mode). Confirm writes only the showing tab and only what differs from
// what the camera last reported, then reads that tab again. A change that takes
// the camera away from the address the client uses is asked for first, and the
// record follows the camera to its new address.
//
// Tab 0 lives in network_setting_ip.cpp, tabs 1 to 7 in
// network_setting_services.cpp; this file builds the dialog and reads.
#pragma once

#include "app/onvif_device_ex.h"
#include "app/network_read.h"
#include "ui/kit/device_dialog.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Ui_NetworkSetting;

class NetworkSetting : public DeviceDialog {
    Q_OBJECT

public:
    NetworkSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~NetworkSetting() override; // removes the discovery monitor

    // Moves the stored record to host and port and has it read (the window does it
    // as Modify device does). Without one the record's address is changed alone.
    using AddressMover = std::function<void(ONVIF_DEVICE_EX* device, const QString& host, int port)>;
    void setAddressMover(AddressMover mover) { mover_ = std::move(mover); }

    // Where a sent change that cut the client off waits for the camera ("" when
    // nothing waits): "host:port".
    QString waitingAddress() const;

    // A Hello of the camera's endpoint naming host and port (UI thread; the
    // discovery monitor queues it here).
    void monitorCallback(const QString& host, int port);

public slots:
    void slotConfirm();
    void slotInterfaceChanged(int index);
    void slotIPv4AddressChanged(int index);
    void slotIPv6AddressChanged(int index);
    void slotIPDHCPChanged(int state);
    void slotHostnameDHCPChanged(int state);
    void slotDNSDHCPChanged(int state);
    void slotNTPDHCPChanged(int state);
    void slotHttpPortChanged(int index);
    void slotHttpsPortChanged(int index);
    void slotRtspPortChanged(int index);

private:
    struct Target {
        QString host;
        int port = 0;
    };

    void initDialog();
    void connSignalSlot();
    // Reads the tabs of the mask on a worker and fills them; then runs after.
    void readTabs(unsigned tabs, std::function<void()> after = {});
    void applyRead(const NetworkRead& read);
    void showTabNote();

    // Fills of the tabs (network_setting.cpp and network_setting_ip.cpp).
    void initNetworkInterfaces(const std::vector<onvif_NetworkInterface>& interfaces);
    void initNetworkDefaultGateway(const onvif_NetworkGateway& gateway);
    void showInterface(const onvif_NetworkInterface* interface);
    void initHostName(const tds_GetHostname_RES& hostname);
    void initDNS(const tds_GetDNS_RES& dns);
    void initNTP(const tds_GetNTP_RES& ntp);
    void initDynamicDNS(const tds_GetDynamicDNS_RES& dynamicDns);
    void initNetworkProtocols(const onvif_NetworkProtocol& protocols);
    void initZeroConfiguration(const onvif_NetworkZeroConfiguration& zero, bool ok);
    void initDiscoveryMode(int mode);

    // Confirm of tab 0 and of the other tabs.
    void confirmInterfaces();
    void confirmService(int tab);
    bool confirmProtocolsCutOff(const onvif_NetworkProtocol& request, std::optional<Target>* moveTo);

    // The cut-off: moving the record and waiting for the camera.
    Target recordAddress() const;
    void moveRecord(const Target& to);
    void waitFor(const Target& to);
    void registerMonitor();
    void refreshInterfaces();
    bool askCutOff();

    void tips(const QString& text, QWidget* focus);
    void warning(const QString& text);

    std::unique_ptr<Ui_NetworkSetting> ui;
    AddressMover mover_;
    QByteArray endpoint_;
    bool monitored_ = false;
    bool refreshPending_ = false;
    std::optional<Target> waiting_;

    // What the camera reported when each tab was last read.
    std::vector<onvif_NetworkInterface> interfaces;
    onvif_NetworkGateway readGateway {};
    tds_GetHostname_RES readHostname {};
    tds_GetDNS_RES readDNS {};
    tds_GetNTP_RES readNTP {};
    tds_GetDynamicDNS_RES readDynamicDNS {};
    onvif_NetworkProtocol readProtocols {};
    int readDiscoveryMode = 0;
    onvif_NetworkZeroConfiguration readZeroConfiguration {};
    // Tabs without a successful read yet (all until the opening read ends): never
    // written, Confirm reads them again.
    unsigned failedTabs_ = (1u << NetTabCount) - 1;
    QString failedReason_[NetTabCount];
};
