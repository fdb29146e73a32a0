// AudioEncodingSetting: the audio encoder of the device's current profile over
// Media, and AudioEncodingSetting2, its Media2 twin on the same form and
// implementation. Reads on a worker when it opens; Apply sends from the worker.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/model/onvif_media2_types.h"
#include "ui/profiles/encoder_dialog.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Ui_AudioEncodingSetting;

class AudioEncodingSetting : public EncoderDialog {
    Q_OBJECT

public:
    AudioEncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~AudioEncodingSetting() override;

    // One encoder as offered: its name, and its values in the camera's order.
    struct Offer {
        int encoding = 0; // Media: onvif_AudioEncoding
        QString name;     // Media2: the encoding name
        QList<int> bitrates;
        QList<int> sampleRates;
    };

public slots:
    void slotApply() override;
    void slotEncoderChanged(int index) override;

protected:
    AudioEncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2);

private:
    struct Read;

    void initDialog();
    void startRead();
    void fill(const Read& read);
    void setEncoderCurrentIndex();
    const Offer* offerFor(int index) const;

    std::unique_ptr<Ui_AudioEncodingSetting> ui;
    std::vector<Offer> offers_;
    std::optional<onvif_AudioEncoderConfiguration> config_;
    std::optional<onvif_AudioEncoder2Configuration> config2_;
};

class AudioEncodingSetting2 : public AudioEncodingSetting {
    Q_OBJECT

public:
    AudioEncodingSetting2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
};
