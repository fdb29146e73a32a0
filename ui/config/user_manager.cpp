// The user manager: the table, and the add, change and delete commands on the
// window's workers.
#include "ui/config/user_manager.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/device/tds_res.h"
#include "ui/config/add_user.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui_UserManager.h"

#include <QTableWidgetItem>

#include <cstring>
#include <vector>

namespace {

// Lists a camera's user accounts and sends additions, changes and deletions of them. The table is
// the only store of the accounts: refreshUserTable fills it from the camera, and the change and
// delete commands build their requests from the current row. Each command first checks that call_
// is idle, then asks the operator, then starts a write, and a successful write triggers a new
// read. When the changed account is the one in loginName_, the accepted password is also kept in
// ownPassword_ for the opener.
onvif_User makeUser(const QString& name, const QString& password, bool sendPassword, int level)
{
    onvif_User user;
    // Zeroing leaves PasswordFlag at 0, so a user built without a password carries no password
    // instead of an empty one.
    memset(&user, 0, sizeof(user));
    copyTextField(user.Username, name);
    if (sendPassword) {
        user.PasswordFlag = 1;
        copyTextField(user.Password, password);
    }
    // A negative level means that none was determined and falls back to the plain user level.
    user.UserLevel = static_cast<onvif_UserLevel>(level < 0 ? UserLevel_User : level);
    return user;
}

QString reasonOf(ONVIF_DEVICE_EX& working)
{
    return QString::fromUtf8(onvif_GetErrString(&working.onvif_device));
}

} // namespace

UserManager::UserManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags)
    : DeviceDialog(device, workers, parent, flags), ui(new Ui_UserManager)
{
    ui->setupUi(this);
    setStatusLabel(ui->labStatus);
    // Taken once from the snapshot; sendUser and slotDeleteUser compare against it to recognise
    // the client's own account.
    loginName_ = textField(call_->snapshot().onvif_device.username);
    initDialog();
    connSignalSlot();
}

UserManager::~UserManager() = default;

void UserManager::initDialog()
{
    setWindowTitle(tr("User manager") + QStringLiteral(" - %1").arg(call_->caption()));
    // Column 2 holds passwords the camera returned. It is hidden from view but still read by
    // slotSetUser.
    ui->tableUser->setColumnHidden(2, true);
    ui->tableUser->setColumnWidth(1, 200);
    refreshUserTable();
}

void UserManager::connSignalSlot()
{
    connect(ui->btnAddUser, &QPushButton::clicked, this, &UserManager::slotAddUser);
    connect(ui->btnDeleteUser, &QPushButton::clicked, this, &UserManager::slotDeleteUser);
    connect(ui->btnSetUser, &QPushButton::clicked, this, &UserManager::slotSetUser);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &UserManager::close);
    // A double click acts as the Set button does; slotSetUser ignores the clicked item and works
    // on the current row.
    connect(ui->tableUser, &QTableWidget::itemDoubleClicked, this, &UserManager::slotSetUser);
}

void UserManager::refreshUserTable()
{
    // Carries the accounts from the first lambda, which talks to the camera, to the second, which
    // alone touches the table.
    auto users = std::make_shared<std::vector<onvif_User>>();
    call_->start(DeviceCall::Read,
        [users](ONVIF_DEVICE_EX& working) {
            tds_GetUsers_RES reply {};
            const bool ok = onvif_tds_GetUsers(&working.onvif_device, nullptr, &reply) != 0;
            // Each user is copied by value because the list is freed right after the loop. After a
            // failed call the loop does not run, but the free still does, so a partly filled reply
            // is released too.
            for (_UserList* node = reply.User; ok && node != nullptr; node = node->next)
                users->push_back(node->User);
            onvif_free_Users(&reply.User);
            return ok;
        },
        [this, users](bool ok, ONVIF_DEVICE_EX&) {
            if (!ok)
                return; // a failed read leaves the table as it was
            // Cleared only once a good reply is in hand; this also deletes the old items, so
            // pointers to them must not be kept across a refresh.
            ui->tableUser->setRowCount(0);
            for (const onvif_User& user : *users)
                addUser(&user);
        });
}

void UserManager::addUser(const onvif_User* user)
{
    const int row = ui->tableUser->rowCount();
    ui->tableUser->insertRow(row);
    ui->tableUser->setItem(row, 0, new QTableWidgetItem(textField(user->Username)));
    // The level is stored as text, which slotSetUser turns back into the enum value; both
    // directions must use the same names.
    ui->tableUser->setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(onvif_UserLevelToString(user->UserLevel))));
    // The cell is created only when the camera sent a password. A missing item therefore means
    // "not reported", which slotSetUser tells apart from an empty password.
    if (user->PasswordFlag)
        ui->tableUser->setItem(row, 2, new QTableWidgetItem(textField(user->Password)));
}

