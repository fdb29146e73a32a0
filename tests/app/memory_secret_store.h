// An in-memory secret store for tests that need the password vault without a
// desktop keyring.
#pragma once

#include "app/secret_store.h"

#include <QMap>
#include <QString>

namespace vxtest {

// A secret store in memory; fail makes every call fail, as a missing bus would.
class MemorySecretStore : public SecretStore {
public:
    Result read(const QString& key, QString* secret) override;
    Result write(const QString& key, const QString& secret) override;
    Result remove(const QString& key) override;

    QMap<QString, QString> entries;
    bool fail = false;
    int calls = 0;
};

} // namespace vxtest
