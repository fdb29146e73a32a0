// PresetManager: the PTZ presets of the camera's current profile; stores the
// camera's present position as a new preset, removes one, or moves the camera to
// one. changed tells the opener that the tile's preset list is out of date.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/device_dialog.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

class Ui_PresetManager;

class PresetManager : public DeviceDialog {
    Q_OBJECT

public:
    PresetManager(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~PresetManager() override;

    // A preset was added or removed on the camera; read by the opener after exec().
    bool changed = false;

    // The name offered for a new preset: "Preset N", N the number of presets
    // taken plus one, or the next one not taken.
    static QString defaultPresetName(const QStringList& taken);

    void addPreset(const char* name, const char* token);

public slots:
    void slotSetPreset();
    void slotRemovePreset();
    void slotGotoPreset();

private:
    void initDialog();
    void setButtonsEnabled(bool enabled);
    void information(const QString& title, const QString& text);

    std::unique_ptr<Ui_PresetManager> ui;
    QByteArray profileToken; // the current profile's, empty when it has none
};
