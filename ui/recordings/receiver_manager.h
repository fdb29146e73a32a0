// ReceiverManager: the receivers a device keeps to pull other devices' streams,
// with create, change and delete. The list opens at once and fills when its read
// returns; each change is sent from a worker and the list is read again after it.
// A refused create or change shows the device's reason and opens the editor again
// with what was entered.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/model/onvif_access_types.h"
#include "ui/kit/dialog_title_bar.h"

#include <QByteArray>

#include <memory>
#include <optional>

class DeviceCall;
class WorkerRegistry;
class Ui_ReceiverManager;

class ReceiverManager : public DialogTitleBar {
    Q_OBJECT

public:
    ReceiverManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~ReceiverManager() override;

    void refreshReceiverTable();
    void addReceiver(const onvif_Receiver& receiver);
    bool busy() const;

signals:
    // A read or a write ended.
    void callEnded();

public slots:
    void slotCreate();
    void slotModify();
    void slotDelete();

private:
    void initDialog();
    void connSignalSlot();
    // Runs the editor (token empty: create) from shown values, then sends.
    void edit(const QByteArray& token, const onvif_Receiver* shown, const std::optional<onvif_ReceiverConfiguration>& entered);
    void tip(const QString& text);

    std::unique_ptr<Ui_ReceiverManager> ui;
    std::unique_ptr<DeviceCall> call_;
};
