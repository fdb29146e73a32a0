// The remote access list file, its codes in the password vault.
#include "p2p/config/p2p_config.h"

#include "app/secret_store.h"
#include "base/sys_log.h"
#include "p2p/config/p2p_config_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

// Keeps the list of remote access agents in a JSON file and, where a password vault is available,
// their codes outside it. load() parses a bounded read of the file, moves a damaged list aside and
// takes each code from the file or the vault; codes found in the file go to the vault and the list
// is saved again at once. save() first settles where each code lives, then replaces the file in
// one step, and only after that drops the vault codes of agents no longer listed.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Moves the damaged file aside, owner-only (it may hold codes); the path it went
// to, or empty when it could not be moved.
QString putAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString kept = path + QStringLiteral(".damaged-") + stamp;
    // The stamp is only exact to the second, so a second copy within that second ends in -2 and
    // the next in -3.
    for (int n = 2; QFileInfo::exists(kept); n++)
        kept = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, kept))
        return QString();
    QFile::setPermissions(kept, kOwnerOnly);
    return kept;
}

// The ids a sound file names, to forget the codes of agents a save drops.
QSet<QString> idsInFile(const QString& path)
{
    QSet<QString> ids;
    QFile file(path);
    // A missing file gives an empty set, so the first save has no codes to forget. Text that isn't
    // JSON ends the same way, as its document has no members.
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    for (const QJsonValue& value : doc.object().value(QStringLiteral("p2p_clients")).toArray()) {
        const QString id = value.toObject().value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

} // namespace

P2PConfig::P2PConfig(QString path) : path_(std::move(path)) {}

QString P2PConfig::configPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.vextoraclient");
    // Creates the folder, parents included, since opening a file for writing does not.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/p2p_clients.json");
}

QString P2PConfig::path() const
{
    // An empty path given to the constructor selects the default location.
    return path_.isEmpty() ? configPath() : path_;
}

P2PConfigLoad P2PConfig::load()
{
    P2PConfigLoad result;
    // Cleared up front so that it describes this load and not an earlier one.
    lastKeptCopy_.clear();
    const QString file_path = path();
    QFile file(file_path);
    // No file yet is an ordinary first start: the map is empty and damaged stays false.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return result;
    // One byte over the bound is enough to refuse the file.
    const QByteArray bytes = file.read(kP2PConfigMaxBytes + 1);
    // Closed before putAside, because Windows refuses to rename a file that is still open.
    file.close();

    const std::optional<std::vector<P2PConfigFileEntry>> list = p2pParseClientList(bytes);
    if (!list) {
        result.damaged = true;
        result.keptCopy = putAside(file_path);
        lastKeptCopy_ = result.keptCopy;
        if (result.keptCopy.isEmpty())
            log_ios_print(LL_WARN, "[P2PConfig] The remote access list %s could not be read nor moved aside\n",
                file_path.toUtf8().constData());
        else
            log_ios_print(LL_WARN, "[P2PConfig] The remote access list could not be read; it was kept as %s "
                                   "(a list is JSON of at most %lld bytes)\n",
                result.keptCopy.toUtf8().constData(), static_cast<long long>(kP2PConfigMaxBytes));
        return result;
    }

    bool plainCodeMoved = false;
    for (const P2PConfigFileEntry& read : *list) {
        P2PPeerEntry entry;
        entry.id = read.id;
        entry.enabled = read.enabled;
        const QString key = vaultKey(entry.id);
        if (read.protectedCode) {
            log_ios_print(LL_WARN, "[P2PConfig] Windows-protected configuration cannot be decrypted on this "
                                   "platform; the entry was disabled.\n");
            entry.enabled = false;
        } else if (!read.verify.isEmpty()) {
            // The code is used from memory whether or not the vault accepts it; only a successful
            // store leads to the rewrite below.
            entry.verify = read.verify;
            if (PasswordVault::available() && PasswordVault::store(key, read.verify))
                plainCodeMoved = true;
        } else {
            // An empty code in the file is what save() writes once the vault holds it, so the
            // vault is asked here.
            QString secret;
            if (PasswordVault::read(key, &secret) == SecretStore::Result::Found)
                entry.verify = secret;
        }
        // Keyed by id, so of two entries with the same id the later one stays.
        result.entries[entry.id] = entry;
    }
    // The moved codes leave the file now, not at the next change.
    if (plainCodeMoved && !save(result.entries))
        log_ios_print(LL_WARN, "[P2PConfig] Codes were moved to the secret store but the list could not be rewritten\n");
    return result;
}

