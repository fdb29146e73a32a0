// The text of "p2p_clients.json": {"schema": 2, "p2p_clients": [{"id", "enabled",
// "verify"}]}, read apart from the file and the vault.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Larger files are not read (the list is a few dozen agents).
constexpr qint64 kP2PConfigMaxBytes = 1048576;

struct P2PConfigFileEntry {
    QString id;      // 1 to 40 ASCII letters and digits
    QString verify;  // the plain code the file holds, often empty
    bool enabled = true;
    bool protectedCode = false; // "verify_protected": a code this platform cannot read
};

// The entries in file order; nullopt when the text is not a JSON object whose
// "p2p_clients" is absent or an array, or is over kP2PConfigMaxBytes. Entries
// without an id are skipped, entries with a malformed id dropped with a WARN.
std::optional<std::vector<P2PConfigFileEntry>> p2pParseClientList(const QByteArray& bytes);
