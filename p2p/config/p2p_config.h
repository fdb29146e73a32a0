// The configured remote agents and their file "p2p_clients.json".
//
// Codes at rest: each agent's verification code goes to the password vault under
// "p2p/<id>" and the file keeps "verify": "" (its format stays as it was). Where no
// vault answers the code stays in the file, which is always written owner-only, and
// one WARN line says so. A plain code found in a file is moved into the vault when it
// answers. A file that cannot be read as a list is put aside as
// "p2p_clients.json.damaged-<time>" before anything could overwrite it.
#pragma once

#include <QString>

#include <map>
#include <memory>

class P2PRtcPeer;

struct P2PPeerEntry {
    QString id;
    QString verify;
    bool enabled = true;
    // The agent's session; empty while none runs. Dropping it ends the session.
    std::shared_ptr<P2PRtcPeer> peer;
};

// Ordered by id (case-sensitive), as every list of agents is shown and written.
using P2PPeerMap = std::map<QString, P2PPeerEntry>;

struct P2PConfigLoad {
    P2PPeerMap entries;
    // The file could not be read as a list.
    bool damaged = false;
    // The path the damaged file was moved to; empty when the file was sound or missing.
    QString keptCopy;
};

class P2PConfig {
public:
    // Empty: the default path (configPath()).
    explicit P2PConfig(QString path = QString());

    // The application data folder (made when missing) + "/p2p_clients.json"; the
    // home folder's ".vextoraclient" when the platform names no data folder.
    static QString configPath();
    static QString vaultKey(const QString& id) { return QStringLiteral("p2p/") + id; }

    QString path() const;
    // The entries of the file, every session empty; none for a missing file. Codes
    // come from the vault, plain codes of the file are moved there (and the file
    // rewritten without them). A damaged file is moved aside (keptCopy).
    P2PConfigLoad load();
    // Writes the whole map atomically, owner-only; false (and nothing changed on
    // disk) when the file cannot be written.
    bool save(const P2PPeerMap& entries);

    // What the last load of this object put aside, for the dialog to tell.
    QString lastKeptCopy() const { return lastKeptCopy_; }

    // Test seam: how many saves kept a code in the file because no vault answered.
    int plainCodeSaves() const { return plainCodeSaves_; }

private:
    QString path_;
    QString lastKeptCopy_;
    int plainCodeSaves_ = 0;
};
