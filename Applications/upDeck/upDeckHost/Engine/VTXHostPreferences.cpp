/*
 * Finds the user's profile folder, loads or rebuilds the preferences, repairs their paths and
 * builds the engine's interface modules from the preference sections. Initialize runs in a fixed
 * order: login request, profile folder, LoadPreferences, court list and setups, RepairPaths,
 * CreateModules, then ApplyConfig, which writes the file back. The exporter takes
 * InitializeOffline instead and never touches files. m_preferences is the record that every module
 * section comes from. The destructor stops the driver, has every module store its parameters,
 * writes the preferences once more, and then releases the modules.
 */
#include "VTXHostPreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <list>

#include <boost/make_shared.hpp>

#include "VTXAccountCfg.h"
#include "VTXApplicationCfg.h"
#include "AudioIO/VTXAsioInterface.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXEngineSettings.h"
#include "VTXEnvironment.h"
#include "VTXEventTypes.h"
#include "VTXMIDICfg.h"
#include "MIDI/VTXMIDIInterface.h"
#include "VTXNetworkCfg.h"
#include "VTXOfflineProcessor.h"
#include "VTXPathHelpers.h"
#include "VTXProgram.h"
#include "VTXProgramCfg.h"
#include "Tracking/VTXTrackingTool.h"
#include "VTXUtf8.h"
#include "PluginHosting/VTXVST3PlugInLoader.h"
#include "PluginHosting/VTXVSTHost.h"
#include "VTXVSTHostCfg.h"

