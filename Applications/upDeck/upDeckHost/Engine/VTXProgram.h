#pragma once

// The current program: the chain contents, the chains and the MIDI routes
// built from one program record, the single per-block entry point of the audio
// path, and program files opened and saved on program events.
//
// Threads: Process runs on the processing thread (the driver's callback or the
// offline processor), everything else on the thread that created the program.
// Process reads only what Initialize set before the built flag. Parameter
// changes that the chains and the plug-ins take on the processing thread
// reach the program record when something reads it through the program or
// its chains, and otherwise within a timer period while that thread runs a
// Qt event loop.

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QObject>

#include <boost/shared_ptr.hpp>

#include "VTXAudioBus.h"
#include "VTXModule.h"

class QTimer;

namespace Veltrix {

class CVTXChainContent;
class CVTXChainContents;
class CVTXChains;
class CVTXProgramCfg;

class CVTXProgram : public QObject, public CVTXModule {
public:
    CVTXProgram(boost::shared_ptr<IVTXController> controller, const std::string& name,
                const std::string& connectionName);
    ~CVTXProgram() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    void Process(CVTXAudioBus<float>& input, CVTXAudioBus<float>& output);
    boost::shared_ptr<CVTXChainContent> GetChainContent(VTXLong contentId);
    void OnProgramSave(const std::string& path) override;
    void OnProgramOpen(const std::string& path) override;
    // Parameter changes that reached the chains on other threads reach the
    // program record before anything reads or replaces it.
    void ProcessMessage(IVTXMessagePtr message) override;
    CVTXSerializablePtr GetConfig() override;

    // Every chain content of the record, by ascending id (configuring thread).
    void ListChainContents(std::vector<std::pair<VTXLong, boost::shared_ptr<CVTXChainContent>>>& out);
    boost::shared_ptr<CVTXProgramCfg> GetProgramRecord() const { return m_record; }
    boost::shared_ptr<CVTXChainContents> GetChainContents() const { return m_chainContents; }
    boost::shared_ptr<CVTXChains> GetChains() const { return m_chains; }
    boost::shared_ptr<CVTXModule> GetMIDIRoutes() const { return m_midiRoutes; }
    bool IsBuilt() const { return m_built.load(std::memory_order_acquire); }

protected:
    // Hook for the MIDI routes module, which is built elsewhere: until it is
    // linked in here the program has no MIDI routes.
    virtual boost::shared_ptr<CVTXModule> CreateMIDIRoutes(const std::string& name);

private:
    void SyncChainRecords();

    boost::shared_ptr<CVTXProgramCfg> m_record;
    boost::shared_ptr<CVTXChainContents> m_chainContents;
    boost::shared_ptr<CVTXChains> m_chains;
    boost::shared_ptr<CVTXModule> m_midiRoutes;
    std::atomic<bool> m_built{false};
    std::thread::id m_configThread;
    QTimer* m_syncTimer = nullptr;
};

}  // namespace Veltrix
