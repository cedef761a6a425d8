// A folder of a test's own under the temporary folder, made afresh, whose
// "settings" folder keeps the user settings from then on: where the console
// finds its working folder and everything under it.
#pragma once

#include <QSettings>
#include <QString>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace settingstest {

// The folder is `name`, a dash and the process id.
inline std::filesystem::path freshSettingsRoot(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((root / "settings").string()));
    return root;
}

} // namespace settingstest
