// EncoderDialog: the ground the video and audio encoder dialogs share: the current
// profile's tokens, the opening read on a worker with the message of the step that
// failed, and Apply's write with its outcome. Each dialog keeps its form, what it
// reads and what it sends.
#pragma once

#include "app/current_profile_tokens.h"
#include "ui/kit/device_dialog.h"
#include "ui/profiles/encoder_read.h"

#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

class EncoderDialog : public DeviceDialog {
    Q_OBJECT

public:
    // What the last Apply did (the tool prints it).
    enum ApplyOutcome { NothingToSend, Sent, Refused };

    // The dialog's messages, as source texts of its translation context.
    struct Texts {
        const char* optionsFailed;        // the options read; %1 the camera's reason
        const char* configurationsFailed; // Media2's configurations read; %1 the reason
        const char* noConfiguration;      // the Media profile holds no such encoder
        const char* applyTitle;           // the title of a refused Apply's message box
        const char* applyFailed;          // a refused Apply; %1 the reason
    };

    ~EncoderDialog() override;

    // Set after every configuration the camera took; read by the window after exec().
    bool changed = false;

    bool readFailed() const { return readFailed_; }

public slots:
    virtual void slotApply() = 0;
    virtual void slotEncoderChanged(int index) = 0;

signals:
    // The opening reads ended; ok when the dialog was filled.
    void readFinished(bool ok);
    // An Apply ended; text is the message shown for a refusal.
    void applyFinished(int outcome, const QString& text);

protected:
    // As DeviceDialog; texts are kept (they are string literals).
    EncoderDialog(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags,
        const char* context, bool media2, const Texts& texts);

    // Sets up the generated form on the dialog, hands over its status label and wires
    // Cancel, Apply and the encoder list to close(), slotApply() and slotEncoderChanged().
    template <class Form> std::unique_ptr<Form> setUpForm()
    {
        auto form = std::make_unique<Form>();
        form->setupUi(this);
        attachForm(form->labStatus, form->btnCancel, form->btnApply, form->cmbEncoder);
        return form;
    }

    // The opening read, when the device has a current profile (else the dialog
    // stays empty and is settled at once): work runs on a worker and names the step
    // that failed (None: all was read); fill then runs here and Apply comes on.
    // Apply is off meanwhile and stays off after a failure, shown in a message box.
    // work is handed the profile's tokens and whether the dialog speaks Media2.
    using ReadWork =
        std::function<EncoderRead::Step(ONVIF_DEVICE* dev, const CurrentProfileTokens& tokens, bool media2)>;
    void startRead(ReadWork work, std::function<void()> fill);

    // Apply's write: send runs on a worker with Apply off. When the camera took it,
    // the changed flag is set, taken() keeps what was sent, Sent is told and then
    // told() runs (may be empty); a refusal is told and shown.
    void startApply(std::function<bool(ONVIF_DEVICE* dev)> send, std::function<void()> taken,
        std::function<void()> told = {});

    // Apply found nothing to send.
    void tellNothingToSend();

    const CurrentProfileTokens tokens_;

private:
    void attachForm(QLabel* status, QPushButton* cancel, QPushButton* apply, QComboBox* encoder);
    void readEnded(bool ok, EncoderRead::Step failed, const QString& reason, const std::function<void()>& fill);

    const Texts texts_;
    QPushButton* apply_ = nullptr; // the form's Apply
    bool readFailed_ = false;
};
