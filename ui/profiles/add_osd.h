// AddOSD: the editor that adds an on-screen display to the video source of the
// device's current profile, or changes one, over Media; AddOSD2 is its Media2 twin
// on the same form and implementation. It opens at once, reads the camera's OSD
// options (and in modify mode the OSD) on a worker, and Confirm sends from the
// worker; exec() ends Accepted only after the camera took the OSD.
#pragma once

#include "app/current_profile_tokens.h"
#include "app/onvif_device_ex.h"
#include "onvif/model/media_options_types.h"
#include "onvif/model/onvif_osd_types.h"
#include "ui/kit/device_dialog.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QComboBox;
class Ui_AddOSD;

class AddOSD : public DeviceDialog {
    Q_OBJECT

public:
    // token empty: add a new OSD; else change the OSD with that token.
    AddOSD(ONVIF_DEVICE_EX* device, const QString& token, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~AddOSD() override;

    // Fills osd from the controls: 1 when complete, 0 when nothing may be sent
    // (the empty required control has the focus then).
    int getOSDConfiguration(onvif_OSDConfiguration* osd);
    // A new OSD's token: "osdtoken_" and a random number.
    static QString newToken();
    static void selectComboboxItemByData(QComboBox* box, const QVariant& value);

public slots:
    void slotConfirm();
    void slotTypeChanged(int index);
    void slotPositionChanged(int index);
    void slotTextTypeChanged(int index);

protected:
    AddOSD(ONVIF_DEVICE_EX* device, const QString& token, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2);

private:
    struct Read;

    void initDialog();
    void connSignalSlot();
    void startRead();
    void readEnded(bool ok, const Read& read, const QString& reason);
    void initOptions(const onvif_OSDOptions& options);
    void initTextOptions(const onvif_OSDTextOptions& options);
    void initImageOptions(const onvif_OSDImgOptions& options);
    void showOSD(const onvif_OSDConfiguration& osd);
    void send(const onvif_OSDConfiguration& osd);
    void message(const QString& title, const QString& text);
    bool modifyMode() const { return !token_.isEmpty(); }

    std::unique_ptr<Ui_AddOSD> ui;
    QString token_;
    QString videoSourceConfigurationToken_; // of the loaded OSD
    CurrentProfileTokens tokens_;
    std::optional<onvif_OSDConfiguration> loaded_; // what the camera had (its colours go back)
};

class AddOSD2 : public AddOSD {
    Q_OBJECT

public:
    AddOSD2(ONVIF_DEVICE_EX* device, const QString& token, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
};
