// The camera login dialog in its plain, checked and camera-login modes.
#include "ui/devices/setloginuser.h"

#include "app/device_text_check.h"
#include "app/onvif_device_ex.h"
#include "onvif/core/onvif_transport.h"

#include "ui/kit/prompt.h"
#include "ui_setloginuser.h"

#include <QLabel>
#include <QPushButton>

// Lets the operator edit one camera's login and hands on only entries that pass the checks. The
// constructor fills the fields and connects the buttons; enablePlaybackLogin or enableLoginCheck
// may then add the feedback line. That line's presence and m_playbackLogin decide how slotConfirm
// ends: with a signal that leaves the box open, or with accept(). A valid confirmation copies the
// fields into m_user, m_password and m_authMethod, and applyLoginTo gives the camera those copies,
// not the live fields, so it belongs after a confirmation.
SetLoginUser::SetLoginUser(QString user, QString password, QString deviceName, signed char authMethod,
    QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags)
    , ui(std::make_unique<Ui_SetLoginUser>())
    , m_user(std::move(user))
    , m_password(std::move(password))
    , m_authMethod(authMethod)
{
    ui->setupUi(this);
    setWindowTitle(tr("Set login user") + QStringLiteral(" - %1").arg(deviceName));
    initDialog();
    connSignalSlot();
}

SetLoginUser::~SetLoginUser() = default;

void SetLoginUser::initDialog()
{
    ui->editUsername->setText(m_user);
    ui->editPassword->setText(m_password);
    // Named as the Add device dialog names them, in the interface's language.
    ui->cmbAuthMethod->addItem(tr("HTTP Digest"));
    ui->cmbAuthMethod->addItem(tr("WS-Username Token"));
    // The entry's index is the method's stored value: 0 is digest, 1 the username token.
    // slotConfirm reads it back the same way, so the order of the two items above must not change.
    ui->cmbAuthMethod->setCurrentIndex(m_authMethod != 0 ? 1 : 0);
}

void SetLoginUser::connSignalSlot()
{
    connect(ui->btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &SetLoginUser::slotConfirm);
}

void SetLoginUser::enablePlaybackLogin(const QString& cameraName, const QString& text)
{
    setWindowTitle(cameraName.isEmpty() ? tr("Camera login") : tr("Camera login — %1").arg(cameraName));
    ui->btnConfirm->setText(tr("Connect"));
    ui->btnConfirm->setDefault(true);
    m_playbackLogin = true;
    addFeedbackLine();
    setPlaybackFeedback(text, false, true);
}

void SetLoginUser::enableLoginCheck(const QString& text)
{
    addFeedbackLine();
    setPlaybackFeedback(text, false, false);
}

void SetLoginUser::addFeedbackLine()
{
    // Both mode switches come through here; a second one reuses the label already there.
    if (m_feedback != nullptr)
        return;
    // The form's stretch has to leave this cell before the label takes the row. removeItem gives
    // up ownership, so the item is deleted here and the form's pointer to it cleared.
    if (QLayoutItem* stretch = ui->gridLayout->itemAtPosition(3, 1)) {
        ui->gridLayout->removeItem(stretch);
        delete stretch;
        ui->verticalSpacer = nullptr;
    }
    m_feedback = new QLabel(this);
    m_feedback->setObjectName(QStringLiteral("playbackLoginFeedback"));
    m_feedback->setTextFormat(Qt::PlainText);
    m_feedback->setWordWrap(true);
    ui->gridLayout->addWidget(m_feedback, 3, 0, 1, 2);
}

void SetLoginUser::hideAuthMethod()
{
    ui->label_3->hide();
    ui->cmbAuthMethod->hide();
}

