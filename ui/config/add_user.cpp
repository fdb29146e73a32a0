// The user editor and its checks of what was typed.
#include "ui/config/add_user.h"

#include "app/text_field.h"
#include "onvif/model/onvif_enums.h"
#include "ui/kit/prompt.h"
#include "ui_AddUser.h"

AddUser::AddUser(onvif_User* user, QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(new Ui_AddUser)
{
    ui->setupUi(this);
    initDialog(user);
    connSignalSlot();
}

AddUser::~AddUser() = default;

void AddUser::initDialog(onvif_User* user)
{
    // Index equals the level: a user of any level is shown and kept as it is.
    for (int level = UserLevel_Administrator; level <= UserLevel_Extended; level++)
        ui->cmbUserLevel->addItem(QString::fromLatin1(onvif_UserLevelToString(level)));
    if (user == nullptr)
        return;
    setWindowTitle(tr("Set User"));
    ui->editUserName->setText(textField(user->Username));
    ui->editUserName->setEnabled(false);
    const int level = int(user->UserLevel);
    // A level outside the list selects nothing instead of a wrong entry: with five entries 0 to 4
    // are kept, and 7 becomes -1, which slotConfirm hands on unless the user picks a level.
    ui->cmbUserLevel->setCurrentIndex(level >= 0 && level < ui->cmbUserLevel->count() ? level : -1);
    if (user->PasswordFlag)
        ui->editUserPass->setText(textField(user->Password));
}

void AddUser::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &AddUser::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &AddUser::slotConfirm);
}

void AddUser::refuse(QWidget* focus, const QString& text, bool parented)
{
    focus->setFocus();
    PromptRequest request;
    request.title = tr("Tips");
    request.text = text;
    Prompt::message(parented ? this : nullptr, request);
}

// The members are filled before the checks, so a refused attempt changes them too; only accept()
// makes them valid for the caller. The first failing check wins, and the dialog stays open for a
// correction.
void AddUser::slotConfirm()
{
    userName = ui->editUserName->text();
    password = ui->editUserPass->text();
    userLevel = ui->cmbUserLevel->currentIndex();
    if (userName.isEmpty()) {
        refuse(ui->editUserName, tr("User name can not be empty"), false);
        return;
    }
    if (ui->editUserPass2->text() != password) {
        refuse(ui->editUserPass2, tr("Password does not match"), true);
        return;
    }
    // A cut name or password would be another account or another password.
    if (userName.toUtf8().size() > kMaxUserBytes || password.toUtf8().size() > kMaxUserBytes) {
        // The limit counts UTF-8 bytes, not characters: 50 letters of two bytes each make 100
        // bytes and are refused. When both fields are too long, the focus goes to the name.
        refuse(userName.toUtf8().size() > kMaxUserBytes ? ui->editUserName : ui->editUserPass,
            tr("The user name or password is too long for the camera (at most 99 bytes)."), true);
        return;
    }
    accept();
}
