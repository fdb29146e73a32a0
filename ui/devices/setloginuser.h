// SetLoginUser: the login of one camera (user name, password, and the method its
// ONVIF requests authenticate with). Plain mode: a modal box the owner reads after
// acceptance. Camera-login mode (enablePlaybackLogin): a modeless prompt whose
// "Connect" asks the owner to try the login (playbackLoginRequested) and stays open
// until the owner accepts it; the owner reports progress in its feedback line.
// Checked mode (enableLoginCheck): the plain box whose confirming button asks the
// owner to check the login with the camera (loginCheckRequested), so a refused
// login is told in the box and the box stays open for another try.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/dialog_title_bar.h"

#include <QString>

#include <memory>

class QLabel;
class Ui_SetLoginUser;

class SetLoginUser : public DialogTitleBar {
    Q_OBJECT

public:
    // The ONVIF layer keeps at most this many bytes of a user name or password.
    static constexpr int kMaxLoginBytes = 31;

    // authMethod: 0 HTTP Digest, nonzero WS-UsernameToken. deviceName goes into the
    // title ("Set login user - <deviceName>").
    SetLoginUser(QString user, QString password, QString deviceName, signed char authMethod, QWidget* parent,
        Qt::WindowFlags flags);
    ~SetLoginUser() override;

    // The login as last confirmed (the constructor's values until then).
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    signed char authMethod() const { return m_authMethod; }

    // Switches to camera-login mode: "Camera login — <cameraName>" title, a
    // "Connect" button and a feedback line showing text; the password starts empty.
    void enablePlaybackLogin(const QString& cameraName, const QString& text);
    // Camera-login and checked modes: shows text; busy disables the inputs and the
    // confirming button;
    // clearPassword empties the password field and the stored password.
    void setPlaybackFeedback(const QString& text, bool busy, bool clearPassword);
    bool isPlaybackLogin() const { return m_playbackLogin; }
    // Switches to checked mode: title and buttons stay, a feedback line shows text;
    // the password is kept. The feedback is set with setPlaybackFeedback.
    void enableLoginCheck(const QString& text);
    // Gives the login entered to a LAN camera that can take it now. When the camera
    // is gone, remote or still being read, says so on the feedback line and returns
    // false; the camera keeps its login.
    bool applyLoginTo(ONVIF_DEVICE_EX* device);
    // Hides the ONVIF authentication method: a stream's login has none to choose.
    void hideAuthMethod();

    // The text that refuses the entries, or empty when they may be stored.
    static QString validationError(const QString& user, const QString& password, bool requireUser);

signals:
    void playbackLoginRequested();
    // Checked mode: the entries passed the checks and wait for the camera's word.
    void loginCheckRequested();

public slots:
    void slotConfirm();

private:
    void initDialog();
    void connSignalSlot();
    void fitFeedback();
    void addFeedbackLine();

    std::unique_ptr<Ui_SetLoginUser> ui;
    QString m_user;
    QString m_password;
    signed char m_authMethod = 0;
    QLabel* m_feedback = nullptr; // present only in camera-login and checked modes
    bool m_playbackLogin = false;
};
