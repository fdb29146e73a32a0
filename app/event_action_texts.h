// Display texts of an event action rule's event and action types.
#pragma once

#include <QString>

// "All events" for 0, "Motion detect" for 1, empty otherwise (translated).
QString eventTypeToString(int type);
// "Goto preset" for 0, "Call external program" for 1, empty otherwise (translated).
QString actionTypeToString(int type);
