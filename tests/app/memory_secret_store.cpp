/*
 * Keeps secrets in a map; each call is counted first and then, while fail is set, returns Failed
 * before the map or the output is touched.
 */
#include "tests/app/memory_secret_store.h"

namespace vxtest {

SecretStore::Result MemorySecretStore::read(const QString& key, QString* secret)
{
    calls++;
    if (fail)
        return Result::Failed;
    if (!entries.contains(key))
        return Result::Missing;
    *secret = entries.value(key);
    return Result::Found;
}

SecretStore::Result MemorySecretStore::write(const QString& key, const QString& secret)
{
    calls++;
    if (fail)
        return Result::Failed;
    entries.insert(key, secret);
    return Result::Found;
}

SecretStore::Result MemorySecretStore::remove(const QString& key)
{
    calls++;
    if (fail)
        return Result::Failed;
    // Removing an absent key also reports Found.
    entries.remove(key);
    return Result::Found;
}

} // namespace vxtest
