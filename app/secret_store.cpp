// The secret store through QtKeychain and the run-wide password vault.
#include "app/secret_store.h"

#include "base/sys_log.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QTimer>

namespace {

// Entries are looked up by this name together with the key, so changing it would put every
// password already stored out of reach.
const QString kServiceName = QStringLiteral("Vextora Client");

// Shared by runJob and its lambda. An answer and a time-out both just quit the loop, and finished
// tells them apart.
struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};

// Runs a job to its end or the time-out. A job that times out is left to finish
// (and delete itself) on its own; its late answer is ignored.
SecretStore::Result runJob(QKeychain::Job* job, int timeout_ms, QString* secret)
{
    // Without an application object no event loop can bring the answer. The job is never started
    // here, so its auto-delete would never happen.
    if (QCoreApplication::instance() == nullptr) {
        delete job;
        return SecretStore::Result::Failed;
    }
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, job, &loop](QKeychain::Job*) {
        outcome->finished = true;
        outcome->error = job->error();
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            outcome->text = reader->textData();
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    // With no secret store present, QtKeychain then reports an error, which ends as Failed,
    // instead of saving the secret in plain text.
    job->setInsecureFallback(false);
    job->start();
    // A job may finish inside start(). Its quit() then comes before exec() and has no effect, so
    // entering the loop would wait out the whole time-out.
    if (!outcome->finished) {
        timer.start(timeout_ms);
        // Clicks and keys wait, but timers and queued calls still run, so other code can call the
        // vault before this returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!outcome->finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        log_ios_print(LL_WARN, "[SECRET] the secret store did not answer within %d ms\n", timeout_ms);
        return SecretStore::Result::Failed;
    }
    switch (outcome->error) {
    case QKeychain::NoError:
        if (secret != nullptr)
            *secret = outcome->text;
        return SecretStore::Result::Found;
    // Kept apart from Failed because PasswordVault gives up on the store for the rest of the run
    // after a Failed, while a missing entry is an ordinary answer.
    case QKeychain::EntryNotFound:
        return SecretStore::Result::Missing;
    default:
        return SecretStore::Result::Failed;
    }
}

// Guards the globals below. It is not recursive, so it is never held across a store call or the
// listener: either could come back into the vault on the same thread and block for good.
QMutex g_vaultMutex;
std::shared_ptr<SecretStore> g_backend;
// False makes the next backend() call create the QtKeychain store, which is also how
// setBackend(nullptr) returns to it.
bool g_backendSet = false;
bool g_unavailable = false;
std::function<void()> g_unavailableListener;
// What this run knows the store holds: key -> secret.
QHash<QString, QString> g_held;

void noteHeld(const QString& key, const QString& secret)
{
    QMutexLocker lock(&g_vaultMutex);
    if (secret.isEmpty())
        g_held.remove(key);
    else
        g_held.insert(key, secret);
}

// Returns a shared copy, so a store in use outlives a setBackend() that replaces it. Null once the
// vault is unavailable.
std::shared_ptr<SecretStore> backend()
{
    QMutexLocker lock(&g_vaultMutex);
    if (g_unavailable)
        return nullptr;
    if (!g_backendSet) {
        g_backend = std::make_shared<KeychainSecretStore>();
        g_backendSet = true;
    }
    return g_backend;
}

void markUnavailable()
{
    std::function<void()> listener;
    {
        QMutexLocker lock(&g_vaultMutex);
        // Only the first failure gets past this test, so several failing calls give one WARN line
        // and one call of the listener.
        if (g_unavailable)
            return;
        g_unavailable = true;
        listener = g_unavailableListener;
    }
    log_ios_print(LL_WARN,
        "[SECRET] the secret store is unavailable: passwords stay in the settings file, readable by its owner only\n");
    if (listener)
        listener();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(int timeout_ms) : timeout_ms_(timeout_ms) {}

SecretStore::Result KeychainSecretStore::read(const QString& key, QString* secret)
{
    auto* job = new QKeychain::ReadPasswordJob(kServiceName);
    job->setKey(key);
    return runJob(job, timeout_ms_, secret);
}

SecretStore::Result KeychainSecretStore::write(const QString& key, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(kServiceName);
    job->setKey(key);
    job->setTextData(secret);
    return runJob(job, timeout_ms_, nullptr);
}

SecretStore::Result KeychainSecretStore::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(kServiceName);
    job->setKey(key);
    const Result result = runJob(job, timeout_ms_, nullptr);
    // Nothing to delete is the state the caller wanted, so it counts as success.
    return result == Result::Missing ? Result::Found : result;
}

namespace PasswordVault {

void setBackend(std::shared_ptr<SecretStore> store)
{
    QMutexLocker lock(&g_vaultMutex);
    g_backend = std::move(store);
    g_backendSet = g_backend != nullptr;
    g_unavailable = false;
    // What the old back-end held says nothing about the new one; stale entries would let holds()
    // vouch for passwords it never received.
    g_held.clear();
}

void setUnavailableListener(std::function<void()> listener)
{
    bool unavailable = false;
    {
        QMutexLocker lock(&g_vaultMutex);
        // Storing the listener and reading the flag under one lock means a failure on another
        // thread is reported either by markUnavailable() or below, neither missed nor told twice.
        g_unavailableListener = listener;
        unavailable = g_unavailable;
    }
    if (unavailable && listener)
        listener();
}

// True means that no call has failed so far; the store itself is not asked.
bool available()
{
    return backend() != nullptr;
}

SecretStore::Result read(const QString& key, QString* secret)
{
    const std::shared_ptr<SecretStore> store = backend();
    if (!store)
        return SecretStore::Result::Failed;
    const SecretStore::Result result = store->read(key, secret);
    // Missing also updates g_held: it drops the key, so holds() stops answering true for an entry
    // that has gone.
    if (result == SecretStore::Result::Failed)
        markUnavailable();
    else
        noteHeld(key, result == SecretStore::Result::Found && secret != nullptr ? *secret : QString());
    return result;
}

bool store(const QString& key, const QString& secret)
{
    const std::shared_ptr<SecretStore> current = backend();
    if (!current)
        return false;
    const SecretStore::Result result = secret.isEmpty() ? current->remove(key) : current->write(key, secret);
    if (result == SecretStore::Result::Failed) {
        markUnavailable();
        return false;
    }
    noteHeld(key, secret);
    return true;
}

bool remove(const QString& key)
{
    const std::shared_ptr<SecretStore> current = backend();
    if (!current)
        return false;
    if (current->remove(key) == SecretStore::Result::Failed) {
        markUnavailable();
        return false;
    }
    noteHeld(key, QString());
    return true;
}

bool holds(const QString& key, const QString& secret)
{
    QMutexLocker lock(&g_vaultMutex);
    // An unknown key yields a null string, which equals an empty one, hence the test for an empty
    // secret.
    return !g_unavailable && !secret.isEmpty() && g_held.value(key) == secret;
}

} // namespace PasswordVault

void restrictSettingsFile()
{
    QSettings settings;
    // Pending changes are written out first, so the permissions are set on the file that contains
    // them.
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
