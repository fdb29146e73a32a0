// SystemSetting: the application settings dialog. Six tabs over a copy of the
// window's SysConfig; "Save settings" checks both media folders, writes every
// setting through the one-key savers and accepts. Opening folders and the log,
// choosing folders and exporting or importing the wall layout act at once.
#pragma once

#include "ui/main/app_dialogs.h"
#include "ui/main/onvifclient.h"

#include <QMessageBox>

#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class Ui_SystemSetting;

class RemoteAccessSettings;

class SystemSetting : public SystemSettingDialog {
    Q_OBJECT

public:
    SystemSetting(SysConfig& config, QWidget* parent, Qt::WindowFlags flags);
    ~SystemSetting() override;

    const SysConfig& editedConfig() const override { return config; }
    Ui_SystemSetting* form() const { return ui.get(); }
    QButtonGroup* transportGroup() const { return m_transport; }
    QCheckBox* limitRecordTime() const { return m_limitRecordTime; }
    QCheckBox* srtpBox() const { return m_srtp; }

    // The text the audio device list gives the default entry's value: always
    // empty, so the default device is never stored as a device name.
    static QString defaultAudioDeviceValue() { return QString(); }

public slots:
    void slotConfirm();
    void slotOpenSnapshotPath();
    void slotOpenRecordPath();
    void slotBrowseSnapshotPath();
    void slotBrowseRecordPath();
    void slotSaveLayout();
    void slotLoadLayout();
    void slotSaveLayoutResult(int result, QString message) override;
    void slotLoadLayoutResult(int result, QString message) override;

private:
    void initDialog();
    void connSignalSlot();
    void fillAudioDevices();
    void buildTransportGrid();
    void buildRecordingLimits();
    void buildLoggingRow();
    void openFolder(QLineEdit* field, const QString& title, const QString& missing, const QString& failed);
    void browseFolder(QLineEdit* field, const QString& caption);
    void openDiagnosticLog();
    void warn(QMessageBox::Icon icon, const QString& title, const QString& text);

    std::unique_ptr<Ui_SystemSetting> ui;
    SysConfig config;
    QButtonGroup* m_transport = nullptr;
    QCheckBox* m_limitRecordTime = nullptr;
    QCheckBox* m_srtp = nullptr;
    RemoteAccessSettings* m_remoteAccess = nullptr;
};
