/*
 * A fake audio plug-in and a fake loader for host tests. FakePlugIn adds its offset to every input
 * sample in place and notes its configuration and lifecycle calls in a journal guarded by a mutex.
 * It raises a counter around Process so that a lifecycle call made meanwhile is counted as an
 * overlap, both on the plug-in and in a process-wide total. Process-wide counters also track how
 * many fake plug-ins are alive and how many were destroyed on the thread a test marked as the
 * audio thread. FakeLoader records every load request. For each one it returns a fresh FakePlugIn
 * carrying the loader's Open and Initialize results, or a null pointer for paths listed in
 * failing.
 */
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/VTXAudioPlugIn.h"
#include "VTXChainCfg.h"
#include "VTXModule.h"
#include "PluginHosting/VTXVSTHost.h"

namespace Veltrix {

// A plug-in for the tests: adds `offset` to every sample it processes, keeps
// a journal of its calls and notices a lifecycle call that overlaps Process.
class FakePlugIn : public CVTXModule, public IVTXAudioPlugIn {
public:
    // The alive count goes up here and down in the destructor, so a test can see whether plug-ins
    // leak.
    FakePlugIn(boost::shared_ptr<IVTXController> controller, const std::string& name, float offset_ = 1.0f)
        : CVTXModule(std::move(controller), name, kEngineConnection), offset(offset_)
    {
        ++Alive();
    }
    ~FakePlugIn() override
    {
        // Lifecycle runs after Shutdown, so destroying the plug-in while a Process call is still
        // running is counted as an overlap.
        Shutdown();
        Lifecycle();
        // The flag is thread-local, so only a destruction on the thread where the test set it is
        // counted.
        if (AudioThread())
            ++FreedOnAudioThread();
        --Alive();
    }

    static std::atomic<int>& Alive()
    {
        static std::atomic<int> alive{0};
        return alive;
    }
    // Lifecycle calls that overlapped Process, over all fake plug-ins.
    static std::atomic<int>& AllOverlaps()
    {
        static std::atomic<int> overlaps{0};
        return overlaps;
    }
    // Set by a test on the thread that plays the audio thread.
    static bool& AudioThread()
    {
        // Each thread has its own flag, and it starts false.
        static thread_local bool audio = false;
        return audio;
    }
    static std::atomic<int>& FreedOnAudioThread()
    {
        static std::atomic<int> freed{0};
        return freed;
    }

    using CVTXModule::GetName;
    int Initialize(CVTXSerializablePtr config) override
    {
        Note("Initialize");
        // The call is noted before the config is stored. The result is whatever the test or the
        // loader put in initializeResult.
        SetConfigRecord(config);
        return initializeResult;
    }
    int ApplyConfig(CVTXSerializablePtr config) override
    {
        Note("ApplyConfig");
        SetConfigRecord(config);
        return 0;
    }

    int Start() override { return 0; }
    int Stop() override { return 0; }
    int SetAudioProperties(CVTXAudioPropertiesCfg properties) override
    {
        // The overlap check runs before the call is noted.
        Lifecycle();
        Note("SetAudioProperties " + std::to_string(properties.bufferSize));
        return 0;
    }
    void SetChannelMapping(std::vector<VTXLong> inputs, std::vector<VTXLong> outputs) override
    {
        Lifecycle();
        Note("SetChannelMapping " + std::to_string(inputs.size()) + " " + std::to_string(outputs.size()));
    }

