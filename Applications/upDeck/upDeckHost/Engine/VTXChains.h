#pragma once

// The program's chains by kind and the per-block processing order: every input
// chain, then every group chain, then every output chain, each kind in
// ascending chain id.
//
// Threads. The maps and the chains' records belong to the configuring thread
// (the one that created the container). What a block runs is a plan: an
// immutable list of the chains' processing states that the configuring thread
// builds aside after every change and publishes with one atomic store. The
// processing thread picks up the newest plan at the start of a block, so it
// sees the old or the new structure, never a half-built one. It takes no lock
// and allocates nothing; plans it may still use are kept, and older ones are
// freed by the configuring thread at its next change. One thread processes at
// a time; the container is destroyed only while none does.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VTXChain.h"

namespace Veltrix {

class CVTXChainsCfg;

struct SVTXChainPlan {
    std::vector<std::unique_ptr<SVTXChainRun>> inputs;
    std::vector<std::unique_ptr<SVTXChainRun>> groups;
    std::vector<std::unique_ptr<SVTXChainRun>> outputs;
    // Every chain content of the program, by id, for content changes made by
    // parameter on the processing thread; empty when no program was found.
    std::vector<std::pair<VTXLong, boost::shared_ptr<CVTXChainContent>>> contents;
    bool hasProgram = false;

    CVTXChainContent* FindContent(VTXLong id) const;
};

class CVTXChains : public CVTXModule {
public:
    using ChainPtr = boost::shared_ptr<CVTXChain>;
    using ChainMap = std::map<VTXLong, ChainPtr>;
    using NewChains = std::map<VTXLong, std::pair<boost::shared_ptr<CVTXChainCfg>, ChainPtr>>;

    CVTXChains(boost::shared_ptr<IVTXController> controller, const std::string& name,
               const std::string& connectionName);
    ~CVTXChains() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    void AddChain(const std::string& chainType, VTXLong chainId, boost::shared_ptr<CVTXChainCfg> record,
                  NewChains& newChains);

    // One block on the processing thread.
    void Process(const CVTXAudioBus<float>& input, CVTXAudioBus<float>& output);

    // Command 2048 with a record: that record becomes the configuration, unmerged, unanswered.
    int OnUpdateConfig(CVTXSerializablePtr record) override;
    // Command 1024: a new chain under the largest id plus one.
    int OnAddConfigText(const std::string& text) override;
    int OnAddConfig(CVTXSerializablePtr record) override;
    // Command 4096: every chain goes.
    int OnDelete() override;
    void OnChainBusRearranged() override;
    void ProcessMessage(IVTXMessagePtr message) override;
    CVTXSerializablePtr GetConfig() override;

    // Configuring thread.
    void RequestPublish();
    void SyncRecords();
    ChainPtr GetChain(VTXLong chainId) const;
    const ChainMap& GetInputChains() const { return m_inputChains; }
    const ChainMap& GetGroupChains() const { return m_groupChains; }
    const ChainMap& GetOutputChains() const { return m_outputChains; }
    // Plans still held (the published one, the one a running pass uses, none other after a change).
    size_t GetPlanCount() const { return m_plans.size(); }
    // Frees what a pass that ran during the last change kept; called while idle.
    void ReclaimRetiredPlans();

private:
    void RegisterSideChainSources();
    void Publish();
    void Reclaim();
    void RemoveChain(VTXLong chainId);
    int AddRecord(boost::shared_ptr<CVTXChainCfg> record);
    bool OnConfigThread() const { return std::this_thread::get_id() == m_configThread; }

    boost::shared_ptr<CVTXChainsCfg> m_record;
    ChainMap m_allChains;
    ChainMap m_inputChains;
    ChainMap m_groupChains;
    ChainMap m_outputChains;
    std::atomic<bool> m_ready{false};

    std::thread::id m_configThread;
    int m_batchDepth = 0;
    bool m_publishPending = false;
    std::vector<std::unique_ptr<SVTXChainPlan>> m_plans;
    std::atomic<SVTXChainPlan*> m_published{nullptr};
    std::atomic<SVTXChainPlan*> m_inUse{nullptr};  // during a pass only
};

}  // namespace Veltrix
