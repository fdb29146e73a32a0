// AddUser: the editor UserManager opens to add a camera user or change one.
#pragma once

#include "onvif/model/onvif_device_types.h"
#include "ui/kit/dialog_title_bar.h"

#include <QString>

#include <memory>

class Ui_AddUser;

class AddUser : public DialogTitleBar {
    Q_OBJECT

public:
    // The longest user name or password a request carries, in UTF-8 bytes.
    static constexpr int kMaxUserBytes = 99;

    // user null: add a user; else change that one (its name cannot change).
    AddUser(onvif_User* user, QWidget* parent, Qt::WindowFlags flags);
    ~AddUser() override;

    // Valid after an accepted exec(): the name, the password (empty with an empty
    // repeat: keep the camera's), and the level (the onvif_UserLevel value, all
    // five listed; -1 when none is chosen).
    QString userName;
    QString password;
    int userLevel = -1;

public slots:
    void slotConfirm();

private:
    void initDialog(onvif_User* user);
    void connSignalSlot();
    void refuse(QWidget* focus, const QString& text, bool parented);

    std::unique_ptr<Ui_AddUser> ui;
};
