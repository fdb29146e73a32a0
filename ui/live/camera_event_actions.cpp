// Event actions of a device: its rules, walked in slot order for each received
// message, start a goto-preset or a program worker. Each kind runs once at a time
// per device (the record's handle is the busy mark); a match while one runs is
// dropped, not queued. A motion acts when it begins: the message that reports its
// end starts no rule and raises no pop-up.
#include "ui/live/camera_event_intake.h"

#include "app/device_data.h"
#include "app/live_camera_events.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/ptz/ptz_req.h"
#include "ui/live/device_busy_mark.h"
#include "ui/live/event_action_setting.h"
#include "ui/live/event_intake_timing.h"
#include "ui/live/event_worker_wait.h"
#include "ui/kit/prompt.h"
#include "app/worker_registry.h"

#include <QProcess>

#include <atomic>
#include <memory>

namespace {

// What a goto-preset worker needs of its target, copied on the UI thread: the
// target's record may change or go while the worker runs.
struct GotoPresetJob {
    ONVIF_DEVICE_EX target; // plain copy: address, login, services; no lists
    ptz_GotoPreset_REQ request {};
};

// A camera sends one message when motion begins and one when it ends; only the
// first is news.
bool reportsMotionEnd(const onvif_NotificationMessage& message)
{
    const int state = LiveCameraEvents::motionState(message.Message);
    return state == LiveCameraEvents::StateInactive || state == LiveCameraEvents::StateRemoved;
}

} // namespace

void CameraEventIntake::doEventActions(ONVIF_DEVICE_EX* device, _NotificationMessageList* list)
{
    // Without a rule and without the pop-up no message has anything to start.
    const bool anyRule = device->event_actions[0].used != 0;
    const bool popup = hooks_.popupVideoWindow && hooks_.popupVideoWindow();
    if (!anyRule && !popup)
        return;
    for (_NotificationMessageList* node = list; node != nullptr; node = node->next) {
        const onvif_NotificationMessage& message = node->NotificationMessage;
        const bool motion = isMotionDetectEvent(message.Topic);
        if (motion && reportsMotionEnd(message))
            continue;
        if (anyRule)
            doEventAction(device, motion);
        if (motion && popup)
            doMDPopupWindow(device, message);
    }
}

void CameraEventIntake::doEventAction(ONVIF_DEVICE_EX* device, bool motion)
{
    for (const EventAction& rule : device->event_actions) {
        if (rule.used == 0)
            break;
        if (!(rule.eventType == 0 || (rule.eventType == 1 && motion)))
            continue;
        if (rule.actionType == 0)
            startGotoPresetAction(device, rule);
        else if (rule.actionType == 1)
            startProgramAction(device, rule);
    }
}

void CameraEventIntake::startGotoPresetAction(ONVIF_DEVICE_EX* device, const EventAction& rule)
{
    if (hasBusyMark(device->goto_preset_thread))
        return;
    const QString host = textField(rule.device);
    ONVIF_DEVICE_EX* target = g_pDevData != nullptr ? g_pDevData->findDevice(host, rule.port) : nullptr;
    if (target == nullptr || target->onvif_device.curProfile == nullptr) {
        log_ios_print(LL_INFO, "[EVENT] goto preset: no device %s:%d with a current profile\n",
            host.toUtf8().constData(), int(rule.port));
        return;
    }
    auto job = std::make_shared<GotoPresetJob>();
    job->target = device_ex_plain_copy(*target);
    copyTextField(job->request.ProfileToken, textField(target->onvif_device.curProfile->token));
    copyTextField(job->request.PresetToken, textField(rule.data));
    auto wait = std::make_shared<EventWorkerWait>();
    const int holdMs = eventIntakeTiming().gotoHoldMs;
    setBusyMark(device->goto_preset_thread, pthread_t(1));
    const int id = workers_.start(
        "event-goto-preset", device,
        [device, job, wait, holdMs](MacOnvifIo::Gate&) {
            onvif_ptz_GotoPreset(&job->target.onvif_device, &job->request, nullptr);
            // The hold keeps further goto actions of the raising device out.
            wait->sleep(holdMs);
            setBusyMark(device->goto_preset_thread, 0);
        },
        [wait] { wait->stop(); });
    if (id == 0)
        setBusyMark(device->goto_preset_thread, 0);
}

// The rule's whole text is the program: no shell, no splitting, no arguments.
void CameraEventIntake::startProgramAction(ONVIF_DEVICE_EX* device, const EventAction& rule)
{
    if (hasBusyMark(device->call_program_thread))
        return;
    const QString program = textField(rule.name);
    if (program.isEmpty())
        return;
    setBusyMark(device->call_program_thread, pthread_t(1));
    const int id = workers_.start("event-program", device, [device, program](MacOnvifIo::Gate&) {
        if (!QProcess::startDetached(program, {}))
            log_ios_print(LL_WARN, "[EVENT] could not start the event action program %s\n",
                program.toUtf8().constData());
        setBusyMark(device->call_program_thread, 0);
    });
    if (id == 0)
        setBusyMark(device->call_program_thread, 0);
}

void CameraEventIntake::slotEventActionSetting()
{
    ONVIF_DEVICE_EX* device = selectedEventDevice();
    if (device == nullptr || g_pDevData == nullptr)
        return;
    EventActionSetting dialog(g_pDevData->deviceModel, device, host_, Qt::Dialog | Qt::WindowCloseButtonHint);
    if (Prompt::exec(dialog) == QDialog::Accepted)
        if (hooks_.saveChangedDeviceList)
            hooks_.saveChangedDeviceList();
}
