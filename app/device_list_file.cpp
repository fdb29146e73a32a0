// Reading and writing the exported device list file.
#include "app/device_list_file.h"

#include "app/device_model.h"
#include "app/device_text_check.h"
#include "app/text_field.h"
#include "app/xml_attribute_guard.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstring>

namespace {

// Converts device records to an XML document and back, and moves that document to and from disk.
// Import goes from readDeviceListFile to parseDeviceListDocument, which walks the elements by
// depth and hands the attributes of each device and rule to readDevice and readRule; both use
// AttributeReader, whose failure reason travels back up as the error text. Records collect in a
// staging list that reaches the caller's list once the whole document has passed. Export goes from
// devicesToExport, which picks the rows, to writeDeviceListFile, which builds the text with
// deviceListDocument before it opens the target. The attribute names written there must match
// those the readers ask for.
const QLatin1String kRootName("VextoraVMS");
const QLatin1String kVersion("1.0.0");
const QLatin1String kDeviceName("device");
const QLatin1String kRuleName("eventAction");

// Reads the attributes of one element into a record's fields, refusing what does
// not fit: a text longer than its field, a number that does not parse or lies
// outside its range. Missing attributes leave the field zero.
class AttributeReader {
public:
    AttributeReader(const QXmlStreamAttributes& attributes, QString& reason) : attributes_(attributes), reason_(reason) { }

    // N is deduced from the array passed in, so the limit follows the field's declaration; a
    // pointer would not compile here.
    template <size_t N> bool text(const char* name, char (&field)[N])
    {
        const QByteArray utf8 = attributes_.value(QLatin1String(name)).toUtf8();
        // One byte is kept for the terminating zero, and the length counts UTF-8 bytes, not
        // characters: a 32-byte field takes 31 ASCII letters but only 15 two-byte ones.
        if (static_cast<size_t>(utf8.size()) > N - 1) {
            reason_ = QCoreApplication::translate("DeviceListFile", "\"%1\" is longer than %2 bytes").arg(QLatin1String(name)).arg(N - 1);
            return false;
        }
        copyTextField(field, utf8);
        return true;
    }

    bool number(const char* name, int32_t* value, int minimum = INT32_MIN, int maximum = INT32_MAX)
    {
        // A missing attribute gives 0 without the range check, while one that is present but empty
        // goes on to toInt and is refused as not a number.
        if (!attributes_.hasAttribute(QLatin1String(name))) {
            *value = 0;
            return true;
        }
        const QStringView text = attributes_.value(QLatin1String(name));
        bool ok = false;
        const int parsed = text.toInt(&ok, 10);
        if (!ok) {
            // Both texts go into one arg call, so a "%1" inside the file's own value is not
            // replaced in turn; the cut to 32 units keeps the message short.
            reason_ = QCoreApplication::translate("DeviceListFile", "\"%1\" is not a number: \"%2\"").arg(QLatin1String(name), text.left(32).toString());
            return false;
        }
        if (parsed < minimum || parsed > maximum) {
            reason_ = QCoreApplication::translate("DeviceListFile", "\"%1\" %2 is outside %3..%4").arg(QLatin1String(name)).arg(parsed).arg(minimum).arg(maximum);
            return false;
        }
        *value = parsed;
        return true;
    }

private:
    // Both members are references, so a reader must not outlive the attributes and the reason
    // string it was built with.
    const QXmlStreamAttributes& attributes_;
    QString& reason_;
};

// The first attribute that does not fit ends the chain and leaves its reason. On false the record
// may be half filled, so the caller must drop it.
bool readDevice(const QXmlStreamAttributes& attributes, ONVIF_DEVICE_EX& device, QString& reason)
{
    // Clears the rule slots and each field that has no attribute, so nothing of the previous
    // device stays in the record the parser reuses.
    memset(&device, 0, sizeof(device));
    ONVIF_DEVICE& onvif = device.onvif_device;
    AttributeReader read(attributes, reason);
    int32_t port = 0;
    int32_t type = 0;
    int32_t https = 0;
    if (!read.text("host", onvif.binfo.XAddr.host) || !read.number("port", &port) || !read.number("type", &type) ||
        !read.text("user", onvif.username) || !read.text("pass", onvif.password) ||
        !read.number("flag", &device.flag) || !read.number("https", &https))
        return false;
    if (onvif.binfo.XAddr.host[0] == '\0') {
        reason = QCoreApplication::translate("DeviceListFile", "a device has no host");
        return false;
    }
    // Checked here rather than in number, because a missing port comes back as 0 without a range
    // check and must be refused too.
    if (port < 1 || port > 65535) {
        reason = QCoreApplication::translate("DeviceListFile", "port %1 is outside 1..65535").arg(port);
        return false;
    }
    onvif.binfo.XAddr.port = port;
    onvif.binfo.deviceType = type;
    // Any non-zero number is stored as 1.
    onvif.binfo.XAddr.https = https != 0 ? 1 : 0;
    return true;
}

// Unlike a device's port, a rule's port may be 0, which is also what a missing one gives. The slot
// is marked used, since export skips slots that are not.
bool readRule(const QXmlStreamAttributes& attributes, EventAction& rule, QString& reason)
{
    memset(&rule, 0, sizeof(rule));
    AttributeReader read(attributes, reason);
    rule.used = 1;
    return read.number("eventType", &rule.eventType) && read.number("actionType", &rule.actionType) &&
        read.text("name", rule.name) && read.text("data", rule.data) && read.text("device", rule.device) &&
        read.number("port", &rule.port, 0, 65535);
}

} // namespace

