// The camera connection dialog: what it accepts and how it refuses, its HTTPS port
// switch, and how it fills itself from a camera being changed.
#include "ui/devices/add_device.h"

#include "app/text_field.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"
#include "ui/kit/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A named widget (or layout) of the dialog's form.
template <typename T> T* child(QObject& dialog, const char* name)
{
    // The search goes through nested children too. ADD_FAILURE is used because the ASSERT macros
    // cannot leave a function that returns a value; it records which name is missing, and the null
    // pointer goes back to the caller.
    T* found = dialog.findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        ADD_FAILURE() << "no " << name;
    return found;
}

// One row of input with its expected outcome. The title decides which half of the checks applies:
// null means accepted with storedHost, anything else means refused with that title and text.
struct ConfirmCase {
    QString host;
    QString port;
    QString user;
    QString pass;
    const char* title;    // null: accepted
    const char* text;     // part of the refusal's text
    QString storedHost;   // when accepted
};

TEST(AddDevice, ConfirmTable)
{
    vxtest::AppTestEnv env;
    const QString hostOnly =
        QStringLiteral("Enter a host name or a valid IPv4 or IPv6 address. Enter the port separately.");
    // The longest login that is accepted and the shortest that is refused; the table tries both
    // values in the user field, and both again in the password field.
    const QString login31(31, QLatin1Char('u'));
    const QString login32(32, QLatin1Char('u'));
    // Refused just like login32, which shows that the limit is measured in encoded bytes and not
    // in characters.
    const QString wide16(16, QChar(0xE9)); // 16 characters, 32 bytes of UTF-8
    // Accepted hosts are stored in a normal form: outer blanks are trimmed, and "[fe80::10%2512]"
    // loses its brackets while "%25", the URL escape of the percent sign, becomes "%", giving
    // "fe80::10%12". A link-local address without a usable interface is refused. The edges are 127
    // against 128 characters for the host, and 1 to 65535 for the port; 99999999999 does not even
    // fit a 32-bit integer.
    const std::vector<ConfirmCase> cases {
        {"  192.168.1.64 ", "80", "admin", "secret", nullptr, "", "192.168.1.64"},
        {"camera.example.local", "8080", "", "", nullptr, "", "camera.example.local"},
        {"[fe80::10%2512]", "80", "", "", nullptr, "", "fe80::10%12"},
        {"2001:db8::1", "80", "", "", nullptr, "", "2001:db8::1"},
        {"fe80::10", "80", "", "", "Invalid IPv6 interface", "needs the local interface", ""},
        {"fe80::10%0", "80", "", "", "Invalid IPv6 interface", "needs the local interface", ""},
        {"fe80::10%nosuchif9", "80", "", "", "Invalid IPv6 interface", "needs the local interface", ""},
        {"", "80", "", "", "Invalid camera address", "Enter the camera IP address or host name.", ""},
        {"   ", "80", "", "", "Invalid camera address", "Enter the camera IP address or host name.", ""},
        {"192.168.1.64:80", "80", "", "", "Invalid camera address", "Enter the port separately.", ""},
        {"http://192.168.1.64", "80", "", "", "Invalid camera address", "without a URL path", ""},
        {"192.168.1.64/onvif", "80", "", "", "Invalid camera address", "without a URL path", ""},
        {"cam era", "80", "", "", "Invalid camera address", "without a URL path", ""},
        {"host%1", "80", "", "", "Invalid camera address", "Enter the port separately.", ""},
        {QString(127, QLatin1Char('h')), "80", "", "", nullptr, "", QString(127, QLatin1Char('h'))},
        {QString(128, QLatin1Char('h')), "80", "", "", "Invalid camera address", "Enter the port separately.", ""},
        {"192.0.2.1", "65535", "", "", nullptr, "", "192.0.2.1"},
        {"192.0.2.1", "0", "", "", "Invalid ONVIF port", "between 1 and 65535", ""},
        {"192.0.2.1", "65536", "", "", "Invalid ONVIF port", "between 1 and 65535", ""},
        {"192.0.2.1", "", "", "", "Invalid ONVIF port", "between 1 and 65535", ""},
        {"192.0.2.1", "eighty", "", "", "Invalid ONVIF port", "between 1 and 65535", ""},
        {"192.0.2.1", "99999999999", "", "", "Invalid ONVIF port", "between 1 and 65535", ""},
        {"192.0.2.1", "80", login31, login31, nullptr, "", "192.0.2.1"},
        {"192.0.2.1", "80", login32, "p", "Invalid camera login", "too long for this client", ""},
        {"192.0.2.1", "80", "u", login32, "Invalid camera login", "too long for this client", ""},
        {"192.0.2.1", "80", "u", wide16, "Invalid camera login", "too long for this client", ""},
        {"192.0.2.1", "80", "op&1", "p\"w\\", nullptr, "", "192.0.2.1"},
        {"192.0.2\t.1", "80", "", "", "Invalid camera address", "cannot contain line breaks, tabs", ""},
        {"192.0.2.1", "80", "adm\"in\r\nX-Injected: yes", "p", "Invalid camera login", "cannot contain line breaks", ""},
        {"192.0.2.1", "80", "u", "pa\nss", "Invalid camera login", "cannot contain line breaks", ""},
        {"192.0.2.1", "80", "u", "pa\x01ss", "Invalid camera login", "other control characters", ""},
    };
    for (const ConfirmCase& row : cases) {
        QList<PromptRequest> prompts;
        // The handler holds a reference to this row's list, so it is removed at the end of the
        // loop body, before the list goes out of scope.
        Prompt::setHandler([&prompts](const PromptRequest& request) {
            prompts.append(request);
            return QMessageBox::Ok;
        });
        // A null camera opens the dialog for adding. A new dialog for each row keeps the result
        // and fields of one case out of the next.
        AddDevice dialog(nullptr, nullptr, Qt::WindowCloseButtonHint);
        child<QLineEdit>(dialog, "editIp")->setText(row.host);
        child<QLineEdit>(dialog, "editPort")->setText(row.port);
        child<QLineEdit>(dialog, "editUser")->setText(row.user);
        child<QLineEdit>(dialog, "editPass")->setText(row.pass);
        // The dialog is never executed modally: the click runs the confirm slot at once, and the
        // result can be read on return.
        child<QPushButton>(dialog, "btnConfirm")->click();
        // Labels the failure messages; cutting the host at 40 characters keeps the 127 and 128
        // character rows readable.
        const std::string name = row.host.left(40).toStdString() + " port " + row.port.toStdString();
        if (row.title == nullptr) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << name;
            // The inner test keeps prompts[0] from being read when the list is empty.
            EXPECT_TRUE(prompts.isEmpty()) << name << ": " << (prompts.isEmpty() ? "" : prompts[0].text.toStdString());
            EXPECT_EQ(dialog.ip, row.storedHost) << name;
            EXPECT_EQ(dialog.port, row.port.toInt()) << name;
            EXPECT_EQ(dialog.user, row.user) << name;
        } else {
            // Rejected is also the value a dialog starts with, so here it means that the confirm
            // slot did not accept.
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << name << ": the dialog stays open";
            // Stops the test unless there is exactly one box, since the lines below index the
            // first entry.
            ASSERT_EQ(prompts.size(), 1) << name;
            EXPECT_EQ(prompts[0].icon, QMessageBox::Warning) << name;
            EXPECT_EQ(prompts[0].title, QLatin1String(row.title)) << name;
            EXPECT_TRUE(prompts[0].text.contains(QLatin1String(row.text))) << name << ": " << prompts[0].text.toStdString();
            // The comparison is with the raw input, so the row of three blanks must still show
            // three blanks: a refusal neither trims nor clears the field.
            EXPECT_EQ(child<QLineEdit>(dialog, "editIp")->text(), row.host) << name << ": the typed text is kept";
        }
        Prompt::setHandler(nullptr);
    }
}

