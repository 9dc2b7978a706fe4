#include "ExporterSessionManager.h"

namespace Veltrix {

CVTXExporterSessionManager::CVTXExporterSessionManager(CVTXHostControllerPtr host)
    : CVTXBancoraSessionManager(std::move(host))
{
}

CVTXExporterSessionManager::~CVTXExporterSessionManager()
{
    // The base class's own close runs when it is destroyed: with no engine to
    // talk to and no pause it changes nothing here.
    m_host.reset();
    m_closePauseMs = 0;
    m_sessionOpen = false;
    m_audioFile = true;
}

int CVTXExporterSessionManager::CreateSessionFolders(bool checkOnly, const QString& name, const QString&)
{
    if (!m_host || m_exporterWorkingFolder.isEmpty())
        return 1;
    return MakeSessionFolders(checkOnly, name.isEmpty() ? m_sessionName : name, m_exporterWorkingFolder);
}

void CVTXExporterSessionManager::CloseSession()
{
    m_sessionDir.reset();
    // The plug-ins finish their files before the program goes.
    UnloadSessionProgram();
    m_sessionOpen = false;
    m_audioFile = false;
    m_sessionName.clear();
    m_currentFilePath.clear();
}

}  // namespace Veltrix
