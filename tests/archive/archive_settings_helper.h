// A private settings store and home folder per test, so that archive tests never
// read or write the user's own settings.
#pragma once

#include "tests/common/test_util.h"

#include <QString>

namespace vxtest {

class PrivateSettings {
public:
    PrivateSettings();
    ~PrivateSettings();
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

    // A scratch folder for the test's own files (inside the private home).
    QString folder(const QString& name) const;
    const std::string& home() const { return dir_.path(); }

private:
    TempDir dir_;
};

} // namespace vxtest
