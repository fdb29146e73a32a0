// The exported device list file: what is written reads back the same, rule limits,
// hostile documents refused whole, the atomic write, and which rows are exported.
#include "app/device_list_file.h"

#include "app/device_data.h"
#include "app/listed_device.h"
#include "app/text_field.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds on makeDevice and overwrites the fields that the list file carries. A nonzero flag marks
// a row added by the operator, which the export test relies on.
ONVIF_DEVICE_EX camera(const char* host, int port, const QString& user, const QString& pass, int flag, int https)
{
    ONVIF_DEVICE_EX device = vxtest::makeDevice(host, port);
    // The round trip looks for this value as type="2" in the text and again after reading.
    device.onvif_device.binfo.deviceType = 2;
    copyTextField(device.onvif_device.username, user);
    copyTextField(device.onvif_device.password, pass);
    device.flag = flag;
    device.onvif_device.binfo.XAddr.https = https;
    return device;
}

// Fills one rule slot in place, and the caller picks a slot inside event_actions. Setting used is
// what makes the slot count as a rule; the other fields do not show whether it is taken.
void addRule(ONVIF_DEVICE_EX& device, int slot, int eventType, int actionType, const QString& name,
    const QString& data, const char* target, int port)
{
    EventAction& rule = device.event_actions[slot];
    rule.used = 1;
    rule.eventType = eventType;
    rule.actionType = actionType;
    copyTextField(rule.name, name);
    copyTextField(rule.data, data);
    copyTextField(rule.device, QString::fromLatin1(target));
    rule.port = port;
}

QByteArray document(const QByteArray& devices)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VextoraVMS version=\"1.0.0\">\n" + devices +
        "</VextoraVMS>\n";
}

// Adds the ip attribute itself, so the attribute count is one more than the caller passes. Its
// value differs from host, which shows that the address is read from host. The closing newline
// puts the next element on its own line.
QByteArray deviceElement(const QByteArray& attributes, const QByteArray& children = QByteArray())
{
    return "<device ip=\"x\" " + attributes + ">" + children + "</device>\n";
}

TEST(DeviceListFile, RoundTripKeepsEveryField)
{
    // The password holds the characters that XML must escape and two that need several bytes in
    // UTF-8. The second camera has an IPv6 address with a zone and empty logins, so empty fields
    // make the trip too.
    QList<ONVIF_DEVICE_EX> written {
        camera("192.0.2.10", 8080, QStringLiteral("admin"), QStringLiteral("p<a\"s&s'>\u00E9\u4E2D"), 1, 1),
        camera("fe80::10%12", 80, QString(), QString(), 0, 0),
    };
    addRule(written[0], 0, 1, 0, QStringLiteral("Preset \u00B7 1"), QStringLiteral("tok&1"), "192.0.2.11", 80);
    addRule(written[0], 1, 0, 1, QStringLiteral("/usr/bin/alarm"), QString(), "", 0);
    // These fields are as long as the file format takes: 255 bytes of name, 99 of data, 31 of
    // device, and the highest port.
    addRule(written[0], 2, 1, 1, QString(256 - 1, QLatin1Char('n')), QString(99, QLatin1Char('d')),
        "0123456789012345678901234567890", 65535);

    const QByteArray xml = deviceListDocument(written);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<VextoraVMS version=\"1.0.0\">")) << xml.constData();
    // The match stops after pass= because the value that follows is escaped text; up to there it
    // fixes the order of the attributes.
    EXPECT_TRUE(xml.contains("<device ip=\"192.0.2.10\" port=\"8080\" type=\"2\" host=\"192.0.2.10\" user=\"admin\" pass="))
        << "attributes in the documented order";
    EXPECT_TRUE(xml.contains("flag=\"1\" https=\"1\">")) << xml.constData();
    EXPECT_TRUE(xml.contains("\n        <eventAction eventType=\"1\" actionType=\"0\" name=")) << "indented";

    QList<ONVIF_DEVICE_EX> read;
    DeviceListFileError error;
    ASSERT_TRUE(parseDeviceListDocument(xml, read, error)) << error.line << error.reason.toStdString();
    ASSERT_EQ(read.size(), 2);
    for (int i = 0; i < 2; i++) {
        const ONVIF_DEVICE& in = written[i].onvif_device;
        const ONVIF_DEVICE& out = read[i].onvif_device;
        EXPECT_STREQ(out.binfo.XAddr.host, in.binfo.XAddr.host);
        EXPECT_EQ(out.binfo.XAddr.port, in.binfo.XAddr.port);
        EXPECT_EQ(out.binfo.XAddr.https, in.binfo.XAddr.https);
        EXPECT_EQ(out.binfo.deviceType, 2);
        EXPECT_STREQ(out.username, in.username);
        EXPECT_STREQ(out.password, in.password) << "the password is kept in plain text";
        EXPECT_EQ(read[i].flag, written[i].flag);
        // This compares whole slots, including unused ones and the bytes after the end of each
        // text. The reader therefore has to leave those bytes as they are in the written device,
        // not just get the strings right.
        EXPECT_EQ(memcmp(read[i].event_actions, written[i].event_actions, sizeof(written[i].event_actions)), 0);
    }
}

