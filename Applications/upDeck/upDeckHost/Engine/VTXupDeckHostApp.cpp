/*
 * Root module that builds the engine's two parts from one application record. Initialize makes the
 * host preferences from the record's preferences section, then the program manager from its
 * program bank section with the bank path taken from the general preferences, and only when both
 * succeed sends the whole record to the engine connection. ApplyConfig hands each section to the
 * part built for it.
 */
#include "VTXupDeckHostApp.h"

#include <boost/make_shared.hpp>

#include "VTXApplicationCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHostPreferences.h"
#include "VTXProgramCfg.h"
#include "VTXProgramManager.h"

namespace Veltrix {

CVTXupDeckHostApp::CVTXupDeckHostApp(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                     const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
    AddEventType(EventType::AudioInterfaceEvent);
    AddEventType(EventType::ProgramEvent);
    AddEventType(EventType::ProgramManagerEvent);
    AddEventType(EventType::ApplicationEvent);
}

CVTXupDeckHostApp::~CVTXupDeckHostApp()
{
    // The program manager is released last; its destructor writes the bank to its bank path.
    m_hostPreferences.reset();
    m_programManager.reset();
}

int CVTXupDeckHostApp::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_applicationConfig = boost::dynamic_pointer_cast<CVTXApplicationCfg>(config);
    if (!m_applicationConfig)
        return 1;

    m_hostPreferences = boost::make_shared<CVTXHostPreferences>(GetController(), kPreferencesAddress, kEngineConnection);
    // The application path must be set on this module before Initialize, since it is passed on
    // here before the preferences build.
    m_hostPreferences->SetApplicationPath(m_applicationPath);
    int result = m_hostPreferences->Initialize(m_applicationConfig->preferences);
    if (result != 0)
        return result;

    m_programManager = boost::make_shared<CVTXProgramManager>(GetController(), kProgramBankAddress, kEngineConnection);
    // The bank path is set before the program manager's Initialize, which reads the bank file from
    // it.
    m_programManager->SetBankPath(m_applicationConfig->Preferences().GeneralPreferences().lastProgramBankPath);
    result = m_programManager->Initialize(m_applicationConfig->programBank);
    if (result != 0)
        return result;

    // Reached only when both parts initialized; on an earlier failure their nonzero result is
    // returned and nothing is sent.
    SendConfigMessage(kEngineConnection, GetModuleID(), kWholeConfigAddress, CmdSet, m_applicationConfig);
    return 0;
}

int CVTXupDeckHostApp::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_applicationConfig = boost::dynamic_pointer_cast<CVTXApplicationCfg>(config);
    if (!m_applicationConfig)
        return 1;
    int result = 0;
    if (m_hostPreferences)
        result = m_hostPreferences->ApplyConfig(m_applicationConfig->preferences);
    // A nonzero preferences result becomes 1 and the program manager is then not given its
    // section; otherwise its own nonzero result becomes 1. With no program manager the preferences
    // result is returned as it is.
    if (m_programManager) {
        if (result != 0)
            result = 1;
        else
            result = m_programManager->ApplyConfig(m_applicationConfig->programBank) != 0 ? 1 : 0;
    }
    return result;
}

}  // namespace Veltrix
