// PresetManager: the PTZ presets of the camera's current profile; stores the
// camera's present position as a new preset, removes one, or moves the camera to
// one. changed tells the opener that the tile's preset list is out of date.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/main/dialog_title_bar.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

class DeviceCall;
class Ui_PresetManager;

class PresetManager : public DialogTitleBar {
    Q_OBJECT

public:
    PresetManager(ONVIF_DEVICE_EX* device, QWidget* parent, Qt::WindowFlags flags);
    ~PresetManager() override;

    // A preset was added or removed on the camera; read by the opener after exec().
    bool changed = false;

    // The wall clock in milliseconds the names of new presets are made from; tests
    // set their own (null: the system's).
    using Clock = std::function<uint32_t()>;
    static void setClock(Clock clock);
    // "Preset" and the clock's value cut to 32 bits as a signed number, at least 8 wide.
    static QString presetName(uint32_t ms);

    void addPreset(const char* name, const char* token);
    // Whether a camera call runs (the buttons wait for it).
    bool busy() const;

public slots:
    void slotSetPreset();
    void slotRemovePreset();
    void slotGotoPreset();

private:
    void initDialog();
    void setButtonsEnabled(bool enabled);
    void information(const QString& title, const QString& text);

    std::unique_ptr<Ui_PresetManager> ui;
    std::unique_ptr<DeviceCall> call_;
    QByteArray profileToken; // the current profile's, empty when it has none
};
