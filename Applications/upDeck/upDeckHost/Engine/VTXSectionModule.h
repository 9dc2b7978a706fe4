#pragma once

#include <boost/pointer_cast.hpp>

#include "VTXModule.h"

namespace Veltrix {

// An engine module that keeps its section of the preferences as its module
// configuration and does nothing more with it. The interface modules whose
// own work is not built yet are such modules, so the engine starts, routes
// their configuration commands and writes their sections already.
template <class SectionCfg>
class CVTXSectionModule : public CVTXModule {
public:
    using CVTXModule::CVTXModule;

    // 0 when the section is of its class and the module has a controller.
    int Initialize(CVTXSerializablePtr config) override { return Keep(config) && GetController() ? 0 : 1; }
    int ApplyConfig(CVTXSerializablePtr config) override
    {
        Keep(config);
        return 0;
    }

    const boost::shared_ptr<SectionCfg>& GetSection() const { return m_section; }

private:
    bool Keep(const CVTXSerializablePtr& config)
    {
        SetConfigRecord(config);
        m_section = boost::dynamic_pointer_cast<SectionCfg>(config);
        return static_cast<bool>(m_section);
    }

    boost::shared_ptr<SectionCfg> m_section;
};

}  // namespace Veltrix
