#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXSerializableClass.h"

namespace Veltrix {

class IVTXController;
class IVTXMessage;
struct sParameterChange;

// A named link from one side of the program to its controller: the engine
// connection and the application object implement it.
class IVTXConnection {
public:
    virtual std::string GetName() = 0;
    // Hands a message to the controller behind this connection: at once on the
    // thread that created the connection object, queued from any other thread.
    virtual void DeliverMessage(boost::shared_ptr<IVTXMessage> message) = 0;
    virtual void DeliverParameterChange(const sParameterChange& change) = 0;
    virtual int Connect(const std::string& applicationPath, CVTXSerializablePtr config) = 0;
    virtual void Reserved() {}
    virtual void AddConnection(IVTXConnection* peer) = 0;
    virtual boost::shared_ptr<IVTXController> GetController() = 0;
    virtual CVTXSerializablePtr GetApplicationConfig() = 0;
    virtual void LoadApplicationCfg() {}
    virtual ~IVTXConnection() = default;
};

}  // namespace Veltrix
