// OSDSetting: the camera's on-screen displays in a table, with add, modify and
// delete, over Media; OSDSetting2 is its Media2 twin on the same form and
// implementation. The list is read on a worker when it opens and after every
// change the camera took; the editor (AddOSD, AddOSD2) runs through the prompt seam.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/model/onvif_osd_types.h"
#include "ui/kit/device_dialog.h"

#include <QString>

#include <memory>
#include <vector>

class Ui_OSDSetting;

class OSDSetting : public DeviceDialog {
    Q_OBJECT

public:
    OSDSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~OSDSetting() override;

    void refreshOSDTable();
    void addOSD(const onvif_OSDConfiguration* osd);
    void initOSDs(const std::vector<onvif_OSDConfiguration>& osds);
    // The text of the "Content" column for osd.
    static QString contentText(const onvif_OSDConfiguration& osd);

signals:
    // A read of the list ended; ok when the table was rebuilt.
    void refreshed(bool ok);

public slots:
    void slotAdd();
    void slotModify();
    void slotDelete();

protected:
    OSDSetting(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags, bool media2);

private:
    void initDialog();
    void initOSDTable();
    void connSignalSlot();
    void runEditor(const QString& token);
    QString currentToken() const;

    std::unique_ptr<Ui_OSDSetting> ui;
};

class OSDSetting2 : public OSDSetting {
    Q_OBJECT

public:
    OSDSetting2(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
};
