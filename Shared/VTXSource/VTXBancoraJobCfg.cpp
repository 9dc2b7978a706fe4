/*
 * Implements the exporter's two job records. The export job holds a court recorder settings record
 * as its "Notavi State" child and writes it through a local attribute that blanks the password in
 * a throwaway copy, while the job's own settings record keeps it. The burn job is a flat record of
 * strings, numbers and a list of file paths. Both constructors set every member to unset before
 * declaring the attributes that bind each key to a member's address.
 */
#include "VTXBancoraJobCfg.h"

#include "VTXBancoraStateCfg.h"
#include "VTXChildRecords.h"
#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

using boost::logic::tribool;

namespace {

// "Notavi State" as written into a job: a copy of the settings without the
// password digest. Read as any child record.
class CVTXJobSettingsAttribute : public CVTXAttribute<CVTXSerializablePtr> {
public:
    // Passing the settings record's creator makes reading build a CVTXBancoraStateCfg for the
    // entry, just as for any other child record.
    explicit CVTXJobSettingsAttribute(CVTXSerializablePtr* member)
        : CVTXAttribute<CVTXSerializablePtr>("Notavi State", member, &CVTXBancoraStateCfg::create)
    {
    }

    TiXmlElement* Write(TiXmlElement* parentDict) const override
    {
        const CVTXSerializablePtr& member = *GetTypedMember();
        // A null child, or a child of another class, is handed to the base attribute and written
        // unchanged.
        const auto* settings = dynamic_cast<const CVTXBancoraStateCfg*>(member.get());
        // With an empty password there is nothing to hide, so the child is written directly and no
        // copy is made.
        if (!settings || settings->password.empty())
            return CVTXAttribute<CVTXSerializablePtr>::Write(parentDict);
        // Assignment copies the password along with everything else; it is cleared on the copy
        // only, so the settings in memory still hold it.
        boost::shared_ptr<CVTXBancoraStateCfg> copy(new CVTXBancoraStateCfg());
        *copy = *settings;
        copy->password.clear();
        // The copy goes out under the same key, so a reader sees an ordinary settings entry whose
        // password is empty.
        return WriteEntry(Key(), CVTXSerializablePtr(copy), parentDict);
    }
};

}  // namespace

// ---- CVTXBancoraExportFileCfg ----

CVTXBancoraExportFileCfg::CVTXBancoraExportFileCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXBancoraExportFileCfg& CVTXBancoraExportFileCfg::operator=(const CVTXBancoraExportFileCfg& o)
{
    if (this == &o)
        return *this;
    // The settings are assigned into the existing child record rather than sharing the other job's
    // pointer; the constructor's resetToUnset makes sure that child exists.
    Settings() = o.Settings();
    projectPath = o.projectPath;
    trackLength = o.trackLength;
    exportStartPos = o.exportStartPos;
    exportEndPos = o.exportEndPos;
    forceRender = o.forceRender;
    return *this;
}

void CVTXBancoraExportFileCfg::mergeMembers(const CVTXBancoraExportFileCfg& o)
{
    MergeMember(projectPath, o.projectPath);
    MergeMember(trackLength, o.trackLength);
    MergeMember(exportStartPos, o.exportStartPos);
    MergeMember(exportEndPos, o.exportEndPos);
    MergeMember(forceRender, o.forceRender);
}

void CVTXBancoraExportFileCfg::resetToUnset()
{
    // A settings child that already exists is kept with its contents; only a missing one is
    // created.
    if (!settings)
        settings.reset(new CVTXBancoraStateCfg());
    projectPath.clear();
    trackLength = kVTXUnsetDouble;
    exportStartPos = kVTXUnsetDouble;
    exportEndPos = kVTXUnsetDouble;
    forceRender = boost::logic::indeterminate;
}

void CVTXBancoraExportFileCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXJobSettingsAttribute(&settings));
    d.AddAttribute(new CVTXAttribute<std::string>("Project Path", &projectPath));
    d.AddAttribute(new CVTXAttribute<double>("Track Length", &trackLength));
    d.AddAttribute(new CVTXAttribute<double>("Export Start Pos", &exportStartPos));
    d.AddAttribute(new CVTXAttribute<double>("Export End Pos", &exportEndPos));
    d.AddAttribute(new CVTXAttribute<tribool>("Force Render", &forceRender));
}

// Unlike resetToUnset, this also gives the settings child its defaults; all the positions start at
// 0.0 seconds.
void CVTXBancoraExportFileCfg::setDefaults()
{
    Settings().setDefaults();
    projectPath.clear();
    trackLength = 0.0;
    exportStartPos = 0.0;
    exportEndPos = 0.0;
    forceRender = false;
}

// The generic child pointer is turned into the settings class by ChildAs.
CVTXBancoraStateCfg& CVTXBancoraExportFileCfg::Settings() const { return ChildAs<CVTXBancoraStateCfg>(settings); }

// ---- CVTXBancoraBrunProcessFileCfg ----

CVTXBancoraBrunProcessFileCfg::CVTXBancoraBrunProcessFileCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXBancoraBrunProcessFileCfg& CVTXBancoraBrunProcessFileCfg::operator=(const CVTXBancoraBrunProcessFileCfg& o)
{
    driveLetter = o.driveLetter;
    sessionName = o.sessionName;
    flags = o.flags;
    filesToBurn = o.filesToBurn;
    logRoom = o.logRoom;
    logFolder = o.logFolder;
    logLevel = o.logLevel;
    return *this;
}

void CVTXBancoraBrunProcessFileCfg::mergeMembers(const CVTXBancoraBrunProcessFileCfg& o)
{
    MergeMember(driveLetter, o.driveLetter);
    MergeMember(sessionName, o.sessionName);
    MergeMember(flags, o.flags);
    MergeMember(filesToBurn, o.filesToBurn);
    MergeMember(logRoom, o.logRoom);
    MergeMember(logFolder, o.logFolder);
    MergeMember(logLevel, o.logLevel);
}

// Strings are cleared and the two numbers take the unset marker, so none of them is written until
// set.
void CVTXBancoraBrunProcessFileCfg::resetToUnset()
{
    driveLetter.clear();
    sessionName.clear();
    logRoom.clear();
    logFolder.clear();
    filesToBurn.clear();
    flags = kVTXUnsetLong;
    logLevel = kVTXUnsetLong;
}

void CVTXBancoraBrunProcessFileCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("DriveLetter", &driveLetter));
    d.AddAttribute(new CVTXAttribute<std::string>("SessionName", &sessionName));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Flags", &flags));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("FilesToBurn", &filesToBurn));
    d.AddAttribute(new CVTXAttribute<std::string>("LogRoom", &logRoom));
    d.AddAttribute(new CVTXAttribute<std::string>("LogFolder", &logFolder));
    d.AddAttribute(new CVTXAttribute<VTXLong>("LogLevel", &logLevel));
}

// A fresh burn job carries flags 0 and log level 2, with no drive, session, log place or files.
void CVTXBancoraBrunProcessFileCfg::setDefaults()
{
    driveLetter.clear();
    sessionName.clear();
    logRoom.clear();
    logFolder.clear();
    flags = 0;
    filesToBurn.clear();
    logLevel = 2;
}

}  // namespace Veltrix
