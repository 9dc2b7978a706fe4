/*
 * Keeps the program's input, group and output chains in maps keyed by chain id, built from a
 * CVTXChainsCfg record on the configuring thread. After each structural change it builds an
 * SVTXChainPlan holding the current program's chain contents and one run state per chain, and
 * publishes it with an atomic store. ApplyConfig is the single path for every configuration
 * command: it removes, adds and reapplies chains inside a batch, so the RequestPublish calls made
 * meanwhile collapse into one Publish at the end. Process takes the newest plan for one block,
 * announcing it in m_inUse so Reclaim, which frees every other plan, leaves it alone.
 */
#include "VTXChains.h"

#include <algorithm>
#include <limits>

#include <boost/make_shared.hpp>

#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXProgram.h"

namespace Veltrix {

namespace {

// Address looked up through the controller to find the current program whose chain contents go
// into each plan.
constexpr char kCurrentProgramModule[] = "<dict><key>Current Program</key></dict>";

}  // namespace

CVTXChainContent* SVTXChainPlan::FindContent(VTXLong id) const
{
    // Binary search, so contents must be sorted by ascending id; a missing id, or an empty list
    // when no program was found, yields nullptr.
    auto it = std::lower_bound(contents.begin(), contents.end(), id,
                               [](const auto& entry, VTXLong key) { return entry.first < key; });
    return it != contents.end() && it->first == id ? it->second.get() : nullptr;
}

CVTXChains::CVTXChains(boost::shared_ptr<IVTXController> controller, const std::string& name,
                       const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName), m_configThread(std::this_thread::get_id())
{
}

CVTXChains::~CVTXChains()
{
    // Teardown order: shut down, stop Process from doing anything, drop both plan pointers, then
    // detach every chain from this owner, including chains that only retired plans still
    // reference.
    Shutdown();
    m_ready.store(false);
    m_published.store(nullptr);
    m_inUse.store(nullptr);
    for (auto& entry : m_allChains)
        entry.second->SetOwner(nullptr);
    for (auto& plan : m_plans)
        for (auto* list : {&plan->inputs, &plan->groups, &plan->outputs})
            for (auto& run : *list)
                run->chain->SetOwner(nullptr);
}

int CVTXChains::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = boost::dynamic_pointer_cast<CVTXChainsCfg>(config);
    // Fails with 1 when the record or the controller is missing; m_ready then stays false and
    // Process returns at once. The release store pairs with the acquire load in Process.
    const int result = (!config || !GetController()) ? 1 : 0;
    if (result == 0)
        m_ready.store(true, std::memory_order_release);
    return result;
}

int CVTXChains::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = boost::dynamic_pointer_cast<CVTXChainsCfg>(config);
    // While the depth is above zero, RequestPublish only marks a publish as pending, so the single
    // Publish below covers the whole change.
    ++m_batchDepth;

    // Ids are collected first because RemoveChain erases from m_allChains. A record that is not a
    // CVTXChainsCfg leaves m_record null, which removes every chain.
    std::vector<VTXLong> gone;
    for (const auto& entry : m_allChains)
        if (!m_record || m_record->chains.find(entry.first) == m_record->chains.end())
            gone.push_back(entry.first);
    for (VTXLong id : gone)
        RemoveChain(id);

    NewChains newChains;
    if (m_record) {
        for (const auto& entry : m_record->chains) {
            auto record = boost::dynamic_pointer_cast<CVTXChainCfg>(entry.second);
            // Entries that are not CVTXChainCfg are skipped and create no chain.
            if (!record)
                continue;
            auto it = m_allChains.find(entry.first);
            if (it == m_allChains.end() || !it->second)
                AddChain(record->chainType, entry.first, record, newChains);
            else
                it->second->ApplyConfig(record);  // keeps its kind whatever the type now says
        }
    }
    // New chains are initialised only after all of them are in the maps, in ascending id order,
    // each with its own record.
    for (auto& entry : newChains) {
        entry.second.second->Initialize(entry.second.first);
        entry.second.second->ApplyConfig(entry.second.first);
    }
    // Rebuilt after every change, because a new or removed chain changes which buses the others
    // may feed.
    RegisterSideChainSources();

    --m_batchDepth;
    Publish();
    return 0;
}

void CVTXChains::RemoveChain(VTXLong chainId)
{
    auto it = m_allChains.find(chainId);
    if (it == m_allChains.end())
        return;
    ChainPtr chain = it->second;
    m_inputChains.erase(chainId);
    m_groupChains.erase(chainId);
    m_outputChains.erase(chainId);
    m_allChains.erase(it);
    if (!chain)
        return;
    // Detached so the removed chain no longer calls back into this container.
    chain->SetOwner(nullptr);
    // A plan in use may keep the object a while; its address must already be
    // free for a chain that takes the same id.
    chain->Shutdown();
}