void UserManager::initUsers(_UserList* users)
{
    // Replaces all rows; a null list leaves the table empty. The nodes are only read, and the
    // caller still has to free them.
    ui->tableUser->setRowCount(0);
    for (_UserList* node = users; node != nullptr; node = node->next)
        addUser(&node->User);
}

void UserManager::failed(const QString& text)
{
    inform(tr("Tips"), text);
}

void UserManager::sendUser(const onvif_User& user, bool create)
{
    // The lambdas share this copy, so the caller's user may be a temporary, as it is in both
    // slots.
    auto sent = std::make_shared<onvif_User>(user);
    const QString name = textField(user.Username);
    // True only for a change that carries a password for the login account. A new level alone has
    // PasswordFlag 0 and leaves ownPassword_ untouched.
    const bool own = !create && name == loginName_ && user.PasswordFlag;
    call_->start(DeviceCall::Write,
        [sent, create](ONVIF_DEVICE_EX& working) {
            return (create ? onvif_tds_CreateUsers(&working.onvif_device, sent.get(), nullptr)
                           : onvif_tds_SetUser(&working.onvif_device, sent.get(), nullptr)) != 0;
        },
        [this, sent, create, name, own](bool ok, ONVIF_DEVICE_EX& working) {
            if (!ok) {
                failed(create ? tr("Add new user failed! reason : %1").arg(reasonOf(working))
                              : tr("Set user %1 failed. reason : %2").arg(name, reasonOf(working)));
                return;
            }
            // Recorded only after the camera accepted the change; a refused password must not
            // replace the working one in the device record.
            if (own)
                ownPassword_ = textField(sent->Password);
            refreshUserTable();
        });
}

void UserManager::slotAddUser()
{
    if (call_->busy())
        return;
    // No user is passed in, so the editor has nothing to start from; its public fields are read
    // after it was accepted.
    AddUser editor(nullptr, nullptr, Qt::WindowFlags());
    if (Prompt::exec(editor) != QDialog::Accepted)
        return;
    // The password flag is always set here, so even an empty password is sent for a new account.
    sendUser(makeUser(editor.userName, editor.password, true, editor.userLevel), true);
}

void UserManager::slotDeleteUser()
{
    if (call_->busy())
        return;
    const int row = ui->tableUser->currentRow();
    QTableWidgetItem* nameItem = row >= 0 ? ui->tableUser->item(row, 0) : nullptr;
    if (nameItem == nullptr)
        return;
    // Name and caption are copied before the question is shown, so the request and the messages do
    // not depend on the table item any more.
    const QString name = nameItem->text();
    const QString camera = call_->caption();
    // Deleting the login account gets its own wording, because the client logs in to this camera
    // with it.
    const QString question = name == loginName_
        ? tr("%1 is the account this client logs in to %2 with. Delete it?").arg(name, camera)
        : tr("Delete user %1 from %2?").arg(name, camera);
    if (!Prompt::confirmDestructive(this, tr("Delete User"), question))
        return;
    auto userName = std::make_shared<QByteArray>(name.toUtf8().left(AddUser::kMaxUserBytes));
    call_->start(DeviceCall::Write,
        [userName](ONVIF_DEVICE_EX& working) {
            // memcpy brings no terminator, so the zero fill has to supply the one behind the name.
            char field[100] = {};
            memcpy(field, userName->constData(), size_t(userName->size()));
            return onvif_tds_DeleteUsers(&working.onvif_device, field, nullptr) != 0;
        },
        [this, name](bool ok, ONVIF_DEVICE_EX& working) {
            if (!ok) {
                failed(tr("Delete user %1 failed! reason : %2").arg(name, reasonOf(working)));
                return;
            }
            refreshUserTable();
        });
}

void UserManager::slotSetUser()
{
    if (call_->busy())
        return;
    const int row = ui->tableUser->currentRow();
    QTableWidgetItem* nameItem = row >= 0 ? ui->tableUser->item(row, 0) : nullptr;
    QTableWidgetItem* levelItem = row >= 0 ? ui->tableUser->item(row, 1) : nullptr;
    if (nameItem == nullptr || levelItem == nullptr)
        return;
    QTableWidgetItem* passwordItem = ui->tableUser->item(row, 2);
    // The editor gets the row's own values, with the password flag set only if the camera reported
    // one. The name is not taken from the editor afterwards, so an account cannot be renamed here.
    onvif_User shown = makeUser(nameItem->text(), passwordItem != nullptr ? passwordItem->text() : QString(),
        passwordItem != nullptr, onvif_StringToUserLevel(levelItem->text().toLatin1().constData()));
    AddUser editor(&shown, nullptr, Qt::WindowFlags());
    if (Prompt::exec(editor) != QDialog::Accepted)
        return;
    // An empty password (repeated empty) keeps the camera's.
    sendUser(makeUser(nameItem->text(), editor.password, !editor.password.isEmpty(), editor.userLevel), false);
}
