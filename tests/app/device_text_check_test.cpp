// Control characters in a camera's texts: what counts as one, which field holds
// it, and the device list import refusing such a file whole.
#include "app/device_text_check.h"

#include "app/device_list_file.h"
#include "app/text_field.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <gtest/gtest.h>

namespace {

// Tests the search for control characters at three levels: a single text, a device record, and a
// whole device list document. hasControlCharacter judges one string,
// deviceFieldWithControlCharacter names the field of a record that holds such a character, and
// parseDeviceListDocument turns that name into the reason for refusing a document.
TEST(DeviceTextCheck, ControlCharacters)
{
    // The check goes by character, not by UTF-8 byte: the last letter of the camera text contains
    // the byte 0x9D, which would count as a control character if bytes were tested.
    const struct {
        QString text;
        bool control;
    } cases[] = {
        {QStringLiteral("admin"), false},
        {QStringLiteral("op&1"), false},
        {QStringLiteral("adm\"in \\ x"), false},
        {QString::fromUtf8("caméra 東"), false},
        {QString(), false},
        {QStringLiteral("adm\r\nX-Injected: yes"), true},
        {QStringLiteral("admin\n"), true},
        {QStringLiteral("ad\tmin"), true},
        {QStringLiteral("ad\x7fmin"), true},
        {QStringLiteral("ad") + QChar(0x85) + QStringLiteral("min"), true}, // C1 next line
        {QStringLiteral("ad") + QChar(0x01), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasControlCharacter(c.text), c.control) << c.text.toStdString();
}

TEST(DeviceTextCheck, FieldNamedAfterTheListFile)
{
    ONVIF_DEVICE_EX device = vxtest::makeDevice("192.0.2.1", 80);
    copyTextField(device.onvif_device.username, QStringLiteral("op&1"));
    EXPECT_EQ(deviceFieldWithControlCharacter(device), QString());
    // Rules count only in slots marked as used, so the mark is needed for the text below to be
    // found.
    device.event_actions[0].used = 1;
    copyTextField(device.event_actions[0].data, QStringLiteral("a\rb"));
    EXPECT_EQ(deviceFieldWithControlCharacter(device), QStringLiteral("data"));
    device.event_actions[0].used = 0; // an empty slot is never read
    EXPECT_EQ(deviceFieldWithControlCharacter(device), QString());
    copyTextField(device.onvif_device.password, QStringLiteral("p\tw"));
    EXPECT_EQ(deviceFieldWithControlCharacter(device), QStringLiteral("pass"));
    // The password still holds its tab here, and the user name still holds its line feed when the
    // host is changed. The answers therefore show the order of the search: host, then user, then
    // pass.
    copyTextField(device.onvif_device.username, QStringLiteral("u\n"));
    EXPECT_EQ(deviceFieldWithControlCharacter(device), QStringLiteral("user"));
    copyTextField(device.onvif_device.binfo.XAddr.host, QStringLiteral("192.0.2.1\r\n"));
    EXPECT_EQ(deviceFieldWithControlCharacter(device), QStringLiteral("host"));
}

// Character references carry the control characters into attribute values (a
// literal line break there is read as a space); any field holding one refuses
// the whole file, naming the field.
TEST(DeviceTextCheck, ImportRefusesControlCharactersInEveryField)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VextoraVMS version=\"1.0.0\">\n"
                            "<device host=\"192.0.2.9\" port=\"80\" user=\"op&amp;1\" pass=\"p\"></device>\n";
    const struct {
        QByteArray device;
        const char* field; // null: taken
    } cases[] = {
        {"<device host=\"192.0.2.1\" port=\"80\" user=\"adm&quot;in\" pass=\"a b\"></device>", nullptr},
        {"<device host=\"192.0.2.1\" port=\"80\" user=\"adm&#13;&#10;X-Injected: yes\"></device>", "user"},
        {"<device host=\"192.0.2.1\" port=\"80\" pass=\"pa&#9;ss\"></device>", "pass"},
        {"<device host=\"192.0.2.1&#10;\" port=\"80\"></device>", "host"},
        {"<device host=\"192.0.2.1\" port=\"80\"><eventAction name=\"a&#10;b\"/></device>", "name"},
        {"<device host=\"192.0.2.1\" port=\"80\"><eventAction data=\"&#127;\"/></device>", "data"},
        {"<device host=\"192.0.2.1\" port=\"80\"><eventAction device=\"&#x85;\"/></device>", "device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        const QByteArray xml = head + c.device + "\n</VextoraVMS>\n";
        QList<ONVIF_DEVICE_EX> list;
        DeviceListFileError error;
        const bool taken = parseDeviceListDocument(xml, list, error);
        if (c.field == nullptr) {
            ASSERT_TRUE(taken) << error.reason.toStdString();
            // Stops here on a wrong count, since the lines below index both entries.
            ASSERT_EQ(list.size(), 2);
            EXPECT_EQ(textField(list[0].onvif_device.username), QStringLiteral("op&1"));
            EXPECT_EQ(textField(list[1].onvif_device.username), QStringLiteral("adm\"in"));
        } else {
            EXPECT_FALSE(taken);
            EXPECT_TRUE(list.isEmpty()) << "nothing of a refused file is taken";
            EXPECT_EQ(error.reason, QStringLiteral("\"%1\" holds a control character").arg(QLatin1String(c.field)));
            // The line of the faulty device, not that of the sound one before it.
            EXPECT_EQ(error.line, 4);
        }
    }
}

} // namespace
