#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "VTXAudioBus.h"
#include "VTXModule.h"

namespace Veltrix {

class CVTXOfflineProcessorCfg;
class CVTXProgram;
class CVTXSndFileEngine;

// Clocks the current program without an audio driver: a thread of its own runs
// the program block after block on silent input, as fast as it goes, and
// reports progress as parameters. Driven by parameters only:
// in  0 (0 stop, else start), 5 (run enabled), 6 (1 prepare, 2 warm up),
//     7 (where the next run starts in the source file, seconds),
//     8 (where it ends, seconds; 0 or past the file: the file's end);
// out 1 (block count, 0.0 when the file does not open), 2 (block done),
//     3 (1.0 when run enabled or the end given by 8 ended the run),
//     0 (0.0 when the run ended).
// A run started after 8 ends by itself with the block that reaches that end:
// a stop that travels through the GUI side comes blocks too late.
class CVTXOfflineProcessor : public QObject, public CVTXModule {
    Q_OBJECT

public:
    CVTXOfflineProcessor(boost::shared_ptr<IVTXController> controller, const std::string& name,
                         const std::string& connectionName);
    // Stops and joins a run still going.
    ~CVTXOfflineProcessor() override;

    int Initialize(CVTXSerializablePtr config) override;
    // Completes "Sample Rate" and "Buffer Size" and makes a new source file on
    // "Source File Path"; the file is not opened here.
    int ApplyConfig(CVTXSerializablePtr config) override;
    void OnDriverPropsChanged(CVTXSerializablePtr properties) override;
    // Always 0.
    int OnParameterChange(const std::string& connectionName, int index, double value) override;

    // Refused (false) while a run goes on, while a driver runs the program, for
    // a buffer size below one frame, and when the source file does not open.
    bool Start();
    // Asks the run to end. On the thread that made the module it also waits for
    // the run; elsewhere (a driver's callback) it does not block, and the run is
    // joined by the next Start or the destructor.
    void Stop();
    void Prepare();
    void WarmUp();

    bool IsRunning() const { return m_running.load(); }
    bool IsPrepared() const { return m_prepared; }
    const boost::shared_ptr<CVTXOfflineProcessorCfg>& Configuration() const { return m_cfg; }
    const boost::shared_ptr<CVTXSndFileEngine>& SourceFile() const { return m_sourceFile; }

private:
    void ProcessThread();
    void RefreshFromAudioInterface();
    bool DriverRunning() const;
    void JoinThread();
    std::int64_t BoundedRunFrames(CVTXSndFileEngine& file) const;

    std::thread m_thread;
    std::thread::id m_creatingThread;
    boost::shared_ptr<CVTXOfflineProcessorCfg> m_cfg;
    boost::shared_ptr<CVTXSndFileEngine> m_sourceFile;
    // The run's own copy of the source file, the rate and the block size, so a
    // new configuration during the run does not pull them from under it.
    boost::shared_ptr<CVTXSndFileEngine> m_runFile;
    std::int64_t m_runBlockSize = 0;
    std::int64_t m_runFrameLimit = 0;  // 0: until stopped
    double m_renderFrom = 0.0;
    double m_renderTo = 0.0;
    bool m_renderBounded = false;
    std::unique_ptr<CVTXAudioBus<float>> m_runInput, m_runOutput;
    std::unique_ptr<CVTXAudioBus<float>> m_warmUpInput, m_warmUpOutput;
    CVTXProgram* m_program = nullptr;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_runEnabled{false};
    std::atomic<bool> m_running{false};
    bool m_prepared = false;
};

}  // namespace Veltrix
