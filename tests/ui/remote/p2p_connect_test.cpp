// Vextora Connect offscreen: the first add, a changed code that restarts the
// session, a selected row that never shows the stored code, a failed save that
// changes nothing (the enabled box goes back), the colours and formats of the
// status, latency and traffic cells, the blinking of a connecting session over two
// injected ticks, the validators, the hints under the table, and the dialog's
// pictures in English and Chinese.
#include "p2p/rtc/rtc_runtime.h"
#include "p2p/session/p2p_rtc_peer.h"

#include "ui/remote/p2p_connect.h"

#include "app/app_settings.h"
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "ui/kit/prompt.h"
#include "ui/main/app_dialogs.h"
#include "ui_P2PConnect.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>

using namespace vxtest;

namespace {

template <typename T>
T* child(QWidget& parent, const char* name)
{
    T* w = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The agents the dialog works on: sessions without a signalling server (they
// stay idle), made by the manager as the window's would be.
struct Agents {
    // signal: the signalling server's URL; empty, the sessions stay idle.
    explicit Agents(const QString& path, std::string signal = std::string())
        : config(path), manager([this, signal](const P2PPeerEntry& e) {
              made++;
              P2PSessionConfig c;
              c.signalServer = signal;
              c.ice.loopback_only = true;
              c.replyWaitMs = 2000;
              return std::make_shared<P2PRtcPeer>(e.id.toStdString(), e.verify.toStdString(), c);
          })
    {
    }
    ~Agents()
    {
        manager.stopAll(entries);
        manager.waitForStopped(60000);
    }
    P2PConnect::Context context()
    {
        P2PConnect::Context c;
        c.config = &config;
        c.manager = &manager;
        c.entries = &entries;
        c.refreshDevices = [this] { manager.reconcile(entries); };
        return c;
    }
    void add(const char* id, const char* code, bool enabled = true)
    {
        P2PPeerEntry e;
        e.id = QString::fromLatin1(id);
        e.verify = QString::fromLatin1(code);
        e.enabled = enabled;
        entries[e.id] = e;
    }
    P2PConfig config;
    P2PManager manager;
    P2PPeerMap entries;
    int made = 0;
};

class P2PConnectTest : public testing::Test {
protected:
    void SetUp() override
    {
        Prompt::setHandler([this](const PromptRequest& r) {
            prompts.push_back(r);
            return answer;
        });
        path = env.root() + QStringLiteral("/p2p_clients.json");
    }
    void TearDown() override
    {
        Prompt::setHandler(nullptr);
        // The sessions are gone; the WebRTC runtime they made goes with the test.
        RtcRuntime::shutdown();
    }

    void type(P2PConnect& dialog, const char* id, const char* code)
    {
        child<QLineEdit>(dialog, "edtDeviceId")->clear();
        child<QLineEdit>(dialog, "edtVerifyCode")->clear();
        QTest::keyClicks(child<QLineEdit>(dialog, "edtDeviceId"), QString::fromLatin1(id));
        QTest::keyClicks(child<QLineEdit>(dialog, "edtVerifyCode"), QString::fromLatin1(code));
    }

    AppTestEnv env;
    QString path;
    std::vector<PromptRequest> prompts;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

QCheckBox* enabledBox(P2PConnect& dialog, int row)
{
    QWidget* holder = child<QTableWidget>(dialog, "tblClients")->cellWidget(row, 2);
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

TEST_F(P2PConnectTest, AddingAndUpdatingAnAgentRestartsItsSessionOnlyForANewCode)
{
    Agents agents(path);
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
    dialog.show();
    auto* table = child<QTableWidget>(dialog, "tblClients");
    auto* empty = child<QLabel>(dialog, "labelNoRemoteDevices");
    auto* add = child<QPushButton>(dialog, "btnAddUpdate");
    auto* code = child<QLineEdit>(dialog, "edtVerifyCode");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(empty->isVisible());

    type(dialog, "AGENT1", "CODE1");
    add->click();
    EXPECT_TRUE(prompts.empty());
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_FALSE(empty->isVisible()) << "the first add hides the empty label";
    EXPECT_EQ(table->item(0, 0)->text(), "AGENT1");
    ASSERT_TRUE(agents.entries.at("AGENT1").peer);
    EXPECT_EQ(agents.entries.at("AGENT1").peer->verificationCode(), "CODE1");
    EXPECT_EQ(table->item(0, 1)->text(), "Idle");
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_FALSE(readBytes(path).contains("CODE1")) << "the code went to the vault";
    EXPECT_EQ(env.secrets->entries.value("p2p/AGENT1"), "CODE1");
    std::weak_ptr<P2PRtcPeer> first = agents.entries.at("AGENT1").peer;

    // The same code again: the session goes on.
    type(dialog, "AGENT1", "CODE1");
    add->click();
    EXPECT_EQ(agents.entries.at("AGENT1").peer, first.lock());
    EXPECT_EQ(agents.made, 1);

    // A changed code: the old session ends, a new one starts with the new code.
    type(dialog, "AGENT1", "CODE2");
    add->click();
    ASSERT_TRUE(agents.entries.at("AGENT1").peer);
    EXPECT_NE(agents.entries.at("AGENT1").peer, first.lock());
    EXPECT_EQ(agents.entries.at("AGENT1").peer->verificationCode(), "CODE2");
    EXPECT_EQ(agents.made, 2);
    EXPECT_TRUE(agents.manager.waitForStopped(60000).empty());
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(env.secrets->entries.value("p2p/AGENT1"), "CODE2");
    EXPECT_FALSE(readBytes(path).contains("CODE2"));

    // A selected row: the id comes back, the code never does; even shown, the field is empty.
    table->selectRow(0);
    EXPECT_EQ(child<QLineEdit>(dialog, "edtDeviceId")->text(), "AGENT1");
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_EQ(code->placeholderText(), "unchanged");
    EXPECT_EQ(add->text(), "Update remote device");
    EXPECT_TRUE(child<QPushButton>(dialog, "btnDelete")->isEnabled());
    child<QCheckBox>(dialog, "chkShowVerifyCode")->setChecked(true);
    EXPECT_EQ(code->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_FALSE(code->displayText().contains("CODE2"));

    // Update with the field left empty keeps the stored code and the session.
    std::weak_ptr<P2PRtcPeer> second = agents.entries.at("AGENT1").peer;
    add->click();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(agents.entries.at("AGENT1").verify, "CODE2");
    EXPECT_EQ(agents.entries.at("AGENT1").peer, second.lock());
    EXPECT_EQ(env.secrets->entries.value("p2p/AGENT1"), "CODE2");
    EXPECT_EQ(add->text(), "Add remote device");
    EXPECT_EQ(code->placeholderText(), "Enter the verification code");
    EXPECT_EQ(code->echoMode(), QLineEdit::Password);

    // A new agent without a code is refused.
    type(dialog, "AGENT2", "");
    add->click();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, "Enter both the Device ID and verification code.");
    EXPECT_EQ(agents.entries.size(), 1u);
}

// The road with the node agent behind the signalling stand-in: added in the dialog,
// its row reaches "Connected"; disabled, its session ends off this thread.
TEST_F(P2PConnectTest, AnAddedAgentConnectsAndADisabledOneStops)
{
    vxtest::PeerProcess signal;
    ASSERT_TRUE(signal.start("p2p/signal.mjs"));
    const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    vxtest::PeerProcess agent;
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--code", "424242", "--signal", url, "--id", "AGENT1"}));
    Agents agents(path, url);
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
    dialog.show();
    type(dialog, "AGENT1", "424242");
    child<QPushButton>(dialog, "btnAddUpdate")->click();
    auto* table = child<QTableWidget>(dialog, "tblClients");
    ASSERT_EQ(table->rowCount(), 1);
    // Real time for the peers (a loaded machine is slow); the ticks are the dialog's own.
    for (int i = 0; i < 1200 && table->item(0, 1)->text() != "Connected"; i++) {
        QTest::qWait(50);
        dialog.refreshTick();
    }
    EXPECT_EQ(table->item(0, 1)->text(), "Connected");
    EXPECT_EQ(table->item(0, 1)->background().color().name(), "#183b2b");

    std::weak_ptr<P2PRtcPeer> session = agents.entries.at("AGENT1").peer;
    enabledBox(dialog, 0)->click();
    EXPECT_FALSE(agents.entries.at("AGENT1").enabled);
    EXPECT_FALSE(agents.entries.at("AGENT1").peer);
    EXPECT_EQ(table->item(0, 1)->text(), "Disabled");
    EXPECT_TRUE(agents.manager.waitForStopped(60000).empty());
    EXPECT_TRUE(session.expired());
}

// A session that is not connected says why beside its state and in the tooltip: no
// signalling server answers, or the server knows no device by that id. Both used to
// read "Idle" alone.
TEST_F(P2PConnectTest, TheStatusNamesWhyASessionIsNotConnected)
{
    vxtest::PeerProcess signal;
    ASSERT_TRUE(signal.start("p2p/signal.mjs"));
    const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    vxtest::PeerProcess gone;
    ASSERT_TRUE(gone.start("p2p/signal.mjs"));
    const std::string goneUrl = "ws://127.0.0.1:" + std::to_string(gone.port()) + "/";
    gone.stop();
    const struct {
        const char* name;
        std::string url;
        QString reason;
    } cases[] = {
        {"no signalling server answers", goneUrl, QStringLiteral("The signalling server cannot be reached.")},
        {"no device has this id", url,
            QStringLiteral("The signalling server does not know this Device ID, or the device is not online.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Agents agents(path, c.url);
        agents.add("NOBODY", "111111");
        agents.manager.reconcile(agents.entries);
        P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
        auto* table = child<QTableWidget>(dialog, "tblClients");
        const QString expected = QStringLiteral("Idle \u2014 ") + c.reason;
        // Real time for the session (a loaded machine is slow); the ticks are the dialog's own.
        for (int i = 0; i < 1200 && table->item(0, 1)->text() != expected; i++) {
            QTest::qWait(50);
            dialog.refreshTick();
        }
        EXPECT_EQ(table->item(0, 1)->text(), expected);
        EXPECT_EQ(table->item(0, 1)->toolTip(), c.reason);
        EXPECT_EQ(table->item(0, 1)->background().color().name(), "#293341");
    }
}

TEST_F(P2PConnectTest, AFailedSaveChangesNothingAndPutsTheEnabledBoxBack)
{
    // The list's folder is a file: nothing can be written there, whoever runs this.
    QFile blocker(env.root() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Agents agents(env.root() + QStringLiteral("/blocked/p2p_clients.json"));
    agents.add("AG1", "C1");
    agents.manager.reconcile(agents.entries);
    std::weak_ptr<P2PRtcPeer> session = agents.entries.at("AG1").peer;
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
    dialog.show();

    QCheckBox* box = enabledBox(dialog, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    box->click();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, "Configuration not saved");
    EXPECT_EQ(prompts[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(box->isChecked()) << "the box goes back";
    EXPECT_TRUE(agents.entries.at("AG1").enabled);
    EXPECT_EQ(agents.entries.at("AG1").peer, session.lock()) << "the session runs on";

    // A failed add changes neither the list nor the fields.
    type(dialog, "AG2", "C2");
    child<QPushButton>(dialog, "btnAddUpdate")->click();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].title, "Configuration not saved");
    EXPECT_EQ(agents.entries.size(), 1u);
    EXPECT_EQ(child<QLineEdit>(dialog, "edtDeviceId")->text(), "AG2");

    // A failed remove keeps the agent and its session.
    child<QTableWidget>(dialog, "tblClients")->selectRow(0);
    child<QPushButton>(dialog, "btnDelete")->click();
    ASSERT_EQ(prompts.size(), 4u); // the question, then the failure
    EXPECT_EQ(prompts[2].title, "Remove remote device");
    EXPECT_EQ(prompts[2].text, "Remove device AG1 from Vextora Connect?");
    EXPECT_EQ(prompts[3].title, "Configuration not saved");
    EXPECT_EQ(agents.entries.count("AG1"), 1u);
    EXPECT_EQ(agents.entries.at("AG1").peer, session.lock());
}

TEST_F(P2PConnectTest, DisablingAndRemovingActOnTheRowsTheyShow)
{
    Agents agents(path);
    agents.add("AAA", "C1");
    agents.add("BBB", "C2");
    agents.add("CCC", "C3");
    agents.manager.reconcile(agents.entries);
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
    dialog.show();
    auto* table = child<QTableWidget>(dialog, "tblClients");

    // Removing the first of three.
    table->selectRow(0);
    child<QPushButton>(dialog, "btnDelete")->click();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, "Remove device AAA from Vextora Connect?");
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(agents.entries.count("AAA"), 0u);
    EXPECT_EQ(table->item(0, 0)->text(), "BBB");

    // The box of the first row now acts on BBB.
    QCheckBox* box = enabledBox(dialog, 0);
    ASSERT_NE(box, nullptr);
    box->click();
    EXPECT_FALSE(agents.entries.at("BBB").enabled);
    EXPECT_TRUE(agents.entries.at("CCC").enabled);
    EXPECT_FALSE(agents.entries.at("BBB").peer) << "the reconcile stopped it";
    EXPECT_EQ(table->item(0, 1)->text(), "Disabled");
    const P2PConfigLoad saved = P2PConfig(path).load();
    ASSERT_EQ(saved.entries.size(), 2u);
    EXPECT_FALSE(saved.entries.at("BBB").enabled);
    EXPECT_EQ(saved.entries.at("CCC").verify, "C3");
}

struct CellCase {
    const char* name;
    P2PSessionView view;
    const char* latency;
    const char* latencyBg; // null: left uncoloured
    const char* traffic;
    const char* trafficBg;
};

TEST_F(P2PConnectTest, LatencyAndTrafficCellsShowTheirValuesInTheirColours)
{
    const std::vector<CellCase> cases = {
        {"fast", {true, 4, 45.26, 0}, "45.3 ms", "#183b2b", "---", nullptr},
        {"slow", {true, 4, 150, 0}, "150.0 ms", "#4a252c", "---", nullptr},
        {"middling", {true, 4, 60, 999.9}, "60.0 ms", "#42371f", "999.9 kbps", "#183b2b"},
        {"yellow traffic", {true, 4, 12, 1500}, "12.0 ms", "#183b2b", "1500.0 kbps", "#42371f"},
        {"heavy traffic", {true, 4, 0, 2000}, "---", nullptr, "2000.0 kbps", "#4a252c"},
        {"a trickle", {true, 4, 0, 0.05}, "---", nullptr, "---", "#183b2b"},
        {"no session", {false, 0, 45, 1500}, "---", nullptr, "---", nullptr},
    };
    Agents agents(path);
    std::map<QString, P2PSessionView> views;
    for (size_t i = 0; i < cases.size(); i++) {
        const QString id = QStringLiteral("AG%1").arg(i);
        agents.add(id.toLatin1().constData(), "C", cases[i].view.running);
        views[id] = cases[i].view;
    }
    P2PConnect::Context context = agents.context();
    context.refreshDevices = nullptr;
    context.view = [&views](const P2PPeerEntry& e) { return views.at(e.id); };
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, context);
    auto* table = child<QTableWidget>(dialog, "tblClients");
    ASSERT_EQ(table->rowCount(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        QTableWidgetItem* latency = table->item(static_cast<int>(i), 3);
        QTableWidgetItem* traffic = table->item(static_cast<int>(i), 4);
        EXPECT_EQ(latency->text(), cases[i].latency);
        EXPECT_EQ(traffic->text(), cases[i].traffic);
        if (cases[i].latencyBg)
            EXPECT_EQ(latency->background().color().name(), cases[i].latencyBg);
        else
            EXPECT_EQ(latency->background().style(), Qt::NoBrush);
        if (cases[i].trafficBg)
            EXPECT_EQ(traffic->background().color().name(), cases[i].trafficBg);
        else
            EXPECT_EQ(traffic->background().style(), Qt::NoBrush);
    }
    // The details columns show when asked for.
    EXPECT_TRUE(table->isColumnHidden(3));
    EXPECT_TRUE(table->isColumnHidden(4));
    child<QCheckBox>(dialog, "chkConnectionDetails")->setChecked(true);
    EXPECT_FALSE(table->isColumnHidden(3));
    EXPECT_FALSE(table->isColumnHidden(4));
}

TEST_F(P2PConnectTest, AConnectingSessionBlinksAndOtherStatesHoldTheirColours)
{
    Agents agents(path);
    const struct {
        const char* id;
        P2PSessionView view;
        const char* text;
        const char* tick1;
        const char* tick2;
    } rows[] = {
        {"A1", {true, 2}, "Connecting", "#51421f", "#42371f"},
        {"A2", {true, 1}, "No offer", "#51421f", "#42371f"},
        {"A3", {true, 3}, "Waiting channel", "#51421f", "#42371f"},
        {"A4", {true, 4}, "Connected", "#183b2b", "#183b2b"},
        {"A5", {true, 5}, "Failed", "#4a252c", "#4a252c"},
        {"A6", {true, 6}, "Verify code error", "#55262e", "#55262e"},
        {"A7", {true, 0}, "Idle", "#293341", "#293341"},
        {"A8", {false, 0}, "Disabled", "#3a2830", "#3a2830"},
    };
    std::map<QString, P2PSessionView> views;
    for (const auto& r : rows) {
        agents.add(r.id, "C", r.view.running);
        views[QString::fromLatin1(r.id)] = r.view;
    }
    P2PConnect::Context context = agents.context();
    context.refreshDevices = nullptr;
    context.view = [&views](const P2PPeerEntry& e) { return views.at(e.id); };
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, context);
    auto* table = child<QTableWidget>(dialog, "tblClients");
    EXPECT_FALSE(dialog.blinkPhase());
    dialog.refreshTick();
    EXPECT_TRUE(dialog.blinkPhase());
    std::vector<QString> first;
    for (int i = 0; i < table->rowCount(); i++)
        first.push_back(table->item(i, 1)->background().color().name());
    dialog.refreshTick();
    EXPECT_FALSE(dialog.blinkPhase());
    int row = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(table->item(row, 1)->text(), r.text);
        EXPECT_EQ(first[row], r.tick1);
        EXPECT_EQ(table->item(row, 1)->background().color().name(), r.tick2);
        row++;
    }
}

TEST_F(P2PConnectTest, OnlyLettersAndDigitsOfTheRightLengthCanBeTyped)
{
    Agents agents(path);
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
    auto* id = child<QLineEdit>(dialog, "edtDeviceId");
    auto* code = child<QLineEdit>(dialog, "edtVerifyCode");
    const struct {
        const char* typed;
        const char* id;
        const char* code;
    } cases[] = {
        {"AB-c_d 1", "ABcd1", "ABcd1"},
        {"ok/../x;", "okx", "okx"},
        {"0123456789012345678901234567890123456789XYZ", "0123456789012345678901234567890123456789", "012345678901"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        id->clear();
        code->clear();
        QTest::keyClicks(id, QString::fromLatin1(c.typed));
        QTest::keyClicks(code, QString::fromLatin1(c.typed));
        EXPECT_EQ(id->text(), c.id);
        EXPECT_EQ(code->text(), c.code);
    }
    id->clear();
    QTest::keyClicks(id, QStringLiteral("Kamera"));
    QTest::sendKeyEvent(QTest::Click, id, Qt::Key_Eacute, QString::fromUtf8("\xc3\xa9"), Qt::NoModifier);
    EXPECT_EQ(id->text(), "Kamera");
}

TEST_F(P2PConnectTest, HintsSayWhatIsMissingAndWhatWasKept)
{
    Agents agents(path);
    {
        P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
        dialog.show();
        EXPECT_TRUE(child<QLabel>(dialog, "labelSignalHint")->isVisible());
        EXPECT_EQ(child<QLabel>(dialog, "labelSignalHint")->text(),
            QString::fromUtf8("No signalling server is set: System settings \xe2\x86\x92 Remote access."));
        EXPECT_FALSE(child<QLabel>(dialog, "labelListKept")->isVisible());
    }
    saveP2PSignalServer(QStringLiteral("ws://127.0.0.1:8080/"));
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"p2p_clients\": [");
    damaged.close();
    const P2PConfigLoad loaded = agents.config.load();
    ASSERT_FALSE(loaded.keptCopy.isEmpty());
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
    dialog.show();
    EXPECT_FALSE(child<QLabel>(dialog, "labelSignalHint")->isVisible());
    EXPECT_TRUE(child<QLabel>(dialog, "labelListKept")->isVisible());
    EXPECT_EQ(child<QLabel>(dialog, "labelListKept")->text(),
        QStringLiteral("The remote access list could not be read; it was kept as %1.").arg(loaded.keptCopy));
}

TEST_F(P2PConnectTest, TheFormHasItsNamesSizesAndOrder)
{
    Agents agents(path);
    P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, agents.context());
    EXPECT_EQ(dialog.objectName(), "P2PConnect");
    EXPECT_EQ(dialog.windowTitle(), "Vextora Connect");
    EXPECT_EQ(dialog.minimumSize(), QSize(680, 400));
    auto* table = child<QTableWidget>(dialog, "tblClients");
    QStringList headers;
    for (int c = 0; c < table->columnCount(); c++)
        headers << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Device ID", "Status", "Enabled", "Latency", "Incoming traffic"}));
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(child<QPushButton>(dialog, "btnAddUpdate")->isDefault());
    EXPECT_FALSE(child<QPushButton>(dialog, "pushButton_close")->autoDefault());
    EXPECT_FALSE(child<QPushButton>(dialog, "btnDelete")->isEnabled());
    QStringList order;
    QWidget* w = table;
    for (int i = 0; i < 8; i++) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w && (w->focusPolicy() & Qt::TabFocus) == 0)
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order, (QStringList{"tblClients", "chkConnectionDetails", "edtDeviceId", "edtVerifyCode",
                         "chkShowVerifyCode", "btnAddUpdate", "btnDelete", "pushButton_close"}));
}

// The window's maker: the dialog over the process's list, loaded from the
// application's file with its codes from the vault, the enabled agent started.
TEST_F(P2PConnectTest, TheWindowsMakerOpensTheDialogOverTheSavedList)
{
    P2PConfig saved;
    P2PPeerMap list;
    P2PPeerEntry on;
    on.id = QStringLiteral("SAVED1");
    on.verify = QStringLiteral("CODE1");
    list[on.id] = on;
    P2PPeerEntry off;
    off.id = QStringLiteral("SAVED2");
    off.verify = QStringLiteral("CODE2");
    off.enabled = false;
    list[off.id] = off;
    ASSERT_TRUE(saved.save(list));
    EXPECT_FALSE(readBytes(P2PConfig::configPath()).contains("CODE1"));

    const auto& make = AppDialogs::makers().p2pConnect;
    ASSERT_TRUE(make);
    std::unique_ptr<QDialog> dialog(make(nullptr, 0));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "P2PConnect");
    auto* table = child<QTableWidget>(*dialog, "tblClients");
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "SAVED1");
    EXPECT_EQ(table->item(0, 1)->text(), "Idle") << "started, with no signalling server set";
    EXPECT_EQ(table->item(1, 1)->text(), "Disabled");
    dialog.reset();
    stopP2PConnectAgents();
}

