// The saved device list against the settings file it is read from, checked once
// per run before anything writes the file: a file that says something other than
// what the settings reader made of it (entries past or without its "size", a
// negative size, entries without host or port, entries the reader lost in a broken
// line, an empty file) is kept beside itself before the next write could lose the
// devices it still holds.
#pragma once

#include <QString>

struct SavedDeviceListCheck {
    bool damaged = false;
    QString keptCopy;       // the copy of a damaged file; empty when sound or not copied
    int unreadEntries = 0;  // entries of the file that will not be loaded
};

// Checks the current settings file the first time it is called for that file in
// this run; later calls give the same answer. A damaged file is copied to
// "<file>.damaged-<yyyyMMdd-hhmmss>" (owner-only) with one WARN line.
SavedDeviceListCheck checkSavedDeviceList();

// Whether a saved entry can be loaded: a host, and a port in 1..65535 unless it
// is a remote device (reached through its agent, without a port).
bool savedDeviceEntryWellFormed(const QString& host, int port, bool remote);