    std::string GetVendorName() override { return "Test"; }
    std::string GetName() override { return openedName; }
    std::string GetSDKVersion() override { return "VST 3.7"; }
    std::string GetCategory(const vst3::PClassInfo2*) override { return "Effect"; }
    std::string GetVendorVersion() override { return "1"; }
    int GetProgramCount() override { return 0; }
    boost::shared_ptr<CVTXVSTModuleListItemCfg> Instantiate(boost::shared_ptr<CVTXVSTModuleListItemCfg>) override
    {
        return boost::shared_ptr<CVTXVSTModuleListItemCfg>();
    }
    int HasEditor() override { return 1; }
    int GetUniqueID() override { return 0; }
    // An out-of-range index returns 1 and leaves the values alone; the parameter name is not used.
    int SetParameter(const std::string&, int index, double value) override
    {
        if (index < 0 || index >= static_cast<int>(values.size()))
            return 1;
        values[static_cast<size_t>(index)] = value;
        return 0;
    }
    int GetParameter(int index, double* value) override
    {
        // A null output pointer also returns 1, just like an out-of-range index.
        if (index < 0 || index >= static_cast<int>(values.size()) || !value)
            return 1;
        *value = values[static_cast<size_t>(index)];
        return 0;
    }
    int GetParameters(std::vector<double>* out) override
    {
        *out = values;
        return 0;
    }
    int GetParameterCount() override { return static_cast<int>(values.size()); }
    void SetParameters(std::vector<double> v) override { values = v; }
    std::string GetParameterName(int index, int) override { return "P" + std::to_string(index); }
    int GetParameterProperties(int index, boost::shared_ptr<CVTXAudioParameterCfg> p) override
    {
        // Only name, minValue and maxValue are filled, and p must not be null. For example, index
        // 1 gives name "P1" with range 0 to 1.
        if (index < 0 || index >= static_cast<int>(values.size()))
            return 1;
        p->name = GetParameterName(index, 0);
        p->minValue = 0.0;
        p->maxValue = 1.0;
        return 0;
    }
    int StoreState() override { return 0; }
    int RestoreState() override { return 0; }
    void StoreProgramNumber() override {}
    void RestoreProgramNumber() override {}
    void SetProgram(int) override {}
    int GetProgram(int* program) override
    {
        *program = 0;
        return 0;
    }
    void SetKnobMode(int mode) override { Note("SetKnobMode " + std::to_string(mode)); }
    void SetFilePath(const std::string& path) override { filePath = path; }
    std::string GetFilePath() override { return filePath; }
    int Suspend() override { return 0; }
    int Resume() override { return 0; }
    void EditorIdle() override { Note("EditorIdle"); }
    int Open(const std::string& name) override
    {
        Note("Open " + name);
        openedName = name;
        // opened becomes true only when openResult is 0, but openedName is stored in either case.
        opened = openResult == 0;
        return openResult;
    }
    int Close() override { return 0; }
    void ProcessSideChains(CVTXAudioBus<float>* in, CVTXAudioBus<float>* out, const VTXSideChainMap&) override
    {
        // The side-chain map is ignored; processing is the same as plain Process.
        Process(in, out);
    }
    void Process(CVTXAudioBus<float>* in, CVTXAudioBus<float>* out) override
    {
        // The in-flight count is raised before the samples change and lowered after the processed
        // count rises, so Lifecycle on another thread sees the whole loop as busy.
        inProcess.fetch_add(1);
        // Only the input bus is changed, in place. With an offset of 1, a sample of 0.5 becomes
        // 1.5, and the output bus is left untouched.
        for (size_t c = 0; c < in->GetChannelCount(); ++c) {
            float* d = in->GetChannel(c).GetData();
            for (VTXLong k = 0; k < in->GetFrames(); ++k)
                d[k] += offset;
        }
        (void)out;
        processed.fetch_add(1);
        inProcess.fetch_sub(1);
    }

    std::vector<std::string> Journal()
    {
        // A copy is taken under the lock, so the caller can read it while other threads keep
        // adding notes.
        std::lock_guard<std::mutex> lock(journalMutex);
        return journal;
    }

    float offset;
    int initializeResult = 0;
    int openResult = 0;
    bool opened = false;
    std::string openedName;
    std::string filePath;
    // Two parameters by default, so valid indices are 0 and 1.
    std::vector<double> values = {0.25, 0.5};
    std::atomic<int> inProcess{0};
    std::atomic<int> processed{0};
    std::atomic<int> overlaps{0};

private:
    void Lifecycle()
    {
        // A lifecycle call that arrives while any Process call is running raises both this
        // plug-in's count and the process-wide count.
        if (inProcess.load() != 0) {
            overlaps.fetch_add(1);
            AllOverlaps().fetch_add(1);
        }
    }
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(journalMutex);
        journal.push_back(what);
    }
    std::mutex journalMutex;
    std::vector<std::string> journal;
};

// Stands in for the VST2 and VST3 wrappers' loaders: makes a fake plug-in for
// any path, or nothing for the paths listed in `failing`.
class FakeLoader : public IVTXPlugInLoader {
public:
    VTXAudioPlugInPtr LoadVST2PlugIn(const std::string& path, const std::string& moduleName,
                                     boost::shared_ptr<IVTXController> controller, const std::string&) override
    {
        return Make("VST2 " + path, path, moduleName, controller);
    }
    VTXAudioPlugInPtr LoadVST3PlugIn(const std::string& path, const std::string& moduleName,
                                     boost::shared_ptr<IVTXController> controller, const std::string&) override
    {
        return Make("VST3 " + path, path, moduleName, controller);
    }

    std::vector<std::string> loads;
    std::vector<std::string> failing;
    int openResult = 0;
    int initializeResult = 0;
    boost::shared_ptr<FakePlugIn> last;

private:
    VTXAudioPlugInPtr Make(const std::string& what, const std::string& path, const std::string& moduleName,
                           boost::shared_ptr<IVTXController> controller)
    {
        // The request is recorded before the failing check, so failed loads also appear in loads.
        loads.push_back(what);
        for (const auto& f : failing)
            if (f == path)
                return VTXAudioPlugInPtr();
        // last is replaced on each successful load; an earlier plug-in lives on only through the
        // pointers others still hold.
        last.reset(new FakePlugIn(controller, moduleName));
        // The results are copied before the plug-in is returned, so its later Open and Initialize
        // calls answer with them.
        last->openResult = openResult;
        last->initializeResult = initializeResult;
        last->SetFilePath(path);
        return last;
    }
};

}  // namespace Veltrix
