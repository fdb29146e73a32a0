// Private settings store for the archive tests.
#include "tests/archive/archive_settings_helper.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <cstdlib>

namespace vxtest {

// Points HOME, the XDG folders and both QSettings formats into a temporary folder that lives as
// long as the object. It has to be constructed before the test creates a QSettings, because
// setPath does not affect existing ones. folder() hands out subfolders of the same place.
PrivateSettings::PrivateSettings()
{
    const QString home = QString::fromStdString(dir_.path());
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_.path() + "/data").c_str(), 1);
    QCoreApplication::setOrganizationName(QStringLiteral("VextoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("ArchiveTest"));
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, home + QStringLiteral("/config"));
        QSettings::setPath(format, QSettings::SystemScope, home + QStringLiteral("/system"));
    }
}

PrivateSettings::~PrivateSettings()
{
    // Runs before dir_ is destroyed, so the store's folder still exists while it is emptied.
    QSettings().clear();
}

QString PrivateSettings::folder(const QString& name) const
{
    const QString path = QString::fromStdString(dir_.path()) + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

} // namespace vxtest