bool parseDeviceListDocument(const QByteArray& document, QList<ONVIF_DEVICE_EX>& devices, DeviceListFileError& error,
    int capacity, int* beyond)
{
    // Also catches the extra byte readDeviceListFile asks for: an over-long file arrives as
    // 4194305 bytes, one above the limit of 4194304.
    if (document.size() > kDeviceListFileMaxBytes) {
        error = {0, QCoreApplication::translate("DeviceListFile", "the file is larger than 4 MiB")};
        return false;
    }
    // Works on the raw bytes before the XML reader exists, so the error line comes from the scan
    // itself.
    const XmlAttributeScan crowded = scanXmlAttributeCounts(document, kDeviceListFileMaxAttributes);
    if (!crowded.fits) {
        error = {crowded.line, QCoreApplication::translate("DeviceListFile", "an element has more than %1 attributes")
                                  .arg(kDeviceListFileMaxAttributes)};
        return false;
    }
    int past = 0;
    QXmlStreamReader xml(document);
    QList<ONVIF_DEVICE_EX> staged;
    // Holds no valid data until readDevice fills it; inDevice guards each later use.
    ONVIF_DEVICE_EX device;
    bool inDevice = false;
    bool rulesEnded = false; // another child element ended this device's rules
    int rules = 0;
    int depth = 0;
    bool rootSeen = false;
    QString reason;
    // Takes the reader's line at the moment of refusal and returns false, so a branch can report
    // and leave in one statement.
    auto refuse = [&](const QString& why) {
        error = {xml.lineNumber(), why};
        return false;
    };

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return refuse(QCoreApplication::translate("DeviceListFile", "a document type declaration is not allowed"));
        // The predefined references, such as the one for an ampersand, are resolved by the reader
        // into ordinary text and do not arrive here.
        case QXmlStreamReader::EntityReference:
            return refuse(QCoreApplication::translate("DeviceListFile", "entity references are not allowed"));
        case QXmlStreamReader::StartElement:
            // Counted before the test: the root is 1, a device 2, its rules 3, and a ninth level
            // is refused. Other elements are ignored but still counted, which keeps these depths
            // right.
            if (++depth > kDeviceListFileMaxDepth)
                return refuse(QCoreApplication::translate("DeviceListFile", "elements nest deeper than %1 levels").arg(kDeviceListFileMaxDepth));
            if (depth == 1) {
                if (xml.name() != kRootName || xml.attributes().value(QLatin1String("version")) != kVersion)
                    return refuse(QCoreApplication::translate("DeviceListFile", "the root element is not \"VextoraVMS\" version \"1.0.0\""));
                rootSeen = true;
            } else if (depth == 2 && xml.name() == kDeviceName) {
                if (!readDevice(xml.attributes(), device, reason))
                    return refuse(reason);
                inDevice = true;
                rulesEnded = false;
                rules = 0;
            } else if (depth == 3 && inDevice) {
                // Rules count only as an unbroken run at the start of a device. After any other
                // child element, later eventAction elements are neither stored nor checked.
                if (xml.name() != kRuleName) {
                    rulesEnded = true;
                } else if (!rulesEnded) {
                    EventAction rule;
                    if (!readRule(xml.attributes(), rule, reason))
                        return refuse(reason);
                    // The rule was already read above, so one beyond the last slot can still cause
                    // a refusal even though it is not kept.
                    if (rules < DEVICE_EVENT_ACTION_MAX)
                        device.event_actions[rules++] = rule; // later rules are skipped
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            // depth still includes the element being closed, because it is lowered further down; 2
            // here means the device itself ends.
            if (depth == 2 && inDevice) {
                const QString field = deviceFieldWithControlCharacter(device);
                // Waits for the closing tag so the record handed over already holds its rules.
                if (!field.isEmpty())
                    return refuse(QCoreApplication::translate("DeviceListFile", "\"%1\" holds a control character").arg(field));
                // With a capacity of 2 and five devices in the file, two are staged and past ends
                // at 3.
                if (staged.size() < capacity)
                    staged.append(device);
                else
                    past++; // checked, not kept: the store has no room for it
                inDevice = false;
            }
            depth--;
            break;
        default: break;
        }
    }
    // Tested before the reader's own error, so an empty document, or one that breaks before its
    // root, is reported as having the wrong root.
    if (!rootSeen)
        return refuse(QCoreApplication::translate("DeviceListFile", "the root element is not \"VextoraVMS\" version \"1.0.0\""));
    // A syntax error also ends the loop, so this test must come before the staged devices are
    // handed over; otherwise a cut-off file would be imported in part.
    if (xml.hasError())
        return refuse(QCoreApplication::translate("DeviceListFile", "not well-formed XML: %1").arg(xml.errorString()));
    devices.append(staged);
    // Written on success only; after a refusal the caller's value is unchanged.
    if (beyond != nullptr)
        *beyond = past;
    return true;
}

