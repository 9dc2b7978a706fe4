#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

namespace Veltrix {

class CVTXProgramBankCfg;

class IVTXProgramManager {
public:
    // 0 when the file was read (or written).
    virtual int LoadProgramBank(const std::string& path) = 0;
    virtual int SaveProgramBank(const std::string& path) = 0;
    virtual ~IVTXProgramManager() = default;
};

// Holds the program bank at "<dict><key>Program Bank</key></dict>": reads it
// from the bank file at start, writes it back at teardown, loads and saves
// banks on request and adds programs to it.
class CVTXProgramManager : public IVTXProgramManager, public CVTXModule {
public:
    CVTXProgramManager(boost::shared_ptr<IVTXController> controller, const std::string& name,
                       const std::string& connectionName);
    ~CVTXProgramManager() override;

    void SetBankPath(const std::string& path) { m_bankPath = path; }
    const std::string& GetBankPath() const { return m_bankPath; }

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    // A file that cannot be read leaves the bank as it was.
    int LoadProgramBank(const std::string& path) override;
    int SaveProgramBank(const std::string& path) override;

    // A new program under the largest number plus one (0 in an empty bank).
    int OnAddConfigText(const std::string& text) override;
    int OnAddConfig(CVTXSerializablePtr record) override;
    void OnProgramBankLoad(const std::string& path) override;
    void OnProgramBankSave(const std::string& path) override;

    const boost::shared_ptr<CVTXProgramBankCfg>& GetProgramBank() const { return m_programBank; }

private:
    int AddProgram(const CVTXSerializablePtr& program);

    boost::shared_ptr<CVTXProgramBankCfg> m_programBank;
    std::string m_bankPath;
};

}  // namespace Veltrix
