/*
 * Links the GUI side to the engine. The connection owns the engine controller, which is built with
 * a pointer to this connection, and the root module that Connect builds on that controller.
 * Messages reach the controller at once on the creating thread and are queued when they come from
 * other threads. Parameter changes and peer connections are passed straight to the controller.
 */
#include "VTXApplicationConnection.h"

#include <boost/make_shared.hpp>

#include "VTXApplicationCfg.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXupDeckHostApp.h"

namespace Veltrix {

CVTXApplicationConnection::CVTXApplicationConnection()
    : m_controller(boost::make_shared<CVTXHostController>(this, kEngineController, 0, true)),
      m_creatingThread(std::this_thread::get_id())
{
}

CVTXApplicationConnection::~CVTXApplicationConnection()
{
    // The root module, built on the controller, is released before it.
    m_rootModule.reset();
    m_controller.reset();
}

std::string CVTXApplicationConnection::GetName() { return kEngineConnection; }

void CVTXApplicationConnection::DeliverMessage(boost::shared_ptr<IVTXMessage> message)
{
    if (!m_controller)
        return;
    // Direct dispatch happens only on the creating thread; from anywhere else the message is
    // posted.
    if (std::this_thread::get_id() == m_creatingThread)
        m_controller->DispatchMessage(std::move(message));
    else
        m_controller->PostMessage(std::move(message));
}

void CVTXApplicationConnection::DeliverParameterChange(const sParameterChange& change)
{
    if (m_controller)
        m_controller->DispatchParameterChange(change);
}

int CVTXApplicationConnection::Connect(const std::string& applicationPath, CVTXSerializablePtr)
{
    auto config = boost::make_shared<CVTXApplicationCfg>();
    // The previous root module is released before a new one is built.
    m_rootModule.reset();
    m_rootModule = boost::make_shared<CVTXupDeckHostApp>(m_controller, kWholeConfigAddress, kEngineConnection);
    m_rootModule->SetApplicationPath(applicationPath);
    // A nonzero Initialize result reaches the caller unchanged.
    return m_rootModule->Initialize(config);
}

void CVTXApplicationConnection::AddConnection(IVTXConnection* peer)
{
    if (m_controller)
        m_controller->AddConnection(peer);
}

boost::shared_ptr<IVTXController> CVTXApplicationConnection::GetController() { return m_controller; }

CVTXSerializablePtr CVTXApplicationConnection::GetApplicationConfig()
{
    // Empty until Connect has built a root module.
    return m_rootModule ? m_rootModule->GetConfig() : CVTXSerializablePtr();
}

}  // namespace Veltrix
