// The remote access list file: what a file of each kind loads as, codes kept in the
// password vault (moved there from a plain file), the file owner-only when no vault
// answers, a damaged file put aside before a save could overwrite it, and a save
// into a folder that cannot be written changing nothing.
#include "p2p/config/p2p_config.h"
#include "p2p/config/p2p_config_file.h"

#include "app/secret_store.h"
#include "tests/app/memory_secret_store.h"
#include "base/sys_log.h"
#include "tests/common/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

// Counts lines that hold the text, not occurrences: two hits on one line count once. A last line
// without a newline is counted as well.
int countLines(const std::string& text, const std::string& needle)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.find(needle) != std::string::npos;
    return n;
}

// A file that cannot be opened reads as empty, the same as an empty file, so a test that needs to
// tell them apart asks QFileInfo::exists.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because a fatal gtest assertion needs that. A failed open ends only this helper;
// the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Makes a list entry the way a test would save it, with the members not set here left at their
// defaults.
P2PPeerEntry entry(const char* id, const char* code, bool enabled = true)
{
    P2PPeerEntry e;
    e.id = QString::fromLatin1(id);
    e.verify = QString::fromLatin1(code);
    e.enabled = enabled;
    return e;
}

// Gives each test its own folder, log file and in-memory vault, so no code reaches the user's real
// password store and the log can be searched for what the test caused.
class P2PConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        // At trace level, so that no message the tests look for is filtered out of the log.
        log_set_level(LL_TRACE);
        log_init(dir_.file("client.log").c_str());
        vault_ = std::make_shared<vxtest::MemorySecretStore>();
        // The backend is shared by the whole program, so it is set before a test creates its
        // P2PConfig. The fixture keeps its own pointer to look into the entries or to make the
        // vault fail.
        PasswordVault::setBackend(vault_);
        folder_ = QString::fromStdString(dir_.path());
        path_ = folder_ + QStringLiteral("/p2p_clients.json");
    }
    void TearDown() override
    {
        // Puts a fresh store in place, so neither the codes nor the fail flag of this test stay
        // behind. The log is closed here, before the fixture's members and with them the temporary
        // folder are destroyed.
        PasswordVault::setBackend(std::make_shared<vxtest::MemorySecretStore>());
        log_close();
    }
    std::string logText() const { return vxtest::read_file(dir_.file("client.log")); }
    // How often a code appears in the file (grep -c of a one-line-per-key file).
    int codeLines(const char* code) const { return countLines(readBytes(path_).toStdString(), code); }

    vxtest::TempDir dir_;
    std::shared_ptr<vxtest::MemorySecretStore> vault_;
    QString folder_;
    QString path_;
};

struct Expected {
    const char* id;
    const char* code;
    bool enabled;
};

struct LoadCase {
    const char* name;
    const char* text; // null: no file
    // In id order, since the test walks the loaded map and this list side by side.
    std::vector<Expected> entries;
    // Whether the load is expected to put the file aside as a "damaged" copy. Dropping single bad
    // entries does not count as damage.
    bool damaged;
    const char* warning; // a WARN line the load writes, or null
    int warnings = 1;    // how many times
};

