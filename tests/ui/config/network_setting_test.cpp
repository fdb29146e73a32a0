// The network settings dialog: what each tab sends for what was typed, and the
// dialog on the camera simulator (fills, writes, failed reads, reboots, and the
// record following a camera that a change moved away from the client's address).
#include "ui/config/network_setting.h"

#include "app/device_caption.h"
#include "app/text_field.h"
#include "onvif/discovery/onvif_probe_cb.h"
#include "app/network_requests.h"

#include "tests/ui/config/config_sim_env.h"
#include "ui/kit/device_call.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace NetworkRequests;

// An interface as a camera would report it, with both families on, DHCP off and one manual address
// each. The tests below derive a form from it, change one thing and compare the request with this
// starting point, so a change to these values also changes what counts as unchanged.
onvif_NetworkInterface readInterface()
{
    onvif_NetworkInterface i {};
    strcpy(i.token, "eth0");
    i.Enabled = 1;
    i.IPv4Flag = 1;
    i.IPv4.Enabled = 1;
    i.IPv4.ManualCount = 1;
    strcpy(i.IPv4.Manual[0].Address, "192.0.2.10");
    i.IPv4.Manual[0].PrefixLength = 24;
    i.IPv6Flag = 1;
    i.IPv6.Enabled = 1;
    i.IPv6.DHCP = IPv6DHCPConfiguration_Off;
    i.IPv6.ManualCount = 1;
    strcpy(i.IPv6.Manual[0].Address, "2001:db8::10");
    i.IPv6.Manual[0].PrefixLength = 64;
    return i;
}

// The form as the dialog would hold it before any edit. The indexes say which manual entry the
// typed address belongs to. The masks are written out, not computed from the prefixes, so this
// suits interfaces with prefix lengths 24 and 64, and the enabled and DHCP fields keep the form's
// own defaults.
InterfaceForm formOf(const onvif_NetworkInterface& i)
{
    InterfaceForm f;
    f.ipv4 = QString::fromUtf8(i.IPv4.Manual[0].Address);
    f.mask4 = QStringLiteral("255.255.255.0");
    f.ipv4Index = 0;
    f.ipv6 = QString::fromUtf8(i.IPv6.Manual[0].Address);
    f.mask6 = QStringLiteral("ffff:ffff:ffff:ffff::");
    f.ipv6Index = 0;
    return f;
}

TEST(NetworkRequestsInterface, InputsAreCheckedInOrder)
{
    // The first problem found decides the result. DHCP is looked at before anything typed, IPv4
    // comes before IPv6, and an address before its mask. An empty mask beside an address is
    // accepted, as the rows with the faulty IPv6 values show by getting past IPv4. The IPv6 mask
    // has to be written as an address such as ffff::, so the prefix length 64 is refused.
    const struct {
        const char *ipv4, *mask4, *ipv6, *mask6;
        bool dhcp;
        InterfaceInput expected;
    } cases[] = {
        {"", "", "", "", false, InterfaceInput::NothingTyped},
        {"", "", "", "", true, InterfaceInput::Ok},
        {"300.1.1.1", "", "", "", true, InterfaceInput::Ok}, // DHCP: nothing is validated
        {"300.1.1.1", "255.255.255.0", "", "", false, InterfaceInput::IPv4Address},
        {"192.0.2.5", "255.255.x.0", "", "", false, InterfaceInput::IPv4Mask},
        {"192.0.2.5", "", "2001:db8::zz", "", false, InterfaceInput::IPv6Address},
        {"192.0.2.5", "", "2001:db8::5", "64", false, InterfaceInput::IPv6Mask},
        {"", "", "2001:db8::5", "ffff::", false, InterfaceInput::Ok},
        {"192.0.2.5", "255.255.255.0", "", "", false, InterfaceInput::Ok},
    };
    for (const auto& c : cases) {
        InterfaceForm form;
        form.ipv4 = c.ipv4;
        form.mask4 = c.mask4;
        form.ipv6 = c.ipv6;
        form.mask6 = c.mask6;
        form.dhcp = c.dhcp;
        EXPECT_EQ(checkInterface(form), c.expected) << c.ipv4 << " " << c.mask4 << " " << c.ipv6 << " " << c.mask6;
    }
}

TEST(NetworkRequestsInterface, SendsOnlyChangesOfEitherFamily)
{
    // Each case starts from a new form of this one interface, so edits do not add up from case to
    // case.
    const onvif_NetworkInterface read = readInterface();
    const struct {
        const char* name;
        std::function<void(InterfaceForm&)> edit;
        bool sent;
        std::function<void(const onvif_NetworkInterface&)> check;
    } cases[] = {
        {"unchanged", [](InterfaceForm&) {}, false, nullptr},
        {"new IPv4 with mask 0.0.0.0",
            [](InterfaceForm& f) {
                f.ipv4 = "192.0.2.11";
                f.mask4 = "0.0.0.0";
            },
            true,
            [](const onvif_NetworkInterface& r) {
                EXPECT_STREQ(r.IPv4.Manual[0].Address, "192.0.2.11");
                EXPECT_EQ(r.IPv4.Manual[0].PrefixLength, 0);
            }},
        {"mask 255.255.0.0", [](InterfaceForm& f) { f.mask4 = "255.255.0.0"; }, true,
            [](const onvif_NetworkInterface& r) { EXPECT_EQ(r.IPv4.Manual[0].PrefixLength, 16); }},
        // An IPv6 change beside an unchanged IPv4 entry is a change.
        {"IPv6 beside unchanged IPv4", [](InterfaceForm& f) { f.ipv6 = "2001:db8::20"; }, true,
            [](const onvif_NetworkInterface& r) {
                // The request carries both families even when one changed, so the untouched IPv4
                // address has to be in it as it was read.
                EXPECT_STREQ(r.IPv4.Manual[0].Address, "192.0.2.10");
                EXPECT_STREQ(r.IPv6.Manual[0].Address, "2001:db8::20");
                EXPECT_EQ(r.IPv6.DHCP, IPv6DHCPConfiguration_Off);
            }},
        {"DHCP on", [](InterfaceForm& f) { f.dhcp = true; }, true,
            [](const onvif_NetworkInterface& r) {
                // One check box turns DHCP on for both families: IPv4 holds a plain flag, IPv6 an
                // enumeration that goes from Off to Auto. The manual address stays in the request
                // and is not cleared.
                EXPECT_EQ(r.IPv4.DHCP, 1);
                EXPECT_EQ(r.IPv6.DHCP, IPv6DHCPConfiguration_Auto);
                EXPECT_STREQ(r.IPv4.Manual[0].Address, "192.0.2.10");
            }},
        {"disabled", [](InterfaceForm& f) { f.enabled = false; }, true,
            [](const onvif_NetworkInterface& r) {
                EXPECT_EQ(r.IPv4.Enabled, 0);
                EXPECT_EQ(r.IPv6.Enabled, 0);
                EXPECT_EQ(r.Enabled, 1); // the interface's own flag goes as read
            }},
    };
    for (const auto& c : cases) {
        InterfaceForm form = formOf(read);
        c.edit(form);
        const auto request = interfaceRequest(read, form);
        EXPECT_EQ(request.has_value(), c.sent) << c.name;
        // The check runs only when there is a request and the case has a check, because calling an
        // empty std::function would throw.
        if (request && c.check)
            c.check(*request);
    }
}

