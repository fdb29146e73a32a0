// The layout file: the video wall's grid and zones as XML ("Layout" with "rows" and
// "cols", one "zone" per tile with its rectangle and stream), written and read by the
// main window and by vx-tile. The file leaves the machine: it keeps user names but no
// password (see layout_login.h for how a zone gets its password back). A file that
// still carries passwords is read as before. A file from elsewhere is read whole and
// refused whole when anything in it is hostile, before the wall changes.
#pragma once

#include "app/layout.h"

#include <QByteArray>
#include <QString>

namespace LayoutFile {

constexpr qint64 kMaxFileBytes = 1024 * 1024; // a 64-zone file is a few tens of KiB
constexpr int kMaxGridSide = 64;              // the custom layout dialog makes up to 64 x 64
constexpr int kMaxZones = 64;
constexpr int kMaxDepth = 8;
constexpr int kMaxUrlBytes = 512;
constexpr int kMaxFieldBytes = 127; // acct, pass, ip
// Most attributes one element may carry (a zone has 9), counted before the XML
// reader sees the file.
constexpr int kMaxAttributes = 32;

enum class ReadStatus {
    Ok,           // layout holds at least one zone
    NoElement,    // unreadable, or no element at all
    Invalid,      // not a layout file, or hostile
    TooManyZones, // more than 64 zones inside the grid
    NoZones,      // a layout without a zone inside its grid: nothing to apply
};

struct ReadResult {
    ReadStatus status = ReadStatus::NoElement;
    Layout layout;
};

// The work a parse did, for tests: bytes the attribute guard visited and the
// attribute pairs the XML reader compared (it checks each attribute of an element
// against every one before it).
struct ParseWork {
    qint64 scannedBytes = 0;
    qint64 attributePairs = 0;
};

// Parses a whole file's bytes. Zones outside the grid are dropped; only the statuses
// Ok and NoZones leave a layout (the latter without zones).
ReadResult parse(const QByteArray& bytes, ParseWork* work = nullptr);
// Reads path whole (at most kMaxFileBytes) and parses it.
ReadResult readFile(const QString& path);

// The XML of layout, each zone with its stream fields but no password: "pass" is
// not written and a login in the address leaves only its user name, in "acct".
QByteArray serialize(const Layout& layout);
// Writes the file through a temporary one that replaces it only when complete;
// false leaves an existing file as it was.
bool writeFile(const QString& path, const Layout& layout);

// The message the main window shows for a status other than Ok and NoZones
// (translated in the window's context).
QString statusText(ReadStatus status);

} // namespace LayoutFile

// Layouts of more than 32 zones keep no streams: empties every zone's url, acct, pass
// and ip and sets its port to 0 when layout has more than 32 zones.
void clearLegacyStreamAssignments(Layout& layout);
