// The camera connection dialog: the operator types a camera's ONVIF address, port,
// login, authentication method and HTTPS choice, to add a camera or change one.
// It checks what was typed and keeps the checked values for its opener; it never
// talks to the camera and never writes the record it was filled from.
#pragma once

#include "onvif/model/onvif_device.h"
#include "ui/kit/dialog_title_bar.h"

#include <QString>

#include <cstdint>
#include <memory>

class Ui_AddDevice;

class AddDevice : public DialogTitleBar {
    Q_OBJECT

public:
    // Longest user name and password the ONVIF record keeps, in UTF-8 bytes.
    static constexpr int kMaxLoginBytes = 31;
    // Longest host the record keeps, in UTF-8 bytes.
    static constexpr int kMaxHostBytes = 127;

    // device null: add a camera; else change that one (filled from it, not written).
    // A remote camera ("p2p://" host) keeps its host and port: only its login and
    // method can be changed here.
    AddDevice(ONVIF_DEVICE* device, QWidget* parent, Qt::WindowFlags flags);
    ~AddDevice() override;

    // The checked results, valid after exec() returned Accepted: the host trimmed,
    // without IPv6 brackets and with a "%25" zone separator decoded; the port;
    // the login as typed; 0 or 1 for HTTPS; 0 HTTP Digest, 1 WS-Username Token.
    QString ip;
    int port = 0;
    QString user;
    QString pass;
    int https = 0;
    uint8_t authMethod = 1;

public slots:
    void slotConfirm();

private:
    void initDialog();
    void connSignalSlot();
    // Checks the typed host (storing its final form in ip) and port (portRead:
    // the port text was a number); a refusal shows its box and returns false.
    bool hostAndPortAccepted(bool portRead);
    // A warning box (title, text) over the dialog, which stays open.
    void refuse(const QString& title, const QString& text);

    std::unique_ptr<Ui_AddDevice> ui;
    ONVIF_DEVICE* device_ = nullptr;
    bool remote_ = false;
};