TEST(DeviceListFile, TwelveRulesGiveTenAndRulesStartAtTheFirstSlot)
{
    // Two more rules than a device has room for. The extra ones are dropped without an error: r0
    // to r9 stay, r10 and r11 go.
    QByteArray twelve;
    for (int i = 0; i < 12; i++)
        twelve += "<eventAction eventType=\"1\" actionType=\"0\" name=\"r" + QByteArray::number(i) +
            "\" data=\"\" device=\"\" port=\"0\"/>";
    QByteArray three;
    for (int i = 0; i < 3; i++)
        three += "<eventAction eventType=\"0\" actionType=\"1\" name=\"s" + QByteArray::number(i) + "\"/>";
    // A child of another name ends the device's rules.
    const QByteArray interrupted = "<eventAction name=\"a\"/><note/><eventAction name=\"b\"/>";
    // Two devices with three rules follow the full one, so a slot counter carried over from the
    // device before would show. The device inside <other> must not add a fifth entry to the list.
    const QByteArray xml = document(deviceElement("host=\"192.0.2.1\" port=\"80\"", twelve) +
        deviceElement("host=\"192.0.2.2\" port=\"80\"", three) + deviceElement("host=\"192.0.2.3\" port=\"80\"", three) +
        "<other><device host=\"192.0.2.9\" port=\"80\"/></other>" +
        deviceElement("host=\"192.0.2.4\" port=\"80\"", interrupted));

    QList<ONVIF_DEVICE_EX> read;
    DeviceListFileError error;
    ASSERT_TRUE(parseDeviceListDocument(xml, read, error)) << error.reason.toStdString();
    ASSERT_EQ(read.size(), 4) << "a device element below another element is not a device";
    // Collects the names of the slots in use, in slot order, so one comparison checks both which
    // rules were taken and their order.
    auto rules = [](const ONVIF_DEVICE_EX& device) {
        QStringList names;
        for (const EventAction& rule : device.event_actions) {
            if (rule.used != 0)
                names.append(textField(rule.name));
        }
        return names;
    };
    EXPECT_EQ(rules(read[0]).size(), 10);
    EXPECT_EQ(rules(read[0]).first(), QStringLiteral("r0"));
    EXPECT_EQ(rules(read[0]).last(), QStringLiteral("r9"));
    EXPECT_EQ(rules(read[1]), QStringList({"s0", "s1", "s2"}));
    EXPECT_EQ(rules(read[2]), QStringList({"s0", "s1", "s2"}));
    EXPECT_EQ(rules(read[3]), QStringList({"a"}));
}

// The reason is matched as a part of the message, so wording around it may change. The line is
// compared whenever it is not negative, so the 0 of the oversized document is a real expectation
// and not a wildcard.
struct HostileCase {
    const char* what;
    QByteArray xml;
    const char* reason; // part of the refusal's reason
    qint64 line;        // -1: any
};

