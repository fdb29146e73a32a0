// vx-p2p agents against the signalling stand-in and the agent: the list's lines with
// the codes taken from the vault, a refused code, a disabled entry, and a list that
// cannot be read (kept aside, exit 1).
#include "tools/vx-p2p/cmd_agents.h"

#include "app/secret_store.h"
#include "tests/app/memory_secret_store.h"
#include "tests/common/command_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace {

using vxtest::CommandRun;

// Runs the command inside the test process and collects its status and both output streams. No
// verification code goes through the arguments: a test puts it in the vault or in the list file
// beforehand.
CommandRun agents(const std::vector<std::string>& args)
{
    return vxtest::run_command(p2pAgentsCommand, args);
}

// Truncate lets a test rewrite one path with a shorter list and leave no old tail. The file is
// closed when the QFile goes out of scope, so the next command reads the full text. A failed
// ASSERT here returns from this helper but does not stop the calling test.
void writeFile(const std::string& path, const std::string& text)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

class VxP2PAgents : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture and PasswordVault share this store, so a test can seed codes before a run
        // and inspect them after it.
        vault_ = std::make_shared<vxtest::MemorySecretStore>();
        PasswordVault::setBackend(vault_);
    }
    // The backend outlives the fixture, so an empty store replaces it and this test's codes do not
    // reach a later one.
    void TearDown() override { PasswordVault::setBackend(std::make_shared<vxtest::MemorySecretStore>()); }
    vxtest::TempDir dir_;
    std::shared_ptr<vxtest::MemorySecretStore> vault_;
};

TEST_F(VxP2PAgents, EachEntryIsOneLineWithItsSessionsState)
{
    vxtest::PeerProcess signal;
    ASSERT_TRUE(signal.start("p2p/signal.mjs"));
    const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    vxtest::PeerProcess agent;
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--code", "424242", "--signal", url, "--id", "AGENT1"}));

    // The right code waits in the vault, a wrong one in the file (moved to the vault).
    const std::string path = dir_.file("p2p_clients.json");
    // The third entry repeats AGENT1, yet two lines are expected below: the repeat gets no line of
    // its own.
    writeFile(path, R"({"schema": 2, "p2p_clients": [
        {"id": "AGENT1", "enabled": true, "verify": ""},
        {"id": "OFF2", "enabled": false, "verify": ""},
        {"id": "AGENT1", "enabled": true, "verify": ""}]})");
    // The vault key is "p2p/" followed by the entry's id. It is set before the run because the
    // file leaves "verify" empty.
    vault_->entries[QStringLiteral("p2p/AGENT1")] = QStringLiteral("424242");
    CommandRun r = agents({"--config", path, "--signal", url, "--loopback", "--seconds", "60"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> got = vxtest::text_lines(r.out);
    ASSERT_EQ(got.size(), 2u) << r.out;
    // Whether figures have arrived by the time the line is printed depends on timing, so "---" is
    // accepted for both; the state must be Connected.
    EXPECT_TRUE(std::regex_match(got[0], std::regex("agent\tAGENT1\tenabled\tConnected\t([0-9]+\\.[0-9] ms|---)\t"
                                                    "([0-9]+\\.[0-9] kbps|---)")))
        << got[0];
    EXPECT_EQ(got[1], "agent\tOFF2\tdisabled\tDisabled\t---\t---");

    // A refused code.
    writeFile(path, R"({"p2p_clients": [{"id": "AGENT1", "verify": "000000"}]})");
    // The vault still holds 424242 from the first run, so a refusal shows that the file's 000000
    // took its place. The entry has no "enabled" key and is still listed as enabled, and a refused
    // code leaves the exit status at 0.
    r = agents({"--config", path, "--signal", url, "--loopback", "--seconds", "60"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vxtest::text_lines(r.out), std::vector<std::string>{"agent\tAGENT1\tenabled\tVerify code error\t---\t---"});
    EXPECT_EQ(vault_->entries[QStringLiteral("p2p/AGENT1")], QStringLiteral("000000"));
}

TEST_F(VxP2PAgents, AListThatCannotBeReadIsKeptAndSaidSo)
{
    const std::string path = dir_.file("p2p_clients.json");
    writeFile(path, "not a list");
    CommandRun r = agents({"--config", path, "--seconds", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    // The suffix after "damaged-" is not fixed, so the kept file is found by pattern and its real
    // name is then used to check the message.
    const QStringList kept = QDir(QString::fromStdString(dir_.path())).entryList({"p2p_clients.json.damaged-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(r.err, "error: " + path + " could not be read; kept as " + dir_.path() + "/" + kept[0].toStdString() + "\n");
    EXPECT_EQ(vxtest::read_file(dir_.file(kept[0].toStdString())), "not a list");

    // Bad options.
    EXPECT_EQ(agents({"--seconds", "0"}).status, 2);
    // Status 2 stands for bad options, apart from the 1 given above for a list that cannot be
    // read.
    EXPECT_EQ(agents({"--signal", "http://x/"}).status, 2);
    EXPECT_EQ(agents({"--what"}).status, 2);
}

} // namespace
