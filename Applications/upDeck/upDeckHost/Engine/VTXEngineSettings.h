#pragma once

#include <string>

namespace Veltrix {

// The machine-wide setting "UserProfilesFolder": the folder that holds the
// users' "Preferences.plist", as a path template ("%un%" and %NAME%
// references). Kept in an INI file read through QSettings, in the system
// configuration folder: the first folder of $XDG_CONFIG_DIRS, else /etc/xdg,
// then "Veltrona/Notavi KALX/UserProfilesFolder.ini". Empty when not set.
std::string ReadUserProfilesFolderSetting();
// The INI file that holds it, for messages that name it.
std::string UserProfilesFolderSettingFile();
// False when the file cannot be written (a user without the right to change
// machine-wide settings); the value is then worked out again at every start.
bool StoreUserProfilesFolderSetting(const std::string& value);
// The folder a setting's template names for the user running the program:
// "%un%" becomes the user's name, "%XDG_DATA_HOME%" the user's data folder
// (also where that variable is not set), %NAME% the environment variable.
std::string ExpandUserProfilesFolder(const std::string& profileTemplate);
// The template of each user's application-data folder, the setting's value
// when it is empty. Never expanded when stored: the setting is machine-wide.
std::string DefaultUserProfilesFolder();

// The address that fresh preferences give the KALX unit: the machine-wide
// registry value "KALXUnitAddress" of "Software\Veltrona\Notavi KALX", else
// kDefaultKALXUnitAddress.
std::string DefaultKALXUnitAddress();
inline constexpr char kDefaultKALXUnitAddress[] = "192.168.1.100";
inline constexpr int kKALXUnitPort = 5379;

// The exporter program's engine: its preferences start from the defaults and
// are never read from or written to a file, and its audio interface neither
// starts nor waits for a JACK server. Set by that program before it builds
// the engine; the main program leaves it off.
void SetOfflineProgramEngine(bool offline);
bool IsOfflineProgramEngine();

}  // namespace Veltrix
