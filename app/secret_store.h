// Passwords at rest: the desktop's secret store (Secret Service through QtKeychain),
// and the run-wide decision whether it answers. When it does not (a headless
// machine, an error, a time-out), passwords stay in the settings file, which is kept
// owner-only, and one WARN line says so.
#pragma once

#include <QString>

#include <functional>
#include <memory>

// One secret store back-end. Calls run on the user-interface thread.
class SecretStore {
public:
    enum class Result { Found, Missing, Failed };
    virtual ~SecretStore() = default;
    virtual Result read(const QString& key, QString* secret) = 0;
    // Missing entries count as removed.
    virtual Result write(const QString& key, const QString& secret) = 0;
    virtual Result remove(const QString& key) = 0;
};

// The desktop's secret store through QtKeychain, never its insecure fallback. Each
// job waits in a local event loop for at most timeout_ms.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(int timeout_ms = 5000);
    Result read(const QString& key, QString* secret) override;
    Result write(const QString& key, const QString& secret) override;
    Result remove(const QString& key) override;

private:
    int timeout_ms_;
};

// The run's password vault: the back-end while it answers. The first failure
// makes it unavailable for the rest of the run (one WARN line); afterwards every
// call fails at once.
namespace PasswordVault {

// Replaces the back-end (tests) and makes the vault available again; null means
// the desktop's store through QtKeychain.
void setBackend(std::shared_ptr<SecretStore> backend);
bool available();
// Found with the secret, Missing, or Failed (vault unavailable).
SecretStore::Result read(const QString& key, QString* secret);
// True when the secret is in the store (an empty secret removes the entry).
bool store(const QString& key, const QString& secret);
bool remove(const QString& key);
// True when this run stored secret under key, or read it from there: a save
// can then leave the file's copy empty without asking the store again.
bool holds(const QString& key, const QString& secret);

// Called each time the vault becomes unavailable (beside the WARN line), on the
// thread that found it out, and at once when it already is; an empty function
// removes it. The window tells the operator through it.
void setUnavailableListener(std::function<void()> listener);

} // namespace PasswordVault

// Makes the settings file owner-only (0600); called after every write that may
// hold a password.
void restrictSettingsFile();
