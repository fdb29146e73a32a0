// EncodingSetting: the video encoder of the device's current profile over Media,
// and EncodingSetting2, its Media2 twin on the same form and implementation
// (each keeps its own class name and translation context). The dialog opens at
// once, reads the options and the configuration on a worker and fills when they
// return; Apply sends from the worker and tells the window which encoder changed.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/model/onvif_media2_types.h"
#include "ui/profiles/encoder_dialog.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class Ui_EncodingSetting;

class EncodingSetting : public EncoderDialog {
    Q_OBJECT

public:
    EncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~EncodingSetting() override;

signals:
    // The camera took a new configuration; its token.
    void encoderApplied(const QString& encoderToken);

public slots:
    void slotApply() override;
    void slotEncoderChanged(int index) override;

protected:
    EncodingSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2);

private:
    struct Read;

    void initDialog();
    void startRead();
    void fill(const Read& read);

    // Media
    void fillMedia();
    // An item "NAME W x H" with its encoding (Media: the enumeration; Media2: the
    // name) and size; both services' lists are filled through it.
    void addEncoderOption(const QVariant& encoding, const QString& name, int width, int height);
    void setEncoderProfile(int encoding);
    void showEncoderExtra(bool show);
    bool buildMediaRequest(onvif_VideoEncoderConfiguration& out) const;
    // Media2
    void fillMedia2();
    void setEncoderParams();
    const onvif_VideoEncoder2ConfigurationOptions* options2For(const QString& encoding) const;
    void setFramerateOptions(const onvif_VideoEncoder2ConfigurationOptions* options);
    void setGovLengthOptions(const onvif_VideoEncoder2ConfigurationOptions* options);
    void setProfileOptions(const onvif_VideoEncoder2ConfigurationOptions* options);
    bool buildMedia2Request(onvif_VideoEncoder2Configuration& out) const;
    // The configured item (a resolution or a rate the options do not list) is kept
    // as an item of its own so that an untouched Apply writes it back.
    void setEncoderCurrentIndex();

    std::unique_ptr<Ui_EncodingSetting> ui;
    trt_GetVideoEncoderConfigurationOptions_RES options_ {};
    std::optional<onvif_VideoEncoderConfiguration> config_;
    std::vector<onvif_VideoEncoder2ConfigurationOptions> options2_;
    std::optional<onvif_VideoEncoder2Configuration> config2_;
    int profileListEncoding_ = -1; // the Media encoding the profile list was filled for
    int qualityShown_ = 0; // the quality shown at opening; untouched keeps the camera's
};

class EncodingSetting2 : public EncodingSetting {
    Q_OBJECT

public:
    EncodingSetting2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
};