TEST_F(P2PConfigTest, EachKindOfFileLoadsAsTheListItHolds)
{
    // A sound list padded to the size bound, and one byte past it.
    const std::string sized = "{\"p2p_clients\": [{\"id\": \"AG1\"}]}";
    // Spaces after the closing brace are still valid JSON, so the two padded files differ only in
    // size: exactly kP2PConfigMaxBytes, and one more. The strings are named variables because the
    // cases keep only pointers into them.
    const std::string atBound = sized + std::string(kP2PConfigMaxBytes - sized.size(), ' ');
    const std::string overBound = atBound + " ";
    // A few results are less obvious. "enabled" given as the string "false" leaves the entry
    // enabled; only a JSON false turns it off. An entry with "verify_protected" loads disabled and
    // without a code, even though a plain "verify" stands beside it. An id of 40 characters is
    // kept, while 41 characters, a space, a path or an accented letter are each dropped with a
    // warning, four in all.
    const std::vector<LoadCase> cases = {
        {"missing", nullptr, {}, false, nullptr},
        {"at the size bound", atBound.c_str(), {{"AG1", "", true}}, false, nullptr},
        {"over the size bound", overBound.c_str(), {}, true, "could not be read; it was kept as"},
        {"not JSON", "{\"p2p_clients\": [ {\"id\": \"AG1\"", {}, true, "could not be read; it was kept as"},
        {"a list of another kind", "{\"p2p_clients\": {\"id\": \"AG1\"}}", {}, true, "could not be read"},
        {"id only", "{\"p2p_clients\": [{\"id\": \"AG1\"}]}", {{"AG1", "", true}}, false, nullptr},
        {"enabled as a string", "{\"p2p_clients\": [{\"id\": \"AG1\", \"enabled\": \"false\"}]}",
            {{"AG1", "", true}}, false, nullptr},
        {"disabled", "{\"p2p_clients\": [{\"id\": \"AG1\", \"enabled\": false}]}", {{"AG1", "", false}}, false,
            nullptr},
        {"protected code", "{\"p2p_clients\": [{\"id\": \"AG1\", \"verify_protected\": \"x\", \"verify\": \"C1\"}]}",
            {{"AG1", "", false}}, false, "Windows-protected configuration cannot be decrypted"},
        {"duplicate ids, the last wins",
            "{\"p2p_clients\": [{\"id\": \"AG1\", \"verify\": \"C1\"}, {\"id\": \"AG1\", \"verify\": \"C2\", "
            "\"enabled\": false}]}",
            {{"AG1", "C2", false}}, false, nullptr},
        {"empty, missing and odd ids dropped",
            "{\"schema\": 2, \"p2p_clients\": [{\"id\": \"\"}, {\"verify\": \"C1\"}, {\"id\": 7}, 5, "
            "{\"id\": \"B2\"}, {\"id\": \"A1\"}]}",
            {{"A1", "", true}, {"B2", "", true}}, false, nullptr},
        {"ids no one could type dropped",
            "{\"p2p_clients\": [{\"id\": \"../etc\"}, {\"id\": \"AG 1\"}, "
            "{\"id\": \"0123456789012345678901234567890123456789X\"}, {\"id\": \"Kam\u00e9ra\"}, "
            "{\"id\": \"0123456789012345678901234567890123456789\"}]}",
            {{"0123456789012345678901234567890123456789", "", true}}, false, "device id is not 1 to 40", 4},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the list and the kept copies of the case before are
        // removed; otherwise the count of copies below would include them. The vault is not
        // emptied, so codes stored by one case are still there for the next.
        QFile::remove(path_);
        for (const QString& name : QDir(folder_).entryList({QStringLiteral("p2p_clients.json.damaged-*")}))
            QFile::remove(folder_ + QLatin1Char('/') + name);
        if (c.text)
            writeBytes(path_, c.text);
        // The log keeps growing over the cases. Cutting off what was there before the load leaves
        // only the lines this load wrote.
        const std::string logBefore = logText();

        P2PConfig config(path_);
        const P2PConfigLoad loaded = config.load();

        // Fatal, because the loop below advances the iterator once per expected entry and would
        // run past the end of a shorter map.
        ASSERT_EQ(loaded.entries.size(), c.entries.size());
        auto it = loaded.entries.begin();
        for (const Expected& e : c.entries) {
            EXPECT_EQ(it->first, QString::fromLatin1(e.id));
            EXPECT_EQ(it->second.id, QString::fromLatin1(e.id));
            EXPECT_EQ(it->second.verify, QString::fromLatin1(e.code));
            EXPECT_EQ(it->second.enabled, e.enabled);
            // A loaded entry is only configuration; no peer is attached to it yet.
            EXPECT_FALSE(it->second.peer);
            ++it;
        }
        const std::string logged = logText().substr(logBefore.size());
        if (c.warning) {
            EXPECT_EQ(countLines(logged, c.warning), c.warnings) << logged;
        }
        const QStringList kept = QDir(folder_).entryList({QStringLiteral("p2p_clients.json.damaged-*")});
        if (c.damaged) {
            // Kept with its bytes, owner-only, before anything is saved over it.
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(loaded.keptCopy, folder_ + QLatin1Char('/') + kept[0]);
            EXPECT_EQ(config.lastKeptCopy(), loaded.keptCopy);
            EXPECT_EQ(readBytes(loaded.keptCopy), QByteArray(c.text));
            // In Qt's permission bits 0x0070 is the group and 0x0007 is everyone else. Read and
            // write for the owner alone, 0x6600, gives 0 here, while 0x6644 would give 0x0044 and
            // fail.
            EXPECT_EQ(QFileInfo(loaded.keptCopy).permissions() & 0x0077, 0);
            // The damage is reported once, not once for each step of putting the file aside.
            EXPECT_EQ(countLines(logged, "[P2PConfig]"), 1) << logged;
            // The first save afterwards leaves the kept copy as it was.
            P2PPeerMap one;
            one["NEW1"] = entry("NEW1", "C9");
            // The save writes to the path the damaged file had, so it would destroy the only copy
            // if the load had not put one aside.
            ASSERT_TRUE(config.save(one));
            EXPECT_EQ(readBytes(loaded.keptCopy), QByteArray(c.text));
        } else {
            EXPECT_TRUE(kept.isEmpty());
            EXPECT_TRUE(loaded.keptCopy.isEmpty());
            if (!c.text) {
                // A missing file is an empty list, and loading it must not create one.
                EXPECT_FALSE(QFileInfo::exists(path_)) << "a load touches nothing";
            }
        }
    }
}

