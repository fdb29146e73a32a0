// Display texts of event action rules.
#include "app/event_action_texts.h"

#include <QCoreApplication>

// The literal is both the fallback text and the lookup key: changing it loses its translations.
// Lookup at each call follows the installed translator.
QString eventTypeToString(int type)
{
    switch (type) {
    case 0:
        return QCoreApplication::translate("EventAction", "All events");
    case 1:
        return QCoreApplication::translate("EventAction", "Motion detect");
    default:
        return QString();
    }
}

// Action numbers are separate from event numbers.
QString actionTypeToString(int type)
{
    switch (type) {
    case 0:
        return QCoreApplication::translate("EventAction", "Goto preset");
    case 1:
        return QCoreApplication::translate("EventAction", "Call external program");
    default:
        return QString();
    }
}