DeviceListRead readDeviceListFile(const QString& path, QList<ONVIF_DEVICE_EX>& devices, DeviceListFileError& error,
    int capacity, int* beyond)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DeviceListRead::OpenFailed;
    // One byte more than allowed tells an over-long file without reading it all.
    const QByteArray document = file.read(kDeviceListFileMaxBytes + 1);
    // A failed read can return the same short or empty array as a short file, so the error state
    // has to tell them apart.
    if (file.error() != QFileDevice::NoError)
        return DeviceListRead::OpenFailed;
    return parseDeviceListDocument(document, devices, error, capacity, beyond) ? DeviceListRead::Ok
                                                                                : DeviceListRead::Invalid;
}

QByteArray deviceListDocument(const QList<ONVIF_DEVICE_EX>& devices)
{
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRootName);
    xml.writeAttribute(QStringLiteral("version"), kVersion);
    for (const ONVIF_DEVICE_EX& device : devices) {
        const ONVIF_DEVICE& onvif = device.onvif_device;
        const QString host = textField(onvif.binfo.XAddr.host);
        xml.writeStartElement(kDeviceName);
        // The same value as "host" below; the parser reads "host" and ignores this one.
        xml.writeAttribute(QStringLiteral("ip"), host);
        xml.writeAttribute(QStringLiteral("port"), QString::number(onvif.binfo.XAddr.port));
        xml.writeAttribute(QStringLiteral("type"), QString::number(onvif.binfo.deviceType));
        xml.writeAttribute(QStringLiteral("host"), host);
        xml.writeAttribute(QStringLiteral("user"), textField(onvif.username));
        xml.writeAttribute(QStringLiteral("pass"), textField(onvif.password));
        xml.writeAttribute(QStringLiteral("flag"), QString::number(device.flag));
        xml.writeAttribute(QStringLiteral("https"), QString::number(onvif.binfo.XAddr.https));
        for (const EventAction& rule : device.event_actions) {
            // Gaps between slots are not kept: rules in slots 0 and 3 come back in slots 0 and 1
            // after an import.
            if (rule.used == 0)
                continue;
            xml.writeStartElement(kRuleName);
            xml.writeAttribute(QStringLiteral("eventType"), QString::number(rule.eventType));
            xml.writeAttribute(QStringLiteral("actionType"), QString::number(rule.actionType));
            xml.writeAttribute(QStringLiteral("name"), textField(rule.name));
            xml.writeAttribute(QStringLiteral("data"), textField(rule.data));
            xml.writeAttribute(QStringLiteral("device"), textField(rule.device));
            xml.writeAttribute(QStringLiteral("port"), QString::number(rule.port));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

bool writeDeviceListFile(const QString& path, const QList<ONVIF_DEVICE_EX>& devices)
{
    const QByteArray document = deviceListDocument(devices);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The list holds plain passwords: owner-only before a byte is written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Marks the temporary file to be discarded, so the existing file at path stays as it is.
        file.cancelWriting();
        return false;
    }
    // A failed write returns -1 and a partial one a smaller count; both differ from the document's
    // size.
    if (file.write(document) != document.size()) {
        file.cancelWriting();
        return false;
    }
    // The file at path is replaced only here; leaving without this call would drop the new
    // content.
    return file.commit();
}

QList<ONVIF_DEVICE_EX> devicesToExport(const DeviceModel& model, bool saveDiscoveryDevice)
{
    QList<ONVIF_DEVICE_EX> devices;
    for (int row = 0; row < model.rowCount(); row++) {
        const ONVIF_DEVICE_EX* device = model.getOrgData(model.index(row, 0));
        // Only bit 0 is tested, so a flag of 3 is exported always and a flag of 2 only with
        // saveDiscoveryDevice.
        if (device != nullptr && ((device->flag & 1) != 0 || saveDiscoveryDevice))
            devices.append(device_ex_plain_copy(*device));
    }
    return devices;
}
