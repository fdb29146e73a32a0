// The layout file's reader and writer (QXmlStreamReader / QXmlStreamWriter).
#include "app/layout_file.h"

#include "app/device_text_check.h"
#include "app/layout_login.h"
#include "app/xml_attribute_guard.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace LayoutFile {
namespace {

// A decimal int attribute; missing or not decimal reads as 0.
int decimal(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    bool ok = false;
    // Surrounding blanks are allowed, and "010" is ten because the base is fixed. A number too
    // large for int also fails the conversion and reads as 0.
    const int value = attributes.value(name).trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

bool schemePlayable(const QString& url)
{
    // A zone may have a place in the grid and no stream, so an empty address is accepted.
    if (url.isEmpty())
        return true;
    static const char* const kSchemes[] = {"rtsp://", "rtsps://", "http://", "https://", "p2prtp://"};
    for (const char* scheme : kSchemes) {
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool textAcceptable(const QString& text, int maxBytes)
{
    // The limit counts UTF-8 bytes, not characters: "é" uses two of them.
    return !hasControlCharacter(text) && text.toUtf8().size() <= maxBytes;
}

// Every attribute of every element: no control characters anywhere.
bool attributesClean(const QXmlStreamAttributes& attributes)
{
    // Looks at attributes the reader has no use for as well, so an unknown one can also get the
    // file refused.
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (hasControlCharacter(attribute.value().toString()))
            return false;
    }
    return true;
}

// The zone of a "zone" element, or false when one of its texts is hostile.
bool readZone(const QXmlStreamAttributes& attributes, LayoutZone& zone)
{
    // Positions are only read here. One that does not fit the grid is no reason to refuse the
    // file; insideGrid lets parse skip that zone.
    zone.left = decimal(attributes, QLatin1String("left"));
    zone.right = decimal(attributes, QLatin1String("right"));
    zone.top = decimal(attributes, QLatin1String("top"));
    zone.bottom = decimal(attributes, QLatin1String("bottom"));
    zone.url = attributes.value(QLatin1String("url")).toString();
    zone.acct = attributes.value(QLatin1String("acct")).toString();
    zone.pass = attributes.value(QLatin1String("pass")).toString();
    zone.ip = attributes.value(QLatin1String("ip")).toString();
    // A number outside 0..65535 (however long) is hostile; anything else not
    // decimal reads as 0.
    const QString portText = attributes.value(QLatin1String("port")).trimmed().toString();
    // Tells an integer out of range from text that is no integer. "70000" and "-1" match and are
    // refused, and so is a 30-digit number, for which toLongLong reports failure; "8.5", "abc" and
    // an empty text do not match and give port 0.
    static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
    int port = 0;
    if (kInteger.match(portText).hasMatch()) {
        bool ok = false;
        const qlonglong value = portText.toLongLong(&ok, 10);
        if (!ok || value < 0 || value > 65535)
            return false;
        port = int(value);
    }
    zone.port = port;
    return textAcceptable(zone.url, kMaxUrlBytes) && schemePlayable(zone.url) &&
        textAcceptable(zone.acct, kMaxFieldBytes) && textAcceptable(zone.pass, kMaxFieldBytes) &&
        textAcceptable(zone.ip, kMaxFieldBytes);
}

bool insideGrid(const LayoutZone& zone, int rows, int cols)
{
    // Both ends are inclusive, so in a grid of 4 columns right is at most 3. A grid with 0 rows or
    // columns holds no zone.
    return zone.left >= 0 && zone.left <= zone.right && zone.right < cols && zone.top >= 0 &&
        zone.top <= zone.bottom && zone.bottom < rows;
}

} // namespace

// Problems have two weights: a hostile construct, broken XML or too many zones refuses the whole
// file, while a zone outside the grid is only left out. A refused result carries no layout. work
// is optional and receives the effort counts.
ReadResult parse(const QByteArray& bytes, ParseWork* work)
{
    ReadResult result;
    // Tested before any pass over the bytes; this return leaves work untouched.
    if (bytes.size() > kMaxFileBytes) {
        result.status = ReadStatus::Invalid;
        return result;
    }
    ParseWork done;
    // One crowded element would cost the reader time in the square of its
    // attributes: such a file is refused in one pass first.
    const XmlAttributeScan crowded = scanXmlAttributeCounts(bytes, kMaxAttributes);
    done.scannedBytes = crowded.steps;
    if (!crowded.fits) {
        if (work != nullptr)
            *work = done;
        result.status = ReadStatus::Invalid;
        return result;
    }
    QXmlStreamReader reader(bytes);
    int depth = 0;
    bool sawElement = false;
    bool hostile = false;
    int validZones = 0;
    Layout layout;
    while (!reader.atEnd() && !hostile) {
        switch (reader.readNext()) {
        // Document type declarations and unresolved entity references have no use in a layout, so
        // either one ends the reading. The predefined ones such as &amp; arrive as ordinary
        // characters and are not affected.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            hostile = true;
            break;
        case QXmlStreamReader::StartElement: {
            ++depth;
            const qint64 count = reader.attributes().size();
            // Counts pairs of attributes in one element, the quantity that grows with the square:
            // 4 attributes add 6, 10 add 45.
            done.attributePairs += count * (count - 1) / 2;
            // Runs for each start element before its name is looked at, so ignored elements must
            // meet the limits too. The break leaves only the switch; the loop ends through its
            // test of hostile.
            if (depth > kMaxDepth || !attributesClean(reader.attributes())) {
                hostile = true;
                break;
            }
            // The first element is the root. Its rows and cols are known before any zone is
            // reached, which insideGrid below depends on.
            if (!sawElement) {
                sawElement = true;
                if (reader.name() != QLatin1String("Layout")) {
                    hostile = true;
                    break;
                }
                layout.rows = decimal(reader.attributes(), QLatin1String("rows"));
                layout.cols = decimal(reader.attributes(), QLatin1String("cols"));
                if (layout.rows < 0 || layout.rows > kMaxGridSide || layout.cols < 0 || layout.cols > kMaxGridSide)
                    hostile = true;
                break;
            }
            // Only direct children of the root count as zones; a zone nested deeper is ignored
            // like any other element.
            if (depth != 2 || reader.name() != QLatin1String("zone"))
                break;
            LayoutZone zone;
            if (!readZone(reader.attributes(), zone)) {
                hostile = true;
                break;
            }
            if (!insideGrid(zone, layout.rows, layout.cols))
                break;
            // The counter goes on past the limit while the list stops growing, so layout.zones
            // never holds more than kMaxZones.
            if (++validZones > kMaxZones)
                break; // counted to the end: the file is refused whole
            layout.zones.append(zone);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Line breaks used for indentation are control characters themselves, so pure
            // whitespace is exempt. A line break inside other text is not.
            if (!reader.isWhitespace() && hasControlCharacter(reader.text().toString()))
                hostile = true;
            break;
        default:
            break;
        }
    }
    // Stored before the status is chosen, so the counts are there for refused files as well.
    if (work != nullptr)
        *work = done;
    // Comes before the sawElement test, so a document type declaration ahead of the root gives
    // Invalid, not NoElement.
    if (hostile) {
        result.status = ReadStatus::Invalid;
        return result;
    }
    // Tested before the reader's error: an empty file or one that is not XML also raises an error,
    // but is reported as having no element.
    if (!sawElement) {
        result.status = ReadStatus::NoElement;
        return result;
    }
    // Broken or cut-off XML discards the zones read before the error.
    if (reader.hasError()) {
        result.status = ReadStatus::Invalid;
        return result;
    }
    if (validZones > kMaxZones) {
        result.status = ReadStatus::TooManyZones;
        return result;
    }
    // A grid without zones still hands back its rows and columns.
    result.status = layout.zones.isEmpty() ? ReadStatus::NoZones : ReadStatus::Ok;
    result.layout = layout;
    return result;
}

ReadResult readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than allowed is enough for parse to see that the file is too large, and bounds
    // the memory used whatever its size.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return {};
    return parse(bytes);
}

QByteArray serialize(const Layout& layout)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Layout"));
    writer.writeAttribute(QStringLiteral("rows"), QString::number(layout.rows));
    writer.writeAttribute(QStringLiteral("cols"), QString::number(layout.cols));
    for (const LayoutZone& shown : layout.zones) {
        // Works on a copy, so the caller's layout keeps its password. No pass attribute is written
        // either, although readZone accepts one from a file that has it.
        const LayoutZone zone = LayoutLogin::withoutPassword(shown);
        writer.writeStartElement(QStringLiteral("zone"));
        writer.writeAttribute(QStringLiteral("left"), QString::number(zone.left));
        writer.writeAttribute(QStringLiteral("right"), QString::number(zone.right));
        writer.writeAttribute(QStringLiteral("top"), QString::number(zone.top));
        writer.writeAttribute(QStringLiteral("bottom"), QString::number(zone.bottom));
        writer.writeAttribute(QStringLiteral("url"), zone.url);
        writer.writeAttribute(QStringLiteral("acct"), zone.acct);
        writer.writeAttribute(QStringLiteral("ip"), zone.ip);
        writer.writeAttribute(QStringLiteral("port"), QString::number(zone.port));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

bool writeFile(const QString& path, const Layout& layout)
{
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failure before that leaves the earlier layout intact.
    QSaveFile file(path);
    // Unbuffered: a short write shows here, not in a flush whose failure commit()
    // may not see.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = serialize(layout);
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString statusText(ReadStatus status)
{
    switch (status) {
    case ReadStatus::NoElement:
        return QCoreApplication::translate("OnvifClient", "Load layout file failed!");
    case ReadStatus::Invalid:
        return QCoreApplication::translate("OnvifClient", "Invalid file format!");
    case ReadStatus::TooManyZones:
        return QCoreApplication::translate("OnvifClient", "A live layout can contain at most 64 tiles.");
    // Neither status has a message: a layout without zones is not reported as an error, and
    // callers get an empty text.
    case ReadStatus::Ok:
    case ReadStatus::NoZones:
        break;
    }
    return {};
}

} // namespace LayoutFile

void clearLegacyStreamAssignments(Layout& layout)
{
    // 32 zones are left as they are; with 33 every zone is cleared, not just those past the limit.
    // Positions and grid size stay, so the arrangement survives without streams and logins.
    if (layout.zones.size() <= 32)
        return;
    for (LayoutZone& zone : layout.zones) {
        zone.url.clear();
        zone.acct.clear();
        zone.pass.clear();
        zone.ip.clear();
        zone.port = 0;
    }
}