TEST(DeviceListFile, HostileDocumentsAreRefusedWhole)
{
    // A valid device placed before the bad part: a reader that handed over devices as it met them
    // would leave this one in the list.
    const QByteArray good = deviceElement("host=\"192.0.2.1\" port=\"80\" user=\"u\" pass=\"p\"");
    // One <a> and eight more make nine nested elements, which with the root around them is ten
    // levels. The tags are balanced, so depth is the one thing wrong.
    QByteArray deep = "<a>";
    for (int i = 0; i < 8; i++)
        deep += "<a>";
    for (int i = 0; i < 9; i++)
        deep += "</a>";
    // Entity b stands for ten times the ten letters of a. That is small, so the refusal has to
    // come from the document type itself and not from the size of the expanded text.
    const QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE VextoraVMS [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
                              "<VextoraVMS version=\"1.0.0\"><device host=\"&b;\" port=\"80\"/></VextoraVMS>\n";
    // The 5 MiB sit in a comment after a valid device, so neither the content nor the number of
    // devices is at fault, just the size.
    const QByteArray big = document(good + "<!--" + QByteArray(5 * 1024 * 1024, 'x') + "-->");
    QByteArray flood;
    // The names are numbered because a repeated attribute is itself malformed XML and would be
    // refused for another reason.
    for (int i = 0; i < 200000; i++)
        flood += " a" + QByteArray::number(i) + "=\"v\"";
    QByteArray thirtyThree;
    // One attribute over the limit of 32, here in single quotes, so the count cannot depend on
    // double ones. On the root element, version comes on top and makes 34.
    for (int i = 0; i < 33; i++)
        thirtyThree += " x" + QByteArray::number(i) + "='1'";
    // Both are one byte too long, as 31 bytes of login and 127 of host are the most that is taken.
    const QByteArray longPass = QByteArray(32, 'p');
    const QByteArray longHost = QByteArray(128, 'h');
    const std::vector<HostileCase> cases {
        {"root in another case", "<vextoravms version=\"1.0.0\"/>", "root element", 1},
        {"wrong version", "<VextoraVMS version=\"1.0\"/>", "root element", 1},
        {"no version", "<VextoraVMS/>", "root element", 1},
        {"empty file", "", "root element", -1},
        {"malformed after the root", document(good + "<device host=\"192.0.2.2\" port=\"80\">\n</dev>\n"),
            "not well-formed", 5},
        {"unclosed document", document(good).left(80), "not well-formed", -1},
        {"DOCTYPE with entities", laughs, "document type", -1},
        {"nesting deeper than 8", document(good + deep), "deeper than 8", 4},
        {"over 4 MiB", big, "4 MiB", 0},
        {"32-byte password", document(deviceElement("host=\"192.0.2.3\" port=\"80\" pass=\"" + longPass + "\"")),
            "\"pass\" is longer than 31 bytes", 3},
        {"32-byte user", document(deviceElement("host=\"192.0.2.3\" port=\"80\" user=\"" + longPass + "\"")),
            "\"user\" is longer than 31 bytes", 3},
        {"128-byte host", document(deviceElement("host=\"" + longHost + "\" port=\"80\"")), "\"host\" is longer", 3},
        {"port 70000", document(deviceElement("host=\"192.0.2.3\" port=\"70000\"")), "port 70000", 3},
        {"port 0", document(deviceElement("host=\"192.0.2.3\" port=\"0\"")), "port 0", 3},
        {"no port", document(deviceElement("host=\"192.0.2.3\"")), "port 0", 3},
        {"empty host", document(deviceElement("host=\"\" port=\"80\"")), "no host", 3},
        {"port not a number", document(deviceElement("host=\"192.0.2.3\" port=\"80x\"")), "not a number", 3},
        {"flag not a number", document(deviceElement("host=\"192.0.2.3\" port=\"80\" flag=\"\"")), "not a number", 3},
        {"rule name of 256 bytes",
            document(deviceElement("host=\"192.0.2.3\" port=\"80\"",
                "<eventAction name=\"" + QByteArray(256, 'n') + "\"/>")),
            "\"name\" is longer than 255 bytes", 3},
        {"rule port 70000",
            document(deviceElement("host=\"192.0.2.3\" port=\"80\"", "<eventAction port=\"70000\"/>")), "70000", 3},
        {"undeclared entity", document(deviceElement("host=\"&x;\" port=\"80\"")), "not well-formed", 3},
        {"200000 attributes on a device", document(good + "<device" + flood + "/>\n"), "more than 32 attributes", 4},
        {"33 attributes on a rule", document(deviceElement("host=\"192.0.2.3\" port=\"80\"", "\n<eventAction" + thirtyThree + "/>")),
            "more than 32 attributes", 4},
        {"33 attributes on the root", "<VextoraVMS version=\"1.0.0\"" + thirtyThree + "/>", "more than 32 attributes", 1},
    };
    for (const HostileCase& row : cases) {
        // The list starts with one device that is in none of the documents, so a size of 1
        // afterwards means that nothing was appended and the list was not cleared.
        QList<ONVIF_DEVICE_EX> list {vxtest::makeDevice("198.51.100.1", 80)};
        DeviceListFileError error;
        EXPECT_FALSE(parseDeviceListDocument(row.xml, list, error)) << row.what;
        EXPECT_EQ(list.size(), 1) << row.what << ": nothing of a refused file is taken";
        EXPECT_TRUE(error.reason.contains(QLatin1String(row.reason))) << row.what << ": " << error.reason.toStdString();
        if (row.line >= 0) {
            EXPECT_EQ(error.line, row.line) << row.what;
        }
    }
}

// Only attributes count: '=' in values, comments, CDATA and processing
// instructions do not, and 32 attributes are taken.
TEST(DeviceListFile, ThirtyTwoAttributesAndEqualsSignsElsewhereAreTaken)
{
    // The helper adds ip, and host and port are given below, so 29 extra attributes bring the
    // device to exactly 32.
    QByteArray extra;
    for (int i = 0; extra.count('=') < 32 - 3; i++)
        extra += " x" + QByteArray::number(i) + "=\"1\"";
    // Forty signs are more than the 32 allowed, so a count of bare equals signs would refuse this
    // document in the comment, the instruction or the CDATA section.
    const QByteArray equals(40, '=');
    // The second device holds 31 signs in each of two values, one in double and one in single
    // quotes: 62 within one tag that has just four attributes.
    const QByteArray xml = document("<!-- " + equals + " -->\n<?note " + equals + " ?>\n" +
        deviceElement("host=\"192.0.2.9\" port=\"80\"" + extra, "<![CDATA[" + equals + "]]>") +
        "<device host=\"192.0.2.10\" port=\"81\" pass=\"" + QByteArray(31, '=') + "\" user='" + QByteArray(31, '=') +
        "'/>\n");
    QList<ONVIF_DEVICE_EX> list;
    DeviceListFileError error;
    ASSERT_TRUE(parseDeviceListDocument(xml, list, error)) << error.reason.toStdString();
    ASSERT_EQ(list.size(), 2);
    EXPECT_STREQ(list[1].onvif_device.password, QByteArray(31, '=').constData());
}

// A long list stages no more than the capacity; the rest are checked and counted.
TEST(DeviceListFile, StagingStopsAtTheCapacity)
{
    QByteArray devices;
    for (int i = 0; i < 150; i++)
        devices += deviceElement("host=\"10.2.0." + QByteArray::number(i) + "\" port=\"80\"");
    QList<ONVIF_DEVICE_EX> list;
    DeviceListFileError error;
    // Starting from -1 makes a count that was not written differ from a true count of 0.
    int beyond = -1;
    ASSERT_TRUE(parseDeviceListDocument(document(devices), list, error, 100, &beyond));
    ASSERT_EQ(list.size(), 100);
    EXPECT_STREQ(list[99].onvif_device.binfo.XAddr.host, "10.2.0.99");
    EXPECT_EQ(beyond, 50);

    // A bad record past the capacity still refuses the whole file.
    QList<ONVIF_DEVICE_EX> none;
    // The record with port 0 is the 151st, well past the 100 that are staged, yet it has to be
    // checked like the others.
    EXPECT_FALSE(parseDeviceListDocument(document(devices + deviceElement("host=\"10.3.0.1\" port=\"0\"")), none,
        error, 100, &beyond));
    EXPECT_TRUE(none.isEmpty());
}

TEST(DeviceListFile, LongestFieldsThatFitAreTaken)
{
    // The limits are in bytes: fifteen two-byte letters and an x make 31 bytes of password in 16
    // characters. The other fields are filled to their own limits with plain letters.
    const QByteArray xml = document(deviceElement("host=\"" + QByteArray(127, 'h') + "\" port=\"65535\" user=\"" +
        QByteArray(31, 'u') + "\" pass=\"" + QString(15, QChar(0xE9)).toUtf8() + "x\"",
        "<eventAction name=\"" + QByteArray(255, 'n') + "\" data=\"" + QByteArray(99, 'd') + "\" device=\"" +
            QByteArray(31, 'v') + "\" port=\"65535\"/>"));
    QList<ONVIF_DEVICE_EX> read;
    DeviceListFileError error;
    ASSERT_TRUE(parseDeviceListDocument(xml, read, error)) << error.reason.toStdString();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(strlen(read[0].onvif_device.binfo.XAddr.host), 127u);
    EXPECT_EQ(read[0].onvif_device.binfo.XAddr.port, 65535);
    EXPECT_EQ(strlen(read[0].onvif_device.password), 31u) << "31 bytes of UTF-8 fit";
    EXPECT_EQ(strlen(read[0].event_actions[0].name), 255u);
    EXPECT_EQ(strlen(read[0].event_actions[0].data), 99u);
    EXPECT_EQ(strlen(read[0].event_actions[0].device), 31u);
}

TEST(DeviceListFile, FilesAreReadBoundedAndWrittenWhole)
{
    vxtest::AppTestEnv env;
    const QString path = QDir(env.root()).filePath(QStringLiteral("list.xml"));
    QList<ONVIF_DEVICE_EX> read;
    DeviceListFileError error;
    // A file that is not there gives OpenFailed, which a caller can tell from Invalid, the result
    // for a file that opens but is refused.
    EXPECT_EQ(readDeviceListFile(path, read, error), DeviceListRead::OpenFailed);

    const QList<ONVIF_DEVICE_EX> first {camera("192.0.2.1", 80, "a", "b", 1, 0)};
    ASSERT_TRUE(writeDeviceListFile(path, first));
    ASSERT_EQ(readDeviceListFile(path, read, error), DeviceListRead::Ok);
    ASSERT_EQ(read.size(), 1);
    EXPECT_STREQ(read[0].onvif_device.password, "b");

    {
        // The block ends the life of the QFile, which closes it and flushes its buffer before the
        // file is read below.
        QFile big(path + QStringLiteral(".big"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // The filling alone is as large as the limit, so the tags around it push the file over.
        big.write(document("<!--" + QByteArray(kDeviceListFileMaxBytes, 'x') + "-->"));
    }
    EXPECT_EQ(readDeviceListFile(path + QStringLiteral(".big"), read, error), DeviceListRead::Invalid);
    EXPECT_TRUE(error.reason.contains(QLatin1String("4 MiB")));
    // The list still holds the device of the earlier good read, so a refused file leaves the
    // caller's list as it was.
    EXPECT_EQ(read.size(), 1);

    // A new list replaces the file whole: nothing of a longer older one stays.
    QList<ONVIF_DEVICE_EX> many;
    // Ports 80 to 99 keep the twenty entries apart. The list is longer than the one written after
    // it, so leftover bytes would show at the end of the file.
    for (int i = 0; i < 20; i++)
        many.append(camera("192.0.2.2", 80 + i, "user", "pass", 1, 0));
    ASSERT_TRUE(writeDeviceListFile(path, many));
    ASSERT_TRUE(writeDeviceListFile(path, first));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Comparing all bytes with a fresh document proves both that the old end is gone and that the
    // file holds exactly what deviceListDocument builds.
    EXPECT_EQ(written.readAll(), deviceListDocument(first));
    EXPECT_FALSE(writeDeviceListFile(env.root(), first)) << "a folder cannot be written as a file";
}

TEST(DeviceListFile, ExportTakesOperatorAddedRowsOrAll)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    // Three kinds of row: added by the operator, found without one, and remote with a peer-to-peer
    // address. The first and the last carry flag 1, and that is what the limited export goes by.
    ONVIF_DEVICE_EX added = camera("192.0.2.1", 80, "a", "secret", 1, 0);
    ONVIF_DEVICE_EX found = camera("192.0.2.2", 80, "", "", 0, 0);
    ONVIF_DEVICE_EX remote = camera("p2p://agent/1", 0, "", "", 1, 0);
    remote.is_p2p = 1;
    // An add that failed would shorten the lists below and look like an export error, so it stops
    // the test here.
    for (const ONVIF_DEVICE_EX* device : {&added, &found, &remote})
        ASSERT_NE(store.addDevice(device), nullptr);
    auto hosts = [](const QList<ONVIF_DEVICE_EX>& devices) {
        QStringList list;
        for (const ONVIF_DEVICE_EX& device : devices)
            list.append(textField(device.onvif_device.binfo.XAddr.host));
        return list;
    };
    // False takes the operator's rows and true takes the whole store. Both keep the order in which
    // the devices were added, and being remote does not exclude a row.
    EXPECT_EQ(hosts(devicesToExport(*store.deviceModel, false)), QStringList({"192.0.2.1", "p2p://agent/1"}));
    EXPECT_EQ(hosts(devicesToExport(*store.deviceModel, true)),
        QStringList({"192.0.2.1", "192.0.2.2", "p2p://agent/1"}));
    EXPECT_STREQ(devicesToExport(*store.deviceModel, false)[0].onvif_device.password, "secret");
}

// Goes through the three results of adding a listed device in order: Added, Known for the same
// address, and StoreFull once the capacity is used up.
TEST(ListedDevice, KnownLeftAloneFullStoreWarnsPerCamera)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    ONVIF_DEVICE_EX first = camera("192.0.2.1", 80, "kept", "kept", 1, 0);
    ONVIF_DEVICE_EX* stored = nullptr;
    // The last argument receives the entry held by the store. The checks below read through it, so
    // they see what the store keeps and not the local copy.
    ASSERT_EQ(addListedDevice(store, first, nullptr, 75, &stored), ListedDeviceResult::Added);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->onvif_device.terminationTime, 75);
    EXPECT_STREQ(stored->onvif_device.binfo.XAddr.path, "/onvif/device_service");

    // Host and port are the same while login, flag and https differ. The address is enough to make
    // it the same camera, and none of the new values may reach the stored one.
    ONVIF_DEVICE_EX again = camera("192.0.2.1", 80, "other", "other", 0, 1);
    EXPECT_EQ(addListedDevice(store, again, nullptr, 75), ListedDeviceResult::Known);
    EXPECT_STREQ(stored->onvif_device.username, "kept");
    EXPECT_EQ(stored->flag, 1);

    // Counting starts at 1 because the first camera already takes a place, so the loop fills the
    // store exactly. The fillers share a host, and their ports from 1001 up make them separate
    // cameras.
    for (int i = 1; i < DeviceData::kCapacity; i++) {
        ONVIF_DEVICE_EX filler = camera("192.0.2.5", 1000 + i, "", "", 0, 0);
        ASSERT_EQ(addListedDevice(store, filler, nullptr, 60), ListedDeviceResult::Added) << i;
    }
    ONVIF_DEVICE_EX late1 = camera("203.0.113.1", 80, "", "", 1, 0);
    ONVIF_DEVICE_EX late2 = camera("203.0.113.2", 80, "", "", 1, 0);
    // Two different cameras are turned away so that the log can show one warning for each, with
    // its own address, and not a single one for the full store.
    EXPECT_EQ(addListedDevice(store, late1, nullptr, 60), ListedDeviceResult::StoreFull);
    EXPECT_EQ(addListedDevice(store, late2, nullptr, 60), ListedDeviceResult::StoreFull);
    const QStringList warnings = env.logLines().filter(QStringLiteral("device list is full"));
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("203.0.113.1:80")));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("203.0.113.2:80")));
}

