// The device menu's event commands on the tree's current device (subscribe, the
// viewer, the check states of subscribe and poll) and the live event centre.
#include "ui/live/camera_event_intake.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "onvif/events/onvif_event_subscribe.h"
#include "ui/kit/raise_or_create.h"
#include "ui/devices/device_tree.h"
#include "ui/kit/prompt.h"
#include "ui/live/event_viewer.h"
#include "ui/live/live_event_center.h"

#include <QAction>

// Null when the store or its model is not there yet, or when the tree has no valid current index;
// the slots here return early on null.
ONVIF_DEVICE_EX* CameraEventIntake::selectedEventDevice() const
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return nullptr;
    const QModelIndex index = tree_->currentDeviceIndex();
    return index.isValid() ? g_pDevData->deviceModel->getOrgData(index) : nullptr;
}

// Matches the object name, not the shown text, so the lookup still works after the text changes to
// "Stop event poll" or is translated. Null without the hook or a match.
QAction* CameraEventIntake::deviceAction(const char* name) const
{
    if (!hooks_.menuDeviceActions)
        return nullptr;
    for (QAction* action : hooks_.menuDeviceActions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

void CameraEventIntake::syncEventActions(const ONVIF_DEVICE_EX* device)
{
    QAction* subscribe = deviceAction("Event subscribe");
    QAction* poll = deviceAction("Event poll");
    // A null device reads as neither subscribed nor polled, which resets both actions to their
    // unchecked state and text.
    const bool subscribed = device != nullptr && device->onvif_device.subscribed != 0;
    const bool polled = device != nullptr && device->onvif_device.pullPoint != 0;
    if (subscribe != nullptr) {
        subscribe->setChecked(subscribed);
        subscribe->setText(subscribed ? tr("Event unsubscribe") : tr("Event subscribe"));
    }
    if (poll != nullptr) {
        poll->setChecked(polled);
        poll->setText(polled ? tr("Stop event poll") : tr("Event poll"));
    }
}

void CameraEventIntake::slotEventSubscribe()
{
    ONVIF_DEVICE_EX* device = selectedEventDevice();
    QAction* subscribe = deviceAction("Event subscribe");
    QAction* poll = deviceAction("Event poll");
    if (device == nullptr || subscribe == nullptr || poll == nullptr)
        return;
    // The check state already holds the wanted state here: checked asks to subscribe, unchecked to
    // unsubscribe.
    const bool on = subscribe->isChecked();
    // Subscribing and polling exclude each other, so turning on push also ends a running poll. The
    // worker is joined before Unsubscribe, so its pull loop no longer uses the device by then.
    if (!on || poll->isChecked()) {
        stopEventPollWorker(device);
        Unsubscribe(&device->onvif_device);
    }
    if (poll->isChecked()) {
        poll->setChecked(false);
        poll->setText(tr("Event poll"));
    }
    if (!on) {
        subscribe->setText(tr("Event subscribe"));
        return;
    }
    if (!Subscribe(&device->onvif_device, g_pDevData->getDeviceIndex(device))) {
        // A failed Subscribe takes the check back; a poll ended above stays off, so both actions
        // end unchecked.
        subscribe->setChecked(false);
        subscribe->setText(tr("Event subscribe"));
        return;
    }
    subscribe->setText(tr("Event unsubscribe"));
}

void CameraEventIntake::slotEventViewer()
{
    ONVIF_DEVICE_EX* device = selectedEventDevice();
    if (device == nullptr)
        return;
    EventViewer viewer(&device->onvif_device, nullptr,
        Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // The viewer lives on the stack; Qt drops this connection when it is destroyed, so later
    // drains never reach a dead viewer.
    connect(this, &CameraEventIntake::eventNotifyEx, &viewer, &EventViewer::slotEventNotifyEx);
    Prompt::exec(viewer);
}

void CameraEventIntake::showLiveEventCenter()
{
    raiseOrCreate(eventCenter_, [this] { return new LiveEventCenter(this, host_); });
}

QDialog* CameraEventIntake::liveEventCenterWindow() const
{
    // The QPointer turns null once the dialog is deleted, so callers must test the result.
    return eventCenter_.data();
}

const LiveDiagnostics::History& CameraEventIntake::liveDiagnosticHistory() const
{
    // Static because a reference is returned: a local or temporary empty history would dangle.
    static const LiveDiagnostics::History kNone;
    return hooks_.diagnosticHistory ? hooks_.diagnosticHistory() : kNone;
}

QHash<QString, QString> CameraEventIntake::liveDiagnosticNames() const
{
    return hooks_.diagnosticNames ? hooks_.diagnosticNames() : QHash<QString, QString>();
}
