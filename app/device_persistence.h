// The device list ("devices" with nested "eventAction") and the video wall layout
// ("layout_Rows", "layout_Cols", "zones") in the settings store; passwords go to
// the password vault, the file keeping an empty "pass" while the vault answers.
// Also the names of event and action types and the time-stamped file name helper.
#pragma once

#include "app/layout.h"
#include "app/onvif_device_ex.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Appends one zero-filled record per saved device. A plain "pass" found in the
// file moves into the vault when it answers.
void getDevices(QList<ONVIF_DEVICE_EX>& devices);
// Writes the whole list (replacing the saved one). Secrets of devices no longer
// listed leave the vault.
void saveDevices(QList<ONVIF_DEVICE_EX>& devices);

// Reads the grid size and appends the saved zones to layout.zones.
void getLayout(Layout& layout);
void saveLayout(Layout& layout);

// "All events" / "Motion detect", "Goto preset" / "Call external program"
// (translated); a null string for any other value.
QString eventTypeToString(int type);
QString actionTypeToString(int type);

// prefix + "_" + yyyyMMdd_hhmmsszzz of now (local time) + suffix.
QString getTempFile(const QString& prefix, const QString& suffix);
QString getTempFile(const QString& prefix, const QString& suffix, const QDateTime& now);

// The vault key of a device's password: its identity (endpoint reference, else
// normalised host and port) and its user, so that a password never follows a list
// entry to another camera.
QString deviceSecretKey(const ONVIF_DEVICE_EX& device);
