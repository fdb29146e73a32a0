// The camera event model: each received ONVIF notification message becomes one
// Event (sanitised topic, kind from topic keywords, active/inactive state, CPU
// value, camera or receipt time, and the video channel it concerns when the
// message and the camera's media configuration say so), kept in a bounded
// session history. All of it runs on the user interface thread.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_list.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace LiveCameraEvents {

enum Kind : int { Motion = 0, AlarmInput = 1, AlarmOutput = 2, Alarm = 3, Analytics = 4, Cpu = 5, Other = 6 };

// Event states.
enum : int { StateReported = 0, StateActive = 1, StateInactive = 2, StateRemoved = 3 };

struct Event {
    QString cameraKey;   // camera key of the device as a whole
    QString channelKey;  // camera key of the confirmed channel; empty without one
    QString cameraName;
    QString channelName; // empty without a confirmed channel
    QString topic;       // sanitised; empty when refused
    QString value;       // CPU value text of Cpu events
    QDateTime time;      // UTC: the camera's time, or the receipt time
    Kind kind = Other;
    int state = StateReported;
    bool initial = false;     // PropertyOperation Initialized
    bool receiptTime = false; // the camera gave no usable time
};

// An item found by name: the keyword that matched and the trimmed value; an
// empty value means not found.
struct Item {
    QString name;
    QString value;
};

// The events received this session, oldest first, at most kCapacity.
struct History {
    static constexpr int kCapacity = 500;
    QList<Event> events;
    void append(Event event);
};

// A fixed character field up to its first NUL (or N bytes), as trimmed UTF-8.
template <size_t N> QString text(const char (&field)[N])
{
    const void* end = std::memchr(field, 0, N);
    const qsizetype length = end != nullptr ? static_cast<const char*>(end) - field : qsizetype(N);
    return QString::fromUtf8(field, length).trimmed();
}

// The topic without namespace prefixes; empty for anything but a plain path of
// at most 255 safe characters.
QString safeTopic(const QString& topic);
Kind classify(const QString& topic);
// Letters and digits only, lower-cased.
QString normalisedName(const QString& name);
// The first item (of at most 32) whose normalised name equals one of names, in
// the order of names, with a non-empty value.
Item findItem(const _SimpleItemList* list, std::initializer_list<const char*> names);
QString cpuValue(const Item& item);
int reportedState(const QString& value);
// What a message on a motion topic says of the motion, read from its data items
// (IsMotion, State, ...) whatever kind its topic names: StateActive, StateInactive,
// StateRemoved for a deleted property, StateReported when it carries no state.
int motionState(const onvif_Message& message);
Event decode(const onvif_NotificationMessage& message, const QDateTime& receivedUtc);
bool hasChannelHint(const onvif_Message& message);
// The one video source of sourceTokens the message's hints name; empty when none
// or more than one.
QString channelToken(const ONVIF_DEVICE& device, const onvif_Message& message, const QList<QString>& sourceTokens);

} // namespace LiveCameraEvents

// Its members move as bytes: the bounded history slides its events in one copy.
Q_DECLARE_TYPEINFO(LiveCameraEvents::Event, Q_RELOCATABLE_TYPE);
