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

// What loading the saved list found besides the devices.
struct SavedDeviceListLoad {
    int notLoaded = 0;     // well-formed entries past the room: they stay in the file as they are
    bool damaged = false;  // the file did not agree with what could be read from it
    QString keptCopy;      // the copy kept of a damaged file (empty when none could be made)
    int unreadEntries = 0; // entries of a damaged file that are not loaded (they are in the copy)
};

// Appends one zero-filled record per well-formed saved device, in file order, at
// most room of them; the entries past the room are written back unchanged by
// every later save of this run. The file is checked first (see
// saved_device_list_check.h). A plain "pass" found in the file moves into the
// vault when it answers.
SavedDeviceListLoad loadSavedDevices(QList<ONVIF_DEVICE_EX>& devices, int room);
// loadSavedDevices with room for every saved device.
void getDevices(QList<ONVIF_DEVICE_EX>& devices);

enum class DeviceSecrets {
    Store,    // the vault takes the passwords it does not hold yet; secrets of devices no longer listed leave it
    FileOnly, // the vault is not asked: a password it is not known to hold stays in the (owner-only) file
};
// Writes the whole list (replacing the saved one), then the entries a load had no
// room for. The file is replaced whole, never left half written.
void saveDevices(QList<ONVIF_DEVICE_EX>& devices, DeviceSecrets secrets = DeviceSecrets::Store);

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
