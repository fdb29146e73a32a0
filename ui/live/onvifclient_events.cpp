// Camera event intake of the main window: the receiver's callbacks run on kit
// threads. Event handling is not built yet, so each notification's message list
// is released where it arrives and nothing is queued.
#include "ui/main/onvifclient.h"

#include "base/sys_log.h"
#include "onvif/events/onvif_event.h"

#include <QList>
#include <QMutex>

struct OnvifClientEvents {
    QMutex mutex; // guards received
    QList<Notify_REQ> received;
};

void OnvifClientEventsDeleter::operator()(OnvifClientEvents* state) const
{
    delete state;
}

namespace {

void eventNotifyCallback(Notify_REQ* notify, void*)
{
    if (notify == nullptr)
        return;
    onvif_free_NotificationMessages(&notify->MessageList);
    static std::atomic_bool logged {false};
    if (!logged.exchange(true))
        log_ios_print(LL_INFO, "[MAIN] camera event handling is not available yet; notifications are dropped\n");
}

void subscribeDisconnectCallback(ONVIF_DEVICE*, void*)
{
    static std::atomic_bool logged {false};
    if (!logged.exchange(true))
        log_ios_print(LL_INFO, "[MAIN] renewing event subscriptions is not available yet\n");
}

} // namespace

void OnvifClient::createEventIntake()
{
    events_.reset(new OnvifClientEvents);
}

void OnvifClient::registerEventCallbacks()
{
    onvif_set_event_notify_cb(eventNotifyCallback, this);
    onvif_set_subscribe_disconnect_cb(subscribeDisconnectCallback, nullptr);
}

// Called once the receiver and the renew timer have stopped.
void OnvifClient::unregisterEventCallbacks()
{
    onvif_set_event_notify_cb(nullptr, nullptr);
    onvif_set_subscribe_disconnect_cb(nullptr, nullptr);
}

void OnvifClient::slotEventNotify()
{
    logNotAvailableOnce("slotEventNotify");
}