TEST_F(P2PConfigTest, ASaveWritesTheListInIdOrderWithTheCodesInTheVault)
{
    P2PConfig config(path_);
    P2PPeerMap entries;
    // Added out of order on purpose; the saved array has to come out as AAA1, MID5, ZED9.
    entries["ZED9"] = entry("ZED9", "CODEZ9", false);
    entries["AAA1"] = entry("AAA1", "CODEA1");
    entries["MID5"] = entry("MID5", "");
    ASSERT_TRUE(config.save(entries));

    const QByteArray bytes = readBytes(path_);
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // QJsonObject::keys() returns the names sorted, so this checks which keys exist, not their
    // order in the file.
    EXPECT_EQ(root.keys(), (QStringList{"p2p_clients", "schema"}));
    EXPECT_EQ(root.value("schema").toInt(), 2);
    const QJsonArray list = root.value("p2p_clients").toArray();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toObject().value("id").toString(), "AAA1");
    EXPECT_EQ(list[1].toObject().value("id").toString(), "MID5");
    EXPECT_EQ(list[2].toObject().value("id").toString(), "ZED9");
    EXPECT_EQ(list[2].toObject().keys(), (QStringList{"enabled", "id", "verify"}));
    EXPECT_FALSE(list[2].toObject().value("enabled").toBool());
    // The "verify" key stays in each entry with an empty value, also for MID5, which has no code
    // at all.
    for (const QJsonValue& v : list)
        EXPECT_EQ(v.toObject().value("verify").toString(), "") << "the file keeps the format, not the code";
    EXPECT_TRUE(bytes.contains("\n    ")) << "indented";
    EXPECT_EQ(codeLines("CODEA1"), 0);
    EXPECT_EQ(codeLines("CODEZ9"), 0);
    // A vault entry is named "p2p/" followed by the agent's id.
    EXPECT_EQ(vault_->entries[QStringLiteral("p2p/AAA1")], "CODEA1");
    EXPECT_EQ(vault_->entries[QStringLiteral("p2p/ZED9")], "CODEZ9");
    EXPECT_EQ(QFileInfo(path_).permissions() & 0x0077, 0) << "owner-only whatever holds the codes";

    // Loaded back, the codes come from the vault.
    const P2PConfigLoad loaded = P2PConfig(path_).load();
    ASSERT_EQ(loaded.entries.size(), 3u);
    EXPECT_EQ(loaded.entries.at("AAA1").verify, "CODEA1");
    EXPECT_EQ(loaded.entries.at("ZED9").verify, "CODEZ9");
    EXPECT_EQ(loaded.entries.at("MID5").verify, "");

    // A changed code replaces the vault's; a dropped agent's code leaves the vault.
    entries["AAA1"].verify = "NEWA1";
    // Leaving an agent out of the map is how it is deleted; the save has to notice that the id is
    // gone and remove its vault entry too.
    entries.erase("ZED9");
    ASSERT_TRUE(config.save(entries));
    EXPECT_EQ(codeLines("NEWA1"), 0);
    EXPECT_EQ(vault_->entries[QStringLiteral("p2p/AAA1")], "NEWA1");
    EXPECT_EQ(vault_->entries.contains(QStringLiteral("p2p/ZED9")), false);
}

TEST_F(P2PConfigTest, APlainCodeOfAFileMovesIntoTheVault)
{
    writeBytes(path_, "{\"schema\": 2, \"p2p_clients\": [{\"id\": \"AG1\", \"enabled\": true, \"verify\": \"PLAIN1\"},"
                      " {\"id\": \"AG2\", \"enabled\": false, \"verify\": \"PLAIN2\"}]}");
    // Shows that the code is found in the file before the load, which gives the zero counts after
    // it their meaning.
    ASSERT_EQ(codeLines("PLAIN1"), 1);
    const P2PConfigLoad loaded = P2PConfig(path_).load();
    ASSERT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(loaded.entries.at("AG1").verify, "PLAIN1");
    EXPECT_EQ(loaded.entries.at("AG2").verify, "PLAIN2");
    EXPECT_FALSE(loaded.entries.at("AG2").enabled);
    EXPECT_EQ(vault_->entries[QStringLiteral("p2p/AG1")], "PLAIN1");
    EXPECT_EQ(vault_->entries[QStringLiteral("p2p/AG2")], "PLAIN2");
    // The file no longer holds them, right after the load.
    EXPECT_EQ(codeLines("PLAIN1"), 0);
    EXPECT_EQ(codeLines("PLAIN2"), 0);
    EXPECT_EQ(QFileInfo(path_).permissions() & 0x0077, 0);
    // The second load finds no codes in the file and has to take them from the vault. AG2 still
    // being disabled shows that the rewrite kept the other fields.
    const P2PConfigLoad again = P2PConfig(path_).load();
    EXPECT_EQ(again.entries.at("AG1").verify, "PLAIN1");
    EXPECT_FALSE(again.entries.at("AG2").enabled);
}