TEST(AddDevice, AddModeDefaultsAndHttpsPortSwitch)
{
    vxtest::AppTestEnv env;
    AddDevice dialog(nullptr, nullptr, Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add device"));
    EXPECT_EQ(child<QPushButton>(dialog, "btnConfirm")->text(), QStringLiteral("Add camera"));
    EXPECT_EQ(child<QLineEdit>(dialog, "editPort")->text(), QStringLiteral("80"));
    // Index 0 is HTTP Digest, and index 1 is what a new camera starts with.
    EXPECT_EQ(child<QComboBox>(dialog, "cmbAuthMethod")->count(), 2);
    EXPECT_EQ(child<QComboBox>(dialog, "cmbAuthMethod")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(dialog, "cmbAuthMethod")->itemText(0), QStringLiteral("HTTP Digest"));
    // The field lets in more than confirming accepts: 253 characters against 127 for the host, and
    // 255 against 31 bytes for the user. Input that is too long therefore reaches the check and is
    // refused with a message, where a tighter field would cut it silently.
    EXPECT_EQ(child<QLineEdit>(dialog, "editIp")->maxLength(), 253);
    EXPECT_EQ(child<QLineEdit>(dialog, "editUser")->maxLength(), 255);
    // Spacing and width are checked as lower bounds, so a roomier layout still passes.
    EXPECT_GE(child<QFormLayout>(dialog, "formLayout")->verticalSpacing(), 13);
    EXPECT_GE(dialog.width(), 500);

    // The check box swaps the port only while it holds the other scheme's default: 80 becomes 443
    // and goes back to 80, but a typed 8080 survives the switch.
    child<QCheckBox>(dialog, "chkHttps")->setChecked(true);
    EXPECT_EQ(child<QLineEdit>(dialog, "editPort")->text(), QStringLiteral("443"));
    child<QCheckBox>(dialog, "chkHttps")->setChecked(false);
    EXPECT_EQ(child<QLineEdit>(dialog, "editPort")->text(), QStringLiteral("80"));
    child<QLineEdit>(dialog, "editPort")->setText(QStringLiteral("8080"));
    child<QCheckBox>(dialog, "chkHttps")->setChecked(true);
    EXPECT_EQ(child<QLineEdit>(dialog, "editPort")->text(), QStringLiteral("8080"));

    // Showing the password is a reversible change of echo mode, and the field starts out masked.
    EXPECT_EQ(child<QLineEdit>(dialog, "editPass")->echoMode(), QLineEdit::Password);
    child<QCheckBox>(dialog, "chkShowPassword")->setChecked(true);
    EXPECT_EQ(child<QLineEdit>(dialog, "editPass")->echoMode(), QLineEdit::Normal);
    child<QCheckBox>(dialog, "chkShowPassword")->setChecked(false);
    EXPECT_EQ(child<QLineEdit>(dialog, "editPass")->echoMode(), QLineEdit::Password);

    child<QLineEdit>(dialog, "editIp")->setText(QStringLiteral("192.0.2.1"));
    child<QComboBox>(dialog, "cmbAuthMethod")->setCurrentIndex(0);
    // HTTPS is still checked from the port steps above, so the accepted values are https 1 with
    // the typed port 8080.
    child<QPushButton>(dialog, "btnConfirm")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.https, 1);
    EXPECT_EQ(dialog.port, 8080);
    EXPECT_EQ(dialog.authMethod, 0);
}

