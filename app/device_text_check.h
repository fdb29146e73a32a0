// Texts the operator gives for a camera (host, user name, password and the texts
// of its rules) go into request lines, header lines and XML: a control character
// there could end a header line and start one of its own. The device list import
// and the camera connection dialog refuse them through these checks.
#pragma once

#include "app/onvif_device_ex.h"

#include <QString>

// True when text holds a control character (C0, DEL or C1: tab, CR and LF too).
bool hasControlCharacter(const QString& text);

// The first field of device holding a control character, by its name in the
// device list file ("host", "user", "pass", or a rule's "name", "data",
// "device"); empty when there is none.
QString deviceFieldWithControlCharacter(const ONVIF_DEVICE_EX& device);
