// ImageSetting: the imaging settings of one video source of a camera. One row per
// value the camera reports, each slider fitted to the camera's range, sliders shown
// or hidden with the mode of their group, and Apply sending back the whole settings
// record only when it differs from what the camera holds.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/services/imaging/img_req.h"
#include "onvif/services/imaging/img_res.h"
#include "ui/kit/device_dialog.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <memory>

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class Ui_ImageSetting;

class ImageSetting : public DeviceDialog {
    Q_OBJECT

public:
    // device: the stored record of a LAN camera, or a scratch record of a remote one
    // (not owned; it must outlive the dialog). videoSourceToken: the source of a
    // remote channel; a LAN camera's source is taken from its record.
    ImageSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags,
        const QByteArray& videoSourceToken = QByteArray());
    ~ImageSetting() override;

    // Both reads succeeded and every control is filled.
    bool settingsLoaded() const { return loaded; }
    // Waits in a local event loop (the window keeps painting) until the reads
    // have ended; settingsLoaded() then.
    bool waitForSettings();
    bool isRemote() const { return remoteDevice; }
    const onvif_ImagingSettings& settingsRead() const { return readSettings; }

    // What Apply would send for the controls' present state: readSettings with
    // every element it carries taken from its control, a control the operator did
    // not move keeping the value as read.
    onvif_ImagingSettings settingsFromControls() const;

    // Slider steps of a value: round(value × 100) in double.
    static int sliderSteps(float value);
    static QString valueText(float value); // %g

public slots:
    void slotApply();
    void slotFocusModeChanged(int index);
    void slotWhiteBalanceModeChanged(int index);
    void slotBacklightModeChanged(int index);
    void slotWideDynamicRangeModeChanged(int index);
    void slotExposureModeChanged(int index);

private:
    struct Read;

    void initDialog();
    void connSignalSlot();
    bool getVideoSourceToken(char* buffer, int size) const;
    void applyReads(const Read& read);
    void fillControls(onvif_ImagingSettings* settings, onvif_ImagingOptions* options);
    void initModeBox(QComboBox* box, const QList<QPair<const char*, int>>& offered, bool present, int value,
        const char* (*toString)(int));
    void initValueRows(onvif_ImagingSettings* settings, onvif_ImagingOptions* options);
    void hideGroup(int group);
    void rememberControls();
    void showReadError(const QString& text, const Read& read);
    void information(const QString& text);
    void showIfVisible(const char* slider, bool shown);

    int getComboBoxValue(QComboBox* box) const;
    bool selectByValue(QComboBox* box, int value);
    void addComboBoxItem(QComboBox* box, const char* text, int value);

    std::unique_ptr<Ui_ImageSetting> ui;
    ONVIF_DEVICE_EX* device;
    QByteArray videoSourceToken;
    bool remoteDevice = false;
    bool loaded = false;
    onvif_ImagingSettings readSettings {};
    // Control positions as filled (and after each successful Apply): a control
    // still there sends the value as read.
    QHash<const QObject*, int> filledAt;
    // Sliders whose range the camera gave; the others stay hidden.
    QSet<const QSlider*> ranged;
};