TEST_F(P2PConfigTest, WithoutAVaultTheFileKeepsTheCodesOwnerOnlyWithOneWarning)
{
    // From here on the store refuses, as on a machine where no password service answers.
    vault_->fail = true;
    P2PConfig config(path_);
    P2PPeerMap entries;
    entries["AG1"] = entry("AG1", "KEPT11");
    ASSERT_TRUE(config.save(entries));
    entries["AG2"] = entry("AG2", "KEPT22");
    // The second save falls back to the file again, so plainCodeSaves() reaches 2 below while the
    // warning stays at one line.
    ASSERT_TRUE(config.save(entries));

    EXPECT_EQ(codeLines("KEPT11"), 1);
    EXPECT_EQ(codeLines("KEPT22"), 1);
    EXPECT_EQ(QFileInfo(path_).permissions() & 0x0077, 0);
    EXPECT_EQ(config.plainCodeSaves(), 2);
    EXPECT_EQ(countLines(logText(), "remote access codes stay in"), 1) << logText();
    const P2PConfigLoad loaded = P2PConfig(path_).load();
    // With the vault still failing, the code can only have come from the file.
    EXPECT_EQ(loaded.entries.at("AG2").verify, "KEPT22");
    EXPECT_EQ(codeLines("KEPT22"), 1) << "no vault to move it to";
}

// Root writes through permission bits: the folder is made immutable instead.
class UnwritableFolder {
public:
    // Tries to make the folder refuse new files for as long as this object lives. Whether that
    // worked is asked through works(), since neither way is certain on every file system.
    explicit UnwritableFolder(const QString& folder) : folder_(folder)
    {
        if (geteuid() == 0) {
            // Setting the immutable flag can fail where the file system or the container does not
            // allow it. Then immutable_ stays false and the destructor has no flag to clear.
            immutable_ = std::system(("chattr +i '" + folder.toStdString() + "' 2>/dev/null").c_str()) == 0;
        } else {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // Creating a file is the real test, whichever way was taken above. If it succeeds the
        // folder is still writable, and the probe is removed again.
        QFile probe(folder + QStringLiteral("/probe"));
        works_ = !probe.open(QIODevice::WriteOnly);
        if (!works_)
            probe.remove();
    }
    // Makes the folder writable again so that the temporary folder can be deleted. The flag has to
    // go first, because the permissions of an immutable folder cannot be changed. It also runs
    // when the test is skipped or a fatal assertion ends it.
    ~UnwritableFolder()
    {
        if (immutable_)
            (void)std::system(("chattr -i '" + folder_.toStdString() + "'").c_str());
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool works() const { return works_; }

private:
    QString folder_;
    bool immutable_ = false;
    bool works_ = false;
};

TEST_F(P2PConfigTest, ASaveIntoAFolderThatCannotBeWrittenChangesNothing)
{
    // Only this subfolder is locked. The log file lies in the folder above it and has to stay
    // writable for the last check.
    const QString folder = folder_ + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/p2p_clients.json");
    P2PConfig config(path);
    P2PPeerMap entries;
    entries["AG1"] = entry("AG1", "FIRST1");
    // Saved while the folder is still writable, so that there is a file and a vault entry whose
    // survival can be compared.
    ASSERT_TRUE(config.save(entries));
    const QByteArray before = readBytes(path);
    const auto vaultBefore = vault_->entries;

    // Lives to the end of the test, so the reads below still happen with the folder locked;
    // reading stays possible.
    UnwritableFolder locked(folder);
    if (!locked.works())
        GTEST_SKIP() << "this file system lets the test's user write into any folder";
    P2PPeerMap changed = entries;
    // One changed code and one new agent, so a vault written before the file had failed would show
    // up as either a replaced or an added entry.
    changed["AG1"].verify = "SECOND";
    changed["AG2"] = entry("AG2", "OTHER2");
    EXPECT_FALSE(config.save(changed));
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(vault_->entries, vaultBefore) << "the vault changes with the file or not at all";
    EXPECT_EQ(countLines(logText(), "Cannot open configuration for writing"), 1);
}

} // namespace
