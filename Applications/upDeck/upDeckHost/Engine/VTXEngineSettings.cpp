/*
 * Keeps the machine-wide "UserProfilesFolder" template in an INI file under the first absolute
 * folder of $XDG_CONFIG_DIRS, and expands that template for the user running the program. It also
 * gives the KALX unit's default address and holds a process-wide offline flag. Reading and storing
 * each open the file anew through QSettings with the same preparation, so no state is kept between
 * calls. The only shared state is the atomic offline flag.
 */
#include "VTXEngineSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <atomic>
#include <cstdlib>

#include "VTXEnvironment.h"
#include "VTXPathHelpers.h"
#include "VTXPlatformFolders.h"
#include "VTXSystemHelpers.h"
#include "VTXTimeText.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

const char kSettingName[] = "UserProfilesFolder";

// Qt 5 fixes the system scope at /etc/xdg; the XDG folders are followed here
// so that a test or a packaged installation can point them elsewhere.
QString SettingsFile()
{
    QString folder = QStringLiteral("/etc/xdg");
    // Only the first entry counts. For "/opt/cfg:/etc/xdg" the file is "/opt/cfg/Veltrona/Notavi
    // KALX/UserProfilesFolder.ini". An empty or relative first entry keeps /etc/xdg.
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
        const QString first = QString::fromLocal8Bit(dirs).section(QLatin1Char(':'), 0, 0);
        if (first.startsWith(QLatin1Char('/')))
            folder = first;
    }
    return folder + QStringLiteral("/Veltrona/Notavi KALX/UserProfilesFolder.ini");
}

void Prepare(QSettings& settings)
{
    settings.setFallbacksEnabled(false);
    // The template can hold non-ASCII folder names, so reading and storing use one fixed codec.
    settings.setIniCodec("UTF-8");
}

}  // namespace

std::string UserProfilesFolderSettingFile() { return SettingsFile().toStdString(); }

std::string ReadUserProfilesFolderSetting()
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    Prepare(settings);
    return settings.value(QLatin1String(kSettingName), QString()).toString().toUtf8().toStdString();
}

bool StoreUserProfilesFolderSetting(const std::string& value)
{
    const QString file = SettingsFile();
    // QSettings cannot create missing folders, so the folder is made first. Without it, nothing
    // can be stored.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    Prepare(settings);
    if (!settings.isWritable())
        return false;
    settings.setValue(QLatin1String(kSettingName), QString::fromStdString(value));
    settings.sync();
    // sync() is what reaches the disk, so only its status tells whether the value was kept.
    return settings.status() == QSettings::NoError;
}

std::string ExpandUserProfilesFolder(const std::string& profileTemplate)
{
    try {
        const PlaceholderList user{{"%un%", SanitizePathComponent(GetEnvironmentVariableUtf8("username"))},
                                   {"%XDG_DATA_HOME%", Platform::DataHomeFolder()}};
        // "%un%" and "%XDG_DATA_HOME%" are replaced first. The remaining %NAME% references are
        // then taken from the environment.
        return ExpandEnvironmentVariables(ReplacePlaceholders(user, profileTemplate));
    } catch (const utf8util::utf8_conversion_error&) {
        // A user or data-folder name that is not UTF-8 leaves the template unexpanded rather than
        // failing the start.
        return profileTemplate;
    }
}

std::string DefaultUserProfilesFolder() { return "%XDG_DATA_HOME%/Veltrona/Notavi KALX"; }

std::string DefaultKALXUnitAddress()
{
    std::u16string value;
    // An empty registry value counts as unset.
    if (ReadRegistryString(u"Software\\Veltrona\\Notavi KALX", u"KALXUnitAddress", value) && !value.empty())
        return utf8util::WideToUtf8(value);
    return kDefaultKALXUnitAddress;
}

namespace {
// Atomic, because the flag can be set and read on different threads.
std::atomic<bool> g_offlineProgramEngine{false};
}

void SetOfflineProgramEngine(bool offline) { g_offlineProgramEngine = offline; }

bool IsOfflineProgramEngine() { return g_offlineProgramEngine.load(); }

}  // namespace Veltrix
