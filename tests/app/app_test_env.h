// Per-test isolation for application tests: a private home with XDG folders, a
// settings store of its own (QSettings::setPath), a folder standing in for the
// executable's, an in-memory secret store, and a log file to read WARN lines from.
#pragma once

#include "app/secret_store.h"
#include "tests/common/test_util.h"

#include <QMap>
#include <QString>

#include <memory>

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

class AppTestEnv {
public:
    AppTestEnv();
    ~AppTestEnv();
    AppTestEnv(const AppTestEnv&) = delete;
    AppTestEnv& operator=(const AppTestEnv&) = delete;

    QString root() const { return QString::fromStdString(dir_.path()); }
    // A folder inside the private home, made when missing.
    QString folder(const QString& name) const;
    // The folder that stands in for the executable's.
    QString binFolder() const { return folder(QStringLiteral("bin")); }
    QString settingsFile() const;
    // Lines of the kit log written since the test began.
    QStringList logLines() const;

    std::shared_ptr<MemorySecretStore> secrets;

private:
    TempDir dir_;
};

} // namespace vxtest
