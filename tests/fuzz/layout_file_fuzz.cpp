// Fuzz target: the layout file reader over whole files from elsewhere. A file is
// either refused whole or gives zones inside its grid with bounded texts.
#include "app/layout_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LayoutFile::ReadResult read = LayoutFile::parse(bytes);
    if (read.status != LayoutFile::ReadStatus::Ok) {
        if (!read.layout.zones.isEmpty())
            abort();
        return 0;
    }
    const Layout& layout = read.layout;
    if (layout.rows < 0 || layout.rows > LayoutFile::kMaxGridSide || layout.cols < 0 ||
        layout.cols > LayoutFile::kMaxGridSide || layout.zones.isEmpty() || layout.zones.size() > LayoutFile::kMaxZones)
        abort();
    for (const LayoutZone& zone : layout.zones) {
        if (zone.left < 0 || zone.left > zone.right || zone.right >= layout.cols || zone.top < 0 ||
            zone.top > zone.bottom || zone.bottom >= layout.rows || zone.port < 0 || zone.port > 65535)
            abort();
        if (zone.url.toUtf8().size() > LayoutFile::kMaxUrlBytes || zone.acct.toUtf8().size() > LayoutFile::kMaxFieldBytes ||
            zone.pass.toUtf8().size() > LayoutFile::kMaxFieldBytes || zone.ip.toUtf8().size() > LayoutFile::kMaxFieldBytes)
            abort();
    }
    // What was read writes back to the same layout.
    const LayoutFile::ReadResult again = LayoutFile::parse(LayoutFile::serialize(layout));
    if (again.status != LayoutFile::ReadStatus::Ok || again.layout.zones.size() != layout.zones.size())
        abort();
    return 0;
}
