// AudioEncodingSetting: the audio encoder of the device's current profile over
// Media, and AudioEncodingSetting2, its Media2 twin on the same form and
// implementation. Reads on a worker when it opens; Apply sends from the worker.
#pragma once

#include "app/current_profile_tokens.h"
#include "app/onvif_device_ex.h"
#include "onvif/model/onvif_media2_types.h"
#include "ui/kit/device_dialog.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Ui_AudioEncodingSetting;

class AudioEncodingSetting : public DeviceDialog {
    Q_OBJECT

public:
    enum ApplyOutcome { NothingToSend, Sent, Refused };

    AudioEncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~AudioEncodingSetting() override;

    bool changed = false;

    bool readFailed() const { return readFailed_; }

    // One encoder as offered: its name, and its values in the camera's order.
    struct Offer {
        int encoding = 0; // Media: onvif_AudioEncoding
        QString name;     // Media2: the encoding name
        QList<int> bitrates;
        QList<int> sampleRates;
    };

signals:
    void readFinished(bool ok);
    void applyFinished(int outcome, const QString& text);

public slots:
    void slotApply();
    void slotEncoderChanged(int index);

protected:
    AudioEncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2);

private:
    struct Read;

    void initDialog();
    void connSignalSlot();
    void startRead();
    void readEnded(bool ok, const Read& read, const QString& reason);
    void setEncoderCurrentIndex();
    const Offer* offerFor(int index) const;

    std::unique_ptr<Ui_AudioEncodingSetting> ui;
    bool readFailed_ = false;
    CurrentProfileTokens tokens_;
    std::vector<Offer> offers_;
    std::optional<onvif_AudioEncoderConfiguration> config_;
    std::optional<onvif_AudioEncoder2Configuration> config2_;
};

class AudioEncodingSetting2 : public AudioEncodingSetting {
    Q_OBJECT

public:
    AudioEncodingSetting2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
};
