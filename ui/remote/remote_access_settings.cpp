// The remote access settings group.
#include "p2p/session/p2p_ice_config.h"
#include "p2p/signal/ws_client.h"

#include "ui/remote/remote_access_settings.h"

#include "app/app_settings.h"
#include "app/secret_store.h"
#include "ui/kit/prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

RemoteAccessSettings::RemoteAccessSettings(QWidget* parent) : QGroupBox(tr("Remote access"), parent)
{
    setObjectName(QStringLiteral("remoteAccessGroup"));
    auto* form = new QFormLayout(this);
    signal_ = new QLineEdit(getP2PSignalServer(), this);
    signal_->setObjectName(QStringLiteral("editP2PSignalServer"));
    signal_->setPlaceholderText(QStringLiteral("ws://host:port/"));
    form->addRow(tr("Signalling server"), signal_);
    // Shown joined with ", " because apply splits the text at commas and trims each part, so an
    // unchanged field is saved as the same list.
    stun_ = new QLineEdit(getP2PStunServers().join(QStringLiteral(", ")), this);
    stun_->setObjectName(QStringLiteral("editP2PStunServers"));
    stun_->setPlaceholderText(tr("host:port, separated by commas"));
    form->addRow(tr("STUN servers"), stun_);
    turn_ = new QLineEdit(getP2PTurnServer(), this);
    turn_->setObjectName(QStringLiteral("editP2PTurnServer"));
    turn_->setPlaceholderText(QStringLiteral("host:port"));
    form->addRow(tr("TURN server"), turn_);
    turnUser_ = new QLineEdit(getP2PTurnUser(), this);
    turnUser_->setObjectName(QStringLiteral("editP2PTurnUser"));
    turnPassword_ = new QLineEdit(this);
    turnPassword_->setObjectName(QStringLiteral("editP2PTurnPassword"));
    turnPassword_->setEchoMode(QLineEdit::Password);
    // The stored password is never put in the field; an empty field keeps it.
    QString stored;
    // Only whether a password exists is kept; the value read stays in this local. An entry that is
    // found but empty counts as none, and the field then shows no "unchanged" hint.
    passwordStored_ = PasswordVault::read(p2pTurnPasswordKey(), &stored) == SecretStore::Result::Found &&
                      !stored.isEmpty();
    turnPassword_->setPlaceholderText(passwordStored_ ? tr("unchanged") : QString());
    // User and password share a row: the Network tab has no room to spare.
    auto* credentials = new QHBoxLayout;
    credentials->addWidget(turnUser_, 1);
    auto* passwordLabel = new QLabel(tr("TURN password"), this);
    passwordLabel->setBuddy(turnPassword_);
    credentials->addWidget(passwordLabel);
    credentials->addWidget(turnPassword_, 1);
    form->addRow(tr("TURN user"), credentials);
    preferIpv4_ = new QCheckBox(tr("Prefer IPv4"), this);
    preferIpv4_->setObjectName(QStringLiteral("chkP2PPreferIpv4"));
    preferIpv4_->setChecked(getP2PPreferIpv4());
    auto* choices = new QHBoxLayout;
    choices->addWidget(preferIpv4_);
    choices->addStretch(1);
    form->addRow(choices);
    auto* note = new QLabel(tr("Applies to remote devices connected afterwards."), this);
    note->setProperty("subtle", true);
    note->setWordWrap(true);
    form->addRow(note);
}

// Returns false in every case, so that apply can show the message and leave in one statement.
bool RemoteAccessSettings::refuse(QWidget* field, const QString& text)
{
    PromptRequest request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Remote access");
    request.text = text;
    // The text can quote what the operator typed. As plain text, markup in it is shown literally
    // rather than rendered.
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
    field->setFocus();
    return false;
}

// Checks the signalling, STUN and TURN addresses first, then stores the password, and writes the
// settings last. The password store is a write that can itself fail, so it sits between the two: a
// bad address leaves the vault unchanged, and a failed vault leaves the settings unchanged. The
// first refusal ends the call, so the operator sees one message at a time.
bool RemoteAccessSettings::apply()
{
    const QString signal = signal_->text().trimmed();
    if (!signal.isEmpty() && !vxp2p::parseWsUrl(signal.toStdString()))
        return refuse(signal_, tr("The signalling server must be a ws:// or wss:// address."));
    QStringList stun;
    // For "a:1, , b:2" the parts are "a:1", a blank and "b:2": the blank is skipped and two
    // entries are saved. p2pIceHostPort serves only as a check; the trimmed text is what is
    // stored.
    for (const QString& line : stun_->text().split(QLatin1Char(','))) {
        const QString entry = line.trimmed();
        if (entry.isEmpty())
            continue;
        if (p2pIceHostPort(entry.toStdString()).empty())
            return refuse(stun_, tr("\"%1\" is not a STUN server (host:port).").arg(entry));
        stun << entry;
    }
    const QString turn = turn_->text().trimmed();
    if (!turn.isEmpty() && p2pIceHostPort(turn.toStdString()).empty())
        return refuse(turn_, tr("\"%1\" is not a TURN server (host:port).").arg(turn));
    // Unlike the other text fields this is not trimmed, as spaces can be part of a password.
    const QString password = turnPassword_->text();
    if (!password.isEmpty() && !PasswordVault::store(p2pTurnPasswordKey(), password))
        return refuse(turnPassword_, tr("The secret store is unavailable: the TURN password was not saved."));

    saveP2PSignalServer(signal);
    saveP2PStunServers(stun);
    saveP2PTurnServer(turn);
    saveP2PTurnUser(turnUser_->text().trimmed());
    saveP2PPreferIpv4(preferIpv4_->isChecked());
    return true;
}
