#pragma once

// The session manager and what stands in for the main window around it, for
// the tests against the fake engine and against the real one alike.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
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
    void SetRecordingEndWait(int ms) { m_recordingEndWaitMs = ms; }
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

// The main window's listeners of the two exporter slots: their finish
// answers confirm to the manager.
class FinishListener : public TestModule {
public:
    FinishListener(boost::shared_ptr<IVTXController> gui, CVTXBancoraSessionManager& manager)
        : TestModule(gui, MakeEffectModuleAddress(3, 0), kGUIConnection), m_manager(manager),
          m_multiMono(new MultiMono(gui, *this))
    {
    }
    void ProcessMessage(IVTXMessagePtr message) override
    {
        if (IsFinishAnswer(message)) {
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            m_manager.RealTimeFinishDone(false);
        }
    }
    bool onGuiThread = false;

private:
    static bool IsFinishAnswer(const IVTXMessagePtr& message)
    {
        auto* event = dynamic_cast<CVTXMessageEvent*>(message.get());
        const auto carried = event ? event->GetCarriedMessage() : IVTXMessagePtr();
        return carried && carried->GetAddress() == "FinishExpFiles" && carried->GetCommand() == CmdSet;
    }
    class MultiMono : public TestModule {
    public:
        MultiMono(boost::shared_ptr<IVTXController> gui, FinishListener& owner)
            : TestModule(std::move(gui), MakeEffectModuleAddress(2, 0), kGUIConnection), m_owner(owner)
        {
        }
        void ProcessMessage(IVTXMessagePtr message) override
        {
            if (IsFinishAnswer(message))
                m_owner.m_manager.MultiMonoFinishDone();
        }

    private:
        FinishListener& m_owner;
    };
    CVTXBancoraSessionManager& m_manager;
    std::unique_ptr<MultiMono> m_multiMono;
};

// A close or an opening that waits for the engine runs on to its end: the
// events that carry it on are processed meanwhile.
inline void RunWhileWaiting(const CVTXBancoraSessionManager& manager, int limitMs = 90000)
{
    QElapsedTimer waited;
    waited.start();
    while (manager.IsWaiting() && waited.elapsed() < limitMs)
        QTest::qWait(5);
    // The commands that were queued behind the wait run after it.
    QTest::qWait(1);
}

// Opens an audio file or export and lets a wait for the player's track run
// to its end: the final result.
inline int OpenAudioFileAndWait(CVTXBancoraSessionManager& manager, const std::string& source, int mode)
{
    int result = -1;
    const int started = manager.OpenAudioFile(source, mode, [&result](int r) { result = r; });
    if (started != CVTXBancoraSessionManager::kCommandPending)
        return started;
    RunWhileWaiting(manager);
    return result;
}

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
