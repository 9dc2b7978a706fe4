#pragma once

// The session manager against the fake engine: a settings sandbox, the GUI
// side, the recording engine side holding an application configuration, and
// a working folder for the sessions.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiFixtures.h"
#include "TempDir.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"

namespace Veltrix {
namespace SessionsTest {

// The manager with the members that creating and opening a session set.
class TestManager : public CVTXBancoraSessionManager {
public:
    using CVTXBancoraSessionManager::CVTXBancoraSessionManager;
    void Set(const QString& name, int channels, bool transcription = false)
    {
        m_sessionName = name;
        m_channelCount = channels;
        m_transcription = transcription;
    }
};

class ManagerTest : public testing::Test {
protected:
    ManagerTest()
    {
        settings.SetEnv("username", "");
        settings.SetEnv("USER", "clerk");
        app->setDefaults();
        app->Preferences().GeneralPreferences().audioDirectory = work.path() + "/%js%";
        engine.config = app;
        SetState([](CVTXBancoraStateCfg& s) { s.roomName = "Sal 3"; });
    }

    // The master state as the engine stores it: defaults, then the changes.
    void SetState(const std::function<void(CVTXBancoraStateCfg&)>& edit)
    {
        CVTXBancoraStateCfg state;
        state.setDefaults();
        edit(state);
        StoreBancoraState(state, app->Preferences().ApplicationState());
    }
    void ClearState() { app->Preferences().ApplicationState().state.clear(); }

    std::string Room() const { return work.path() + "/Sal 3"; }

    // The texts of the error events the GUI side sent, in order.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        for (const auto& m : engine.Messages())
            if (m.eventID == EventID::ErrorMEssage) {
                EXPECT_EQ(m.eventType, EventType::ApplicationEvent);
                EXPECT_EQ(m.address, kWholeConfigAddress);
                EXPECT_EQ(m.sender, "Session Manager");
                EXPECT_EQ(m.connection, kGUIConnection);
                out.push_back(static_cast<CVTXDataEvent<std::string>&>(*m.message).GetData());
            }
        return out;
    }

    GuiTest::CSettingsSandbox settings;
    GuiTest::CGuiSide gui;
    GuiTest::CFakeEngine engine{gui};
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    TempDir work;
};

}  // namespace SessionsTest
}  // namespace Veltrix
