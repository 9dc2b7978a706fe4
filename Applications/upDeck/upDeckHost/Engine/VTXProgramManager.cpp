/*
 * Keeps the program bank record. Initialize takes the bank from the configuration and, when a bank
 * path was set beforehand, replaces it with that file, falling back to defaults and moving an
 * unreadable file aside; the destructor writes the bank back to the same path. Loads read a
 * scratch bank first, so only a file that reads completely reaches the live bank. New programs,
 * from text or from a record, are appended under the next number and the bank is reapplied; a bank
 * loaded on request is sent to the engine connection.
 */
#include "VTXProgramManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include <boost/make_shared.hpp>

#include "VTXConfigAddress.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXProgramCfg.h"

namespace Veltrix {

namespace {

bool PathExists(const std::string& path)
{
    struct stat st;
    // Only ENOENT counts as free: a permission error counts as existing, and lstat does not follow
    // links, so a dangling link also counts as existing.
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// The bank file that could not be read is kept under a free name beside it,
// since the bank is written back to its path at teardown.
void KeepUnreadableBank(const std::string& path)
{
    if (!PathExists(path))
        return;
    // Tries "bank.bad", then "bank.bad.1" up to "bank.bad.999"; when all of them exist the rename
    // is skipped and the file stays where the teardown save will overwrite it.
    std::string aside = path + ".bad";
    for (int n = 1; PathExists(aside) && n < 1000; ++n)
        aside = path + ".bad." + std::to_string(n);
    if (!PathExists(aside) && std::rename(path.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr, "\nThe program bank %s could not be read; it is kept as %s and an empty bank is used.\n",
                     path.c_str(), aside.c_str());
    else
        std::fprintf(stderr, "\nThe program bank %s could not be read and cannot be kept aside; an empty bank is used "
                             "and will replace it.\n",
                     path.c_str());
    std::fflush(stderr);
}

}  // namespace

CVTXProgramManager::CVTXProgramManager(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                       const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
    AddEventType(EventType::ProgramManagerEvent);
}

CVTXProgramManager::~CVTXProgramManager()
{
    // Only a manager given a bank path writes at teardown, and always to that path, even when a
    // bank was loaded from or saved to another path on request.
    if (!m_bankPath.empty())
        SaveProgramBank(m_bankPath);
}

int CVTXProgramManager::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_programBank = boost::dynamic_pointer_cast<CVTXProgramBankCfg>(config);
    if (!config || !GetController() || !m_programBank)
        return 1;
    // The bank path must be set before Initialize. A failed read leaves the bank as the
    // configuration gave it, and it is then reset to its defaults rather than kept.
    if (!m_bankPath.empty() && LoadProgramBank(m_bankPath) != 0) {
        KeepUnreadableBank(m_bankPath);
        m_programBank->setDefaults();
    }
    return 0;
}

int CVTXProgramManager::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // A record of another class leaves the bank null; the load and save calls and both add calls
    // then return 1.
    m_programBank = boost::dynamic_pointer_cast<CVTXProgramBankCfg>(config);
    return 0;
}

int CVTXProgramManager::LoadProgramBank(const std::string& path)
{
    if (!m_programBank)
        return 1;
    // Read once into a scratch bank: a file that breaks off half way must not
    // leave half of itself in the bank.
    CVTXProgramBankCfg probe;
    const int result = probe.getDictionary()->LoadFromFile(path);
    if (result != 0)
        return result;
    return m_programBank->getDictionary()->LoadFromFile(path);
}

int CVTXProgramManager::SaveProgramBank(const std::string& path)
{
    if (!m_programBank)
        return 1;
    return m_programBank->getDictionary()->SaveToFile(path);
}

int CVTXProgramManager::AddProgram(const CVTXSerializablePtr& program)
{
    // Programs are keyed by number in an ordered map, so rbegin gives the largest: with programs
    // 0, 3 and 7 the new one gets 8, and free numbers below the largest are not reused.
    VTXLongToObjectMap& programs = m_programBank->programs;
    VTXLong number = 0;
    if (!programs.empty()) {
        const VTXLong largest = programs.rbegin()->first;
        if (largest == std::numeric_limits<VTXLong>::max())
            return 1;  // no number left above it
        number = largest + 1;
    }
    programs[number] = program;
    // ApplyConfig returns 0, so a program that got a number always returns 0.
    return ApplyConfig(GetConfig());
}

int CVTXProgramManager::OnAddConfigText(const std::string& text)
{
    if (!m_programBank)
        return 1;
    auto program = boost::make_shared<CVTXProgramCfg>();
    // The load's result is not looked at; the new record is added either way.
    program->getDictionary()->LoadFromString(text);
    return AddProgram(program);
}

int CVTXProgramManager::OnAddConfig(CVTXSerializablePtr record)
{
    if (!m_programBank)
        return 1;
    auto program = boost::make_shared<CVTXProgramCfg>();
    // A fresh program record, not the caller's record object, goes into the bank.
    program->mergeFrom(record.get());
    return AddProgram(program);
}

void CVTXProgramManager::OnProgramBankLoad(const std::string& path)
{
    // The bank is sent whether or not the load succeeded; after a failed load it is the unchanged
    // bank.
    LoadProgramBank(path);
    SendConfigMessage(kEngineConnection, GetModuleID(), kProgramBankAddress, CmdSet, GetConfig());
}

void CVTXProgramManager::OnProgramBankSave(const std::string& path) { SaveProgramBank(path); }

}  // namespace Veltrix
