/*
 * Tests the exporter session manager on a settings sandbox with a fake engine on the GUI side.
 * Closing a session must post one set message and write no file. Finding a session's folders must
 * look only inside the working folder and create nothing. The fixture builds the GUI side first,
 * hands it to the fake engine and takes its controller for the manager.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "ExporterSessionManager.h"
#include "GuiFixtures.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
namespace fs = std::filesystem;

namespace {

class ExporterSessions : public ::testing::Test {
protected:
    // Members are built in declaration order: the sandbox before the GUI side, and the GUI side
    // before the engine and the manager that use it. Reordering the fields would hand them an
    // unbuilt object.
    ExporterSessions() : m_engine(m_gui), m_manager(m_gui.Controller()) {}

    // W/S with its "Audio" and "Export" folders and a main file.
    std::string MakeSession(const std::string& working, const std::string& name)
    {
        const std::string session = working + "/" + name;
        fs::create_directories(session + "/Audio");
        fs::create_directories(session + "/Export");
        // The main file is named after the session with the ntJednani suffix and holds only an
        // empty plist element.
        std::ofstream(session + "/" + name + ".ntJednani") << "<plist/>";
        return session;
    }

    CSettingsSandbox m_sandbox;
    CGuiSide m_gui;
    CFakeEngine m_engine;
    CVTXExporterSessionManager m_manager;
};

TEST_F(ExporterSessions, ClosingUnloadsTheProgramAfterASecondAndWritesNothing)
{
    const std::string working = m_sandbox.Root() + "/rooms";
    const std::string session = MakeSession(working, "Jednani 1");
    m_manager.SetWorkingFolder(QString::fromStdString(working));
    ASSERT_EQ(m_manager.CreateSessionFolders(true, "Jednani 1"), 0);
    // Taken after all setup writes, so a file written by CloseSession would get a write time at or
    // after this stamp and fail the loop below.
    const auto stamp = fs::file_time_type::clock::now();

    const auto started = std::chrono::steady_clock::now();
    m_manager.CloseSession();
    // CloseSession blocks its caller: at least 1000 ms must pass before it returns.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));

    const auto messages = m_engine.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].address, kCurrentProgramAddress);
    EXPECT_EQ(messages[0].command, CmdSet);
    EXPECT_EQ(messages[0].connection, kGUIConnection);
    EXPECT_TRUE(m_manager.GetSessionName().isEmpty());
    for (const auto& entry : fs::recursive_directory_iterator(m_sandbox.Root()))
        EXPECT_LT(fs::last_write_time(entry.path()), stamp) << entry.path();
}

TEST_F(ExporterSessions, LooksForTheFoldersInTheWorkingFolderOnlyAndCreatesNone)
{
    const std::string working = m_sandbox.Root() + "/rooms";
    MakeSession(working, "Complete");
    fs::create_directories(working + "/NoExport/Audio");
    const std::string elsewhere = m_sandbox.Root() + "/elsewhere";
    MakeSession(elsewhere, "OnlyElsewhere");

    struct sCase {
        const char* what;
        QString workingFolder;
        QString name;
        QString root;
        int result;
    };
    // Two cases fail although the folders exist: a name that is a path back to the complete
    // session, and a missing working folder with the root argument pointing at the right place.
    // The name is looked up only as a direct child of the working folder.
    const sCase cases[] = {
        {"complete session", QString::fromStdString(working), "Complete", QString(), 0},
        {"root argument ignored", QString::fromStdString(working), "Complete", QString::fromStdString(elsewhere), 0},
        {"session only under the root argument", QString::fromStdString(working), "OnlyElsewhere",
         QString::fromStdString(elsewhere), 1},
        {"missing Export", QString::fromStdString(working), "NoExport", QString(), 1},
        {"no working folder", QString(), "Complete", QString::fromStdString(working), 1},
        {"a path for a name", QString::fromStdString(working), "../rooms/Complete", QString(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_manager.SetWorkingFolder(c.workingFolder);
        EXPECT_EQ(m_manager.CreateSessionFolders(true, c.name, c.root), c.result);
    }
    EXPECT_FALSE(fs::exists(working + "/NoExport/Export"));
    EXPECT_FALSE(fs::exists(working + "/OnlyElsewhere"));
}

}  // namespace
