// The device list file the operator exports and imports: a "VextoraVMS" document
// (version "1.0.0") with one "device" element per camera and its "eventAction"
// rules. Passwords are written in plain text: the operator chose to write the file.
//
// A file is read whole into a staging list before anything is added, and refused
// as a whole when any part of it is hostile or does not fit the device record.
#pragma once

#include "app/onvif_device_ex.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <climits>

class DeviceModel;

// Larger files are refused unread.
constexpr qint64 kDeviceListFileMaxBytes = 4 * 1024 * 1024;
// Deepest element nesting accepted (the root counts as 1).
constexpr int kDeviceListFileMaxDepth = 8;
// Most attributes one element may carry; the format uses at most 8. Counted before
// the XML reader sees the element: its cost grows with the square of the count.
constexpr int kDeviceListFileMaxAttributes = 32;

// Why a document was refused: the line (0 when it has none) and a translated reason.
struct DeviceListFileError {
    qint64 line = 0;
    QString reason;
};

enum class DeviceListRead {
    Ok,
    OpenFailed, // the file cannot be opened
    Invalid,    // refused; the error says where and why
};

// Parses a whole document into zero-filled records (host, port, type, user,
// password, flag, https and up to 10 rules each) appended to devices, at most
// capacity of them: later devices are still checked, and counted in *beyond (may
// be null). On refusal devices is left as it was and error says where and why.
bool parseDeviceListDocument(const QByteArray& document, QList<ONVIF_DEVICE_EX>& devices,
    DeviceListFileError& error, int capacity = INT_MAX, int* beyond = nullptr);
// Reads the file at path (refused unread when over kDeviceListFileMaxBytes).
DeviceListRead readDeviceListFile(const QString& path, QList<ONVIF_DEVICE_EX>& devices,
    DeviceListFileError& error, int capacity = INT_MAX, int* beyond = nullptr);

// The document of devices, in the given order, with automatic indentation.
QByteArray deviceListDocument(const QList<ONVIF_DEVICE_EX>& devices);
// Writes the document through a temporary file that replaces path only when the
// whole write succeeded; false (an older file kept) otherwise. The file is
// owner-only (0600): it holds plain passwords.
bool writeDeviceListFile(const QString& path, const QList<ONVIF_DEVICE_EX>& devices);

// Plain copies of the devices of the model's top-level rows, in row order, that
// an export writes: operator-added ones (bit 0 of flag) always, the others only
// with saveDiscoveryDevice.
QList<ONVIF_DEVICE_EX> devicesToExport(const DeviceModel& model, bool saveDiscoveryDevice);