// An imported entry for a camera already held: its login replaces only a refused
// or empty one, its rules only fill an empty list, and the stored authentication
// method and address never change.
TEST(ListedDevice, ImportBringsWhatTheStoredCameraLacks)
{
    // The first fields describe the stored camera and the file entry; login and rules at the end
    // are the parts expected to be taken over. A login counts as refused when login_required is
    // set on the stored camera.
    struct Case {
        const char* what;
        const char* storedUser;
        bool refused;
        bool storedRule;
        const char* fileUser;
        bool fileRule;
        bool login;
        bool rules;
    };
    // Login and rules are decided apart from each other: the last row takes both, the rows before
    // it one or neither. An empty login in the file does not replace even a refused one.
    const Case cases[] = {
        {"the same login and rules: nothing", "admin", false, true, "admin", true, false, false},
        {"a working login is kept", "admin", false, false, "other", false, false, false},
        {"a refused login takes the file's", "admin", true, false, "other", false, true, false},
        {"an empty login takes the file's", "", false, false, "admin", false, true, false},
        {"a refused login and an empty file login: kept", "admin", true, false, "", false, false, false},
        {"no rules take the file's", "admin", false, false, "admin", true, false, true},
        {"own rules are kept", "admin", false, true, "admin", true, false, false},
        {"refused login and no rules: both", "admin", true, false, "other", true, true, true},
    };
    for (const Case& c : cases) {
        ONVIF_DEVICE_EX stored = camera("192.0.2.1", 80, QString::fromUtf8(c.storedUser), QStringLiteral("pw"), 1, 0);
        stored.onvif_device.wsSecurity = 1;
        stored.login_required = c.refused ? 1 : 0;
        if (c.storedRule)
            addRule(stored, 0, 1, 0, QStringLiteral("own"), QString(), "192.0.2.1", 80);
        // Port, https and wsSecurity differ from the stored camera on purpose, so copying the
        // whole entry over it would show in the last checks.
        ONVIF_DEVICE_EX entry = camera("192.0.2.1", 80, QString::fromUtf8(c.fileUser), QStringLiteral("filepw"), 1, 1);
        entry.onvif_device.wsSecurity = 0;
        entry.onvif_device.binfo.XAddr.port = 8080;
        if (c.fileRule)
            addRule(entry, 0, 1, 1, QStringLiteral("file"), QString(), "192.0.2.9", 81);

        const ListedDeviceUpdate update = updateListedDevice(stored, entry);
        EXPECT_EQ(update.login, c.login) << c.what;
        EXPECT_EQ(update.rules, c.rules) << c.what;
        EXPECT_EQ(update.any(), c.login || c.rules) << c.what;
        // User and password move together, so a new user is not left with the old password.
        EXPECT_STREQ(stored.onvif_device.username, c.login ? c.fileUser : c.storedUser) << c.what;
        EXPECT_STREQ(stored.onvif_device.password, c.login ? "filepw" : "pw") << c.what;
        // Taking a login clears the refused mark and asks for a refresh. When no login is taken, a
        // refused camera stays marked as refused and no refresh is pending.
        EXPECT_EQ(stored.login_required, c.login ? 0 : (c.refused ? 1 : 0)) << c.what;
        EXPECT_EQ(stored.refresh_pending, c.login ? 1 : 0) << c.what;
        EXPECT_EQ(stored.onvif_device.wsSecurity, 1) << c.what;
        EXPECT_EQ(stored.onvif_device.binfo.XAddr.port, 80) << c.what;
        EXPECT_EQ(stored.onvif_device.binfo.XAddr.https, 0) << c.what;
        // Either side having a rule is enough for slot 0 to be in use, as the file's rules go into
        // an empty list from its first slot.
        const bool anyRule = c.storedRule || c.fileRule;
        EXPECT_EQ(stored.event_actions[0].used != 0, anyRule) << c.what;
        if (anyRule) {
            // Where both sides have a rule the name must be "own": the two lists are not merged,
            // and the file's rule does not replace the stored one.
            EXPECT_STREQ(stored.event_actions[0].name, c.storedRule ? "own" : "file") << c.what;
        }
    }
}

} // namespace