bool P2PConfig::save(const P2PPeerMap& entries)
{
    const QString file_path = path();
    // Has to be read before the commit, which replaces the old list and the ids in it.
    const QSet<QString> before = idsInFile(file_path);
    // Opened first: a folder that cannot be written changes nothing, the vault included.
    QSaveFile file(file_path);
    if (!file.open(QIODevice::WriteOnly)) {
        log_ios_print(LL_WARN, "[P2PConfig] Cannot open configuration for writing: %s\n",
            file.errorString().toUtf8().constData());
        return false;
    }
    // Set while the file is still empty, so that codes are not written under wider permissions.
    file.setPermissions(kOwnerOnly);

    bool plainKept = false;
    QJsonArray array;
    for (const auto& [key, entry] : entries) {
        (void)key;
        const QString vault_key = vaultKey(entry.id);
        bool inVault = false;
        // holds comes first so that an unchanged code isn't stored again; store runs only when the
        // vault has no such code or a different one.
        if (PasswordVault::available())
            inVault = PasswordVault::holds(vault_key, entry.verify) || PasswordVault::store(vault_key, entry.verify);
        if (!inVault && !entry.verify.isEmpty())
            plainKept = true;
        QJsonObject object;
        object.insert(QStringLiteral("id"), entry.id);
        object.insert(QStringLiteral("enabled"), entry.enabled);
        // The file carries the code only if the vault doesn't, so a save without a vault loses
        // nothing.
        object.insert(QStringLiteral("verify"), inVault ? QString() : entry.verify);
        array.append(object);
    }
    QJsonObject root;
    root.insert(QStringLiteral("schema"), 2);
    root.insert(QStringLiteral("p2p_clients"), array);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    // A short write counts as failure; cancelling leaves the previous list in place.
    if (file.write(bytes) != bytes.size()) {
        log_ios_print(LL_WARN, "[P2PConfig] Configuration write failed: %s\n", file.errorString().toUtf8().constData());
        file.cancelWriting();
        return false;
    }
    // The data went to a temporary file until now; commit puts it in place of the old list, so a
    // reader finds either the old or the new one whole.
    if (!file.commit()) {
        log_ios_print(LL_WARN, "[P2PConfig] Atomic configuration commit failed: %s\n",
            file.errorString().toUtf8().constData());
        return false;
    }
    QFile::setPermissions(file_path, kOwnerOnly);
    if (plainKept) {
        // The warning is given while the counter is 0, so repeated saves without a vault don't
        // fill the log.
        if (plainCodeSaves_ == 0)
            log_ios_print(LL_WARN, "[P2PConfig] the secret store is unavailable: remote access codes stay in %s, "
                                   "readable by its owner only\n",
                file_path.toUtf8().constData());
        plainCodeSaves_++;
    }
    // The codes of agents no longer listed leave the vault.
    if (PasswordVault::available()) {
        // Runs after the commit, so a failed save doesn't take codes from agents still in the old
        // list. With A and B in the old file and only B in entries, the code of A is removed.
        for (const QString& id : before) {
            bool listed = false;
            for (const auto& [key, entry] : entries)
                listed = listed || entry.id == id;
            if (!listed)
                PasswordVault::remove(vaultKey(id));
        }
    }
    return true;
}