void CVTXChains::AddChain(const std::string& chainType, VTXLong chainId, boost::shared_ptr<CVTXChainCfg> record,
                          NewChains& newChains)
{
    ChainPtr chain;
    ChainMap* kindMap = nullptr;
    const std::string name = MakeChainConfigAddress(chainId);
    // Any other type string creates nothing, adds nothing to newChains and requests no publish.
    if (chainType == "Input") {
        chain = boost::make_shared<CVTXInputChain>(GetController(), name, kEngineConnection);
        kindMap = &m_inputChains;
    } else if (chainType == "Group") {
        chain = boost::make_shared<CVTXGroupChain>(GetController(), name, kEngineConnection);
        kindMap = &m_groupChains;
    } else if (chainType == "Output") {
        chain = boost::make_shared<CVTXOutputChain>(GetController(), name, kEngineConnection);
        kindMap = &m_outputChains;
    } else {
        return;
    }
    chain->SetOwner(this);
    kindMap->insert(std::make_pair(chainId, chain));
    m_allChains.insert(std::make_pair(chainId, chain));
    // Recorded for ApplyConfig, which initialises and configures the chain once the whole batch is
    // in place.
    newChains.insert(std::make_pair(chainId, std::make_pair(record, chain)));
    RequestPublish();
}

void CVTXChains::RegisterSideChainSources()
{
    // Each input chain may feed every group and every output chain, and each group chain every
    // other group and every output; output chains get no sources. With groups 3 and 5 and output
    // 7: inputs get 3, 5, 7; group 3 gets 5 and 7.
    for (auto& input : m_inputChains) {
        input.second->ClearSideChainSources();
        for (auto& group : m_groupChains)
            input.second->AddSideChainSource(group.first, group.second->GetInputBus());
        for (auto& output : m_outputChains)
            input.second->AddSideChainSource(output.first, output.second->GetInputBus());
    }
    for (auto& group : m_groupChains) {
        group.second->ClearSideChainSources();
        for (auto& other : m_groupChains)
            if (other.first != group.first)
                group.second->AddSideChainSource(other.first, other.second->GetInputBus());
        for (auto& output : m_outputChains)
            group.second->AddSideChainSource(output.first, output.second->GetInputBus());
    }
}

void CVTXChains::OnChainBusRearranged()
{
    RegisterSideChainSources();
    RequestPublish();
}

// ------------------------------------------------------------ configuration commands

int CVTXChains::OnUpdateConfig(CVTXSerializablePtr record)
{
    // A record of another class would read as "no chains" and remove them all.
    if (!boost::dynamic_pointer_cast<CVTXChainsCfg>(record))
        return 1;
    // Always answers 0 once the record has the right class.
    ApplyConfig(record);
    return 0;
}

int CVTXChains::AddRecord(boost::shared_ptr<CVTXChainCfg> record)
{
    // Without a current record there is nothing to extend, so the add fails with 1.
    if (!m_record)
        return 1;
    auto& chains = m_record->chains;
    VTXLong id = 0;
    if (!chains.empty()) {
        if (chains.rbegin()->first == std::numeric_limits<VTXLong>::max())
            return 1;
        // New id is the largest id plus one, or 0 when there are no chains: ids {0, 2, 5} give 6.
        // At the largest possible id the add is refused rather than wrapping.
        id = chains.rbegin()->first + 1;
    }
    chains[id] = record;
    return ApplyConfig(CVTXModule::GetConfig());
}

int CVTXChains::OnAddConfigText(const std::string& text)
{
    auto record = boost::make_shared<CVTXChainCfg>();
    record->getDictionary()->LoadFromString(text);
    return AddRecord(record);
}

int CVTXChains::OnAddConfig(CVTXSerializablePtr given)
{
    auto record = boost::make_shared<CVTXChainCfg>();
    // A null record adds a chain with a default CVTXChainCfg.
    if (given)
        record->mergeFrom(given.get());
    return AddRecord(record);
}

int CVTXChains::OnDelete()
{
    if (!m_record)
        return 0;
    // Emptying the record makes ApplyConfig remove every chain; the emptied configuration is then
    // sent out with CmdSet.
    m_record->chains.clear();
    ApplyConfig(CVTXModule::GetConfig());
    SendConfigMessage(kEngineConnection, GetModuleID(), GetName(), CmdSet, CVTXModule::GetConfig());
    return 0;
}

void CVTXChains::ProcessMessage(IVTXMessagePtr message)
{
    // Chain records belong to the configuring thread, so they are synced only when called there.
    if (OnConfigThread())
        SyncRecords();
    CVTXModule::ProcessMessage(std::move(message));
}

CVTXSerializablePtr CVTXChains::GetConfig()
{
    if (OnConfigThread())
        SyncRecords();
    return CVTXModule::GetConfig();
}

