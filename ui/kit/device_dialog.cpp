// The camera dialogs' common ground: the call, the status label and the messages.
#include "ui/kit/device_dialog.h"

#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"

#include <QCoreApplication>
#include <QLabel>

// Builds the one DeviceCall a camera dialog works through and routes its status label, texts and
// message boxes. The call gets the dialog as receiver of its results and no status label yet, so a
// label reaches it later through setStatusLabel().
DeviceDialog::DeviceDialog(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags,
    const char* context, bool media2)
    : DialogTitleBar(parent, flags), call_(std::make_unique<DeviceCall>(device, workers, this)), media2_(media2),
      context_(context)
{
}

DeviceDialog::~DeviceDialog() = default;

void DeviceDialog::setStatusLabel(QLabel* status)
{
    call_->setStatusLabel(status);
}

bool DeviceDialog::busy() const
{
    return call_->busy();
}

// readDone_ starts false, so a dialog that has not begun its opening reads is not idle although no
// call runs.
bool DeviceDialog::isIdle() const
{
    return readDone_ && !call_->busy();
}

const char* DeviceDialog::textContext() const
{
    // metaObject() is virtual: with a null context the derived dialog's class names the context,
    // but not before its own constructor runs.
    return context_ != nullptr ? context_ : metaObject()->className();
}

QString DeviceDialog::text(const char* source) const
{
    return QCoreApplication::translate(textContext(), source);
}

void DeviceDialog::warn(const QString& title, const QString& message)
{
    PromptRequest request;
    request.title = title;
    request.text = message;
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
}

void DeviceDialog::inform(const QString& title, const QString& message)
{
    PromptRequest request;
    request.title = title;
    request.text = message;
    Prompt::message(this, request);
}