namespace Veltrix {

namespace {

const char kPreferencesFileName[] = "Preferences.plist";
const char kCourtsListFileName[] = "CourtsList.plist";
const char kAccountsFileName[] = "Accounts.plist";

// Works for folders with or without a trailing slash: ("/a", "x") and ("/a/", "x") both give
// "/a/x". An empty folder gives the bare name.
std::string JoinPath(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    // Any lstat failure other than ENOENT counts as existing, so a path that cannot be checked is
    // never taken as free. lstat does not follow links, so a dangling link also counts as
    // existing.
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// A free name beside `path` for keeping a file that could not be read.
std::string AsideName(const std::string& path)
{
    const std::string base = path + ".bad";
    if (!PathExists(base))
        return base;
    // For "Preferences.plist" this tries "Preferences.plist.bad", then ".bad.1" up to ".bad.999".
    // An empty result means every name is taken, and the caller then keeps nothing aside.
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = base + "." + std::to_string(n);
        if (!PathExists(candidate))
            return candidate;
    }
    return std::string();
}

// -1 or 0 when the folder exists or was made; positive when it cannot be
// made, also for a path that is not UTF-8.
int EnsureFolder(const std::string& path, bool create)
{
    try {
        return EnsureDirectory(utf8util::Utf8ToWide(path), create);
    } catch (const utf8util::utf8_conversion_error&) {
        // EILSEQ is positive, so callers treat a non-UTF-8 path like a folder that cannot be made.
        return EILSEQ;
    }
}

// The preferences carry the master settings with the password digest: a new
// file is readable by its owner only. An existing file keeps its mode.
int SavePrivately(CVTXDictionary& dictionary, const std::string& path)
{
    bool created = false;
    if (!PathExists(path)) {
        // O_EXCL makes the file with mode 0600 only if no file of that name appeared meanwhile. A
        // file that already exists is left as it is.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            created = true;
        }
    }
    const int result = dictionary.SaveToFile(path);
    // Only a file this call created is removed on failure. An existing file is never deleted.
    if (result != 0 && created)
        ::unlink(path.c_str());
    return result;
}

std::u16string ProgramNameWide(const std::string& programName)
{
    try {
        return utf8util::Utf8ToWide(programName);
    } catch (const utf8util::utf8_conversion_error&) {
        // A program name that is not UTF-8 is read in the local 8-bit encoding instead.
        return utf8util::AnsiToWide(programName);
    }
}

std::string DefaultProgramBanksDirectory(const std::string& programName)
{
    // Yields the platform's documents folder with "Veltrona" and the program name appended.
    return utf8util::WideToUtf8(GetDocumentsPath(u"\\Veltrona\\" + ProgramNameWide(programName) + u"\\"));
}

std::string DefaultAudioDirectory(const std::string& programName)
{
    return utf8util::WideToUtf8(GetMusicPath(u"\\" + ProgramNameWide(programName)));
}

std::string Translated(const char* text)
{
    // The message is translated in the "CVTXHostPreferences" context and returned as UTF-8.
    return QCoreApplication::translate("CVTXHostPreferences", text).toUtf8().toStdString();
}

bool SameAccountName(const std::string& a, const std::string& b)
{
    // Account names are compared without case after UTF-8 decoding, so "Admin" and "ADMIN" name
    // one account.
    return QString::compare(QString::fromUtf8(a.data(), static_cast<int>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<int>(b.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ------------------------------------------------------- application state

CVTXApplicationState::~CVTXApplicationState() = default;

int CVTXApplicationState::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // A config of another type leaves m_state null. Initialize still reports success.
    m_state = boost::dynamic_pointer_cast<CVTXStateCfg>(config);
    return 0;
}

// ------------------------------------------------------------ initialisation

int CVTXHostPreferences::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_preferences = boost::dynamic_pointer_cast<CVTXPreferencesCfg>(config);
    // A missing controller or a config that is not a CVTXPreferencesCfg fails the start before
    // anything is read.
    if (!config || !GetController() || !m_preferences)
        return 1;

    // The program's name and folder come from the application path. SetApplicationPath must
    // therefore be called before Initialize.
    const std::string programName = GetFileBaseName(m_applicationPath);
    std::string programFolder = GetDirectoryPart(m_applicationPath);
    RemoveTrailingSeparator(programFolder);
    // The exporter leaves here, so it neither sends the login request nor reads or writes any
    // file.
    if (IsOfflineProgramEngine())
        return InitializeOffline(programName, programFolder);

    // Accounts are not held by the engine; the request carries none.
    auto login = boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(
        kEngineConnection, GetModuleID(), kWholeConfigAddress, EventType::GeneralEvent,
        EventID::ApplicationLoginRequest, CVTXSerializablePtr(m_accounts));
    // The login request carries m_accounts, which may be null.
    GetController()->SendMessage(login);

    std::string profileTemplate = ReadUserProfilesFolderSetting();
    if (profileTemplate.empty()) {
        profileTemplate = DefaultUserProfilesFolder();
        // A failed store is ignored. The default is then worked out again at the next start.
        StoreUserProfilesFolderSetting(profileTemplate);
    }
    // The folder holds the user's name, so it is expanded at every start and never stored.
    m_profileFolder = ExpandUserProfilesFolder(profileTemplate);
    // Without a profile folder there is no preferences file, rather than one
    // at the root of the file system.
    if (!m_profileFolder.empty())
        EnsureFolder(m_profileFolder, true);
    // An empty profile folder leaves the file name empty. LoadPreferences then uses fresh
    // defaults, and WritePreferences reports that it cannot save.
    m_preferencesFile = m_profileFolder.empty() ? std::string() : JoinPath(m_profileFolder, kPreferencesFileName);

    // Loading comes before the court list, setups and path repairs, so these adjust the values
    // that were read rather than being overwritten by them.
    LoadPreferences();
    CVTXPreferencesCfg& preferences = *m_preferences;
    // The court list is read from beside the program, not from the profile folder.
    preferences.CourtsDescriptions().LoadCourtsListFile(JoinPath(programFolder, kCourtsListFileName));
    CVTXTwoSetupsDescCfg& setups = preferences.TwoSetups();
    // Both setups are replaced when either of the two has no name.
    if (setups.Setup1().name.empty() || setups.Setup2().name.empty())
        setups.SetStandardSetups();

    CVTXProgramCfg& program = preferences.CurrentProgram();
    if (!program.programName.empty())
        program.setDefaults();

    // Paths are repaired before the modules are made, so each module is initialised with usable
    // folders.
    RepairPaths(programName, programFolder);

    // A failing module stops the start with that module's code, and the preferences are not
    // written.
    const int result = CreateModules();
    if (result != 0)
        return result;
    ApplyConfig(config);
    return 0;
}

void CVTXHostPreferences::LoadPreferences()
{
    // A successful load ends here with the file's own values.
    if (!m_preferencesFile.empty() && m_preferences->getDictionary()->LoadFromFile(m_preferencesFile) == 0)
        return;
    SetUpFreshPreferences();
    // When there is no file yet, there is nothing to keep aside. The fresh preferences are written
    // later by ApplyConfig.
    if (m_preferencesFile.empty() || !PathExists(m_preferencesFile))
        return;
    // The user's settings are kept for whoever can mend them; the fresh ones
    // are written in their place.
    const std::string aside = AsideName(m_preferencesFile);
    // A rename failure or the lack of a free name means the fresh preferences will overwrite the
    // unreadable file.
    if (!aside.empty() && std::rename(m_preferencesFile.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr, "\nThe preferences %s could not be read; they are kept as %s and default preferences "
                             "are used.\n",
                     m_preferencesFile.c_str(), aside.c_str());
    else
        std::fprintf(stderr, "\nThe preferences %s could not be read and cannot be kept aside; default preferences "
                             "are used and will replace them.\n",
                     m_preferencesFile.c_str());
    std::fflush(stderr);
}

void CVTXHostPreferences::SetUpFreshPreferences()
{
    CVTXPreferencesCfg& preferences = *m_preferences;
    {
        // A file that broke off half way leaves nothing of itself behind.
        const CVTXPreferencesCfg unset;
        // The assignment is made through the reference, so the object that m_preferences and the
        // config record share is reset in place rather than replaced.
        preferences = unset;
    }
    preferences.setDefaults();
    // The unit's address comes from the machine-wide registry value when it is set and not empty.
    CVTXNetworkCfg& unit = preferences.HWNetwork();
    unit.serverIPAddress = DefaultKALXUnitAddress();
    unit.serverPort = kKALXUnitPort;
    unit.serverEnabled = true;
    preferences.ASIOHost().currentDriverName = "JackRouter";
    preferences.TwoSetups().SetStandardSetups();
}

void CVTXHostPreferences::RepairPaths(const std::string& programName, const std::string& programFolder)
{
    CVTXPreferencesCfg& preferences = *m_preferences;

    CVTXVSTHostCfg& host = preferences.VSTHost();
    bool found = false;
    // Only the first entry marked as default is pointed at the program folder. Exactly one such
    // entry is appended when none exists.
    for (const auto& entry : host.vstPaths) {
        auto path = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(entry);
        if (path && path->isDefaultPath) {
            path->vstPath = programFolder;
            found = true;
            break;
        }
    }
    if (!found) {
        auto path = boost::make_shared<CVTXVSTPathCfg>();
        path->isDefaultPath = true;
        path->vstPath = programFolder;
        host.vstPaths.push_back(path);
    }

    CVTXGeneralAppCfg& general = preferences.GeneralPreferences();
    // Falls back to the default when the folder is unset, or when EnsureFolder, which creates
    // nothing here, reports a positive error.
    if (general.programBanksDirectory.empty() || EnsureFolder(general.programBanksDirectory, false) > 0)
        general.programBanksDirectory = DefaultProgramBanksDirectory(programName);

    // The court room is one path component of the audio folder; the template
    // itself is stored unchanged.
    bool usable = !general.audioDirectory.empty();
    if (usable) {
        try {
            const std::string folder = ExpandPathTemplate(general.audioDirectory, CourtRoom());
            // The expanded folder is created if missing. The template is kept only if that folder
            // can exist.
            usable = !folder.empty() && EnsureFolder(folder, true) <= 0;
        } catch (const utf8util::utf8_conversion_error&) {
            // A template or court room that is not valid UTF-8 makes the default audio folder take
            // its place.
            usable = false;
        }
    }
    if (!usable)
        general.audioDirectory = DefaultAudioDirectory(programName);
}

int CVTXHostPreferences::InitializeOffline(const std::string& programName, const std::string& programFolder)
{
    CVTXPreferencesCfg& preferences = *m_preferences;
    // The exporter starts from defaults alone. Nothing is loaded, checked or repaired.
    preferences.setDefaults();
    auto path = boost::make_shared<CVTXVSTPathCfg>();
    path->isDefaultPath = true;
    path->vstPath = programFolder;
    preferences.VSTHost().vstPaths.push_back(path);
    // Only named here: the exporter creates no folders of its own.
    CVTXGeneralAppCfg& general = preferences.GeneralPreferences();
    general.programBanksDirectory = DefaultProgramBanksDirectory(programName);
    general.audioDirectory = DefaultAudioDirectory(programName);

    const int result = CreateModules();
    if (result != 0)
        return result;
    // ApplyConfig returns before writing while the engine is offline, so nothing reaches the disk.
    ApplyConfig(GetConfig());
    return 0;
}

std::string CVTXHostPreferences::CourtRoom() const
{
    // Without the application-state section, no court room is known, and the audio template is
    // expanded with an empty name.
    if (!m_preferences->applicationState)
        return std::string();
    const CVTXStateCfg& state = m_preferences->ApplicationState();
    // No settings yet (a fresh installation): no court room, and nothing to report.
    if (state.state.empty())
        return std::string();
    CVTXBancoraStateCfg settings;
    settings.setDefaults();
    // The state bytes hold plist text. When that text cannot be parsed, the result is an empty
    // name rather than the defaults' name.
    if (settings.getDictionary()->LoadFromString(std::string(state.state.begin(), state.state.end())) != 0)
        return std::string();
    return settings.roomName;
}

// ------------------------------------------------------------------ modules

int CVTXHostPreferences::InitializeModule(IVTXModule& module, const CVTXSerializablePtr& section)
{
    return module.Initialize(section);
}

void CVTXHostPreferences::ApplyModuleConfig(IVTXModule& module, const CVTXSerializablePtr& section)
{
    module.ApplyConfig(section);
}

void CVTXHostPreferences::SendEvent(const char* eventType, const char* eventID, const std::string& address)
{
    GetController()->SendMessage(
        boost::make_shared<CVTXEvent>(kEngineConnection, GetModuleID(), address, eventType, eventID));
}

int CVTXHostPreferences::CreateModules()
{
    // CreateModules may be called on its own, so it checks for the preferences and controller
    // itself.
    if (!m_preferences || !GetController())
        return 1;
    const boost::shared_ptr<IVTXController> controller = GetController();
    CVTXPreferencesCfg& preferences = *m_preferences;
    // The flag is read once, before any module can change the record.
    const bool startProcessing = static_cast<bool>(preferences.GeneralPreferences().startProcessing);
    int result = 0;

    m_vstHost = boost::make_shared<CVTXVSTHost>(controller, kVSTHostAddress, kEngineConnection);
    m_vstHost->AddPlugInLoader(std::make_shared<CVTXVST3PlugInLoader>());
    // The seven modules are made in a fixed order. The first failing Initialize returns its code,
    // and the modules made before it stay in place.
    if ((result = InitializeModule(*m_vstHost, preferences.vstHost)) != 0)
        return result;

    m_trackingTool = boost::make_shared<CVTXTrackingTool>(controller, kTrackingToolAddress, kEngineConnection);
    if ((result = InitializeModule(*m_trackingTool, preferences.trackingTool)) != 0)
        return result;

    // The stored running flag is cleared, so the MIDI interface starts only through the MIDIStart
    // event below and only when startProcessing is set.
    preferences.MIDIInterface().running = false;
    m_midiInterface = boost::make_shared<CVTXMIDIInterface>(controller, kMIDIInterfaceAddress, kEngineConnection);
    if ((result = InitializeModule(*m_midiInterface, preferences.midiInterface)) != 0)
        return result;
    if (startProcessing)
        SendEvent(EventType::MIDIInterfaceEvent, EventID::MIDIStart, kMIDIInterfaceAddress);

    preferences.ASIOHost().running = false;
    // The audio interface gets this object as its IVTXAsioInterfaceOwner, together with the
    // asioHost section.
    m_asioInterface = boost::make_shared<CVTXAsioInterface>(this, controller, preferences.asioHost, kASIOHostAddress,
                                                             kEngineConnection);
    if ((result = InitializeModule(*m_asioInterface, preferences.asioHost)) != 0)
        return result;
    if (startProcessing)
        SendEvent(EventType::AudioInterfaceEvent, EventID::DriverStart, kASIOHostAddress);

    m_currentProgram = boost::make_shared<CVTXProgram>(controller, kCurrentProgramAddress, kEngineConnection);
    if ((result = InitializeModule(*m_currentProgram, preferences.currentProgram)) != 0)
        return result;

    // Made after the current program, which the offline processor's Initialize looks up by
    // address.
    m_offlineProcessor =
        boost::make_shared<CVTXOfflineProcessor>(controller, kOfflineProcessorAddress, kEngineConnection);
    if ((result = InitializeModule(*m_offlineProcessor, preferences.offlineProcessor)) != 0)
        return result;

    m_applicationState = boost::make_shared<CVTXApplicationState>(controller, kApplicationStateAddress, kEngineConnection);
    return InitializeModule(*m_applicationState, preferences.applicationState);
}

void CVTXHostPreferences::SetHostConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_preferences = boost::dynamic_pointer_cast<CVTXPreferencesCfg>(config);
    if (!m_preferences)
        return;
    const CVTXPreferencesCfg& p = *m_preferences;
    // Modules that were never created, and sections that are missing, are skipped. The order here
    // differs from the creation order.
    auto apply = [this](const auto& module, const CVTXSerializablePtr& section) {
        if (module && section)
            ApplyModuleConfig(*module, section);
    };
    apply(m_vstHost, p.vstHost);
    apply(m_asioInterface, p.asioHost);
    apply(m_midiInterface, p.midiInterface);
    apply(m_currentProgram, p.currentProgram);
    apply(m_trackingTool, p.trackingTool);
    apply(m_offlineProcessor, p.offlineProcessor);
    apply(m_applicationState, p.applicationState);
}

// ------------------------------------------------------------------- files

int CVTXHostPreferences::ApplyConfig(CVTXSerializablePtr config)
{
    SetHostConfig(config);
    // The exporter's preferences are applied but never written.
    if (IsOfflineProgramEngine())
        return 0;
    return WritePreferences();
}

int CVTXHostPreferences::WritePreferences()
{
    // Each failure ends in the same message: no preferences, no file name, or a failed save.
    if (m_preferences && !m_preferencesFile.empty() &&
        SavePrivately(*m_preferences->getDictionary(), m_preferencesFile) == 0)
        return 0;
    // The message names the file. When there is no profile folder, the name is empty.
    const QString text = QString::fromUtf8(Translated("Can't save preferences: %1!").c_str())
                             .arg(QString::fromUtf8(m_preferencesFile.c_str()));
    SendApplicationEvent(text.toUtf8().toStdString(), EventID::ErrorMEssage);
    return 1;
}

void CVTXHostPreferences::WriteAccounts()
{
    // A failed save of the accounts is not reported.
    if (m_accounts && !m_profileFolder.empty())
        SavePrivately(*m_accounts->getDictionary(), JoinPath(m_profileFolder, kAccountsFileName));
}

void CVTXHostPreferences::OnApplicationAccountCreated(CVTXSerializablePtr account)
{
    auto added = boost::dynamic_pointer_cast<CVTXApplicationAccountCfg>(account);
    if (!m_accounts || !added)
        return;
    // An account whose name matches an existing one, ignoring case, is dropped, and nothing is
    // written.
    for (const auto& entry : m_accounts->accounts) {
        auto existing = boost::dynamic_pointer_cast<CVTXApplicationAccountCfg>(entry);
        if (existing && SameAccountName(existing->accountName, added->accountName))
            return;
    }
    m_accounts->accounts.push_back(added);
    WriteAccounts();
}

void CVTXHostPreferences::OnApplicationAccountRemoved(CVTXSerializablePtr account)
{
    auto removed = boost::dynamic_pointer_cast<CVTXApplicationAccountCfg>(account);
    if (!m_accounts || !removed)
        return;
    auto& list = m_accounts->accounts;
    // Only the first account with a matching name is removed. The file is rewritten even when none
    // matched.
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto existing = boost::dynamic_pointer_cast<CVTXApplicationAccountCfg>(*it);
        if (existing && SameAccountName(existing->accountName, removed->accountName)) {
            list.erase(it);
            break;
        }
    }
    WriteAccounts();
}

// ---------------------------------------------------------------- teardown

CVTXHostPreferences::~CVTXHostPreferences()
{
    // The driver stops before anything reads the plug-ins' state, so that no
    // state is fetched while the audio callback runs.
    if (m_asioInterface)
        m_asioInterface->StopDriver();
    // Each module registered with the controller stores its parameters, including modules not made
    // here. An entry whose module pointer is null is skipped.
    if (const boost::shared_ptr<IVTXController> controller = GetController()) {
        const std::list<sModuleEntryPtr> entries = controller->GetModules();
        for (const auto& entry : entries)
            if (IVTXModule* module = entry->module.load())
                module->OnModuleStoreParameters();
    }
    // Without a file name, WritePreferences would only send an error message at exit, so the final
    // write is skipped.
    if (m_preferences && !m_preferencesFile.empty()) {
        // The court list lives in its own file; the preferences must not keep a copy.
        m_preferences->CourtsDescriptions().setDefaults();
        WritePreferences();
    }
    // The driver is unloaded only after the plug-in states and the preferences have been written.
    if (m_asioInterface)
        m_asioInterface->UnloadDriver();
    m_applicationState.reset();
    m_offlineProcessor.reset();
    m_currentProgram.reset();
    m_trackingTool.reset();
    m_midiInterface.reset();
    m_asioInterface.reset();
    m_vstHost.reset();
    m_accounts.reset();
    m_preferences.reset();
}

}  // namespace Veltrix
