// The application's folders: the per-user data folder with the log base path, the
// executable's folder, the folders beside it that hold recordings and snapshots,
// and the single-instance lock.
#pragma once

#include <QString>

#include <string>

// Static members only; never instantiated.
class AppState {
public:
    AppState() = delete;

    // Base path of the log file (UTF-8): the data folder joined with "vextoravms".
    static std::string LogFilePath;

    // Fills LogFilePath and makes sure the data folder exists. Called once by main.
    static void InitPaths();
    // name (UTF-8) joined to the data folder; an absolute name comes back unchanged.
    static std::string GetAppDataDirectory(const std::string& name);
    static std::string GetAppDataDirectoryPath();
    // The executable's folder, and a name joined to it, as UTF-8.
    static std::string GetBinaryPath();
    static std::string GetFullBinaryPathFile(const QString& name);
    // "vxra-subtitle.ttf" beside the executable when present, else "Roboto-Medium.ttf" there.
    static std::string GetFontFamilyPath();
    static bool checkExistsFile(const std::string& path);
};

// Absolute path of the per-user application data folder, created (with parents)
// when missing. Valid once the organisation and application names are set.
QString appDataRootQt();

// The executable's folder. Tests set another start folder with
// setApplicationFolder; an empty text returns to the executable's.
QString applicationFolder();
void setApplicationFolder(const QString& folder);

// Where the application's own data folder "name" ("record", "snapshot") lives: beside
// the executable when it is a folder there or could be made there, else (a read-only
// installation) the same name under appDataRootQt(), said once per name in one WARN
// line. With create, the folder is made (one level) when missing; without, nothing
// on disk is touched.
QString applicationDataFolder(const QString& name, bool create);

// The single-instance lock file: "vxravms.lock.lock" in the user's runtime folder,
// so that another user's instance never holds it.
QString instanceLockPath();
