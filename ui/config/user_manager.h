// UserManager: the camera's user accounts in a table, with add, change and delete.
// Every change is sent when its editor is confirmed; the list is read again after.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/device_dialog.h"

#include <QString>

#include <memory>
#include <optional>

class Ui_UserManager;

class UserManager : public DeviceDialog {
    Q_OBJECT

public:
    UserManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~UserManager() override;

    void refreshUserTable();
    void addUser(const onvif_User* user);
    void initUsers(_UserList* users);

    // The new password of the account the client logs in with, when the camera
    // took one while the dialog ran; the opener stores it in the device record.
    std::optional<QString> ownPassword() const { return ownPassword_; }

public slots:
    void slotAddUser();
    void slotDeleteUser();
    void slotSetUser();

private:
    void initDialog();
    void connSignalSlot();
    // Sends user by CreateUsers (create) or SetUser; reads the list after success.
    void sendUser(const onvif_User& user, bool create);
    void failed(const QString& text);

    std::unique_ptr<Ui_UserManager> ui;
    QString loginName_; // the account of the device record
    std::optional<QString> ownPassword_;
};
