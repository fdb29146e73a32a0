// DeviceDialog: the ground of the dialogs that work on one camera. It owns the
// dialog's DeviceCall (on the workers its opener hands in), the label that says
// what runs, whether the dialog speaks Media2, and the small helpers every such
// dialog needs: its texts in its own translation context, a message box with the
// camera's words as plain text, and whether it has settled.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/dialog_title_bar.h"

#include <QString>

#include <memory>

class DeviceCall;
class QLabel;
class WorkerRegistry;

class DeviceDialog : public DialogTitleBar {
    Q_OBJECT

public:
    ~DeviceDialog() override;

    bool isMedia2() const { return media2_; }
    // A call to the camera runs.
    bool busy() const;
    // The opening reads ended (with or without success) and no call runs.
    bool isIdle() const;

protected:
    // device: the record the dialog works on (not owned); workers: where its
    // calls run. context: the translation context of text() (a Media twin and its
    // Media2 class share one implementation, each with its own texts); null takes
    // the class's own. The call exists once this returns; the form's status label
    // is handed over with setStatusLabel() after setupUi().
    DeviceDialog(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags,
        const char* context = nullptr, bool media2 = false);

    void setStatusLabel(QLabel* status);
    // A message in the translation context of the dialog's own class.
    QString text(const char* source) const;
    // A message box whose text is shown as written (the reason is the camera's text).
    void warn(const QString& title, const QString& message);
    // A message box of the dialog.
    void inform(const QString& title, const QString& message);

    // The context text() reads from.
    const char* textContext() const;

    std::unique_ptr<DeviceCall> call_;
    const bool media2_; // the dialog speaks Media2
    bool readDone_ = false; // the opening reads ended

private:
    const char* context_;
};
