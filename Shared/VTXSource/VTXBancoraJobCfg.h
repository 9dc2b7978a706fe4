#pragma once

#include <string>
#include <vector>

#include "VTXSerializableClass.h"

namespace Veltrix {

class CVTXBancoraStateCfg;

// An export job for the exporter program: the court recorder settings at the
// time the job was made, the session's main file and the range to render.
// Written as "<session folder>/<folder name>.exportCfg".
class CVTXBancoraExportFileCfg : public CVTXRecord<CVTXBancoraExportFileCfg> {
public:
    CVTXBancoraExportFileCfg();
    CVTXBancoraExportFileCfg(const CVTXBancoraExportFileCfg&) = delete;
    // The settings are assigned into this job's own settings record.
    CVTXBancoraExportFileCfg& operator=(const CVTXBancoraExportFileCfg& o);
    // The settings are not merged.
    void mergeMembers(const CVTXBancoraExportFileCfg& o);

    void resetToUnset() override;
    // The settings' "Password" is never written: the digest stays in the
    // preferences, and job files are copied and burnt with the session.
    void declareAttributes() override;
    void setDefaults() override;

    CVTXBancoraStateCfg& Settings() const;

    CVTXSerializablePtr settings;  // "Notavi State", CVTXBancoraStateCfg
    std::string projectPath;       // the session's main file
    double trackLength;            // seconds
    double exportStartPos;         // seconds from the beginning
    double exportEndPos;           // seconds from the beginning
    boost::logic::tribool forceRender;
};

// A burn job for the exporter program; travels as its one-line text, the
// argument after "burnOnly".
class CVTXBancoraBrunProcessFileCfg : public CVTXRecord<CVTXBancoraBrunProcessFileCfg> {
public:
    CVTXBancoraBrunProcessFileCfg();
    CVTXBancoraBrunProcessFileCfg(const CVTXBancoraBrunProcessFileCfg&) = delete;
    CVTXBancoraBrunProcessFileCfg& operator=(const CVTXBancoraBrunProcessFileCfg& o);
    void mergeMembers(const CVTXBancoraBrunProcessFileCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string driveLetter;               // the disc burner
    std::string sessionName;
    VTXLong flags;                         // read by the exporter only; always 0 here
    std::vector<std::string> filesToBurn;  // full paths, UTF-8
    std::string logRoom;
    std::string logFolder;
    VTXLong logLevel;
};

}  // namespace Veltrix
