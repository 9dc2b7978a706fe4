#pragma once

// The session manager and what stands in for the main window around it, for
// the tests against the fake engine and against the real one alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "VTXBancoraSessionManager.h"
#include "VTXConfigAddress.h"
#include "VTXMessage.h"
#include "VTXModule.h"
#include "VTXProcessUtils.h"

namespace Veltrix {
namespace SessionsTest {

// The manager with the members that creating and opening a session set.
class TestManager : public CVTXBancoraSessionManager {
public:
    // Closing pauses only where a test asks for it, and a test that leaves
    // a session open does not wait long for the exporters.
    explicit TestManager(CVTXHostControllerPtr host) : CVTXBancoraSessionManager(std::move(host))
    {
        m_finishTimeoutMs = 5000;
        m_closePauseMs = 0;
    }
    void SetOpen(bool open, bool audioFile = false)
    {
        m_sessionOpen = open;
        m_audioFile = audioFile;
    }
    void SetWaits(int finishTimeoutMs, int closePauseMs)
    {
        m_finishTimeoutMs = finishTimeoutMs;
        m_closePauseMs = closePauseMs;
    }
    void SetTrackWait(int ms) { m_trackWaitMs = ms; }
    void SetLastPosition(const std::string& file, const std::string& sourceFolder)
    {
        m_lastPositionFile = file;
        m_sourceFolder = sourceFolder;
    }
    void Set(const QString& name, int channels, bool transcription = false)
    {
        m_sessionName = name;
        m_channelCount = channels;
        m_transcription = transcription;
    }
    void SetExportFiles(const std::string& stereo, const std::vector<std::string>& multiMono)
    {
        m_stereoExportFile = stereo;
        m_multiMonoExportFiles = multiMono;
    }
};

// A module that only takes part in messaging.
class TestModule : public CVTXModule {
public:
    using CVTXModule::CVTXModule;
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 3; }
};

// The main window's listener of the stereo exporter slot: its finish answer
// confirms to the manager.
class FinishListener : public TestModule {
public:
    FinishListener(boost::shared_ptr<IVTXController> gui, CVTXBancoraSessionManager& manager)
        : TestModule(std::move(gui), MakeEffectModuleAddress(3, 0), kGUIConnection), m_manager(manager)
    {
    }
    void ProcessMessage(IVTXMessagePtr message) override
    {
        auto* event = dynamic_cast<CVTXMessageEvent*>(message.get());
        const auto carried = event ? event->GetCarriedMessage() : IVTXMessagePtr();
        if (carried && carried->GetAddress() == "FinishExpFiles" && carried->GetCommand() == CmdSet) {
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            m_manager.RealTimeFinishDone(false);
        }
    }
    bool onGuiThread = false;

private:
    CVTXBancoraSessionManager& m_manager;
};

// Standard output of a tool without its final line ends.
inline std::string Tool(const std::string& program, const std::vector<std::string>& args)
{
    std::string out;
    EXPECT_TRUE(RunAndCapture(program, args, 20000, out)) << program;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

}  // namespace SessionsTest
}  // namespace Veltrix