void CVTXChains::SyncRecords()
{
    for (auto& entry : m_allChains)
        entry.second->SyncRecord();
}

CVTXChains::ChainPtr CVTXChains::GetChain(VTXLong chainId) const
{
    auto it = m_allChains.find(chainId);
    return it == m_allChains.end() ? ChainPtr() : it->second;
}

// ---------------------------------------------------------------------- plans

void CVTXChains::RequestPublish()
{
    // Inside a batch the publish is deferred to the end of the batch.
    if (m_batchDepth > 0) {
        m_publishPending = true;
        return;
    }
    Publish();
}

void CVTXChains::Publish()
{
    // Raising the depth makes requests from MakeRun only set the pending flag; it is cleared below
    // because this plan already includes them.
    ++m_batchDepth;  // requests made while building go into this plan
    auto plan = std::make_unique<SVTXChainPlan>();
    if (GetController()) {
        // Without a CVTXProgram under that address the plan keeps hasProgram false and an empty
        // content list.
        if (auto* program = dynamic_cast<CVTXProgram*>(GetController()->FindModule(kCurrentProgramModule))) {
            plan->hasProgram = true;
            program->ListChainContents(plan->contents);
        }
    }
    for (auto& entry : m_inputChains)
        plan->inputs.push_back(entry.second->MakeRun(entry.second));
    for (auto& entry : m_groupChains)
        plan->groups.push_back(entry.second->MakeRun(entry.second));
    for (auto& entry : m_outputChains)
        plan->outputs.push_back(entry.second->MakeRun(entry.second));
    --m_batchDepth;
    m_publishPending = false;

    SVTXChainPlan* raw = plan.get();
    m_plans.push_back(std::move(plan));
    // Stored only after the plan is complete; m_plans keeps ownership, so the processing thread
    // never frees a plan.
    m_published.store(raw, std::memory_order_seq_cst);
    Reclaim();
}

void CVTXChains::ReclaimRetiredPlans()
{
    // Frees a plan kept by a pass that ran during the last change, only from the configuring
    // thread and outside a batch.
    if (OnConfigThread() && m_batchDepth == 0 && m_plans.size() > 1)
        Reclaim();
}

void CVTXChains::Reclaim()
{
    // Read after the new plan is published: a processing thread that has not
    // yet announced an older plan will see the new one when it checks again.
    SVTXChainPlan* published = m_published.load(std::memory_order_seq_cst);
    SVTXChainPlan* inUse = m_inUse.load(std::memory_order_seq_cst);
    // Every plan except the published one and the one announced as in use is freed, so at most two
    // remain.
    m_plans.erase(std::remove_if(m_plans.begin(), m_plans.end(),
                                 [&](const std::unique_ptr<SVTXChainPlan>& p) {
                                     return p.get() != published && p.get() != inUse;
                                 }),
                  m_plans.end());
}

void CVTXChains::Process(const CVTXAudioBus<float>& input, CVTXAudioBus<float>& output)
{
    if (!m_ready.load(std::memory_order_acquire))
        return;
    // Announce the plan, then make sure it was not replaced meanwhile: a plan
    // announced before the configuring thread looks is never freed. It is held
    // for this pass only, so a plan replaced between passes (or while no driver
    // runs) goes at once, and with it the modules that answered to the same
    // addresses as the new ones.
    SVTXChainPlan* plan = m_published.load(std::memory_order_seq_cst);
    for (;;) {
        m_inUse.store(plan, std::memory_order_seq_cst);
        SVTXChainPlan* again = m_published.load(std::memory_order_seq_cst);
        if (again == plan)
            break;
        plan = again;
    }
    // Clears the announcement on every return path, including when no plan has been published yet.
    struct Release {
        std::atomic<SVTXChainPlan*>& inUse;
        ~Release() { inUse.store(nullptr, std::memory_order_seq_cst); }
    } release{m_inUse};
    if (!plan)
        return;

    // Every run is brought up to date against this plan before any chain processes audio.
    for (auto* list : {&plan->inputs, &plan->groups, &plan->outputs})
        for (auto& run : *list)
            run->chain->UpdateRun(*run, *plan);

    for (auto& run : plan->inputs) {
        // The inputs list is filled only from m_inputChains in Publish, and the outputs list only
        // from m_outputChains, which these casts rely on.
        static_cast<CVTXInputChain&>(*run->chain).ReadInput(*run, input);
        run->chain->Process(*run);
    }
    // Groups run after all inputs and before outputs, so whatever inputs and groups feed into
    // later chains' buses is present when those chains process.
    for (auto& run : plan->groups)
        run->chain->Process(*run);
    for (auto& run : plan->outputs) {
        run->chain->Process(*run);
        static_cast<CVTXOutputChain&>(*run->chain).WriteOutput(*run, output);
    }
}

}  // namespace Veltrix