TEST(NetworkRequestsInterface, ATypedAddressOfAFamilyWithoutEntryBecomesOne)
{
    onvif_NetworkInterface read = readInterface();
    read.IPv6Flag = 0;
    memset(&read.IPv6, 0, sizeof(read.IPv6));
    InterfaceForm form = formOf(read);
    form.ipv6 = "2001:db8::30";
    form.mask6 = "ffff:ffff:ffff:ffff::";
    // Index -1 means the typed text belongs to no listed entry. With the IPv6 part cleared above,
    // the request has to create the first entry and also set the family's flag and count, or the
    // address would not be part of what is sent.
    form.ipv6Index = -1;
    const auto request = interfaceRequest(read, form);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->IPv6Flag, 1u);
    EXPECT_EQ(request->IPv6.ManualCount, 1u);
    EXPECT_STREQ(request->IPv6.Manual[0].Address, "2001:db8::30");
    EXPECT_EQ(request->IPv6.Manual[0].PrefixLength, 64);
}

// Two questions are kept apart: holdsHost() tells whether the client reaches the camera through
// this interface, and changesReach() whether a change would end that. movedAddress() then tells
// where the camera will be, or gives an empty text when nobody can know yet.
TEST(NetworkRequestsInterface, TheCutOffIsAChangeOfTheInterfaceHoldingTheClientsAddress)
{
    const onvif_NetworkInterface read = readInterface();
    EXPECT_TRUE(holdsHost(read, "192.0.2.10"));
    // The upper-case letters show that IPv6 addresses are compared without regard to the case of
    // their hexadecimal digits.
    EXPECT_TRUE(holdsHost(read, "2001:DB8::10"));
    EXPECT_FALSE(holdsHost(read, "192.0.2.99"));
    EXPECT_FALSE(holdsHost(read, ""));

    InterfaceForm form = formOf(read);
    form.ipv4 = "192.0.2.11";
    auto moved = interfaceRequest(read, form);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(changesReach(read, *moved));
    EXPECT_EQ(movedAddress(read, *moved, "192.0.2.10"), QStringLiteral("192.0.2.11"));

    form = formOf(read);
    form.mask4 = "255.255.0.0"; // the prefix alone leaves the address
    auto prefix = interfaceRequest(read, form);
    ASSERT_TRUE(prefix);
    EXPECT_FALSE(changesReach(read, *prefix));

    form = formOf(read);
    form.dhcp = true;
    auto dhcp = interfaceRequest(read, form);
    ASSERT_TRUE(dhcp);
    EXPECT_TRUE(changesReach(read, *dhcp));
    EXPECT_TRUE(movedAddress(read, *dhcp, "192.0.2.10").isEmpty()); // DHCP: no known address

    form = formOf(read);
    form.enabled = false;
    auto off = interfaceRequest(read, form);
    ASSERT_TRUE(off);
    // Switching the interface off leaves the address text as it was, and yet the camera can no
    // longer be reached there, so comparing addresses alone would miss it.
    EXPECT_TRUE(changesReach(read, *off));
}

