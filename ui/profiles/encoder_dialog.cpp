// The encoder dialogs' shared read and write steps.
#include "ui/profiles/encoder_dialog.h"

#include "onvif/core/onvif_transport.h"
#include "ui/kit/device_call.h"

#include <QComboBox>
#include <QPushButton>

#include <memory>

// The current profile's tokens are taken from the device record once, at construction, and
// startRead() works from that copy.
EncoderDialog::EncoderDialog(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent,
    Qt::WindowFlags flags, const char* context, bool media2, const Texts& texts)
    : DeviceDialog(device, workers, parent, flags, context, media2), tokens_(currentProfileTokens(device)),
      texts_(texts)
{
}

EncoderDialog::~EncoderDialog() = default;

// Needed before startRead() or startApply(), since both switch the Apply button through the
// pointer stored here.
void EncoderDialog::attachForm(QLabel* status, QPushButton* cancel, QPushButton* apply, QComboBox* encoder)
{
    setStatusLabel(status);
    apply_ = apply;
    connect(cancel, &QPushButton::clicked, this, &EncoderDialog::close);
    connect(apply, &QPushButton::clicked, this, &EncoderDialog::slotApply);
    connect(encoder, qOverload<int>(&QComboBox::currentIndexChanged), this, &EncoderDialog::slotEncoderChanged);
}

// Runs work as a camera read step and hands its outcome to readEnded(), which calls fill only if
// work returned EncoderRead::None.
void EncoderDialog::startRead(ReadWork work, std::function<void()> fill)
{
    if (!tokens_.hasProfile) {
        // Nothing to read: the controls stay empty and Apply has nothing to send.
        readDone_ = true;
        return;
    }
    // Shared by both callbacks: the first stores the step that failed, the second picks the
    // message from it. Tokens and media2 are copied so that the work itself never reaches into the
    // dialog.
    auto failed = std::make_shared<EncoderRead::Step>(EncoderRead::None);
    const CurrentProfileTokens tokens = tokens_;
    const bool media2 = media2_;
    apply_->setEnabled(false);
    const bool started = call_->start(DeviceCall::Read,
        [failed, work, tokens, media2](ONVIF_DEVICE_EX& working) {
            *failed = work(&working.onvif_device, tokens, media2);
            return *failed == EncoderRead::None;
        },
        [this, failed, fill](bool ok, ONVIF_DEVICE_EX& working) {
            readEnded(ok, *failed, QString::fromUtf8(onvif_GetErrString(&working.onvif_device)), fill);
        });
    // Without a started step readEnded() cannot be relied on, so the read is marked ended and
    // failed here; Apply stays disabled.
    if (!started) {
        readDone_ = true;
        readFailed_ = true;
    }
}

void EncoderDialog::readEnded(bool ok, EncoderRead::Step failed, const QString& reason,
    const std::function<void()>& fill)
{
    readDone_ = true;
    readFailed_ = !ok;
    if (!ok) {
        // A failed read leaves the lists empty and Apply off.
        QString message;
        switch (failed) {
        case EncoderRead::Options:
            message = text(texts_.optionsFailed).arg(reason);
            break;
        case EncoderRead::Profile:
            message = text("Get profile failed! reason : %1").arg(reason);
            break;
        case EncoderRead::Configurations:
            message = text(texts_.configurationsFailed).arg(reason);
            break;
        default:
            message = text(texts_.noConfiguration);
            break;
        }
        // Listeners are told before the warning goes up, with both read flags already final.
        emit readFinished(false);
        warn(text("Warning"), message);
        return;
    }
    // Apply is enabled before fill(), so whatever fill() does to the button stands, and listeners
    // are told only once the lists are filled.
    apply_->setEnabled(true);
    fill();
    emit readFinished(true);
}

// On success the order is taken(), then the Sent signal, then the optional told(). A refused write
// calls neither callback.
void EncoderDialog::startApply(std::function<bool(ONVIF_DEVICE* dev)> send, std::function<void()> taken,
    std::function<void()> told)
{
    apply_->setEnabled(false);
    const bool started = call_->start(DeviceCall::Write,
        [send](ONVIF_DEVICE_EX& working) { return send(&working.onvif_device); },
        [this, taken, told](bool ok, ONVIF_DEVICE_EX& working) {
            // Enabled again for either outcome, so a refused write can be sent once more from the
            // same form.
            apply_->setEnabled(true);
            if (!ok) {
                const QString message =
                    text(texts_.applyFailed).arg(QString::fromUtf8(onvif_GetErrString(&working.onvif_device)));
                emit applyFinished(Refused, message);
                warn(text(texts_.applyTitle), message);
                return;
            }
            // Set only after the write succeeded, and before taken() and the listeners run, so
            // they already see it.
            changed = true;
            taken();
            emit applyFinished(Sent, QString());
            if (told)
                told();
        });
    if (!started)
        apply_->setEnabled(true);
}

// Reports an apply that ends without a camera call; changed keeps its value.
void EncoderDialog::tellNothingToSend()
{
    emit applyFinished(NothingToSend, QString());
}
