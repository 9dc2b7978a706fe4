/*
 * Gives engine benchmarks a connection class for the two sides of the program and helpers that
 * fill a program record. Side passes parameter changes straight to its controller. A message is
 * dispatched at once only on the thread that built the Side and posted otherwise. AddContent and
 * AddChain store entries by id, replacing any entry already under that id, and Percentile
 * summarises timing samples.
 */
#pragma once

// What the engine benchmarks share: two linked sides of the program and a
// program record built from chains and contents.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "VTXChainCfg.h"
#include "VTXConnection.h"
#include "VTXHostController.h"
#include "VTXProgramCfg.h"

namespace Veltrix {
namespace benchrig {

class Side : public IVTXConnection {
public:
    Side(const std::string& name, const std::string& controller)
        : m_name(name), m_thread(std::this_thread::get_id()),
          m_controller(boost::make_shared<CVTXHostController>(this, controller, 0, false))
    {
    }
    std::string GetName() override { return m_name; }
    // The thread that constructed the side dispatches immediately; any other thread posts the
    // message to the controller instead.
    void DeliverMessage(boost::shared_ptr<IVTXMessage> m) override
    {
        if (std::this_thread::get_id() == m_thread)
            m_controller->DispatchMessage(m);
        else
            m_controller->PostMessage(m);
    }
    void DeliverParameterChange(const sParameterChange& c) override { m_controller->DispatchParameterChange(c); }
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    void AddConnection(IVTXConnection* peer) override { m_controller->AddConnection(peer); }
    boost::shared_ptr<IVTXController> GetController() override { return m_controller; }
    CVTXSerializablePtr GetApplicationConfig() override { return config; }

    // Public so a benchmark can set the config that GetApplicationConfig returns; it starts empty.
    CVTXSerializablePtr config;

private:
    std::string m_name;
    std::thread::id m_thread;
    boost::shared_ptr<CVTXHostController> m_controller;
};

// An empty effect name leaves the content with no module. Otherwise slot 0 gets a module of that
// name with a single parameter set to target.
void AddContent(CVTXProgramCfg& program, VTXLong id, const std::string& effect, double target)
{
    boost::shared_ptr<CVTXChainContentCfg> content(new CVTXChainContentCfg());
    content->setDefaults();
    if (!effect.empty()) {
        boost::shared_ptr<CVTXEffectModuleCfg> e(new CVTXEffectModuleCfg());
        e->setDefaults();
        e->name = effect;
        boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
        p->value = target;
        e->parameters.push_back(p);
        content->effectModules[0] = e;
    }
    program.ChainContents().contents[id] = content;
}

// Channel setups and levels are moved in, so the caller's vectors are handed over.
void AddChain(CVTXProgramCfg& program, VTXLong id, const char* type, VTXLong content, std::vector<VTXLong> in,
              std::vector<VTXLong> out, std::vector<float> inLevels, std::vector<float> outLevels)
{
    boost::shared_ptr<CVTXChainCfg> c(new CVTXChainCfg());
    c->setDefaults();
    c->chainType = type;
    c->contentID = content;
    c->inputChannelsSetup = std::move(in);
    c->outputChannelsSetup = std::move(out);
    c->inputLevels = std::move(inLevels);
    c->outputLevels = std::move(outLevels);
    program.ChainConfigs().chains[id] = c;
}

// Sorts a copy and takes the element at floor(p * n), clamped to the last. With 100 values, p =
// 0.99 picks index 99, the maximum, and p = 0.5 picks index 50.
double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[i];
}

}  // namespace benchrig
}  // namespace Veltrix