TEST(NetworkRequestsServices, EachTabSendsOnlyWhatDiffers)
{
    // Gateway.
    onvif_NetworkGateway gateway {};
    // The camera reports two gateways, but the form has one field for each family. The second one
    // is there to show that it comes through an edit of the first.
    strcpy(gateway.IPv4Address[0], "192.0.2.254");
    strcpy(gateway.IPv4Address[1], "192.0.2.253");
    // The typed IPv4 gateway equals the one read and the IPv6 field is empty on both sides, so
    // there is nothing to send.
    EXPECT_FALSE(gatewayRequest(gateway, "192.0.2.254", ""));
    auto g = gatewayRequest(gateway, "192.0.2.1", "");
    ASSERT_TRUE(g);
    EXPECT_STREQ(g->IPv4Address[0], "192.0.2.1");
    EXPECT_STREQ(g->IPv4Address[1], "192.0.2.253");
    // Each field takes its own family and nothing else: a valid IPv4 address in the IPv6 field is
    // refused just like a name.
    EXPECT_EQ(checkGateway("192.0.2.1", "fe80::1"), GatewayInput::Ok);
    EXPECT_EQ(checkGateway("gw", ""), GatewayInput::IPv4);
    EXPECT_EQ(checkGateway("", "192.0.2.1"), GatewayInput::IPv6);

    // Host name: turning DHCP on asks for the DHCP name, not an empty one.
    tds_GetHostname_RES host {};
    strcpy(host.Name, "cam");
    EXPECT_FALSE(hostnameRequest(host, false, "cam"));
    auto fromDhcp = hostnameRequest(host, true, "cam");
    ASSERT_TRUE(fromDhcp);
    EXPECT_TRUE(fromDhcp->fromDHCP);
    auto renamed = hostnameRequest(host, false, "lobby");
    ASSERT_TRUE(renamed);
    EXPECT_FALSE(renamed->fromDHCP);
    EXPECT_EQ(renamed->name, QStringLiteral("lobby"));
    host.FromDHCP = 1;
    // With DHCP on before and after, the typed name does not count, so an empty field is no
    // change.
    EXPECT_FALSE(hostnameRequest(host, true, ""));
    EXPECT_TRUE(hostnameRequest(host, false, "cam")); // leaving DHCP is a change

    // DNS: an empty first server is refused, an empty second one is not.
    EXPECT_EQ(checkDns(false, "", ""), DnsInput::Server1);
    EXPECT_EQ(checkDns(false, "192.0.2.53", ""), DnsInput::Ok);
    EXPECT_EQ(checkDns(false, "192.0.2.53", "dns"), DnsInput::Server2);
    EXPECT_EQ(checkDns(true, "", ""), DnsInput::Ok);
    tds_GetDNS_RES dns {};
    // The request takes two search domains from the form, while the camera's list has room for
    // more. This third entry has to survive an edit of the first, or a change in the dialog would
    // erase a domain it does not show.
    strcpy(dns.SearchDomain[2], "third.example");
    strcpy(dns.DNSManual[0], "192.0.2.53");
    EXPECT_FALSE(dnsRequest(dns, false, "", "", "192.0.2.53", ""));
    auto d = dnsRequest(dns, false, "example.org", "", "192.0.2.53", "");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->SearchDomainFlag, 1u);
    EXPECT_STREQ(d->SearchDomain[2], "third.example");

    // NTP.
    tds_GetNTP_RES ntp {};
    strcpy(ntp.NTPManual[0], "pool.ntp.invalid");
    EXPECT_FALSE(ntpRequest(ntp, false, "pool.ntp.invalid", ""));
    // Turning DHCP on is a change by itself, and the server names may then be empty.
    EXPECT_TRUE(ntpRequest(ntp, true, "", ""));

    // Dynamic DNS: a TTL that is 0 or no number, or an empty name, is left out.
    tds_GetDynamicDNS_RES dyn {};
    EXPECT_FALSE(dynamicDnsRequest(dyn, 0, "", ""));
    // The rows cover text that is no number, zero, a usable value and a number too large for a
    // 32-bit integer. The last one is left out like the zero, since a value cut to fit would set a
    // lifetime nobody typed.
    const struct {
        const char *name, *ttl;
        bool nameFlag, ttlFlag;
        int ttlValue;
    } ttls[] = {{"cam.example", "abc", true, false, 0}, {"", "0", false, false, 0}, {"", "300", false, true, 300},
        {"", "99999999999", false, false, 0}};
    for (const auto& t : ttls) {
        auto r = dynamicDnsRequest(dyn, 1, t.name, t.ttl);
        ASSERT_TRUE(r) << t.ttl;
        // The flag and the value are checked separately, because the flag decides whether the
        // camera gets the element at all.
        EXPECT_EQ(r->NameFlag != 0, t.nameFlag) << t.ttl;
        EXPECT_EQ(r->TTLFlag != 0, t.ttlFlag) << t.ttl;
        EXPECT_EQ(r->TTL, t.ttlValue) << t.ttl;
    }

    // Protocols: a port text that is no number sends 0.
    onvif_NetworkProtocol protocols {};
    protocols.HTTPFlag = protocols.HTTPEnabled = 1;
    protocols.HTTPPort[0] = 80;
    protocols.RTSPFlag = protocols.RTSPEnabled = 1;
    protocols.RTSPPort[0] = 554;
    ProtocolForm form;
    // The positions are HTTP, HTTPS and RTSP in that order, and index 1 means switched off. HTTP
    // and RTSP keep the default of 0, which is on, so together with the ports below the form
    // matches what was read.
    form.index[1] = 1;
    form.port[0] = "80";
    form.port[1] = "0";
    form.port[2] = "554";
    EXPECT_FALSE(protocolsRequest(protocols, form));
    form.port[2] = "rtsp";
    auto p = protocolsRequest(protocols, form);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->RTSPPort[0], 0);
    EXPECT_EQ(p->HTTPSFlag, 0); // a protocol the camera did not report is not sent

    onvif_NetworkZeroConfiguration zero {};
    strcpy(zero.InterfaceToken, "eth0");
    EXPECT_FALSE(zeroConfigurationRequest(zero, false));
    // The interface token has to come along from the reading, as the dialog's check box knows
    // nothing of the interface.
    auto z = zeroConfigurationRequest(zero, true);
    ASSERT_TRUE(z);
    EXPECT_STREQ(z->InterfaceToken, "eth0");
    // The same mode before and after gives no request, while going from 0 to 1 gives the camera's
    // enumeration value.
    EXPECT_FALSE(discoveryModeRequest(0, 0));
    EXPECT_EQ(*discoveryModeRequest(0, 1), DiscoveryMode_NonDiscoverable);
}

// ---- the dialog on the simulator

const char* const kEndpoint = "urn:uuid:5f5a0000-0000-4000-8000-000000000048";

// An interface that does not hold the client's address (no cut-off question).
const char* const kLanInterface =
    "{\"net_interfaces\": [{\"token\": \"eth0\", \"name\": \"eth0\", \"enabled\": true, \"hw\": \"02:00:00:00:00:01\","
    " \"mtu\": 1500, \"ipv4\": {\"enabled\": true, \"dhcp\": false, \"manual\": [[\"192.0.2.10\", 24]]},"
    " \"ipv6\": {\"enabled\": true, \"dhcp\": \"Off\", \"manual\": [[\"2001:db8::10\", 64]]}}]}";

// A test scripts the simulated camera, builds the dialog, waits until it is idle, edits widgets
// and calls confirm() for one tab. The enabled state of the Confirm button is the shared signal:
// it is off while requests run, so each wait is a wait for it. What happened is then read from the
// camera's log of operations, from net(), which holds its network state, and from the recorded
// prompts. The wait after construction is needed because the opening read fills the tabs and would
// overwrite earlier edits.
class NetworkSettingSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // A Hello is matched to a record by its endpoint, so this must be the same text that
        // hello() puts into its message.
        strcpy(sim.device->onvif_device.binfo.EndpointReference, kEndpoint);
        // The dynamic DNS and zero configuration tabs depend on these two capabilities; without
        // them the dialog disables both tabs and does not read them.
        sim.device->onvif_device.Capabilities.Device.DynDNS = 1;
        sim.device->onvif_device.Capabilities.Device.ZeroConfiguration = 1;
    }
    // The handler set by answer() keeps a pointer to this fixture, so it has to be removed before
    // the fixture goes away.
    void TearDown() override { Prompt::setHandler(nullptr); }

    // Static, because the edit functions in the case tables are lambdas that capture nothing and
    // so have no fixture object to call it on.
    template <typename T> static T* w(QDialog& dialog, const char* name)
    {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static bool idle(QDialog& dialog) { return w<QPushButton>(dialog, "btnConfirm")->isEnabled(); }
    static bool waitIdle(QDialog& dialog) { return QTest::qWaitFor([&] { return idle(dialog); }, 30000); }
    // The tab has to be made current first, since Confirm acts on the current one. An input
    // refused at once leaves the button on, and the wait then ends straight away.
    void confirm(QDialog& dialog, int tab)
    {
        w<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(tab);
        w<QPushButton>(dialog, "btnConfirm")->click();
        ASSERT_TRUE(waitIdle(dialog));
    }
    // Asks the simulator anew on each call, so the result is a snapshot. A reply that cannot be
    // parsed gives an empty object, and the comparison that follows fails on missing values.
    QJsonObject net() const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(sim.sim.state())).object().value("net_state").toObject();
    }
    QStringList promptTexts() const
    {
        QStringList out;
        for (const PromptRequest& p : sim.env.prompts)
            out << p.text;
        return out;
    }
    // Answers the cut-off question (and records every prompt).
    void answer(QMessageBox::StandardButton button)
    {
        // The handler outlives this call, so the button is captured by value. Only a box that
        // offers Yes gets the chosen answer; any other prompt is recorded and closed with OK,
        // which lets one handler serve questions and warnings.
        Prompt::setHandler([this, button](const PromptRequest& request) {
            sim.env.prompts.append(request);
            return request.buttons & QMessageBox::Yes ? button : QMessageBox::Ok;
        });
    }

    vxtest::ConfigSimEnv sim;
};