// Pictures to look at (in the test's working folder), in English and Chinese.
TEST_F(P2PConnectTest, PicturesInBothLanguages)
{
    QFile sheet(QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath() + QStringLiteral("/VextoraClient.css"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    Agents agents(path);
    agents.add("DEMOAGENT1", "C");
    agents.add("SHOP2", "C");
    agents.add("WAREHOUSE3", "C", false);
    const std::map<QString, P2PSessionView> views = {
        {"DEMOAGENT1", {true, 4, 45.26, 1500}}, {"SHOP2", {true, 2, 0, 0}}, {"WAREHOUSE3", {false, 0, 0, 0}}};
    P2PConnect::Context context = agents.context();
    context.refreshDevices = nullptr;
    context.view = [&views](const P2PPeerEntry& e) { return views.at(e.id); };

    QTranslator translator;
    for (const char* language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        if (QLatin1String(language) == QLatin1String("zh")) {
            ASSERT_TRUE(translator.load(QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath() +
                                        QStringLiteral("/onvifclient_zh.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        {
            P2PConnect dialog(nullptr, P2PConnect::RemoteDevices, context);
            child<QCheckBox>(dialog, "chkConnectionDetails")->setChecked(true);
            dialog.show();
            QApplication::processEvents();
            const bool zh = QLatin1String(language) == QLatin1String("zh");
            EXPECT_EQ(dialog.windowTitle() == "Vextora Connect", !zh);
            EXPECT_EQ(child<QLabel>(dialog, "labelNoRemoteDevices")->text() == "No remote devices added yet.", !zh);
            auto* table = child<QTableWidget>(dialog, "tblClients");
            EXPECT_EQ(table->item(0, 1)->text() == "Connected", !zh) << "the state in the interface's language";
            EXPECT_EQ(table->item(2, 1)->text() == "Disabled", !zh);
            const QString name = QStringLiteral("p2p-connect-%1.png").arg(QLatin1String(language));
            EXPECT_TRUE(dialog.grab().save(QDir::current().filePath(name), "PNG"));
        }
    }
    QCoreApplication::removeTranslator(&translator);
    qApp->setStyleSheet(QString());
}

} // namespace