void SetLoginUser::setPlaybackFeedback(const QString& text, bool busy, bool clearPassword)
{
    if (m_feedback == nullptr)
        return;
    // Both copies go: password() would otherwise still return the old one until the next
    // confirmation.
    if (clearPassword) {
        ui->editPassword->clear();
        m_password.clear();
    }
    m_feedback->setText(text);
    fitFeedback();
    ui->editUsername->setEnabled(!busy);
    ui->editPassword->setEnabled(!busy);
    ui->cmbAuthMethod->setEnabled(!busy);
    ui->btnConfirm->setEnabled(!busy);
    // The fields are enabled again above first, since a disabled widget cannot take the focus.
    // With a name present, the password is the likelier thing to retype.
    if (!busy) {
        if (!ui->editUsername->text().trimmed().isEmpty())
            ui->editPassword->setFocus();
        else
            ui->editUsername->setFocus();
    }
}

// A top-level window does not grow by itself for a wrapped label: make room for
// every line of the feedback at the current width.
void SetLoginUser::fitFeedback()
{
    QLayout* grid = layout();
    grid->activate();
    const int needed = grid->hasHeightForWidth() ? grid->totalHeightForWidth(width()) : grid->totalSizeHint().height();
    // The minimum follows each text, up or down, while the window itself only grows: at 200 high
    // with 240 needed it becomes 240, with 180 needed it stays at 200.
    setMinimumHeight(needed);
    if (height() < needed)
        resize(width(), needed);
}

QString SetLoginUser::validationError(const QString& user, const QString& password, bool requireUser)
{
    if (requireUser && user.trimmed().isEmpty())
        return tr("Enter the camera username.");
    // The limit counts UTF-8 bytes, not characters: 31 ASCII letters pass, while 16 letters of two
    // bytes each make 32 and are refused.
    if (user.toUtf8().size() > kMaxLoginBytes || password.toUtf8().size() > kMaxLoginBytes)
        return tr("The camera username or password is too long for this client.");
    // Both go into request header lines: a line break would start a header of its own.
    if (hasControlCharacter(user) || hasControlCharacter(password))
        return tr("The camera username and password cannot contain line breaks, tabs or other control characters.");
    return QString();
}

void SetLoginUser::slotConfirm()
{
    if (m_feedback != nullptr && !ui->btnConfirm->isEnabled())
        return; // a login attempt is running
    // The ONVIF layer would silently cut a longer entry to 31 bytes and store a
    // login the camera never accepts, so both modes refuse it; only the camera
    // login insists on a user name.
    const QString error = validationError(ui->editUsername->text(), ui->editPassword->text(), m_playbackLogin);
    if (!error.isEmpty()) {
        if (m_feedback != nullptr) {
            setPlaybackFeedback(error, false, false);
        } else {
            PromptRequest request;
            request.icon = QMessageBox::Information;
            request.title = tr("Set login user");
            request.text = error;
            Prompt::message(this, request);
        }
        return;
    }
    m_user = ui->editUsername->text();
    m_password = ui->editPassword->text();
    m_authMethod = static_cast<signed char>(ui->cmbAuthMethod->currentIndex());
    // The feedback line exists in camera-login mode too, so the flag is tested first.
    if (m_playbackLogin)
        emit playbackLoginRequested();
    else if (m_feedback != nullptr)
        emit loginCheckRequested();
    else
        accept();
}

bool SetLoginUser::applyLoginTo(ONVIF_DEVICE_EX* device)
{
    if (device == nullptr || device->is_p2p != 0) {
        setPlaybackFeedback(tr("The camera is no longer available."), false, false);
        return false;
    }
    if (device->info_thread != 0) {
        setPlaybackFeedback(tr("The camera is still being checked. Try again in a moment."), false, false);
        return false;
    }
    // Each toUtf8() result lives until the end of its statement, so the pointers hold for the
    // whole call.
    onvif_SetAuthInfo(&device->onvif_device, user().toUtf8().constData(), password().toUtf8().constData());
    onvif_SetAuthMethod(&device->onvif_device, authMethod() != 0 ? 1 : 0);
    return true;
}
