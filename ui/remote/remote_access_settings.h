// The "Remote access" group of the system settings: the signalling server, STUN
// and TURN servers (the TURN password in the password vault, never in the settings
// file) and the IPv4 preference. The sessions started afterwards use them. The
// loopback-only switch is for tests and tools (the p2p/loopbackOnly setting), not
// the operator's dialog, which leaves it as it is.
#pragma once

#include <QGroupBox>

class QCheckBox;
class QLineEdit;

class RemoteAccessSettings : public QGroupBox {
    Q_OBJECT

public:
    explicit RemoteAccessSettings(QWidget* parent = nullptr);

    // Checks the fields and saves them; on a bad value tells the operator through
    // the prompt seam, focuses the field and saves nothing (false).
    bool apply();

private:
    bool refuse(QWidget* field, const QString& text);

    QLineEdit* signal_;
    QLineEdit* stun_;
    QLineEdit* turn_;
    QLineEdit* turnUser_;
    QLineEdit* turnPassword_;
    QCheckBox* preferIpv4_;
    bool passwordStored_ = false;
};
