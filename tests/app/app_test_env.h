// Per-test isolation for application tests: a private home with XDG folders, a
// settings store of its own (QSettings::setPath), a folder standing in for the
// executable's, an in-memory secret store, and a log file to read WARN lines from.
#pragma once

#include "tests/app/memory_secret_store.h"
#include "tests/common/test_util.h"

#include <QMap>
#include <QString>

#include <memory>

namespace vxtest {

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