TEST_F(NetworkSettingSim, OpensWithEveryTabFilledFromTheCamera)
{
    // The first and third interfaces have no name and the one between them has. The second one
    // uses DHCP without a manual address, and the third has neither family, so the dialog also has
    // to cope with missing parts.
    ASSERT_TRUE(sim.sim.control(
        "{\"net_interfaces\": [{\"token\": \"if1\", \"name\": \"\", \"enabled\": true, \"hw\": \"02:00:00:00:00:01\","
        " \"mtu\": 1500, \"ipv4\": {\"enabled\": true, \"dhcp\": false, \"manual\": [[\"192.0.2.10\", 24]]},"
        " \"ipv6\": null}, {\"token\": \"if2\", \"name\": \"lan1\", \"enabled\": true, \"hw\": \"02:00:00:00:00:02\","
        " \"mtu\": 1500, \"ipv4\": {\"enabled\": true, \"dhcp\": true, \"manual\": []}, \"ipv6\": null},"
        " {\"token\": \"if3\", \"name\": \"\", \"enabled\": false, \"hw\": \"02:00:00:00:00:03\", \"mtu\": 1500,"
        " \"ipv4\": null, \"ipv6\": null}]}"));
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    // The title is checked before the wait, because it comes from the record and does not need the
    // camera's answers.
    EXPECT_TRUE(dialog.windowTitle().startsWith(QStringLiteral("Network settings - ") + deviceCaption(sim.device)));
    ASSERT_TRUE(waitIdle(dialog));
    auto* names = w<QComboBox>(dialog, "cmbInterfaceName");
    ASSERT_EQ(names->count(), 3);
    EXPECT_EQ(names->itemText(0), QStringLiteral("em1"));
    // Names are made up just for the nameless interfaces, with a counter of their own. That gives
    // em1, lan1, em2, where the list position would have given em3 for the last.
    EXPECT_EQ(names->itemText(1), QStringLiteral("lan1"));
    EXPECT_EQ(names->itemText(2), QStringLiteral("em2")); // a named one between does not count
    EXPECT_EQ(w<QComboBox>(dialog, "cmbIPv4Address")->currentText(), QStringLiteral("192.0.2.10"));
    // The camera reports a prefix length, and the field shows it as a mask: 24 becomes
    // 255.255.255.0.
    EXPECT_EQ(w<QLineEdit>(dialog, "editIPv4Mask")->text(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(w<QLineEdit>(dialog, "editIPv4Gateway")->text(), QStringLiteral("192.0.2.254"));
    EXPECT_FALSE(w<QCheckBox>(dialog, "chkIPDHCP")->isChecked());
    names->setCurrentIndex(1); // the DHCP interface disables the masks and gateways
    EXPECT_TRUE(w<QCheckBox>(dialog, "chkIPDHCP")->isChecked());
    EXPECT_FALSE(w<QLineEdit>(dialog, "editIPv4Gateway")->isEnabled());
    EXPECT_EQ(w<QComboBox>(dialog, "cmbIPv4Address")->count(), 0);

    EXPECT_EQ(w<QLineEdit>(dialog, "editHostname")->text(), QStringLiteral("vx-sim"));
    EXPECT_EQ(w<QLineEdit>(dialog, "editSearchDomain1")->text(), QStringLiteral("example.org"));
    EXPECT_EQ(w<QLineEdit>(dialog, "editDNSServer1")->text(), QStringLiteral("192.0.2.53"));
    EXPECT_EQ(w<QLineEdit>(dialog, "editNTPServer1")->text(), QStringLiteral("pool.ntp.invalid"));
    EXPECT_EQ(w<QComboBox>(dialog, "cmbDynamicDNSType")->currentText(), QStringLiteral("No update"));
    // The simulated camera reports the port it really listens on, which differs from run to run,
    // so the expected text is computed.
    EXPECT_EQ(w<QLineEdit>(dialog, "editHttpPort")->text(), QString::number(sim.sim.port()));
    // Index 1 is off, and a protocol that is off has its port field disabled.
    EXPECT_EQ(w<QComboBox>(dialog, "cmbHttpsPort")->currentIndex(), 1);
    EXPECT_FALSE(w<QLineEdit>(dialog, "editHttpsPort")->isEnabled());
    EXPECT_EQ(w<QLineEdit>(dialog, "editRtspPort")->text(), QStringLiteral("554"));
    EXPECT_EQ(w<QCheckBox>(dialog, "chkZeroEnable")->text(), QStringLiteral("No address"));
    EXPECT_EQ(w<QComboBox>(dialog, "cmbDiscoveryMode")->currentIndex(), 0);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_F(NetworkSettingSim, TabsTheCameraCannotDoAreDisabledAndConfirmThereDoesNothing)
{
    // The capabilities have to be cleared before the dialog is built, since that is when it
    // decides which tabs to read.
    sim.device->onvif_device.Capabilities.Device.DynDNS = 0;
    sim.device->onvif_device.Capabilities.Device.ZeroConfiguration = 0;
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    auto* tabs = w<QTabWidget>(dialog, "tabWidget");
    EXPECT_FALSE(tabs->isTabEnabled(NetTabDynamicDNS));
    EXPECT_FALSE(tabs->isTabEnabled(NetTabZeroConfiguration));
    EXPECT_EQ(sim.count("GetDynamicDNS"), 0);
    EXPECT_EQ(sim.count("GetZeroConfiguration"), 0);
    // Whether or not the disabled tab can be made current, Confirm sends nothing.
    tabs->setCurrentIndex(NetTabDynamicDNS);
    const size_t before = sim.ops().size();
    // The slot is called directly, so the test does not depend on the button. All operations are
    // counted, not just writes: the tab must not be read again either.
    dialog.slotConfirm();
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(sim.ops().size(), before);
    EXPECT_EQ(sim.count("SetDynamicDNS"), 0);
}

TEST_F(NetworkSettingSim, TabsOneToSevenWriteWhatChangedAndReadAgain)
{
    using Edit = std::function<void(QDialog&)>;
    // Each case names one tab, one edit and the single Set operation it should cause. The camera
    // is not reset between cases, so each one changes something that earlier cases left different,
    // and the new dialog built for it reads the current state.
    const struct {
        const char* name;
        int tab;
        Edit edit;
        const char* sent; // the Set expected, or null for none
        const char* prompt;
        std::function<void(const QJsonObject&)> state;
    } cases[] = {
        {"hostname unchanged", NetTabHostname, [](QDialog&) {}, nullptr, nullptr, nullptr},
        {"hostname", NetTabHostname, [](QDialog& d) { w<QLineEdit>(d, "editHostname")->setText("cam-lobby"); },
            "SetHostname", nullptr,
            [](const QJsonObject& s) { EXPECT_EQ(s["hostname"].toObject()["name"].toString(), "cam-lobby"); }},
        {"hostname from DHCP", NetTabHostname, [](QDialog& d) { w<QCheckBox>(d, "chkHostnameDHCP")->setChecked(true); },
            "SetHostnameFromDHCP", nullptr,
            [](const QJsonObject& s) { EXPECT_TRUE(s["hostname"].toObject()["from_dhcp"].toBool()); }},
        {"DNS first server empty", NetTabDNS, [](QDialog& d) { w<QLineEdit>(d, "editDNSServer1")->clear(); }, nullptr,
            "Invalid DNS Address.", nullptr},
        {"DNS second server empty", NetTabDNS,
            [](QDialog& d) {
                w<QLineEdit>(d, "editDNSServer1")->setText("192.0.2.60");
                w<QLineEdit>(d, "editDNSServer2")->clear();
            },
            "SetDNS", nullptr,
            [](const QJsonObject& s) {
                // The empty second server is left out of the request, so the camera ends with a
                // list of one and not with an empty second entry.
                EXPECT_EQ(s["dns"].toObject()["manual"].toArray(), QJsonArray({"192.0.2.60"}));
            }},
        {"NTP first server empty", NetTabNTP, [](QDialog& d) { w<QLineEdit>(d, "editNTPServer1")->clear(); }, nullptr,
            "Invalid NTP server address.", nullptr},
        {"NTP", NetTabNTP, [](QDialog& d) { w<QLineEdit>(d, "editNTPServer1")->setText("ntp.example.org"); }, "SetNTP",
            nullptr,
            [](const QJsonObject& s) {
                EXPECT_EQ(s["ntp"].toObject()["manual"].toArray(), QJsonArray({"ntp.example.org"}));
            }},
        {"dynamic DNS", NetTabDynamicDNS,
            [](QDialog& d) {
                w<QComboBox>(d, "cmbDynamicDNSType")->setCurrentIndex(1);
                w<QLineEdit>(d, "editDynamicDNSName")->setText("cam.example.org");
                w<QLineEdit>(d, "editDynamicDNSTTL")->setText("abc");
            },
            "SetDynamicDNS", nullptr,
            [](const QJsonObject& s) {
                EXPECT_EQ(s["dyndns"].toObject()["type"].toString(), "ClientUpdates");
                EXPECT_EQ(s["dyndns"].toObject()["name"].toString(), "cam.example.org");
            }},
        {"RTSP port", NetTabProtocols, [](QDialog& d) { w<QLineEdit>(d, "editRtspPort")->setText("8554"); },
            "SetNetworkProtocols", nullptr,
            [](const QJsonObject& s) {
                // RTSP is the third protocol in the camera's list, hence index 2.
                EXPECT_EQ(s["protocols"].toArray()[2].toObject()["ports"].toArray(), QJsonArray({8554}));
            }},
        {"zero configuration", NetTabZeroConfiguration,
            [](QDialog& d) { w<QCheckBox>(d, "chkZeroEnable")->setChecked(true); }, "SetZeroConfiguration", nullptr,
            [](const QJsonObject& s) { EXPECT_TRUE(s["zero"].toObject()["enabled"].toBool()); }},
        {"discovery mode", NetTabDiscoveryMode,
            [](QDialog& d) { w<QComboBox>(d, "cmbDiscoveryMode")->setCurrentIndex(1); }, "SetDiscoveryMode", nullptr,
            [](const QJsonObject& s) { EXPECT_EQ(s["discovery_mode"].toString(), "NonDiscoverable"); }},
    };
    // Indexed by the tab constants, so the order must follow theirs. A tab added without its read
    // here would leave a null pointer at the end.
    const char* const reads[NetTabCount] = {"GetNetworkInterfaces", "GetHostname", "GetDNS", "GetNTP",
        "GetDynamicDNS", "GetNetworkProtocols", "GetZeroConfiguration", "GetDiscoveryMode"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.env.prompts.clear();
        NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        ASSERT_TRUE(waitIdle(dialog));
        // Both counts are taken after the opening read, so what is added later belongs to this
        // Confirm.
        const size_t before = sim.ops().size();
        const int readsBefore = sim.count(reads[c.tab]);
        c.edit(dialog);
        confirm(dialog, c.tab);
        std::vector<std::string> sent;
        const std::vector<std::string> ops = sim.ops();
        for (size_t i = before; i < ops.size(); i++)
            if (ops[i].rfind("Set", 0) == 0)
                sent.push_back(ops[i]);
        if (c.sent != nullptr) {
            EXPECT_EQ(sent, std::vector<std::string>({c.sent}));
        } else {
            // The text after the check is built just when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(sent.empty()) << sent.front();
        }
        if (c.prompt != nullptr) {
            EXPECT_EQ(promptTexts(), QStringList({c.prompt}));
            EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Tips"));
            EXPECT_EQ(sim.count(reads[c.tab]), readsBefore); // a refused input ends Confirm
        } else {
            EXPECT_TRUE(sim.env.prompts.isEmpty()) << promptTexts().join("|").toStdString();
            EXPECT_EQ(sim.count(reads[c.tab]), readsBefore + 1); // the tab is read again
        }
        // Checked on the camera after the dialog is idle again, which means the write has ended
        // and the state is final.
        if (c.state)
            c.state(net());
    }
    // After the zero configuration change the camera's address labels the box.
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(w<QCheckBox>(dialog, "chkZeroEnable")->text(), QStringLiteral("169.254.10.20"));
    EXPECT_TRUE(w<QCheckBox>(dialog, "chkZeroEnable")->isChecked());
}

TEST_F(NetworkSettingSim, AFailedWriteTellsWhyAndTheTabIsReadAgain)
{
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    // The fault is set after the opening read and lasts for one request. It therefore hits the
    // Set, and the read that follows it succeeds, which the last two checks need.
    ASSERT_TRUE(sim.sim.control("{\"fault\": \"fault:InvalidArgVal\", \"fault_count\": 1}"));
    w<QComboBox>(dialog, "cmbDiscoveryMode")->setCurrentIndex(1);
    confirm(dialog, NetTabDiscoveryMode);
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Warning"));
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Discovery mode settings failed! reason : ")));
    EXPECT_EQ(net()["discovery_mode"].toString(), "Discoverable");
    EXPECT_EQ(w<QComboBox>(dialog, "cmbDiscoveryMode")->currentIndex(), 0); // re-read from the camera
}

TEST_F(NetworkSettingSim, ATabWhoseReadFailedIsReadAgainNeverWrittenFromZeros)
{
    // The first request of the opening read, GetNetworkInterfaces, fails.
    ASSERT_TRUE(sim.sim.control("{\"fault\": \"fault:ActionNotSupported\", \"fault_count\": 1}"));
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    auto* note = w<QLabel>(dialog, "labTabNote");
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Could not read this tab: "))) << note->text().toStdString();
    // With the read failed, the dialog holds nothing but zeros for this tab, and no interface is
    // listed.
    EXPECT_EQ(w<QComboBox>(dialog, "cmbInterfaceName")->count(), 0);
    w<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(NetTabHostname);
    EXPECT_TRUE(note->text().isEmpty()); // the other tabs were read
    // The gateway is typed into the tab that was not read. Sending it would mix the typed value
    // with zeros, so Confirm reads the tab and leaves both Set operations out.
    w<QLineEdit>(dialog, "editIPv4Gateway")->setText("192.0.2.1");
    confirm(dialog, NetTabIP);
    EXPECT_EQ(sim.count("SetNetworkDefaultGateway"), 0);
    EXPECT_EQ(sim.count("SetNetworkInterfaces"), 0);
    // One is the failed opening read and the other the read made by Confirm.
    EXPECT_EQ(sim.count("GetNetworkInterfaces"), 2);
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_EQ(w<QComboBox>(dialog, "cmbInterfaceName")->count(), 1);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

// The tab for the IP settings can send up to three requests in a row: the interface, the gateway
// and, when the camera asks for it, a reboot. The cases check which of them go out, in what order,
// and what stops the row early.
TEST_F(NetworkSettingSim, TabZeroInterfacesGatewayAndReboot)
{
    ASSERT_TRUE(sim.sim.control(kLanInterface));
    const struct {
        const char* name;
        std::function<void(QDialog&)> edit;
        bool rebootNeeded;
        std::vector<std::string> sent;
        const char* prompt;
        std::function<void(const QJsonObject&)> state;
    } cases[] = {
        {"no address typed: the gateway still goes",
            [](QDialog& d) {
                w<QComboBox>(d, "cmbIPv4Address")->setEditText("");
                w<QComboBox>(d, "cmbIPv6Address")->setEditText("");
                w<QLineEdit>(d, "editIPv4Gateway")->setText("192.0.2.1");
            },
            false, {"SetNetworkDefaultGateway"}, nullptr,
            [](const QJsonObject& s) {
                EXPECT_EQ(s["gateway"].toObject()["ipv4"].toArray(), QJsonArray({"192.0.2.1"}));
            }},
        {"DHCP: the gateway is never written",
            [](QDialog& d) {
                w<QCheckBox>(d, "chkIPDHCP")->setChecked(true);
                w<QLineEdit>(d, "editIPv4Gateway")->setText("192.0.2.2");
            },
            false, {"SetNetworkInterfaces"}, nullptr,
            [](const QJsonObject& s) {
                EXPECT_TRUE(s["interfaces"].toArray()[0].toObject()["ipv4"].toObject()["dhcp"].toBool());
                EXPECT_EQ(s["gateway"].toObject()["ipv4"].toArray(), QJsonArray({"192.0.2.254"}));
            }},
        {"an IPv6 change beside the same IPv4 is sent",
            [](QDialog& d) { w<QComboBox>(d, "cmbIPv6Address")->setEditText("2001:db8::20"); }, false,
            {"SetNetworkInterfaces"}, nullptr,
            [](const QJsonObject& s) {
                const QJsonObject i = s["interfaces"].toArray()[0].toObject();
                EXPECT_EQ(i["ipv6"].toObject()["manual"].toArray()[0].toArray()[0].toString(), "2001:db8::20");
                EXPECT_EQ(i["ipv4"].toObject()["manual"].toArray()[0].toArray()[0].toString(), "192.0.2.10");
            }},
        {"a refused address ends Confirm: no gateway, no reboot",
            [](QDialog& d) {
                w<QComboBox>(d, "cmbIPv4Address")->setEditText("300.1.1.1");
                w<QLineEdit>(d, "editIPv4Gateway")->setText("192.0.2.3");
            },
            true, {}, "Invalid IPv4 Address.", nullptr},
        {"a refused gateway ends Confirm", [](QDialog& d) { w<QLineEdit>(d, "editIPv6Gateway")->setText("gw"); }, false,
            {}, "Invalid gateway.", nullptr},
        {"a reboot follows the gateway",
            [](QDialog& d) {
                w<QComboBox>(d, "cmbIPv4Address")->setEditText("192.0.2.11");
                w<QLineEdit>(d, "editIPv4Mask")->setText("255.255.0.0");
                w<QLineEdit>(d, "editIPv4Gateway")->setText("192.0.2.4");
            },
            true, {"SetNetworkInterfaces", "SetNetworkDefaultGateway", "SystemReboot"}, nullptr,
            [](const QJsonObject& s) {
                const QJsonArray entry =
                    s["interfaces"].toArray()[0].toObject()["ipv4"].toObject()["manual"].toArray()[0].toArray();
                EXPECT_EQ(entry, QJsonArray({"192.0.2.11", 16}));
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim.sim.control(std::string("{\"net_reboot_needed\": ") + (c.rebootNeeded ? "true" : "false") +
            ", \"net_reset\": true}"));
        ASSERT_TRUE(sim.sim.control(kLanInterface));
        sim.env.prompts.clear();
        NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        ASSERT_TRUE(waitIdle(dialog));
        const size_t before = sim.ops().size();
        c.edit(dialog);
        confirm(dialog, NetTabIP);
        std::vector<std::string> sent;
        const std::vector<std::string> ops = sim.ops();
        for (size_t i = before; i < ops.size(); i++)
            if (ops[i].rfind("Set", 0) == 0 || ops[i] == "SystemReboot")
                sent.push_back(ops[i]);
        // The lists are compared as a whole, so order counts as well as content. A case that
        // expects nothing passes an empty list.
        EXPECT_EQ(sent, c.sent);
        if (c.prompt != nullptr) {
            EXPECT_EQ(promptTexts(), QStringList({c.prompt}));
        } else {
            EXPECT_TRUE(sim.env.prompts.isEmpty()) << promptTexts().join("|").toStdString();
        }
        if (c.state)
            c.state(net());
    }
}

TEST_F(NetworkSettingSim, AFailedRebootSaysSoWithTheRebootText)
{
    ASSERT_TRUE(sim.sim.control(kLanInterface));
    ASSERT_TRUE(sim.sim.control("{\"net_reboot_needed\": true, \"refuse\": [[\"SystemReboot\", \"\"]]}"));
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    w<QComboBox>(dialog, "cmbIPv4Address")->setEditText("192.0.2.11");
    confirm(dialog, NetTabIP);
    // The log also counts the refused request, which shows that the reboot was tried once and not
    // repeated.
    EXPECT_EQ(sim.count("SystemReboot"), 1);
    // The interface change went through, so the failed reboot is the one thing reported. Its text
    // names the address of the record, 127.0.0.1.
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Tips"));
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Reboot device 127.0.0.1 failed. reason : ")))
        << sim.env.prompts[0].text.toStdString();
}

// A WS-Discovery Hello of the test's endpoint naming host:port, handled as the
// discovery thread handles a received one.
void hello(const std::string& host, int port)
{
    // The endpoint says which camera is speaking, and XAddrs says where it can be reached. Because
    // the two are separate, a known camera can announce a new address, and tests can vary the host
    // and port for the same record.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
        "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
        "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
        "<SOAP-ENV:Header><wsa:MessageID>uuid:1</wsa:MessageID><wsa:Action>"
        "http://schemas.xmlsoap.org/ws/2005/04/discovery/Hello</wsa:Action></SOAP-ENV:Header><SOAP-ENV:Body>"
        "<d:Hello><wsa:EndpointReference><wsa:Address>" +
        std::string(kEndpoint) +
        "</wsa:Address></wsa:EndpointReference><d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>"
        "<d:XAddrs>http://" + host + ":" + std::to_string(port) +
        "/onvif/device_service</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:Hello>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // The message is copied into a buffer that may be written to and ends in a zero byte; the
    // length passed along does not count that byte.
    std::vector<char> data(xml.begin(), xml.end());
    data.push_back('\0');
    ASSERT_EQ(onvif_probe_datagram(data.data(), int(xml.size()), 0), 1);
}

class NetworkSettingCutOff : public NetworkSettingSim {};

TEST_F(NetworkSettingCutOff, NoToTheQuestionSendsNothing)
{
    answer(QMessageBox::No);
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    w<QComboBox>(dialog, "cmbIPv4Address")->setEditText("127.0.0.2");
    confirm(dialog, NetTabIP);
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text,
        QStringLiteral("This change moves %1 away from the address the client uses. Continue?").arg(deviceCaption(sim.device)));
    // No is the default button, so pressing Enter without reading does not cut the camera off.
    EXPECT_EQ(sim.env.prompts[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(sim.count("SetNetworkInterfaces"), 0);
    // The answer ends the whole Confirm, not just the interface request, so the gateway stays
    // unsent as well.
    EXPECT_EQ(sim.count("SetNetworkDefaultGateway"), 0);
    // Turning DHCP on, or the interface off, is asked for too.
    w<QCheckBox>(dialog, "chkIPDHCP")->setChecked(true);
    confirm(dialog, NetTabIP);
    // DHCP and the address are put back to what the camera reported, so that switching the
    // interface off is the one difference that can raise the third question.
    w<QCheckBox>(dialog, "chkIPDHCP")->setChecked(false);
    w<QComboBox>(dialog, "cmbIPv4Address")->setEditText("127.0.0.1");
    w<QCheckBox>(dialog, "chkIPEnable")->setChecked(false);
    confirm(dialog, NetTabIP);
    // One question for the address, one for DHCP and one for the interface, and still no write
    // after three times No.
    EXPECT_EQ(sim.env.prompts.size(), 3);
    EXPECT_EQ(sim.count("SetNetworkInterfaces"), 0);
}

TEST_F(NetworkSettingCutOff, ARecordFollowsTheCameraToTheAddressItConfirmed)
{
    answer(QMessageBox::Yes);
    // In this mode the camera moves and answers the request that moved it. The test below uses the
    // silent mode, in which that answer does not come.
    ASSERT_TRUE(sim.sim.control("{\"net_move\": \"answer\"}"));
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    w<QComboBox>(dialog, "cmbIPv4Address")->setEditText("127.0.0.2");
    w<QLineEdit>(dialog, "editIPv4Gateway")->setText("127.0.0.254");
    confirm(dialog, NetTabIP);
    // Being idle alone is not enough, because the button may be on before the camera has been
    // asked at its new address. The moved object appears in the state for requests made there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(dialog) && net()["moved"].isObject(); }, 30000));
    EXPECT_EQ(textField(sim.device->onvif_device.binfo.XAddr.host), QStringLiteral("127.0.0.2"));
    // Only the host changed, so the record has to keep the port it had.
    EXPECT_EQ(sim.device->onvif_device.binfo.XAddr.port, sim.sim.port());
    // Tab 0 was read again at the new address, and the gateway sent there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return net()["moved"].toObject()["requests"].toInt() >= 2; }, 30000));
    EXPECT_EQ(sim.count("SetNetworkDefaultGateway"), 1);
    EXPECT_EQ(w<QComboBox>(dialog, "cmbIPv4Address")->currentText(), QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(dialog.waitingAddress().isEmpty());
    // The one prompt is the question; following the camera brings up no message of its own.
    EXPECT_EQ(sim.env.prompts.size(), 1);
}

TEST_F(NetworkSettingCutOff, AnUnansweredChangeWaitsForTheHelloOfTheNewAddress)
{
    answer(QMessageBox::Yes);
    // The reboot flag is set on purpose, to show that a change without an answer does not lead to
    // one.
    ASSERT_TRUE(sim.sim.control("{\"net_move\": \"silent\", \"net_reboot_needed\": true}"));
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    w<QComboBox>(dialog, "cmbIPv4Address")->setEditText("127.0.0.3");
    w<QLineEdit>(dialog, "editIPv4Gateway")->setText("127.0.0.254");
    confirm(dialog, NetTabIP);
    const QString waiting = QStringLiteral("127.0.0.3:%1").arg(sim.sim.port());
    // Host and port are both part of the address the dialog waits for, and the port is the old one
    // because only the host was edited.
    EXPECT_EQ(dialog.waitingAddress(), waiting);
    EXPECT_EQ(w<QLabel>(dialog, "labStatus")->text(), QStringLiteral("Waiting for the camera at %1…").arg(waiting));
    // Counted as sent: no failure box, no gateway, no reboot at the old address.
    EXPECT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.count("SetNetworkDefaultGateway"), 0);
    EXPECT_EQ(sim.count("SystemReboot"), 0);
    // The record stays at the old address until the camera is known to be at the new one. Moving
    // it on the typed value alone would lose a camera that did not take the change.
    EXPECT_EQ(textField(sim.device->onvif_device.binfo.XAddr.host), QStringLiteral("127.0.0.1"));

    // A Hello naming a third address changes nothing.
    const int readsBefore = sim.count("GetNetworkInterfaces");
    hello("127.0.0.9", sim.sim.port());
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // and the checks after it look for any effect.
    QTest::qWait(200);
    EXPECT_TRUE(idle(dialog));
    EXPECT_EQ(dialog.waitingAddress(), waiting);
    EXPECT_EQ(textField(sim.device->onvif_device.binfo.XAddr.host), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(sim.count("GetNetworkInterfaces"), readsBefore);

    // The Hello naming the new address moves the record, which reads tab 0 there.
    hello("127.0.0.3", sim.sim.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.waitingAddress().isEmpty(); }, 30000));
    // The record is compared after the waiting address became empty, which marks the moment the
    // Hello was accepted.
    EXPECT_EQ(textField(sim.device->onvif_device.binfo.XAddr.host), QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return net()["moved"].toObject()["requests"].toInt() >= 1; }, 30000));
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(w<QComboBox>(dialog, "cmbIPv4Address")->currentText(), QStringLiteral("127.0.0.3"));

    // A later Hello from there refreshes tab 0 once more.
    const int moved = net()["moved"].toObject()["requests"].toInt();
    hello("127.0.0.3", sim.sim.port());
    // Nothing is being waited for any more, so this growth of the counter shows that the dialog
    // goes on listening for the camera after the move.
    ASSERT_TRUE(QTest::qWaitFor([&] { return net()["moved"].toObject()["requests"].toInt() > moved; }, 30000));
}

TEST_F(NetworkSettingCutOff, AHelloDuringAWriteRefreshesTabZeroAfterIt)
{
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    // The click is still needed although it writes nothing: until then the dialog does not react
    // to a Hello, and the one sent below would have no effect.
    confirm(dialog, NetTabIP); // nothing changed: only the monitor is registered
    EXPECT_EQ(sim.count("SetNetworkInterfaces"), 0);
    // The count is taken after that Confirm, which has already read tab 0 again, so one more read
    // can only come from the Hello.
    const int reads = sim.count("GetNetworkInterfaces");
    // The next request, which is the write of the host name, is held for 1500 milliseconds. That
    // leaves time to bring in the Hello while it runs.
    ASSERT_TRUE(sim.sim.control("{\"fault\": \"slow:1500\", \"fault_count\": 1}"));
    w<QLineEdit>(dialog, "editHostname")->setText("cam-slow");
    w<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(NetTabHostname);
    w<QPushButton>(dialog, "btnConfirm")->click();
    // If the write had already ended, the rest of the test would show nothing about a Hello
    // arriving in the middle of it.
    ASSERT_FALSE(idle(dialog));
    hello("127.0.0.1", sim.sim.port());
    // 100 milliseconds is well inside the 1500 of the slow write, so a read that did not wait its
    // turn would show up in the count.
    QTest::qWait(100);
    EXPECT_EQ(sim.count("GetNetworkInterfaces"), reads); // not while the write runs
    // The Hello is put off, not dropped, and it causes exactly one read. The read of the host name
    // tab after its write is a different operation and does not count here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.count("GetNetworkInterfaces") == reads + 1; }, 30000));
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(net()["hostname"].toObject()["name"].toString(), "cam-slow");
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_F(NetworkSettingCutOff, AChangedClientPortMovesTheRecordToIt)
{
    answer(QMessageBox::Yes);
    ASSERT_TRUE(sim.sim.control("{\"net_move\": \"answer\"}"));
    // The simulated camera has to be able to listen on the new port, so a free one is looked up
    // instead of a fixed number.
    const int newPort = vxtest::freeLoopbackPort();
    // The dialog names the camera as the tree named it when it opened.
    const QString camera = deviceCaption(sim.device);
    NetworkSetting dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    w<QLineEdit>(dialog, "editHttpPort")->setText(QString::number(newPort));
    confirm(dialog, NetTabProtocols);
    ASSERT_EQ(sim.env.prompts.size(), 1);
    // A new port cuts the client off just as a new address does, so the protocols tab asks the
    // same question.
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("This change moves %1 away").arg(camera)))
        << sim.env.prompts[0].text.toStdString();
    // The dialog has to be idle and the record on the new port. Either could come first, so both
    // are in one condition.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(dialog) && sim.device->onvif_device.binfo.XAddr.port == newPort; },
        30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return net()["moved"].toObject()["requests"].toInt() >= 1; }, 30000));
    ASSERT_TRUE(waitIdle(dialog));
    // The field shows the new port after the tab was read at the new place, not just because it
    // was typed.
    EXPECT_EQ(w<QLineEdit>(dialog, "editHttpPort")->text(), QString::number(newPort));
}

TEST_F(NetworkSettingSim, AFrozenCameraNeitherHoldsTheOpeningNorTheClosing)
{
    // A stopped process keeps its listening socket, so the system still completes the connection
    // but no answer comes. The read then hangs instead of failing at once, which is the harder
    // case for a dialog that must not block.
    ASSERT_TRUE(sim.sim.signal(SIGSTOP));
    {
        auto dialog = std::make_unique<NetworkSetting>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        // The status can be read right after construction, which shows that the constructor came
        // back without waiting for the camera.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("labStatus"))->text(), QStringLiteral("Reading the camera…"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        EXPECT_FALSE(dialog->isVisible());
        dialog.reset(); // the read is cut; nothing waits for the camera
    }
    ASSERT_TRUE(sim.sim.signal(SIGCONT));
    // A read that was cut by closing the dialog is not a failure to tell the operator about, so no
    // message may appear.
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

} // namespace
