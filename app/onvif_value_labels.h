// Operator words for the ONVIF enumeration values the configuration dialogs list
// (imaging modes, dynamic DNS types, discovery modes). Only the shown text changes:
// the boxes keep the enumeration value as item data, so what is sent stays the
// camera's word.
#pragma once

#include <QString>

// The label shown for an ONVIF value, in the interface's language; case does not
// matter ("AUTO", "auto"). A value the table does not know is shown as the camera
// wrote it, bounded.
QString onvifValueLabel(const char* value);
