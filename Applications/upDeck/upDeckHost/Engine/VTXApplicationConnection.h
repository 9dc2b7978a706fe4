#pragma once

#include <string>
#include <thread>

#include <boost/shared_ptr.hpp>

#include "VTXConnection.h"

namespace Veltrix {

class CVTXHostController;
class CVTXupDeckHostApp;

// The engine's end of the link to the GUI side, "Engine Connection". It owns
// the engine controller and the root module. Created, connected and destroyed
// on the GUI thread; messages may be delivered from any thread.
class CVTXApplicationConnection : public IVTXConnection {
public:
    CVTXApplicationConnection();
    ~CVTXApplicationConnection() override;
    CVTXApplicationConnection(const CVTXApplicationConnection&) = delete;
    CVTXApplicationConnection& operator=(const CVTXApplicationConnection&) = delete;

    std::string GetName() override;
    // At once on the creating thread; from any other thread the message waits
    // in the engine controller's queue until that is drained.
    void DeliverMessage(boost::shared_ptr<IVTXMessage> message) override;
    void DeliverParameterChange(const sParameterChange& change) override;
    // Builds the engine; the result is the root module's Initialize result,
    // so that a start that failed is not taken for one that worked.
    int Connect(const std::string& applicationPath, CVTXSerializablePtr config) override;
    void AddConnection(IVTXConnection* peer) override;
    boost::shared_ptr<IVTXController> GetController() override;
    CVTXSerializablePtr GetApplicationConfig() override;
    void LoadApplicationCfg() override {}

    const boost::shared_ptr<CVTXupDeckHostApp>& GetRootModule() const { return m_rootModule; }

private:
    boost::shared_ptr<CVTXHostController> m_controller;
    boost::shared_ptr<CVTXupDeckHostApp> m_rootModule;
    std::thread::id m_creatingThread;
};

}  // namespace Veltrix