TEST(AddDevice, ModifyModeIsFilledFromTheCameraAndLeavesItAlone)
{
    vxtest::AppTestEnv env;
    ONVIF_DEVICE_EX device = vxtest::makeDevice("2001:db8::5", 8443);
    copyTextField(device.onvif_device.username, QStringLiteral("operator"));
    copyTextField(device.onvif_device.password, QStringLiteral("pw"));
    device.onvif_device.binfo.XAddr.https = 1;
    // With WS-Security off the dialog has to open on index 0, which differs from the default of
    // index 1 for a new camera.
    device.onvif_device.wsSecurity = 0;
    // Copied after the last field is set, so a difference found at the end can only come from the
    // dialog.
    const ONVIF_DEVICE before = device.onvif_device;

    // Passing a record switches the dialog to changing a camera: title, heading and button text
    // differ, and the fields are filled from the record.
    AddDevice dialog(&device.onvif_device, nullptr, Qt::WindowFlags());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modify device - 2001:db8::5"));
    EXPECT_EQ(child<QPushButton>(dialog, "btnConfirm")->text(), QStringLiteral("Modify"));
    EXPECT_EQ(child<QLabel>(dialog, "labelTitle")->text(), QStringLiteral("Edit camera connection"));
    EXPECT_EQ(child<QLineEdit>(dialog, "editIp")->text(), QStringLiteral("2001:db8::5"));
    EXPECT_EQ(child<QLineEdit>(dialog, "editPort")->text(), QStringLiteral("8443"));
    EXPECT_EQ(child<QLineEdit>(dialog, "editUser")->text(), QStringLiteral("operator"));
    EXPECT_EQ(child<QLineEdit>(dialog, "editPass")->text(), QStringLiteral("pw"));
    EXPECT_TRUE(child<QCheckBox>(dialog, "chkHttps")->isChecked());
    EXPECT_EQ(child<QComboBox>(dialog, "cmbAuthMethod")->currentIndex(), 0) << "WS-Security off opens with HTTP Digest";

    // A changed host makes the last check meaningful: the new value must appear in the dialog's
    // own members while the record keeps the old one.
    child<QLineEdit>(dialog, "editIp")->setText(QStringLiteral("192.0.2.77"));
    child<QPushButton>(dialog, "btnConfirm")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ip, QStringLiteral("192.0.2.77"));
    EXPECT_EQ(memcmp(&before, &device.onvif_device, sizeof(before)), 0) << "the dialog never writes the record";
}

} // namespace
